/*
 * Runs the engine's communication from opening to closing. Opening fills the shared tables from
 * the host's database, starts the transports, lets the dispatcher accept requests and only then
 * starts polling; closing first makes waiting callers give up, then ends the threads, and clears
 * the port tables last. A request goes from send through the dispatcher, which asks ringFor for
 * the ring of the device's port. In client mode one link replaces the ports and no poll threads
 * run. The event worker reports back to afterStore, which sends follow-up commands over the same
 * path and queues notices for the host.
 */
#include "Engine.h"

#include "ClientModeLink.h"

#include "EventStoreWorker.h"
#include "PollThreads.h"
#include "PortValue.h"
#include "SerialTransport.h"
#include "TcpClientTransport.h"
#include "TcpServerTransport.h"
#include "Transport.h"
#include "UdpTransport.h"

#include "qz/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <dlfcn.h>

namespace qz::com {

namespace {

const QString kSystemSection = QStringLiteral("System");
// Section of QZMain.ini that maps "COM n" to a device path: COM3=/dev/ttyUSB0.
const QString kSerialSection = QStringLiteral("SerialPorts");

// A setting as the engine reads it: at most five characters, trimmed, a number or the default.
int settingValue(const QString& ini, const char* key, int defaultValue)
{
    // The cut to five characters comes before the trim, so leading blanks use up places: "  1200"
    // is read as 120. "600ms" is no number and gives the default.
    const QString text = IniFile::read(ini, kSystemSection, QString::fromLatin1(key)).left(5).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : defaultValue;
}

void pumpHostMessages()
{
    // Only the application's own thread handles the host's messages; on another thread this does
    // nothing. Host handlers can run inside this call, so the ports may be closed when it returns;
    // sendAndWait looks at that state again on each round.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

} // namespace

// The ring is looked up per request, not once, so the dispatcher follows each reopening and the
// switch to client mode. The lookup holds this object's address, so an Engine must stay where it
// was built.
Engine::Engine(Clock& clock, QString programFolder)
    : m_clock(clock)
    , m_programFolder(std::move(programFolder))
    , m_dispatcher(m_tables, clock, [this](int deviceNo) { return ringFor(deviceNo); })
{
    m_dispatcher.setPump(pumpHostMessages);
}

Engine::~Engine()
{
    // Threads work on m_tables and call back into this object, so they must have ended before the
    // members are destroyed.
    closeDevicePort();
}

void Engine::setGlobalFunction(void* common, void* language, void* userRight, void* com)
{
    // Closed first, because the values and tables below are in use while threads run.
    // closeDevicePort leaves the device entries filled; the last line here wipes them.
    closeDevicePort();
    m_modules[0] = common;
    // The module pointers are kept as handles for dlsym: index 0 serves programIniFile and index 2
    // serves loginUserId.
    m_modules[1] = language;
    m_modules[2] = userRight;
    m_modules[3] = com;
    m_tcpServerPort = 5001;
    m_activity = 0;
    m_pollPaused = false;
    m_pollHoldUntil = 0;
    m_alarmRaised = false;
    m_clientMode = false;
    m_hostValue = 0;
    m_errorCount = 5;
    m_inout.resetAll();
    m_tables.resetPeers();
    m_tables.resetPorts();
    m_tables.resetDevices();
}

void Engine::readSettings()
{
    const QString ini = QDir(m_programFolder).filePath(QStringLiteral("QZMain.ini"));
    m_timeoutMs = settingValue(ini, "CommunicationTimeout", 600);
    setRetryCount(settingValue(ini, "CommunicationRetryCount", 3));
    m_delayMs = settingValue(ini, "CommunicationDelay", 50);
    m_errorCount = settingValue(ini, "CommunicationErrorCount", 5);
}

// Opens no line: it zeroes the failure counter, reads the settings anew and sets the mark that
// other calls test. openDevicePort and setCommunicationServer call it themselves when the mark is
// missing.
bool Engine::openCommunication()
{
    m_dispatcher.resetFailedRequests();
    readSettings();
    m_communicationOpen = true;
    return true;
}

std::string Engine::serialPath(int comNumber) const
{
    const QString ini = QDir(m_programFolder).filePath(QStringLiteral("QZMain.ini"));
    return serialDevicePath(comNumber, [&ini](const std::string& key) {
        return IniFile::read(ini, kSerialSection, QString::fromStdString(key)).toStdString();
    });
}

// Creates a ring on first use and keeps it. m_ringStore owns it, while m_rings holds the plain
// pointer ringFor reads. No method here frees a ring, so the pointer a caller holds during
// sendAndWait outlives the closing of the ports.
RequestRing& Engine::ring(int index)
{
    if (!m_ringStore[index]) {
        m_ringStore[index] = std::make_unique<RequestRing>();
        m_rings[index] = m_ringStore[index].get();
    }
    return *m_ringStore[index];
}

// Never creates a ring; null makes the dispatcher refuse the request as a line that is down. A
// serial or TCP client port has a ring of its own, at the index of its number, while UDP ports
// share one ring and TCP server ports another: devices on UDP ports 4 and 9 both get kUdpRing.
RequestRing* Engine::ringFor(int deviceNo) const
{
    if (deviceNo < 1 || deviceNo > kMaxDevices)
        return nullptr;
    if (m_clientMode)
        return m_rings[kClientRing];
    const int portNo = m_tables.devices->at(deviceNo).portNo;
    if (portNo < 1 || portNo > m_tables.portCount)
        return nullptr;
    switch (m_tables.ports->at(portNo).type) {
    case kPortSerial:
    case kPortTcpClient:
        return m_rings[portNo];
    case kPortUdp:
        return m_rings[kUdpRing];
    case kPortTcpServer:
        return m_rings[kServerRing];
    default:
        return nullptr;
    }
}

// The type given is the database's number, not parsed.type, which loadPorts stores in the table
// for ringFor. Calling ring(portNo) here is what makes the port's ring exist for ringFor. A type
// that is not serial is opened as a TCP client.
void Engine::startPort(int portNo, int type, const ParsedPort& parsed)
{
    const TransportContext context = transportContext();
    std::unique_ptr<Transport> transport;
    if (type == kPortSerial || type == kPortSerialLink) {
        transport = std::make_unique<SerialTransport>(context, ring(portNo), portNo, serialPath(parsed.comNumber),
                                                      parsed.settings);
        m_transportStatus[kKindSerial] = 1;
    } else {
        transport = std::make_unique<TcpClientTransport>(context, ring(portNo), portNo, parsed.host, parsed.remotePort);
        m_transportStatus[kKindTcpClient] = 1;
    }
    transport->start();
    m_portTransports[portNo] = std::move(transport);
}

void Engine::loadPorts()
{
    if (!m_host)
        return;
    // Grouping gives one row for a port however many enabled devices share it, so its line is
    // opened once. A port without an enabled device gives no row and stays closed.
    QSqlQuery query(*m_host);
    if (!query.exec(QStringLiteral(
            "SELECT T1.DevicePortNo,T1.DevicePortName,T1.DevicePortTypeNo,T1.DevicePortValue,T1.Description"
            " FROM DeviceUnit T2,DevicePort T1"
            " WHERE T1.DevicePortNo = T2.DevicePortNo AND T2.DeviceEnabled = 1"
            " GROUP BY T1.DevicePortNo,T1.DevicePortName,T1.DevicePortTypeNo,T1.DevicePortValue,T1.Description"
            " ORDER BY T1.DevicePortNo")))
        return;
    // The ports the UDP and the TCP server transport serve.
    std::vector<int> udpPorts;
    std::vector<int> serverPorts;
    while (query.next()) {
        const int p = query.value(0).toInt();
        if (p < 1 || p > kMaxPorts)
            continue;
        // The highest port number, not the number of rows: ports 2 and 7 give 7. It is raised
        // before the checks below, so a skipped port is counted too, but its type stays -1 and
        // ringFor finds no ring for it.
        m_tables.portCount = std::max(m_tables.portCount.load(), p);
        const int type = query.value(2).toInt();
        const std::string value = query.value(3).toString().toStdString();
        const ParsedPort parsed = parsePortValue(type, value, m_tcpServerPort);
        PortEntry& entry = m_tables.port(p);
        entry.value = value;
        if (parsed.type == kPortFree)
            continue;
        if (const std::string fault = addressFault(parsed); !fault.empty()) {
            // Left free, as a port whose line cannot be opened: no transport, peer or ring serves it.
            postNotice("Port " + std::to_string(p) + " [" + value + "] is not served: " + fault);
            continue;
        }
        entry.type = parsed.type;
        entry.portNo = p;
        entry.host = parsed.host;
        entry.linkId = parsed.linkId;
        entry.remotePort = parsed.remotePort;
        if (type == kPortUdp) {
            if (m_tables.peerCount < kMaxPeers) {
                // Peers are packed from 0 in the order of the rows, so a peer's index is not its
                // port number: UDP ports 4 and 9 become peers 0 and 1.
                UdpPeer& peer = (*m_tables.peers)[m_tables.peerCount++];
                peer.host = parsed.host;
                peer.remotePort = parsed.remotePort;
            }
            udpPorts.push_back(p);
        } else if (type == kPortTcpServer) {
            serverPorts.push_back(p);
        } else if (parsed.startsTransport) {
            startPort(p, type, parsed);
        }
    }
    // The shared transports are built after the loop, when the list of peers is complete and it is
    // known whether a port needs them. One transport of each kind serves all its ports.
    const TransportContext context = transportContext();
    if (!serverPorts.empty()) {
        auto server = std::make_unique<TcpServerTransport>(context, ring(kServerRing), m_tcpServerPort);
        // The constructor has already tried to listen. On failure the transport is dropped at the
        // end of this block, m_server stays empty and its status stays 0; the ports of other kinds
        // go on working.
        if (server->listening()) {
            server->start();
            m_server = std::move(server);
            m_transportStatus[kKindTcpServer] = 1;
        } else {
            noticeUnopened("TCP server", server->openError(), serverPorts);
        }
    }
    if (!udpPorts.empty()) {
        auto udp = std::make_unique<UdpTransport>(context, ring(kUdpRing), m_tcpServerPort);
        if (udp->bound()) {
            udp->start();
            m_udp = std::move(udp);
            m_transportStatus[kKindUdp] = 1;
        } else {
            noticeUnopened("UDP", udp->openError(), udpPorts);
        }
    }
}

void Engine::noticeUnopened(const char* kind, const std::string& why, const std::vector<int>& ports)
{
    // For UDP ports 3 and 8 on 5001 this reads "The UDP port 5001 cannot be opened (why): ports 3,
    // 8 are not served". The list must not be empty; loadPorts tests that before it calls.
    std::string notice = std::string("The ") + kind + " port " + std::to_string(m_tcpServerPort) + " cannot be opened ("
        + why + "): port" + (ports.size() > 1 ? "s " : " ");
    for (std::size_t i = 0; i < ports.size(); ++i)
        notice += (i > 0 ? ", " : "") + std::to_string(ports[i]);
    postNotice(notice + (ports.size() > 1 ? " are" : " is") + " not served");
}

void Engine::loadDevices()
{
    m_tables.resetDevices();
    if (!m_host)
        return;
    QSqlQuery query(*m_host);
    if (!query.exec(QStringLiteral(
            "SELECT T1.DeviceNo,T1.DeviceEnabled,T1.DeviceID,T1.DeviceTypeNo,T1.DevicePortNo"
            " FROM DeviceUnit T1 INNER JOIN DevicePort T2 ON T1.DevicePortNo = T2.DevicePortNo"
            " ORDER BY T1.DeviceNo")))
        return;
    int count = 0;
    while (query.next()) {
        const int deviceNo = query.value(0).toInt();
        // A disabled device keeps the reset values, among them port -1, which is how later code
        // tells a gap from a loaded device.
        if (query.value(1).toInt() != 1 || deviceNo < 1 || deviceNo > kMaxDevices)
            continue;
        DeviceEntry& entry = m_tables.device(deviceNo);
        entry.portNo = query.value(4).toInt();
        entry.typeNo = query.value(3).toInt();
        entry.deviceId = query.value(2).toInt();
        entry.failureCount = 0;
        entry.linkState = kLinkOnline;
        count = std::max(count, deviceNo);
    }
    // Set last, so the dispatcher refuses requests until the entries are complete. It is the
    // highest number: devices 1, 2 and 40 give 40. Number 17 then passes deviceLoaded, but its
    // port -1 leaves it without a ring.
    m_tables.deviceCount = count;
}

void Engine::loadChannels(const char* sql, const char* numberColumn, const char* deviceColumn,
                          const char* channelColumn, std::array<ChannelEntry, kMaxChannels + 1>& table, int& count,
                          bool doors)
{
    // The whole table is cleared before the query, so entries of an earlier opening do not survive
    // when rows were deleted or the query fails, and live states start again at 0.
    count = 0;
    for (ChannelEntry& entry : table) {
        entry.deviceNo = 0;
        entry.channel = 0;
        entry.state = 0;
        entry.emergencyGroups.fill('0');
        entry.emergencyGroups.back() = 0;
    }
    if (!m_host)
        return;
    QSqlQuery query(*m_host);
    if (!query.exec(QString::fromLatin1(sql)))
        return;
    while (query.next()) {
        // A column name the result lacks yields an invalid value, which converts to 0, so a wrong
        // numberColumn skips every row and leaves the count at 0.
        const int number = query.value(QString::fromLatin1(numberColumn)).toInt();
        if (number < 1 || number > kMaxChannels)
            continue;
        ChannelEntry& entry = table[number];
        entry.deviceNo = query.value(QString::fromLatin1(deviceColumn)).toInt();
        entry.channel = query.value(QString::fromLatin1(channelColumn)).toInt();
        if (doors) {
            const QString groups = query.value(QStringLiteral("EmergencyGroup")).toString();
            // Normalises the text to ten characters: "101" becomes "1010000000", and anything but
            // '1' counts as '0'. The terminator set above stays in place.
            for (int k = 0; k < 10; ++k)
                entry.emergencyGroups[k] = k < groups.size() && groups.at(k) == QLatin1Char('1') ? '1' : '0';
        }
        count = std::max(count, number);
    }
}

bool Engine::openDevicePort()
{
    if (!m_communicationOpen && !openCommunication())
        return false;
    // A second call changes nothing, so a changed configuration is loaded only after
    // closeDevicePort. True does not mean that every line opened: a port that could not be served
    // shows up as a notice.
    if (portsOpen())
        return true;
    m_tables.resetPorts();
    m_tables.resetPeers();
    if (m_clientMode) {
        // No line of its own: every request goes over the link to the communication server.
        m_client = std::make_unique<ClientModeLink>(transportContext(),
                                                    ring(kClientRing), m_inout, m_serverHost, m_serverPort);
        m_client->start();
        // The link to the server is reported under the UDP kind; transportStatus has no kind of
        // its own for it.
        m_transportStatus[kKindUdp] = 1;
    } else {
        loadPorts();
    }
    loadDevices();
    loadChannels("SELECT * FROM DoorUnit ORDER BY DoorNo", "DoorNo", "DeviceNo", "DoorChannel", *m_tables.doors,
                 m_tables.doorCount, true);
    loadChannels("SELECT * FROM DIUnit ORDER BY DINo", "DINo", "DeviceNo", "DIChannel", *m_tables.inputs,
                 m_tables.inputCount, false);
    loadChannels("SELECT * FROM DOUnit ORDER BY DONo", "DONo", "DeviceNo", "DOChannel", *m_tables.outputs,
                 m_tables.outputCount, false);
    // Opened only after the tables are filled, and before polling starts: while the dispatcher is
    // closed a request ends with 0 at once, and the first polls would be lost.
    m_dispatcher.setPortsOpen(true);
    startEventCollection();
    return true;
}

void Engine::stopTransports()
{
    // Ask every thread first, then wait for each, so the stops run side by side.
    for (auto& transport : m_portTransports) {
        if (transport)
            transport->requestStop();
    }
    for (Transport* transport : {m_udp.get(), m_server.get(), m_client.get()}) {
        if (transport)
            transport->requestStop();
    }
    for (auto& transport : m_portTransports)
        transport.reset();
    m_udp.reset();
    m_server.reset();
    m_client.reset();
    for (auto& status : m_transportStatus)
        status = 0;
}

void Engine::closeDevicePort()
{
    // The order matters. With the count at 0 a caller waiting in sendAndWait returns at its next
    // look, so poll threads are not held up by a slow device when they are stopped on the next
    // line. The tables are cleared only after the transports that use them are gone. Calling this
    // when nothing is open does no harm, which the destructor and setGlobalFunction rely on.
    m_tables.deviceCount = 0;
    stopEventCollection();
    m_dispatcher.setPortsOpen(false);
    stopTransports();
    m_tables.resetPorts();
    m_tables.resetPeers();
    m_inout.emptyAll();
}

void Engine::closeCommunication()
{
    closeDevicePort();
    m_tables.resetDevices();
    m_inout.resetAll();
    m_communicationOpen = false;
}

void Engine::postNotice(const std::string& text)
{
    std::lock_guard lock(m_noticeMutex);
    m_notices.push_back(text);
    // The list is bounded: when the host does not fetch its notices, the oldest are lost and the
    // newest kMaxNotices remain.
    while (m_notices.size() > kMaxNotices)
        m_notices.pop_front();
}

std::vector<std::string> Engine::takeNotices()
{
    std::lock_guard lock(m_noticeMutex);
    // Copied and cleared under one lock, so a notice posted meanwhile is neither lost nor handed
    // out twice.
    std::vector<std::string> taken(m_notices.begin(), m_notices.end());
    m_notices.clear();
    return taken;
}

std::string Engine::modelText(int deviceNo) const
{
    // A string cannot be read while another thread writes it, so this field has a mutex where its
    // neighbours are atomics, and the caller gets a copy. at() throws for a number outside the
    // table.
    std::lock_guard lock(m_modelMutex);
    return m_tables.devices->at(deviceNo).modelText;
}

void Engine::setModelText(int deviceNo, const std::string& text)
{
    std::lock_guard lock(m_modelMutex);
    m_tables.devices->at(deviceNo).modelText = text;
}

// To be called before openDevicePort: the link is built there, whereas ringFor turns to the client
// ring as soon as m_clientMode is set. The host is cut to 49 characters. Closing does not end
// client mode; among the methods here only setGlobalFunction does.
bool Engine::setCommunicationServer(int port, const std::string& host)
{
    if (!m_communicationOpen && !openCommunication())
        return false;
    m_serverHost = host.substr(0, 49);
    m_serverPort = port;
    m_clientMode = true;
    return true;
}

bool Engine::holdPolling()
{
    if (!m_communicationOpen)
        return false;
    // A moment on the poll clock, not a length of time, so a repeated call starts the five seconds
    // again: called at 20000 and at 23000, the hold ends at 28000.
    m_pollHoldUntil = m_pollClock->nowMs() + 5000;
    return true;
}

int Engine::takeCommunicationStatus()
{
    if (!portsOpen())
        return 0;
    // Reading and clearing are one step, so a mark set by another thread in between is not lost.
    // With a mark of 3 the first call returns 3 and the next 1, unless new activity came; 0 is
    // kept for closed ports.
    const int mark = m_activity.exchange(0);
    return mark > 0 ? mark : 1;
}

int Engine::transportStatus(int kind) const
{
    return kind >= 0 && kind < 4 ? m_transportStatus[kind].load() : 0;
}

const Transport* Engine::portTransport(int portNo) const
{
    return portNo >= 1 && portNo <= kMaxPorts ? m_portTransports[portNo].get() : nullptr;
}

const TcpServerTransport* Engine::serverTransport() const
{
    // The cast is unchecked and holds only because loadPorts puts nothing but a TcpServerTransport
    // into m_server. An empty m_server gives null.
    return static_cast<const TcpServerTransport*>(m_server.get());
}

int Engine::send(int deviceNo, const std::string& command, std::string& reply, int timeoutMs, bool raw, SendMode mode,
                 Delivery* delivery)
{
    // Zero or less selects the configured time-out. With 600 configured, a request still waiting
    // in its ring is taken back once more than 2400 ms have passed, four times that value.
    return m_dispatcher.sendAndWait(deviceNo, command, raw, timeoutMs > 0 ? timeoutMs : m_timeoutMs.load(), reply, mode,
                                    delivery);
}

// ---- Event collection ----------------------------------------------------------------------

TransportContext Engine::transportContext()
{
    // The context carries a reference to the tables and a callback into this object, so no
    // transport may outlive the Engine.
    return TransportContext{m_tables, m_errorCount, m_clock, [this](int portNo) { wakePortPoller(portNo); }};
}

namespace {

// An export of a suite module, called by name; empty when the module or the export is missing.
QString moduleText(void* module, const char* name)
{
    if (!module)
        return {};
    using Text = const char* (*)();
    // The cast is not checked, so the export must have this signature, under its unmangled name.
    // The text is converted into a QString at once and the module's own buffer is not kept.
    const auto call = reinterpret_cast<Text>(dlsym(module, name));
    const char* text = call ? call() : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

QString Engine::loginUserId() const
{
    return moduleText(m_modules[2], "GetLoginUserID");
}

QString Engine::programIniFile() const
{
    return moduleText(m_modules[0], "GetProgramIniFile");
}

int Engine::setDevicePoll(int poll)
{
    if (!m_communicationOpen)
        return 0;
    // Any value but 1 pauses polling and also starts the five-second hold. The result only tells
    // whether communication was open.
    setPollPaused(poll != 1);
    if (poll != 1)
        holdPolling();
    return 1;
}

void Engine::wakePortPoller(int portNo)
{
    // Called from transports. The lock keeps the poll threads' object alive during the call; once
    // stopEventCollection has taken it out, the wake does nothing.
    std::lock_guard lock(m_pollThreadsMutex);
    if (m_pollThreads)
        m_pollThreads->wakePortPoller(portNo);
}

void Engine::startEventCollection()
{
    if (m_host && m_host->isOpen()) {
        EventStoreWorker::Settings settings;
        // The worker gets connection names rather than the connection, because Qt allows a
        // database connection to be used only in the thread that created it.
        settings.sourceConnection = m_host->connectionName();
        settings.connectionName = QStringLiteral("qzcom_events");
        settings.store.quarantineFile = QDir(m_programFolder).filePath(QStringLiteral("QZComQuarantine.jsonl"));
        settings.store.loginUserId = [this] { return loginUserId(); };
        const QString programIni = programIniFile();
        if (!programIni.isEmpty() && QFileInfo::exists(programIni))
            settings.programIni = programIni;
        settings.programFolder = m_programFolder;
        // The count is the highest number, so gaps are left out by their port of -1.
        for (int deviceNo = 1; deviceNo <= m_tables.deviceCount; ++deviceNo)
            if (m_tables.device(deviceNo).portNo >= 0)
                settings.devices << deviceNo;
        m_eventWorker = std::make_unique<EventStoreWorker>(
            std::move(settings), [this](const std::vector<CollectedEvent>&, const StoreOutcome& outcome,
                                        const QStringList& exportNotices) { afterStore(outcome, exportNotices); });
    }
    if (m_clientMode)
        return; // the communication server polls the controllers
    std::lock_guard lock(m_pollThreadsMutex);
    // Built after the event worker, whose plain pointer it keeps; that pointer is null when the
    // host has no open database.
    m_pollThreads = std::make_unique<PollThreads>(*this, m_eventWorker.get());
    m_pollThreads->start();
}

void Engine::afterStore(const StoreOutcome& outcome, const QStringList& exportNotices)
{
    // Anti-passback: each command goes to its controller up to 5 times while it fails.
    DeviceCommander commander(*this);
    for (const AntiPassbackCommand& command : outcome.antiPassback) {
        std::string reply;
        for (int attempt = 0; attempt < 5; ++attempt) {
            // In the dispatcher's codes 1 means a reply came and 0 that the request was not done,
            // as when the ports are closing. Neither is worth repeating; only a code above 1 leads
            // to another attempt.
            if (commander.exchange(command.deviceNo, command.body, false, 0, reply) <= 1)
                break;
        }
    }
    for (const QString& notice : outcome.notices + exportNotices)
        postNotice(notice.toStdString());
}

void Engine::stopEventCollection()
{
    // Out of reach of the transports first, then stopped: a transport waking a poller never
    // waits for the threads to end.
    std::unique_ptr<PollThreads> threads;
    {
        std::lock_guard lock(m_pollThreadsMutex);
        threads = std::move(m_pollThreads);
    }
    // The pollers end before the event worker, since they were given a plain pointer to it.
    threads.reset();
    if (m_eventWorker)
        m_eventWorker->stop();
    m_eventWorker.reset();
}

} // namespace qz::com
