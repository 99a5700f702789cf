#include "Transport.h"

#include "LinkHealth.h"

#include <algorithm>
#include <exception>

#include <poll.h>

namespace qz::com {

namespace {

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kFirstMinuteMs = 60'000;
// Pause after a frame went out, before the reply is read.
constexpr int kAfterSendMs = 10;
constexpr int kReadWaitMs = 5;
// Longest idle wait: the timed duties of a turn (the hourly reset, reopening or redialling a
// line) need no finer step; requests, line input and stops end the wait at once.
constexpr int kIdleWaitMs = 250;

bool isModuleType(int typeNo)
{
    return device::replyKindOf(typeNo) == device::ReplyKind::Module;
}

bool namesNobody(device::ReplyKind kind)
{
    return kind == device::ReplyKind::Raw || kind == device::ReplyKind::Type31;
}

// Ends the debt of the device that a complete reply of the kind answers: a sound reply that names
// the device (read as the device's own type writes its address) answers the debt of its echo;
// raw and type-31 replies name nobody, and a sound one answers the debt owed. A reply whose frame
// or checksum is spoilt is nobody's for certain and settles nothing. True when a debt ended.
bool settleWithReply(DeviceEntry& device, device::ReplyKind kind, device::Transport transport,
                     std::string_view reply, std::int64_t nowMs)
{
    const int typeNo = device.typeNo;
    if (namesNobody(kind))
        return device::checkReply(kind, transport, typeNo, device.deviceId, reply).status == device::kStatusOk
            && device.owed.settle(0, nowMs);
    return device::replyKindOf(typeNo) == kind && device::replyAddress(kind, typeNo, reply) == int(device.deviceId)
        && device.owed.settle(device::replyEchoOf(kind, typeNo, reply), nowMs);
}

} // namespace

Transport::Transport(TransportContext context, RequestRing& ring, device::Transport kind)
    : m_context(context)
    , m_ring(ring)
    , m_kind(kind)
{
}

Transport::~Transport()
{
    stop();
}

void Transport::start()
{
    m_stop = false;
    m_ring.clear();
    m_thread = std::thread([this] { run(); });
}

void Transport::requestStop()
{
    m_stop = true;
    m_ring.setAccepting(false);
    m_ring.wake();
}

void Transport::stop()
{
    requestStop();
    if (m_thread.joinable())
        m_thread.join();
}

void Transport::updateAccepting()
{
    m_ring.setAccepting(!m_stop && m_running && lineUsable());
}

void Transport::run()
{
    Clock& clock = m_context.clock;
    m_serviceStart = clock.nowMs();
    prepareLine();
    while (!m_stop) {
        const std::int64_t elapsed = clock.nowMs() - m_serviceStart;
        if (elapsed >= startDelayMs() || lineUsable()) {
            m_running = true;
            try {
                serveOne();
            } catch (const std::exception&) {
                // The turn ends; the loop goes on.
            }
        }
        if (m_stop)
            break;
        if (clock.nowMs() - m_serviceStart >= kHourMs) {
            m_running = false;
            m_serviceStart = clock.nowMs();
            m_stats.requests = 0;
            m_stats.failures = 0;
            m_ring.clear();
            m_running = true;
        }
        updateAccepting();
        pauseTurn();
    }
    m_ring.setAccepting(false);
}

void Transport::pauseTurn()
{
    Clock& clock = m_context.clock;
    if (!waitsWhenIdle() || m_ring.hasWork()) {
        clock.sleepMs(1);
        return;
    }
    // Cleared before the last look at the ring, so a request filled after it ends the wait.
    m_ring.takeWake();
    if (m_stop || m_ring.hasWork())
        return;
    // Input kept for an owed answer would end every wait at once: only requests end it then.
    const int handle = lateRepliesAwaited() ? -1 : idleHandle();
    pollfd fds[2] = {{m_ring.wakeHandle(), POLLIN, 0}, {handle, POLLIN, 0}};
    clock.waitForInput(fds, fds[1].fd >= 0 ? 2 : 1, kIdleWaitMs);
}

void Transport::serveOne()
{
    keepLineUp();
    updateAccepting();
    // A full backlog is dropped: its callers ask again. Answers not yet read are kept, so a
    // request that went out is never taken for one that did not.
    if (m_ring.backlog() >= kRingBacklogLimit)
        m_ring.dropPending();
    if (!readyToServe())
        return;
    const std::optional<Request> request = m_ring.takeNext(servedPort());
    if (!request)
        return;
    DeviceEntry& device = m_context.tables.device(request->deviceNo);
    const int errorCount = m_context.errorCount;
    std::string reply;
    int status = 6;
    if (lineUsable() && selectDestination(*request)) {
        status = serveOnLine(*request, device, reply);
        if (status == kNotSent)
            m_ring.passOver();
        if (status < 0)
            return;
    } else {
        countUnserved(device, errorCount, m_context.clock.nowMs() - m_serviceStart > kFirstMinuteMs);
        countRequest();
        countFailure();
    }
    m_stats.lastStatus = status;
    m_stats.lastLength = int(reply.size());
    m_ring.complete(status, reply);
}

int Transport::serveOnLine(const Request& request, DeviceEntry& device, std::string& reply)
{
    const int typeNo = device.typeNo;
    const int deviceId = device.deviceId;
    const std::optional<device::ReplyKind> kind =
        request.raw ? std::optional(device::ReplyKind::Raw) : device::replyKindOf(typeNo);
    const int echo = kind ? device::replyEcho(*kind, request.raw ? std::string_view() : request.command) : 0;
    int status = 1;
    bool sent = false;
    bool answered = false;
    std::int64_t sentAt = m_context.clock.nowMs();
    if (request.raw || !device::isListenOnly(request.command)) {
        const Settled settled = settle(request, device, echo);
        if (settled == Settled::Stopped)
            return kStopped;
        // The device has not answered its last request yet and others wait for the line: this
        // one is not sent. It is nobody's failure; its caller asks again later.
        if (settled == Settled::StillOwed)
            return kNotSent;
        countRequest();
        const std::optional<std::string> frame =
            device::buildRequestFrame(typeNo, deviceId, request.command, request.raw, m_kind);
        sentAt = m_context.clock.nowMs();
        status = frame ? sendFrame(*frame) : 6;
        sent = status == 1;
    } else {
        countRequest();
    }
    if (status == 1) {
        m_context.clock.sleepMs(kAfterSendMs);
        if (m_stop)
            return kStopped;
        status = kind ? receive(request, *kind, typeNo, deviceId, reply, answered) : 6;
        if (m_stop)
            return kStopped;
        // On a network link that carries several controllers any failure of a module request
        // is a framing error.
        if (!request.raw && status != 1 && isModuleType(typeNo)
            && (m_kind == device::Transport::TcpServer || m_kind == device::Transport::Udp))
            status = 2;
    }
    if (sent && status != 1)
        noteUnanswered(device, sentAt, request.timeoutMs);
    if (sent && !answered) {
        // Its answer may still come for as long as a caller waits for a request that went out.
        const std::int64_t until = sentAt + 4LL * request.timeoutMs + kSendingSlackMs;
        device.owed.owe(echo, request.raw, until, m_context.clock.nowMs());
        m_owedUntilMs = std::max(m_owedUntilMs, until);
    }
    if (status > 1)
        countFailure();
    const int lineFailures = countLineOutcome(this->lineFailures(), status);
    if (countOutcome(device, status, m_context.errorCount) && lineFailures >= m_context.errorCount)
        lineFailureLimit();
    if (status != 1)
        reply.clear();
    return status;
}

bool Transport::lateRepliesAwaited() const
{
    return m_context.clock.nowMs() < m_owedUntilMs;
}

Transport::Settled Transport::settle(const Request& request, DeviceEntry& device, int echo)
{
    Clock& clock = m_context.clock;
    // Whether the request's reply could be taken for an answer the device owes: a request whose
    // reply echoes another command than every owed answer goes out meanwhile, and so does an
    // acknowledgement (receive() takes no reply for its own then). An answer that has not come
    // when its window closes is taken for one that never comes. A request of an echo not owed yet
    // waits too while its device owes as many answers as it can keep apart, so that its own answer,
    // should it not come in time, is owed apart from the others.
    const auto held = [&] {
        const std::int64_t now = clock.nowMs();
        return (!request.acknowledgement && device.owed.covers(echo, now))
            || !device.owed.hasRoom(echo, request.raw, now);
    };
    if (!held() && !lateRepliesAwaited())
        return Settled::Ready;
    const std::optional<device::ReplyKind> kind =
        device.owed.raw(clock.nowMs()) ? std::optional(device::ReplyKind::Raw) : device::replyKindOf(device.typeNo);
    if (!kind)
        return Settled::Ready;
    device::ReplyAssembler assembler(*kind, m_kind);
    char buffer[device::kFrameBufferSize];
    const std::int64_t start = clock.nowMs();
    for (;;) {
        // What is waiting is taken in at once; the device's own owed answer is waited for.
        const int count = readSome(buffer, int(sizeof buffer), held() ? kReadWaitMs : 0);
        if (m_stop)
            return Settled::Stopped;
        if (count < 0)
            return Settled::Ready; // the line failed: sending finds it out
        if (count > 0) {
            if (eachReadStartsReply() || *kind == device::ReplyKind::Type31)
                assembler.reset();
            for (int i = 0; i < count; ++i) {
                const device::ReplyAssembler::State state = assembler.add(buffer[i]);
                if (state == device::ReplyAssembler::State::Complete)
                    takeOwedAnswer(request, device, *kind, assembler.reply());
                if (state != device::ReplyAssembler::State::Collecting)
                    assembler.reset();
            }
        }
        if (!held()) {
            // A line that keeps sending (noise) is not read for longer than a request's time-out.
            if (count == 0 || clock.nowMs() - start >= request.timeoutMs)
                return Settled::Ready;
            continue;
        }
        // Other requests are not held up behind an answer that may never come.
        if (m_ring.backlog() > 0)
            return Settled::StillOwed;
    }
}

bool Transport::takeOwedAnswer(const Request& request, DeviceEntry& device, device::ReplyKind kind,
                               std::string_view reply)
{
    const std::int64_t now = m_context.clock.nowMs();
    if (settleWithReply(device, kind, m_kind, reply, now))
        return true;
    if (namesNobody(kind))
        return false;
    // A reply answers one request: that of the first controller of the port it can be the answer of.
    EngineTables& tables = m_context.tables;
    const int count = tables.deviceCount;
    for (int deviceNo = 1; deviceNo <= count; ++deviceNo) {
        DeviceEntry& other = tables.device(deviceNo);
        if (&other != &device && other.portNo == request.portNo && settleWithReply(other, kind, m_kind, reply, now))
            break;
    }
    return false;
}

void Transport::takeAnswerOfPorts(const std::vector<int>& ports, std::string_view bytes)
{
    EngineTables& tables = m_context.tables;
    const std::int64_t now = m_context.clock.nowMs();
    const int count = tables.deviceCount;
    for (int deviceNo = 1; deviceNo <= count; ++deviceNo) {
        DeviceEntry& device = tables.device(deviceNo);
        // Only the debts of this transport's own ports: another transport's thread keeps the others.
        if (std::find(ports.begin(), ports.end(), int(device.portNo)) == ports.end() || !device.owed.any(now))
            continue;
        const std::optional<device::ReplyKind> kind =
            device.owed.raw(now) ? std::optional(device::ReplyKind::Raw) : device::replyKindOf(device.typeNo);
        if (!kind)
            continue;
        device::ReplyAssembler assembler(*kind, m_kind);
        // A reply answers one request: the first controller it can be the answer of is settled.
        if (assembler.add(bytes) == device::ReplyAssembler::State::Complete
            && settleWithReply(device, *kind, m_kind, assembler.reply(), now))
            return;
    }
}

int Transport::receive(const Request& request, device::ReplyKind kind, int typeNo, int deviceId, std::string& reply,
                       bool& answered)
{
    Clock& clock = m_context.clock;
    DeviceEntry& device = m_context.tables.device(request.deviceNo);
    device::ReplyAssembler assembler(kind, m_kind);
    const std::int64_t start = clock.nowMs();
    std::int64_t deadline = start + request.timeoutMs;
    // How long the request waits at most for answers its controller owes: as long as its caller
    // waits for an attempt.
    const std::int64_t owedLimit = start + 4LL * request.timeoutMs;
    bool anyBytes = false;
    // A reply that answers another request is passed over and the request waits on for its own;
    // when that does not come, a reply that named another address makes the request's status 2,
    // as that reply's check would.
    bool otherDevice = false;
    // The status of a spoilt reply passed over while the device owed an answer (0: none): it may
    // have been that answer, or this request's own.
    int spoilt = 0;
    const std::string_view command = request.raw ? std::string_view() : std::string_view(request.command);
    const int echo = device::replyEcho(kind, command);
    char buffer[device::kFrameBufferSize];
    while (!m_stop) {
        const int count = readSome(buffer, int(sizeof buffer), kReadWaitMs);
        if (count < 0)
            return 6;
        if (count > 0) {
            anyBytes = true;
            if (eachReadStartsReply() || kind == device::ReplyKind::Type31)
                assembler.reset();
            for (int i = 0; i < count; ++i) {
                const device::ReplyAssembler::State state = assembler.add(buffer[i]);
                if (state == device::ReplyAssembler::State::Overflow)
                    return 2;
                if (state != device::ReplyAssembler::State::Complete)
                    continue;
                const device::ReplyOwner owner = device::replyOwner(kind, typeNo, deviceId, command, assembler.reply());
                if (owner != device::ReplyOwner::Request) {
                    otherDevice = otherDevice || owner == device::ReplyOwner::OtherDevice;
                    // The device's owed answer came: a controller that answers in order sends this
                    // request's reply after it, which gets its time from now.
                    if (takeOwedAnswer(request, device, kind, assembler.reply()))
                        deadline = std::max(deadline, clock.nowMs() + request.timeoutMs);
                    assembler.reset();
                    continue;
                }
                device::ReplyCheck check = device::checkReply(kind, m_kind, typeNo, deviceId, assembler.reply());
                if (check.status != device::kStatusOk && device.owed.any(clock.nowMs())) {
                    // Spoilt while the device owes an answer: it may be that answer, and settles
                    // nothing; this request waits on for its own.
                    spoilt = check.status;
                    assembler.reset();
                    continue;
                }
                if (check.status == device::kStatusOk && device.owed.covers(echo, clock.nowMs())) {
                    // An acknowledgement that went out while its controller owed an answer of
                    // its echo: the reply may be that answer as well as its own. It settles the
                    // owed answer and is not taken for the acknowledgement's own.
                    takeOwedAnswer(request, device, kind, assembler.reply());
                    return 5;
                }
                answered = true;
                if (check.status == device::kStatusOk)
                    reply = std::move(check.body);
                return check.status;
            }
        }
        // While the device may still send an answer it owes to a request of another echo, this
        // request's reply may come after it: the request waits as long as that answer may take,
        // within the time its caller waits for an attempt.
        const std::int64_t now = clock.nowMs();
        if (now >= deadline && (now >= owedLimit || !device.owed.anyBesides(echo, now))) {
            if (kind == device::ReplyKind::Type31 && anyBytes)
                return 0;
            return spoilt != 0 ? spoilt : otherDevice ? 2 : 5;
        }
    }
    return 6;
}

} // namespace qz::com
