#pragma once
// The device engine of QZCom: the library-wide settings and flags, the in-memory tables loaded
// from the database, one transport per port kind, the dispatcher through which every command
// reaches a controller and the in/out fan-out buffer. The exports drive it from the host's
// thread; transports run in threads of their own.
//
// Lifecycle: setGlobalFunction → openCommunication → openDevicePort → commands →
// closeDevicePort → closeCommunication. Whatever resets the tables (setGlobalFunction,
// closeCommunication) closes the ports first, so no thread ever runs on a table being reset.
// The rings belong to the engine and live as long as it does, so a caller still waiting on a
// slot when its transport stops reads a slot that is merely not completed.
#include "Clock.h"
#include "DeviceTables.h"
#include "Dispatcher.h"
#include "InoutBuffer.h"
#include "RequestRing.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QSqlDatabase;

namespace qz::com {

class EventStoreWorker;
class PollThreads;
class TcpServerTransport;
class Transport;
struct StoreOutcome;
struct TransportContext;

// Indexes of the transport status values (CheckDevicePortThreadStatus).
enum TransportKind : int { kKindSerial = 0, kKindTcpClient = 1, kKindTcpServer = 2, kKindUdp = 3 };

class Engine {
public:
    // programFolder holds QZMain.ini (settings and the serial port section).
    Engine(Clock& clock, QString programFolder);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Plug-in protocol
    // Closes the ports, then resets every table, flag and ring.
    void setGlobalFunction(void* common, void* language, void* userRight, void* com);
    void setHostConnection(QSqlDatabase* connection) { m_host = connection; }
    QSqlDatabase* hostConnection() const { return m_host; }

    // ---- Settings
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int value) { m_timeoutMs = value; }
    int delayMs() const { return m_delayMs; }
    void setDelayMs(int value) { m_delayMs = value; }
    int retryCount() const { return m_dispatcher.retryCount(); }
    void setRetryCount(int value) { m_dispatcher.setRetryCount(value); }
    int errorCount() const { return m_errorCount; }
    void setTcpServerPort(int port) { m_tcpServerPort = port; }
    int tcpServerPort() const { return m_tcpServerPort; }
    intptr_t hostValue() const { return m_hostValue; }
    void setHostValue(intptr_t value) { m_hostValue = value; }

    // ---- Lifecycle
    // Reads the settings; the communication is open afterwards.
    bool openCommunication();
    bool communicationOpen() const { return m_communicationOpen; }
    // Loads the ports and devices and starts the transports; false when the communication
    // cannot be opened.
    bool openDevicePort();
    bool portsOpen() const { return m_dispatcher.portsOpen(); }
    // Refuses new requests, stops every transport and empties the tables of ports and the
    // subscriber rings.
    void closeDevicePort();
    void closeCommunication();

    // ---- Status
    int deviceCount() const { return m_tables.deviceCount; }
    // 0 while the ports are closed; else the activity mark once (then it is 0), else 1.
    int takeCommunicationStatus();
    void markActivity(int mark) { m_activity = mark; }
    void markActivityIfIdle(int mark)
    {
        int idle = 0;
        m_activity.compare_exchange_strong(idle, mark);
    }
    // The transport status value of a kind 0..3; 0 for any other.
    int transportStatus(int kind) const;
    // The poll pause flag: while set the event record commands answer 0.
    void setPollPaused(bool paused) { m_pollPaused = paused; }
    bool pollPaused() const { return m_pollPaused; }

    // Holds the poll threads for about 5 s from now (a later call extends the hold); false
    // while the communication is closed. Poll threads look at pollingHeld() between their
    // requests, so they stop at a point where they hold no lock.
    bool holdPolling();
    bool pollingHeld() const { return m_pollClock->nowMs() < m_pollHoldUntil; }

    // Set by an emergency command that raised the alarm, cleared by the release of all doors.
    bool alarmRaised() const { return m_alarmRaised; }
    void setAlarmRaised(bool raised) { m_alarmRaised = raised; }

    // The model text of a device's last answered version query; kept while the library is
    // loaded.
    std::string modelText(int deviceNo) const;
    void setModelText(int deviceNo, const std::string& text);

    // Client mode: every request goes to a communication server over one link, started by the
    // next openDevicePort; only setGlobalFunction leaves client mode.
    bool setCommunicationServer(int port, const std::string& host);
    bool clientMode() const { return m_clientMode; }
    // The client-mode link's ring while the ports are open in client mode.
    RequestRing* clientRing() const { return m_clientMode && portsOpen() ? m_rings[kClientRing].load() : nullptr; }

    // Messages for the communication monitor (a batch that could not be stored, a channel that
    // got no door row, an export line that could not be written): posted from any thread, the
    // newest kMaxNotices kept until the monitor takes them.
    static constexpr std::size_t kMaxNotices = 200;
    void postNotice(const std::string& text);
    std::vector<std::string> takeNotices();

    // ---- Event collection
    // The poll threads (one per polled controller) and the database worker that stores what they
    // read. openDevicePort starts the worker when the host lent an open connection and, outside
    // client mode, the poll threads (which read no events without the worker); closeDevicePort
    // stops the poll threads first, then the worker.
    // The clock of the poll threads' waits and of the poll hold (the engine's clock unless set
    // before openDevicePort).
    void setPollClock(Clock& clock) { m_pollClock = &clock; }
    Clock& pollClock() { return *m_pollClock; }
    // SetDevicePoll: 1 clears the poll pause flag; any other value sets it and holds the poll
    // threads. 0 while the communication is closed, else 1.
    int setDevicePoll(int poll);
    // A transport found the line or link of a port working again: the first poll thread of the
    // port polls again at once.
    void wakePortPoller(int portNo);
    // GetLoginUserID of the user-right module and GetProgramIniFile of the common module, looked
    // up by name at each call; empty when the module or the export is missing.
    QString loginUserId() const;
    QString programIniFile() const;

    // ---- What the communication monitor shows (read on the host's thread, which alone starts
    // and stops the transports)
    // The transport of a serial or TCP client port; none when the port has none.
    const Transport* portTransport(int portNo) const;
    // The TCP server transport while it listens.
    const TcpServerTransport* serverTransport() const;

    EngineTables& tables() { return m_tables; }
    Dispatcher& dispatcher() { return m_dispatcher; }
    InoutBuffer& inoutBuffer() { return m_inout; }
    Clock& clock() { return m_clock; }

    // Sends a command to a device with a time-out of its own (0: the CommunicationTimeout).
    int send(int deviceNo, const std::string& command, std::string& reply, int timeoutMs = 0, bool raw = false,
             SendMode mode = SendMode::Retry, Delivery* delivery = nullptr);

private:
    void readSettings();
    void loadPorts();
    void loadDevices();
    void loadChannels(const char* sql, const char* numberColumn, const char* deviceColumn,
                      const char* channelColumn, std::array<ChannelEntry, kMaxChannels + 1>& table, int& count,
                      bool doors);
    void startPort(int portNo, int type, const struct ParsedPort& parsed);
    // Tells the monitor that the local port of the UDP or TCP server transport (kind) cannot be
    // opened, why, and which ports are therefore not served.
    void noticeUnopened(const char* kind, const std::string& why, const std::vector<int>& ports);
    RequestRing* ringFor(int deviceNo) const;
    RequestRing& ring(int index);
    void stopTransports();
    std::string serialPath(int comNumber) const;

    Clock& m_clock;
    QString m_programFolder;
    EngineTables m_tables;
    InoutBuffer m_inout;
    Dispatcher m_dispatcher;

    // Rings: 1..1000 one per serial or TCP client port, then the UDP, TCP server and client-mode
    // link rings.
    static constexpr int kUdpRing = kMaxPorts + 1;
    static constexpr int kServerRing = kMaxPorts + 2;
    static constexpr int kClientRing = kMaxPorts + 3;
    static constexpr int kRingCount = kMaxPorts + 4;
    std::array<std::unique_ptr<RequestRing>, kRingCount> m_ringStore;
    std::array<std::atomic<RequestRing*>, kRingCount> m_rings{};
    std::array<std::unique_ptr<Transport>, kMaxPorts + 1> m_portTransports;
    std::unique_ptr<Transport> m_udp;
    std::unique_ptr<Transport> m_server;
    std::unique_ptr<Transport> m_client;
    std::string m_serverHost;
    int m_serverPort = 0;
    std::array<std::atomic<int>, 4> m_transportStatus{};

    void* m_modules[4] = {nullptr, nullptr, nullptr, nullptr};
    QSqlDatabase* m_host = nullptr; // lent by the host, never opened or closed here
    std::atomic<int> m_timeoutMs{0};
    std::atomic<int> m_delayMs{0};
    std::atomic<int> m_errorCount{5};
    int m_tcpServerPort = 5001;
    intptr_t m_hostValue = 0;
    std::atomic<bool> m_communicationOpen{false}; // read by the exports on every host thread
    std::atomic<int> m_activity{0};
    std::atomic<bool> m_pollPaused{false};
    std::atomic<std::int64_t> m_pollHoldUntil{0};
    std::atomic<bool> m_alarmRaised{false};
    std::atomic<bool> m_clientMode{false};
    mutable std::mutex m_modelMutex; // model texts are written by the host and by poll threads
    std::mutex m_noticeMutex;
    std::deque<std::string> m_notices;

    // Event collection
    TransportContext transportContext();
    void startEventCollection();
    void stopEventCollection();
    // Runs in the database worker after each batch: anti-passback commands, monitor notices.
    void afterStore(const StoreOutcome& outcome, const QStringList& exportNotices);
    Clock* m_pollClock = &m_clock;
    std::unique_ptr<EventStoreWorker> m_eventWorker;
    std::mutex m_pollThreadsMutex; // the transports wake pollers from their own threads
    std::unique_ptr<PollThreads> m_pollThreads;
};

} // namespace qz::com
