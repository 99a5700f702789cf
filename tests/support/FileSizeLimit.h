#pragma once
// A limit on the size of the files the test process writes, as a full disk sets one. While it
// lives, a write that would take a file beyond the limit fails with "File too large" (SIGXFSZ is
// ignored, so the process goes on); its end restores the limit and the signal's handling.
#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

namespace qztest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &m_room);
        const rlimit limited{rlim_t(bytes), m_room.rlim_max};
        m_active = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_room);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active() const { return m_active; }

private:
    void (*m_handler)(int);
    rlimit m_room{};
    bool m_active = false;
};

} // namespace qztest
