/*
 * Reads a whole zip file into memory, unpacks it and returns the content of the member with
 * exactly the given name, or nullopt when opening, unpacking or the search fails.
 */
#include "ZipReader.h"

#include "qz/reportdata/Unzip.h"

#include <QFile>

namespace reportdatatest {

std::optional<QByteArray> readZipMember(const QString& zipPath, const QString& member)
{
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<std::vector<qz::reportdata::ZipMember>> members = qz::reportdata::unzip(file.readAll());
    if (!members)
        return std::nullopt;
    for (const qz::reportdata::ZipMember& each : *members)
        if (each.name == member)
            return each.content;
    return std::nullopt;
}

} // namespace reportdatatest
