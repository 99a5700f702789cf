/*
 * Runs simulated controllers behind one descriptor, in one thread started by start() and ended by
 * close(). On a stream the bytes are cut into frames at CR, while a datagram is taken whole as one
 * frame; answerFor() then asks the controllers under m_mutex. The answer is written at once, kept
 * in m_scheduled until it is due, or kept in m_kept until release(). Only the line's thread
 * touches m_scheduled, so other threads hand it answers through m_released and wake it with a byte
 * in the m_wake pipe. busy() and nextDueUs() look in from outside through atomics, which the
 * thread updates in a fixed order around each frame.
 */
#include "SimLine.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace qz::devsim {

namespace {

// Ten bits a byte at 9600 baud.
constexpr std::chrono::microseconds kByteTime9600{1042};

// An answer's pieces as the one write of an answer sent later.
std::string joined(const std::vector<std::string>& pieces)
{
    // An answer joined here goes out through sendDue(), so splitReply, delayMs and pace9600 have
    // no effect on it.
    std::string bytes;
    for (const std::string& piece : pieces)
        bytes += piece;
    return bytes;
}

// Writes bytes to a socket or a terminal. A peer that has gone is no error and raises no
// SIGPIPE: a controller outlives its host's disconnects.
void writeBytes(int fd, const char* data, std::size_t size)
{
    // send() is tried first because it can suppress SIGPIPE; a pseudo-terminal refuses it with
    // ENOTSOCK and gets a plain write() instead.
    if (::send(fd, data, size, MSG_NOSIGNAL) < 0 && errno == ENOTSOCK) {
        [[maybe_unused]] const ssize_t written = ::write(fd, data, size);
    }
}

// rfind() from position 0 can match only at the start, so this tests the prefix without searching
// the rest of the frame.
bool isLinkQuery(const std::string& frame)
{
    return frame.rfind("QZC", 0) == 0;
}

// The listeners bind to this, which keeps them reachable from this machine only; dialTcp() keeps
// the port and family and overwrites the host. Port 0 lets the system choose one.
sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

// Destroying a std::thread that is still joinable ends the program, and the thread uses the
// members until it is joined.
SimLine::~SimLine()
{
    close();
}

SimController& SimLine::add(int deviceTypeNo, int address)
{
    std::lock_guard lock(m_mutex);
    // Each controller has its own allocation, so the returned reference, and the pointers used as
    // keys in m_heldUntil and m_kept, stay valid when the vector grows.
    m_controllers.push_back(std::make_unique<SimController>(deviceTypeNo, address));
    return *m_controllers.back();
}

// Takes over fd: it is closed here on failure, and by close() once the thread runs. The pipe must
// exist before the thread does, as waitForInput() polls it from the start.
bool SimLine::start(int fd, bool listening, bool datagrams, Link link, int linkId)
{
    if (::pipe(m_wake) != 0) {
        m_error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_stop = false;
    // Set before the thread starts, so that busy() already sees input that arrives before the
    // thread first runs.
    m_input = fd;
    // The parameters are captured by value because start() returns while the thread still uses
    // them.
    m_thread = std::thread([=, this] {
        if (datagrams)
            serveDatagrams(fd);
        else
            serveStream(fd, listening, link, linkId);
        m_input = -1;
        m_answering = false;
    });
    return true;
}

bool SimLine::openPty(std::string& devicePath)
{
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of this process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        m_error = std::strerror(errno);
        if (master >= 0)
            ::close(master);
        return false;
    }
    // Raw mode stops the terminal from echoing, waiting for whole lines and turning CR into LF;
    // the last would leave answerStream() without the CR that ends a frame.
    termios settings{};
    ::tcgetattr(master, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(master, TCSANOW, &settings);
    devicePath = ::ptsname(master);
    // The line keeps its terminal side open itself, so that a program closing and opening the
    // serial port again (or killed and started again) finds the controllers still answering.
    m_ptyKeeper = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return start(master, false, false, Link::Serial, 0);
}

bool SimLine::listenTcp(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Lets a fixed port be bound again while connections of an earlier run still linger in
    // TIME_WAIT.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = loopback(port);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // errno is read before close(), which may change it.
        m_error = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // getsockname() has replaced the requested port with the bound one, so a caller that passed 0
    // learns which port it got.
    port = ntohs(address.sin_port);
    return start(fd, true, false, Link::Network, 0);
}

// No listen or accept is needed: the one socket hears every sender, and each answer goes back to
// the address its request came from.
bool SimLine::listenUdp(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = loopback(port);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        m_error = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    port = ntohs(address.sin_port);
    return start(fd, false, true, Link::Network, 0);
}

// The host must be a numeric IPv4 address, since inet_pton() looks up no names. The link is
// dialled once: when the server closes it, serveStream() ends and the thread with it.
bool SimLine::dialTcp(const std::string& host, int port, int linkId)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(port);
    if (fd < 0 || ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1
        || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        m_error = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    return start(fd, false, false, Link::Network, linkId);
}

void SimLine::close()
{
    if (!m_thread.joinable())
        return;
    // The flag goes up before the byte is written, because waitForInput() treats a wake byte
    // without the flag as a release and goes on waiting.
    m_stop = true;
    const char stop = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &stop, 1);
    // The descriptors are closed only after the join; a number closed earlier could be given to
    // another file while the thread still polls it. A second close() returns at the top, as the
    // thread is no longer joinable.
    m_thread.join();
    ::close(m_fd);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    if (m_ptyKeeper >= 0)
        ::close(m_ptyKeeper);
    m_ptyKeeper = -1;
    m_fd = -1;
}

bool SimLine::busy() const
{
    // In this order: a frame the thread takes in meanwhile was marked as being answered before,
    // and an answer is written before that mark is cleared.
    const int fd = m_input;
    if (fd >= 0) {
        // The zero timeout makes this a look that takes nothing in. On a listening socket POLLIN
        // means a link waiting to be accepted.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN))
            return true;
    }
    if (m_answering)
        return true;
    // Bytes of an answer that a TCP link still holds back (small writes wait for the peer's
    // acknowledgement of the one before).
    int unsent = 0;
    // A descriptor on which this ioctl fails counts as having nothing unsent.
    return fd >= 0 && ::ioctl(fd, SIOCOUTQNSD, &unsent) == 0 && unsent > 0;
}

void SimLine::pause(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    // A clock that stands still while busy() is true could otherwise never reach the end of the
    // pause.
    m_answering = false;
    // The sleep runs in real time but the end is judged on the time source, so the rest is worked
    // out again after each sleep: if a 30 ms sleep moved the source by only 10 ms, 20 ms more
    // follow. m_stop is looked at between sleeps.
    const Time until = now() + Time(milliseconds) * 1000;
    for (Time left = Time(milliseconds) * 1000; left > 0 && !m_stop; left = until - now())
        std::this_thread::sleep_for(std::chrono::microseconds(left));
    m_answering = true;
}

// Copies the first due time into an atomic so that nextDueUs() need not touch m_scheduled from
// another thread. Call it after every change to m_scheduled.
void SimLine::keepNextDue()
{
    m_nextDue = m_scheduled.empty() ? kNever : m_scheduled.begin()->first;
}

SimLine::Answer SimLine::answerFor(const std::string& frame, Link link)
{
    std::lock_guard lock(m_mutex);
    Answer answer;
    answer.due = now();
    // Replies held back from earlier frames go out first, before this frame's answer.
    for (const auto& controller : m_controllers)
        for (std::string& late : controller->takeLateReplies())
            answer.held.push_back(std::move(late));
    // The first controller that gives any pieces ends the search; an empty answer passes the frame
    // on to the next controller.
    for (const auto& controller : m_controllers) {
        answer.pieces = controller->answer(frame, link);
        if (answer.pieces.empty())
            continue;
        // A copy, because the answer is written after the lock is released, when a test may
        // already be changing the controller's faults.
        answer.faults = controller->faults;
        if (controller->keptUntilReleased()) {
            answer.keptBy = controller.get();
            break;
        }
        const Time late = answer.due + Time(controller->lateness()) * 1000;
        if (!controller->faults.lateInOrder) {
            answer.due = late;
            break;
        }
        // In order: after the controller's last late answer.
        Time& heldUntil = m_heldUntil[controller.get()];
        // For example, a request at 1,000,000 us with a lateness of 200 ms is due at 1,200,000.
        // One at 1,050,000 with no lateness then gets the same due time, and goes out second
        // because a multimap keeps equal keys in the order they were inserted.
        answer.due = std::max(late, heldUntil);
        if (answer.due > now())
            heldUntil = answer.due;
        break;
    }
    return answer;
}

int SimLine::waitForInput(int fd)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    while (true) {
        int timeoutMs = -1;
        if (!m_scheduled.empty()) {
            // Rounded up to whole milliseconds: with 1 us left the wait is 1 ms, not a run of zero
            // timeouts, and 1500 us gives 2 ms. An overdue answer gives 0. Past the cap of 60 s
            // the caller finds nothing due and simply waits again.
            timeoutMs = int(std::clamp<Time>((m_scheduled.begin()->first - now() + 999) / 1000, 0, 60'000));
        }
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || ((fds[1].revents & POLLIN) && m_stop))
            return -1;
        // One read may take the bytes of several releases. No answer is lost by that, since
        // release() stores the answer before it writes its byte and the whole of m_released is
        // moved here. Scheduled for now(), the answers make the next poll return without waiting.
        if (fds[1].revents & POLLIN) {
            char wakes[64];
            [[maybe_unused]] const ssize_t taken = ::read(m_wake[0], wakes, sizeof wakes);
            std::lock_guard lock(m_mutex);
            for (Scheduled& released : m_released)
                m_scheduled.emplace(now(), std::move(released));
            m_released.clear();
            keepNextDue();
            continue;
        }
        // A hangup or error counts as input too, so that the caller's read meets it and ends the
        // link.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            return 1;
        if (ready == 0)
            return 0;
    }
}

void SimLine::sendDue(int fd, bool datagrams)
{
    // Read once, so that answers falling due during the sending wait for the next call.
    const Time due = now();
    while (!m_scheduled.empty() && m_scheduled.begin()->first <= due) {
        const Scheduled& answer = m_scheduled.begin()->second;
        if (datagrams)
            ::sendto(fd, answer.bytes.data(), answer.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&answer.to),
                     sizeof answer.to);
        else
            writeBytes(fd, answer.bytes.data(), answer.bytes.size());
        m_scheduled.erase(m_scheduled.begin());
    }
    keepNextDue();
}

// Needs no lock, as only the line's thread uses m_scheduled. False leaves the caller to write the
// answer itself.
bool SimLine::scheduleLate(const Answer& answer, const sockaddr_in& to)
{
    if (answer.due <= now())
        return false;
    m_scheduled.emplace(answer.due, Scheduled{joined(answer.pieces), to});
    keepNextDue();
    return true;
}

bool SimLine::keepUntilReleased(const Answer& answer, const sockaddr_in& to)
{
    if (!answer.keptBy)
        return false;
    std::lock_guard lock(m_mutex);
    // Appended in order of arrival, which is what lets release() find a controller's oldest answer
    // first.
    m_kept.push_back(Kept{answer.keptBy, Scheduled{joined(answer.pieces), to}});
    return true;
}

bool SimLine::release(const SimController& controller)
{
    {
        std::lock_guard lock(m_mutex);
        const auto kept = std::find_if(m_kept.begin(), m_kept.end(),
                                       [&](const Kept& k) { return k.controller == &controller; });
        if (kept == m_kept.end())
            return false;
        m_released.push_back(std::move(kept->answer));
        m_kept.erase(kept);
    }
    // The value does not matter, only that the pipe becomes readable; m_stop alone tells a stop
    // from a release.
    const char wake = 0;
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &wake, 1);
    return true;
}

void SimLine::writePieces(int fd, const std::vector<std::string>& pieces, const Faults& faults)
{
    pause(faults.delayMs);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && faults.splitReply)
            pause(30); // a split reply arrives in two reads
        const std::string& piece = pieces[i];
        if (faults.pace9600) {
            // A byte each byte time, measured from the first so that late wake-ups do not add up.
            auto due = std::chrono::steady_clock::now();
            for (char byte : piece) {
                writeBytes(fd, &byte, 1);
                // Ten bits at 9600 baud take about 1041.7 us, so a 30-byte reply lasts some 31 ms.
                // Unlike pause(), this runs on the real steady clock and the line stays busy
                // throughout.
                due += kByteTime9600;
                std::this_thread::sleep_until(due);
            }
        } else {
            writeBytes(fd, piece.data(), piece.size());
        }
    }
}

void SimLine::answerStream(int fd, std::string& pending, Link link, int linkId)
{
    std::size_t end;
    // Bytes after the last CR stay in pending for the next read: "AB\rCD" gives the frame "AB\r"
    // and leaves "CD". Several frames in one read are answered in turn.
    while ((end = pending.find(wire::CR)) != std::string::npos) {
        const std::string frame = pending.substr(0, end + 1);
        pending.erase(0, end + 1);
        // The line answers this query itself; no controller sees it or records it.
        if (isLinkQuery(frame)) {
            char answer[12];
            // Four characters, four digits and three zeros make 11, and the twelfth byte holds the
            // terminator, which is not sent. Link id 7 gives "Qt010007000".
            std::snprintf(answer, sizeof answer, "Qt01%04d000", linkId);
            writeBytes(fd, answer, 11);
            continue;
        }
        const Answer answer = answerFor(frame, link);
        // Held replies go out with default faults, so the delay or pacing asked for this frame's
        // answer does not touch them.
        writePieces(fd, answer.held, {});
        if (keepUntilReleased(answer, {}) || scheduleLate(answer, {}))
            continue;
        // On a 9600-baud line the request's last byte arrives its byte times after the first;
        // a pseudo-terminal hands the whole frame over at once.
        if (answer.faults.pace9600 && !answer.pieces.empty())
            std::this_thread::sleep_for(kByteTime9600 * frame.size());
        writePieces(fd, answer.pieces, answer.faults);
    }
}

void SimLine::serveStream(int fd, bool listening, Link link, int linkId)
{
    // While listening, -1 means that no host is connected. One host is served at a time; others
    // wait in the listen queue.
    int peer = listening ? -1 : fd;
    std::string pending;
    char buffer[1024];
    while (!m_stop) {
        if (peer < 0) {
            if (waitForInput(fd) < 0)
                return;
            // Covers the moment when the link has left the listen queue but m_input does not yet
            // name it, which busy() would otherwise see as idle.
            m_answering = true;
            peer = ::accept(fd, nullptr, nullptr);
            m_input = peer >= 0 ? peer : fd;
            m_answering = false;
            // Half a frame left by the last host must not be joined to the first bytes of this
            // one.
            pending.clear();
            continue;
        }
        const int input = waitForInput(peer);
        if (input < 0)
            break;
        // Comes before the read, so that an answer already due goes out ahead of the answers to
        // the frames now arriving.
        sendDue(peer, false);
        if (input == 0)
            continue;
        // Set before the read: once the bytes are taken, polling no longer shows them, and busy()
        // needs this mark to see the work.
        m_answering = true;
        const ssize_t count = ::read(peer, buffer, sizeof buffer);
        if (count <= 0) {
            // m_input leaves the peer before it is closed, as its number may be reused.
            m_input = listening ? fd : -1;
            m_answering = false;
            if (peer != fd)
                ::close(peer);
            if (!listening)
                break;
            // What was due to the host that went is not sent to the next one.
            m_scheduled.clear();
            keepNextDue();
            peer = -1;
            continue;
        }
        pending.append(buffer, std::size_t(count));
        answerStream(peer, pending, link, linkId);
        m_answering = false;
    }
    // Only an accepted connection is closed here; fd itself belongs to close().
    if (peer >= 0 && peer != fd)
        ::close(peer);
}

// Keeps no pending bytes: a frame divided over two datagrams is not put together.
void SimLine::serveDatagrams(int fd)
{
    char buffer[2048];
    while (!m_stop) {
        const int input = waitForInput(fd);
        if (input < 0)
            break;
        sendDue(fd, true);
        if (input == 0)
            continue;
        m_answering = true;
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t count = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
        // An empty or failed receive is dropped and the loop goes on, as there is no connection
        // whose end it could mean.
        if (count <= 0) {
            m_answering = false;
            continue;
        }
        const Answer answer = answerFor(std::string(buffer, std::size_t(count)), Link::Network);
        for (const std::string& piece : answer.held)
            ::sendto(fd, piece.data(), piece.size(), 0, reinterpret_cast<sockaddr*>(&sender), length);
        // Each piece leaves as a datagram of its own. Of the timing faults only delayMs acts here:
        // there is no gap between split pieces and no 9600-baud pacing.
        if (!keepUntilReleased(answer, sender) && !scheduleLate(answer, sender)) {
            pause(answer.faults.delayMs);
            for (const std::string& piece : answer.pieces)
                ::sendto(fd, piece.data(), piece.size(), 0, reinterpret_cast<sockaddr*>(&sender), length);
        }
        m_answering = false;
    }
}

} // namespace qz::devsim
