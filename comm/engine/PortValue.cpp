/*
 * Splits the text of a port value at its first ':' or '#' and turns the pieces into numbers and
 * trimmed strings. parsePortValue() picks the split by port type; a value without its separator
 * keeps its type but does not set startsTransport. Separator positions are 1-based, so 0 means
 * absent and the position doubles as the 0-based index of the text behind it. addressFault() and
 * serialDevicePath() work on the parsed results, and nothing is kept between calls.
 */
#include "PortValue.h"

#include <charconv>

#include <arpa/inet.h>

namespace qz::com {

namespace {

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// 1-based position of the first c, 0 when there is none.
std::size_t positionOf(std::string_view text, char c)
{
    const auto at = text.find(c);
    return at == std::string_view::npos ? 0 : at + 1;
}

// The COM number in characters 4 .. colon-1 ("COM3:..." gives 3), 1 when not a number.
int comNumberBefore(std::string_view value, std::size_t colon)
{
    // For "COM12:9600" the colon is at 6, so two characters from index 3 give "12"; "COM:" has no
    // digits and gives 1.
    const std::string_view digits = colon > 4 ? value.substr(3, colon - 4) : std::string_view();
    return toNumber(digits).value_or(1);
}

// Host and remote port of "host:port" (TCP client and UDP).
void parseHostAndPort(ParsedPort& port, std::string_view value, int tcpServerPort)
{
    const std::size_t colon = positionOf(value, ':');
    // Without a usable colon the whole text becomes the host, untrimmed, and remotePort keeps the
    // default the caller put there.
    if (colon < 4) {
        port.host = std::string(value);
        return;
    }
    port.remotePort = toNumber(value.substr(colon)).value_or(tcpServerPort);
    port.host = trimmed(value.substr(0, colon - 1));
    port.startsTransport = true;
}

} // namespace

std::optional<int> toNumber(std::string_view text)
{
    // from_chars accepts neither leading blanks nor a plus sign, so both are removed first.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, blanks included: "80a" and "80 " give nothing, as
    // does a number too large for int.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool isPortNumber(int value)
{
    return value >= 1 && value <= 65535;
}

std::string addressFault(const ParsedPort& port)
{
    if (port.type != kPortTcpServer && port.type != kPortTcpClient && port.type != kPortUdp)
        return {};
    // Only a host made of digits and dots is tested, so a name with a letter passes; "10.0.0"
    // fails because inet_pton needs four parts.
    in_addr address{};
    if (!port.host.empty() && port.host.find_first_not_of("0123456789.") == std::string::npos
        && inet_pton(AF_INET, port.host.c_str(), &address) != 1)
        return port.host + " is no address";
    if (port.type != kPortTcpServer && !isPortNumber(port.remotePort))
        return std::to_string(port.remotePort) + " is no port number of 1 to 65535";
    return {};
}

ParsedPort parsePortValue(int type, std::string_view value, int tcpServerPort)
{
    ParsedPort port;
    port.remotePort = tcpServerPort;
    switch (type) {
    case kPortSerial: {
        port.type = type;
        const std::size_t colon = positionOf(value, ':');
        if (colon < 2)
            break;
        port.comNumber = comNumberBefore(value, colon);
        port.settings = trimmed(value.substr(colon));
        port.startsTransport = true;
        break;
    }
    case kPortTcpServer: {
        port.type = type;
        const std::size_t hash = positionOf(value, '#');
        if (hash < 4) {
            port.host = std::string(value);
            break;
        }
        port.linkId = toNumber(value.substr(hash)).value_or(tcpServerPort);
        port.host = trimmed(value.substr(0, hash - 1));
        break;
    }
    case kPortTcpClient:
    case kPortUdp:
        port.type = type;
        parseHostAndPort(port, value, tcpServerPort);
        if (type == kPortUdp)
            port.startsTransport = false; // one UDP transport serves every UDP port
        break;
    case kPortSerialLink: {
        port.type = type;
        const std::size_t colon = positionOf(value, ':');
        const std::size_t hash = positionOf(value, '#');
        if (colon < 4 || hash < 11 || hash < colon)
            break;
        port.comNumber = comNumberBefore(value, colon);
        // The length leaves out both separators: "COM3:9600,n,8,1#x" has them at 5 and 16, so 10
        // characters are taken.
        port.settings = trimmed(value.substr(colon, hash - colon - 1));
        port.host = trimmed(value.substr(hash));
        port.startsTransport = true;
        break;
    }
    default:
        break;
    }
    return port;
}

std::string serialDevicePath(int comNumber, const std::function<std::string(const std::string& key)>& lookup)
{
    if (lookup) {
        const std::string path = trimmed(lookup("COM" + std::to_string(comNumber)));
        // A blank entry counts as none, so COM1 then becomes /dev/ttyS0.
        if (!path.empty())
            return path;
    }
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}

} // namespace qz::com
