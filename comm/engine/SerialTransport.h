#pragma once
// The serial transport: the controllers on one serial line (a device such as /dev/ttyS0 or a
// USB adapter), opened raw through termios with the port's settings text ("9600,n,8,1"). A
// line that cannot be opened, or that a device's repeated failures closed, is opened again at
// most once every 180 seconds.
#include "Transport.h"

#include <optional>
#include <string>
#include <string_view>

namespace qz::com {

struct SerialSettings {
    int baud = 9600;
    char parity = 'n'; // n, e or o
    int dataBits = 8;
    int stopBits = 1;
};

// The settings of a text such as "9600,n,8,1" (parity, data and stop bits may be left out);
// nothing when a field is not one the line can take.
std::optional<SerialSettings> parseSerialSettings(std::string_view text);

class SerialTransport final : public Transport {
public:
    SerialTransport(TransportContext context, RequestRing& ring, int portNo, std::string devicePath,
                    std::string settings);
    ~SerialTransport() override;

    // Whether the line is open (the result the monitor shows at the start).
    bool opened() const { return m_fd >= 0; }

protected:
    void prepareLine() override;
    bool lineUsable() const override { return m_usable; }
    void keepLineUp() override;
    int servedPort() const override { return m_portNo; }
    int sendFrame(const std::string& frame) override;
    int readSome(char* buffer, int size, int waitMs) override;
    void lineFailureLimit() override { m_usable = false; }
    bool waitsWhenIdle() const override { return true; }

private:
    bool openLine();
    void closeLine();

    int m_portNo;
    std::string m_devicePath;
    std::string m_settings;
    int m_fd = -1;
    std::atomic<bool> m_usable{false};
    std::int64_t m_lastActivity = 0;
};

} // namespace qz::com
