#pragma once
// A simulated line: controllers sharing one bus, served in a thread of their own on a
// pseudo-terminal, a TCP port (listening, or dialling out as a controller of a TCP server port
// does), or a UDP port. Requests end at CR; every controller that a frame addresses answers.
#include "SimController.h"

#include <atomic>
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

    // Adds a controller before the line is opened.
    SimController& add(int deviceTypeNo, int address);
    // Held while the line's thread answers; take it to read or change a controller meanwhile.
    std::mutex& mutex() { return m_mutex; }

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
    void serveStream(int fd, bool listening, Link link, int linkId);
    void serveDatagrams(int fd);
    void answerStream(int fd, std::string& pending, Link link, int linkId);
    void writePieces(int fd, const std::vector<std::string>& pieces, const Faults& faults);
    std::vector<std::string> answersFor(const std::string& frame, Link link, Faults& faults);
    bool start(int fd, bool listening, bool datagrams, Link link, int linkId);

    std::vector<std::unique_ptr<SimController>> m_controllers;
    std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_fd = -1;
    int m_ptyKeeper = -1; // the terminal side of a pseudo-terminal, held open
    int m_wake[2] = {-1, -1};
    std::string m_error;
};

} // namespace qz::devsim
