#pragma once
// A simulated line: controllers sharing one bus, served in a thread of their own on a
// pseudo-terminal, a TCP port (listening, or dialling out as a controller of a TCP server port
// does), or a UDP port. Requests end at CR; every controller that a frame addresses answers.
// An answer for a host that has gone is dropped, and never ends the program (no SIGPIPE).
// A line keeps its plan (when a late answer goes out, how long a fault pauses) on a time source
// that a test may set; busy() and nextDueUs() let a clock that judges lateness by that plan stand
// still while the line has work the host's scheduling holds up.
#include "SimController.h"

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qz::devsim {

class SimLine {
public:
    SimLine() = default;
    ~SimLine();
    SimLine(const SimLine&) = delete;
    SimLine& operator=(const SimLine&) = delete;

    // Adds a controller, before the line is opened or while it is served.
    SimController& add(int deviceTypeNo, int address);
    // Held while the line's thread answers; take it to read or change a controller meanwhile.
    std::mutex& mutex() { return m_mutex; }
    // Sends now the oldest answer of the controller that waits for the test
    // (ReplyFate::kUntilReleased), to where its request came from; false when none waits. Called
    // without holding mutex().
    bool release(const SimController& controller);

    // Microseconds of a steady counter that the line's plan runs on: late answers and the pauses
    // of faults are timed on it. The system's steady clock unless set before the line opens.
    void setTimeSource(std::function<std::int64_t()> nowUs) { m_nowUs = std::move(nowUs); }
    // Whether the line has work now, from any thread: a frame (or a link) waiting to be taken in,
    // or a frame taken in whose answer is not yet out (or kept for later). Pauses of faults are no
    // work.
    bool busy() const;
    // When the next answer kept for later is due on the time source; the largest value when none.
    std::int64_t nextDueUs() const { return m_nextDue; }

    // Opens the line and starts serving it; false with error() on failure.
    // openPty gives the path of the terminal's device side (the library's serial port).
    bool openPty(std::string& devicePath);
    // listenTcp and listenUdp take port 0 for any free port and give the port in use.
    bool listenTcp(int& port);
    bool listenUdp(int& port);
    // Connects to a TCP server port and answers its link query with the link id.
    bool dialTcp(const std::string& host, int port, int linkId);
    void close();
    const std::string& error() const { return m_error; }

private:
    using Time = std::int64_t; // microseconds of the time source
    static constexpr Time kNever = std::numeric_limits<Time>::max();
    // What the line sends for one frame: replies held back from earlier frames, which go out at
    // once, and the frame's answer, at once or later (Faults::lateShare).
    struct Answer {
        std::vector<std::string> held;
        std::vector<std::string> pieces;
        Faults faults;
        Time due;
        const SimController* keptBy = nullptr; // the answer waits for release()
    };
    // An answer due later, and where it goes (a datagram's sender).
    struct Scheduled {
        std::string bytes;
        sockaddr_in to{};
    };
    // An answer that waits for release().
    struct Kept {
        const SimController* controller;
        Scheduled answer;
    };

    void serveStream(int fd, bool listening, Link link, int linkId);
    void serveDatagrams(int fd);
    void answerStream(int fd, std::string& pending, Link link, int linkId);
    void writePieces(int fd, const std::vector<std::string>& pieces, const Faults& faults);
    Time now() const { return m_nowUs(); }
    // A fault's pause on the time source; the line counts as idle meanwhile.
    void pause(int milliseconds);
    Answer answerFor(const std::string& frame, Link link);
    // Waits for input on fd, or until the next scheduled answer is due (a released one at once):
    // 1 input, 0 due, -1 stop.
    int waitForInput(int fd);
    // Keeps an answer that is due later for then (to: a datagram's sender); false when it is due
    // now.
    bool scheduleLate(const Answer& answer, const sockaddr_in& to);
    // Keeps an answer that waits for release(); false when it does not.
    bool keepUntilReleased(const Answer& answer, const sockaddr_in& to);
    // Sends the scheduled answers that are due: on a stream to fd, datagrams to their senders.
    void sendDue(int fd, bool datagrams);
    bool start(int fd, bool listening, bool datagrams, Link link, int linkId);
    void keepNextDue();

    std::vector<std::unique_ptr<SimController>> m_controllers;
    // Answers due later, in the order they go out; and, for a controller that answers in order,
    // when its last late answer goes out.
    std::multimap<Time, Scheduled> m_scheduled;
    std::map<const SimController*, Time> m_heldUntil;
    // Under m_mutex: answers that wait for release(), and the released ones the line's thread has
    // not scheduled yet.
    std::vector<Kept> m_kept;
    std::vector<Scheduled> m_released;
    std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::function<std::int64_t()> m_nowUs = [] {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    };
    // The descriptor whose input the line's thread takes in next (-1: none, the thread ended),
    // whether it is answering a frame taken in, and when the first kept answer is due.
    std::atomic<int> m_input{-1};
    std::atomic<bool> m_answering{false};
    std::atomic<Time> m_nextDue{kNever};
    int m_fd = -1;
    int m_ptyKeeper = -1; // the terminal side of a pseudo-terminal, held open
    int m_wake[2] = {-1, -1}; // written to on a stop or a release
    std::string m_error;
};

} // namespace qz::devsim
