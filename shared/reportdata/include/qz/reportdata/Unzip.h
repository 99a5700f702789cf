#pragma once
// Reads the members of a zip file, as the workbooks the suite writes are: what the workbook save
// checks before a book replaces a file.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace qz::reportdata {

struct ZipMember {
    QString name;
    QByteArray content;
};

// Every member of zip in the order of its central directory, stored or deflated, each checked
// against the size and the checksum the directory gives it. Nothing, with the reason in problem,
// when zip is not such a file or a member does not unpack to what the directory says.
std::optional<std::vector<ZipMember>> unzip(QByteArrayView zip, QString* problem = nullptr);

} // namespace qz::reportdata
