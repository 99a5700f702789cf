/*
 * Runs one serial line for the Transport base: the settings text is parsed, the device is opened
 * raw and non-blocking, and frames and replies then pass through m_fd. m_usable ties the methods
 * together: a failed send or read, or lineFailureLimit, clears it, and keepLineUp sets it again
 * once a timed reopen succeeds. Clearing the flag does not close the descriptor; that happens at
 * the next openLine or in the destructor.
 */
#include "SerialTransport.h"

#include "LinkHealth.h"
#include "PortValue.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

namespace qz::com {

namespace {

speed_t speedOf(int baud)
{
    switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    // B0 doubles as the mark for an unsupported rate, which parseSerialSettings refuses, so
    // openLine never sets it on a line.
    default: return B0;
    }
}

std::vector<std::string_view> fieldsOf(std::string_view text)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        std::string_view field = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        while (!field.empty() && field.front() == ' ')
            field.remove_prefix(1);
        while (!field.empty() && field.back() == ' ')
            field.remove_suffix(1);
        fields.push_back(field);
        // The field is stored before this test, so even a text without a comma gives one field and
        // the caller may read fields[0] unchecked. "9600, n" gives "9600" and "n".
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

} // namespace

std::optional<SerialSettings> parseSerialSettings(std::string_view text)
{
    const std::vector<std::string_view> fields = fieldsOf(text);
    if (fields.size() > 4)
        return std::nullopt;
    SerialSettings settings;
    const std::optional<int> baud = toNumber(fields[0]);
    if (!baud || speedOf(*baud) == B0)
        return std::nullopt;
    settings.baud = *baud;
    if (fields.size() > 1) {
        if (fields[1].size() != 1)
            return std::nullopt;
        // Setting bit 0x20 folds an ASCII capital to its small letter: 'N' (0x4E) becomes 'n'
        // (0x6E). openLine compares with small letters only.
        const char parity = char(fields[1][0] | 0x20);
        if (parity != 'n' && parity != 'e' && parity != 'o')
            return std::nullopt;
        settings.parity = parity;
    }
    if (fields.size() > 2) {
        const std::optional<int> bits = toNumber(fields[2]);
        if (!bits || *bits < 5 || *bits > 8)
            return std::nullopt;
        settings.dataBits = *bits;
    }
    if (fields.size() > 3) {
        const std::optional<int> stop = toNumber(fields[3]);
        if (!stop || (*stop != 1 && *stop != 2))
            return std::nullopt;
        settings.stopBits = *stop;
    }
    return settings;
}

SerialTransport::SerialTransport(TransportContext context, RequestRing& ring, int portNo, std::string devicePath,
                                 std::string settings)
    : Transport(context, ring, device::Transport::Serial)
    , m_portNo(portNo)
    , m_devicePath(std::move(devicePath))
    , m_settings(std::move(settings))
{
}

SerialTransport::~SerialTransport()
{
    // The order matters: the descriptor must not be closed while sendFrame or readSome may still
    // be using it.
    stop();
    closeLine();
}

void SerialTransport::prepareLine()
{
    // Set even if the open below fails, so that the first retry in keepLineUp also waits the full
    // interval.
    m_lastActivity = m_context.clock.nowMs();
    m_usable = openLine();
}

bool SerialTransport::openLine()
{
    // Releases the descriptor of a line that failed earlier; from here on every failing return
    // leaves m_fd at -1.
    closeLine();
    const std::optional<SerialSettings> settings = parseSerialSettings(m_settings);
    if (!settings)
        return false;
    // O_NONBLOCK keeps the open from waiting for a carrier and makes later reads and writes return
    // at once; O_NOCTTY keeps the line from becoming the process's controlling terminal.
    const int fd = ::open(m_devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return false;
    }
    cfmakeraw(&tio);
    cfsetispeed(&tio, speedOf(settings->baud));
    cfsetospeed(&tio, speedOf(settings->baud));
    // The size, parity and stop bits must be cleared before the chosen ones are set, or the
    // device's earlier values would mix in. Hardware flow control is turned off here too.
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines, and CREAD turns the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag |= settings->dataBits == 5 ? CS5 : settings->dataBits == 6 ? CS6 : settings->dataBits == 7 ? CS7 : CS8;
    // PARENB alone means even parity; PARODD makes it odd. "9600,e,7,1" thus ends as CS7 with
    // PARENB and one stop bit.
    if (settings->parity != 'n')
        tio.c_cflag |= PARENB | (settings->parity == 'o' ? PARODD : 0);
    if (settings->stopBits == 2)
        tio.c_cflag |= CSTOPB;
    // With both at 0 a read returns at once with whatever is there; the waiting is left to
    // readSome.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return false;
    }
    // Stored only after every step has succeeded, so opened() does not report a half-configured
    // line.
    m_fd = fd;
    return true;
}

void SerialTransport::closeLine()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void SerialTransport::keepLineUp()
{
    Clock& clock = m_context.clock;
    if (m_usable) {
        // Moves on with each pass while the line is good, so the reopen interval counts from the
        // last good pass, not from the open.
        m_lastActivity = clock.nowMs();
        return;
    }
    if (clock.nowMs() - m_lastActivity <= kSerialReopenMs)
        return;
    // Set before the attempt, so that a failed one also waits the full interval before the next.
    m_lastActivity = clock.nowMs();
    if (openLine()) {
        m_usable = true;
        // Requests left from the outage are dropped before the port is reported usable again.
        ring().clear();
        if (m_context.portUsable)
            m_context.portUsable(m_portNo);
    }
}

int SerialTransport::sendFrame(const std::string& frame)
{
    if (m_fd < 0) {
        m_usable = false;
        return 6;
    }
    // Drops unread input and unsent output, so that bytes left from an earlier exchange are not
    // taken for the reply to this frame.
    tcflush(m_fd, TCIOFLUSH);
    std::size_t written = 0;
    while (written < frame.size()) {
        const ssize_t n = ::write(m_fd, frame.data() + written, frame.size() - written);
        if (n > 0) {
            written += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            // The output buffer is full: wait in steps of 5 ms, so that a stop request is noticed
            // soon. A stop returns 6 like a failure but leaves m_usable as it is.
            pollfd p{m_fd, POLLOUT, 0};
            ::poll(&p, 1, 5);
            if (stopRequested())
                return 6;
            continue;
        }
        m_usable = false;
        return 6;
    }
    return 1;
}

int SerialTransport::readSome(char* buffer, int size, int waitMs)
{
    if (m_fd < 0) {
        m_usable = false;
        return -1;
    }
    pollfd p{m_fd, POLLIN, 0};
    const int ready = m_context.clock.waitForInput(&p, 1, waitMs);
    // A timeout and a failed wait both count as nothing received; neither marks the line as lost.
    if (ready <= 0)
        return 0;
    // POLLHUP is left out here, so bytes that arrived before a hangup are still read below.
    if (p.revents & (POLLERR | POLLNVAL)) {
        m_usable = false;
        return -1;
    }
    const ssize_t n = ::read(m_fd, buffer, std::size_t(size));
    // A read of 0 bytes is normal with VMIN at 0, so it means a lost line only together with a
    // hangup.
    if ((n < 0 && errno != EAGAIN) || (n == 0 && (p.revents & POLLHUP))) {
        m_usable = false;
        return -1;
    }
    return n > 0 ? int(n) : 0;
}

} // namespace qz::com
