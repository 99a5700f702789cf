/*
 * Starts the reader program with memory and core limits set in the child, waits for it, and turns
 * each way it can end into a result: not started, too slow, crashed, or ended with a code. Each
 * failure goes through one lambda that also clears the output away.
 */
#include "qz/mdb/ReaderProcess.h"

#include <QFile>
#include <QProcess>

#include <sys/resource.h>

namespace qz::mdb {

bool copyTablesToFile(const QString& program, const QString& path, const QStringList& tables, const QString& target,
                      QString* error, const ReaderLimits& limits, bool* damaged)
{
    if (damaged)
        *damaged = false;
    // Runs even when the reader never started, so target must not name a file the caller wants to
    // keep.
    const auto fail = [&](const QString& text) {
        // A reader stopped midway may have left a partial file and its journal.
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
        if (error)
            *error = text;
        return false;
    };
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments(QStringList{path, target} + tables);
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    const rlim_t memory = static_cast<rlim_t>(limits.memoryBytes);
    // Runs in the child before the reader starts. A crash on a damaged file is expected there,
    // so it writes no core file.
    reader.setChildProcessModifier([memory] {
        // Soft and hard limit are set alike, so an unprivileged reader cannot raise its own limit
        // again.
        const rlimit addressSpace{memory, memory};
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_AS, &addressSpace);
        setrlimit(RLIMIT_CORE, &noCore);
    });
    reader.start();
    if (!reader.waitForStarted())
        return fail(QStringLiteral("The reader program %1 cannot be started: %2").arg(program, reader.errorString()));
    if (!reader.waitForFinished(limits.timeoutMs)) {
        reader.kill();
        // kill() does not wait; the process should be gone before fail removes the files it was
        // writing.
        reader.waitForFinished();
        return fail(QStringLiteral("%1 cannot be read: the reader took longer than %2 s.")
                        .arg(path)
                        .arg(limits.timeoutMs / 1000.0));
    }
    // Tested first, because the exit code means something only after a normal exit. A crash leaves
    // damaged false.
    if (reader.exitStatus() == QProcess::CrashExit)
        return fail(QStringLiteral("%1 cannot be read: the reader stopped on it (damaged file or memory limit).").arg(path));
    if (reader.exitCode() != 0) {
        if (damaged)
            *damaged = reader.exitCode() == kReaderDamagedExit;
        const QString reason = QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
        return fail(reason.isEmpty() ? QStringLiteral("%1 cannot be read: the reader ended with code %2.")
                                           .arg(path)
                                           .arg(reader.exitCode())
                                     : reason);
    }
    return true;
}

} // namespace qz::mdb
