// Another program writing an SQLite file, for the tests of imports that read the file while it
// is written: it opens the file named by its argument and runs each line read from its standard
// input as SQL (one statement or several), answering each with one line: "ok" and the values of
// the rows it gave ("ok 1|0|0"), or "error CODE MESSAGE" with SQLite's extended result code. It
// ends, closing the file, when its input ends. Being a process of its own, its locks on the file
// are its own, as another program's are.
//
// It also writes on its own, as a program that commits at a steady pace does:
//   @every MS BUSY SQL  runs SQL every MS milliseconds on a connection of its own whose busy wait
//                       is BUSY milliseconds, until @stop ("ok")
//   @wait N             answers once N more of those commits were tried
//   @stop               stops them
// @wait and @stop answer "ok TRIED|FAILED|LONGEST|ERROR": the commits tried and failed so far,
// the longest one in milliseconds and the first failure's code and message.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {

int addRow(void* context, int columns, char** values, char**)
{
    auto* rows = static_cast<std::string*>(context);
    *rows += rows->empty() ? "" : ",";
    for (int i = 0; i < columns; ++i)
        *rows += (i ? "|" : "") + std::string(values[i] ? values[i] : "");
    return 0;
}

// The commits made at a steady pace, on a connection of their own, and how they fared.
class SteadyWrites {
public:
    ~SteadyWrites() { stop(); }

    void start(const char* file, int periodMs, int busyMs, std::string sql)
    {
        stop();
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_running = true;
        m_thread = std::thread([this, file, periodMs, busyMs, sql = std::move(sql)] { run(file, periodMs, busyMs, sql); });
    }
    std::string wait(long more)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const long until = m_tried + more;
        m_changed.wait(lock, [&] { return m_tried >= until || !m_running; });
        return tally();
    }
    std::string stop()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_running = false;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        const std::lock_guard<std::mutex> lock(m_mutex);
        return tally();
    }

private:
    void run(const char* file, int periodMs, int busyMs, const std::string& sql)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, busyMs);
        auto next = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_running) {
            lock.unlock();
            const auto began = std::chrono::steady_clock::now();
            char* message = nullptr;
            const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
            if (result != SQLITE_OK)
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
            lock.lock();
            ++m_tried;
            m_longest = std::max<long>(m_longest, long(took.count()));
            if (result != SQLITE_OK && m_failed++ == 0)
                m_error = std::to_string(result) + " " + (message ? message : sqlite3_errstr(result));
            sqlite3_free(message);
            m_changed.notify_all();
            next += std::chrono::milliseconds(periodMs);
            m_changed.wait_until(lock, next, [&] { return !m_running; });
        }
        lock.unlock();
        sqlite3_close(db);
    }
    std::string tally() const
    {
        return "ok " + std::to_string(m_tried) + "|" + std::to_string(m_failed) + "|" + std::to_string(m_longest) + "|"
            + m_error;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
    bool m_running = false;
    long m_tried = 0;
    long m_failed = 0;
    long m_longest = 0;
    std::string m_error;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " FILE\n";
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::cerr << "cannot open " << argv[1] << ": " << sqlite3_errmsg(db) << "\n";
        return 1;
    }
    sqlite3_extended_result_codes(db, 1);
    SteadyWrites steady;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind('@', 0) == 0) {
            std::istringstream command(line);
            std::string name;
            long first = 0;
            long second = 0;
            command >> name >> first;
            if (name == "@every") {
                command >> second;
                std::string sql;
                std::getline(command, sql);
                steady.start(argv[1], int(first), int(second), sql);
                std::cout << "ok" << std::endl;
            } else if (name == "@wait") {
                std::cout << steady.wait(first) << std::endl;
            } else if (name == "@stop") {
                std::cout << steady.stop() << std::endl;
            } else {
                std::cout << "error 0 no such command" << std::endl;
            }
            continue;
        }
        std::string rows;
        char* message = nullptr;
        const int result = sqlite3_exec(db, line.c_str(), addRow, &rows, &message);
        if (result == SQLITE_OK)
            std::cout << "ok" << (rows.empty() ? "" : " ") << rows << std::endl;
        else
            std::cout << "error " << result << " " << (message ? message : sqlite3_errstr(result)) << std::endl;
        sqlite3_free(message);
    }
    steady.stop();
    return sqlite3_close(db) == SQLITE_OK ? 0 : 1;
}
