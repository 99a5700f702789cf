#pragma once
// Copies tables of an Access .mdb file into a new SQLite file by running the reader program of
// the program folder on it (see qz/mdb/MdbReader.h for the copy itself). libmdb crashes,
// overruns buffers or allocates without end on some damaged files; run in a process of its own
// under a memory and a time limit, such a file only makes the copy fail.
#include <QString>
#include <QStringList>

namespace qz::mdb {

// The file name of the reader program in the program folder. Its arguments: the Access file,
// the SQLite file to create, then the names of the tables to copy. It exits with 0 when every
// table was copied, else with 1 and the reason as one line on its standard output, or with
// kReaderDamagedExit and the reason when a table could not be read whole.
inline constexpr char kReaderProgram[] = "QZMdbReader";
inline constexpr int kReaderDamagedExit = 2;

// The limits of one run of the reader program.
struct ReaderLimits {
    qint64 memoryBytes = qint64(512) << 20; // address space of the reader process
    int timeoutMs = 5 * 60 * 1000;        // the reader is killed when it runs longer
};

// Runs program (the reader program) to copy the named tables of the Access file at path into
// a new SQLite file at target. False with a message, and no file left at target, when the
// file cannot be read, a table is missing, or the reader fails, crashes or passes a limit;
// damaged, when given, is set when a table could not be read whole (qz/mdb/MdbReader.h).
bool copyTablesToFile(const QString& program, const QString& path, const QStringList& tables, const QString& target,
                      QString* error, const ReaderLimits& limits = {}, bool* damaged = nullptr);

} // namespace qz::mdb
