#pragma once
// Reads one member of a zip file, to look inside the workbooks the tests write without relying on
// an unzip program.
#include <QByteArray>
#include <QString>

#include <optional>

namespace reportdatatest {

std::optional<QByteArray> readZipMember(const QString& zipPath, const QString& member);

} // namespace reportdatatest
