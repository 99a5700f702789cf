// Another program writing an SQLite file, for the tests of imports that read the file while it
// is written: it opens the file named by its argument and runs each line read from its standard
// input as SQL (one statement or several), answering each with one line: "ok" and the values of
// the rows it gave ("ok 1|0|0"), or "error CODE MESSAGE" with SQLite's extended result code. It
// ends, closing the file, when its input ends. Being a process of its own, its locks on the file
// are its own, as another program's are.
#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int addRow(void* context, int columns, char** values, char**)
{
    auto* rows = static_cast<std::string*>(context);
    *rows += rows->empty() ? "" : ",";
    for (int i = 0; i < columns; ++i)
        *rows += (i ? "|" : "") + std::string(values[i] ? values[i] : "");
    return 0;
}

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
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string rows;
        char* message = nullptr;
        const int result = sqlite3_exec(db, line.c_str(), addRow, &rows, &message);
        if (result == SQLITE_OK)
            std::cout << "ok" << (rows.empty() ? "" : " ") << rows << std::endl;
        else
            std::cout << "error " << result << " " << (message ? message : sqlite3_errstr(result)) << std::endl;
        sqlite3_free(message);
    }
    return sqlite3_close(db) == SQLITE_OK ? 0 : 1;
}
