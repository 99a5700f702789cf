#pragma once
// The DevicePortValue of each port type, parsed as the engine loads its ports: the COM number
// and line settings of a serial port, the host and link id of a TCP server port, the host and
// remote port of a TCP client or UDP port.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qz::com {

// DevicePortTypeNo values.
enum PortType : int {
    kPortFree = -1,
    kPortSerial = 1,
    kPortTcpServer = 2,
    kPortTcpClient = 3,
    kPortSerialLink = 4,
    kPortUdp = 5,
};

struct ParsedPort {
    int type = kPortFree;
    std::string host;       // TCP server, TCP client and UDP ports; the text after "#" of type 4
    int linkId = 0;         // TCP server ports
    int remotePort = 0;     // TCP client and UDP ports; else the TCP server port
    int comNumber = 0;      // serial ports
    std::string settings;   // serial ports: baud rate, parity, data bits, stop bits
    bool startsTransport = false; // serial and TCP client ports whose value parsed
};

// Parses a port value of the given type; tcpServerPort stands in for a remote port or link id
// that is not a number. A type outside 1..5 gives a free entry.
ParsedPort parsePortValue(int type, std::string_view value, int tcpServerPort);

// A whole text as an integer (leading blanks allowed), nothing when it is not one.
std::optional<int> toNumber(std::string_view text);

// Whether a number is one a socket's port can carry (1 to 65535).
bool isPortNumber(int value);
// Why a parsed port value names nothing a network link can reach, in words: a host written as
// digits and dots that is no IPv4 address (127.0.0.300), or a remote port of a TCP client or UDP
// port that is no port number; empty when it names something. A host name is looked up only
// when a link uses it.
std::string addressFault(const ParsedPort& port);

// The device path of "COM n": the value of key "COMn" of the serial port section when the
// lookup has one (a USB adapter such as /dev/ttyUSB0), else /dev/ttyS{n-1}.
std::string serialDevicePath(int comNumber, const std::function<std::string(const std::string& key)>& lookup);

} // namespace qz::com
