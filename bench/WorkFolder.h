#pragma once
// The folder a benchmark writes its work files into: a new temporary folder inside the folder
// given by --folder, which is made when it does not exist yet, or inside the system's temporary
// folder when none is given. The temporary folder goes with its files when the benchmark ends.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace benchsupport {

// The work folder inside folder (empty: the system's temporary folder); nullptr, with the reason
// printed, when folder is no folder or cannot be made, or the work folder cannot be made in it.
inline std::unique_ptr<QTemporaryDir> makeWorkFolder(const QString& folder)
{
    if (!folder.isEmpty()) {
        const QFileInfo given(folder);
        if (given.exists() && !given.isDir()) {
            std::fprintf(stderr, "the folder %s is a file\n", qPrintable(folder));
            return nullptr;
        }
        if (!given.exists() && !QDir().mkpath(folder)) {
            std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(folder));
            return nullptr;
        }
    }
    auto work = folder.isEmpty() ? std::make_unique<QTemporaryDir>()
                                 : std::make_unique<QTemporaryDir>(QDir(folder).filePath(QStringLiteral("bench-XXXXXX")));
    if (!work->isValid()) {
        std::fprintf(stderr, "cannot make a work folder in %s: %s\n",
                     qPrintable(folder.isEmpty() ? QDir::tempPath() : folder), qPrintable(work->errorString()));
        return nullptr;
    }
    return work;
}

} // namespace benchsupport
