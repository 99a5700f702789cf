#include "QuarantineJournal.h"

#include "EventStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace qz::com {

bool QuarantineJournal::append(const std::vector<CollectedEvent>& batch, const QString& reason, QString* error)
{
    QByteArray lines;
    QStringList keys;
    const QString written = QDateTime::currentDateTime().toString(Qt::ISODate);
    for (const CollectedEvent& event : batch) {
        const qz::device::EventRecord& r = event.record;
        const QJsonObject line{
            {QStringLiteral("deviceNo"), event.deviceNo},
            {QStringLiteral("deviceTypeNo"), event.deviceTypeNo},
            {QStringLiteral("unit"), r.door},
            {QStringLiteral("card"), double(r.card)},
            {QStringLiteral("date"), QString::asprintf("%04d-%02d-%02d", r.year, r.month, r.day)},
            {QStringLiteral("time"), QString::asprintf("%02d:%02d:%02d", r.hour, r.minute, r.second)},
            {QStringLiteral("event"), r.event},
            {QStringLiteral("extra"), r.extra},
            {QStringLiteral("sequence"), QString::fromStdString(r.sequence)},
            {QStringLiteral("reader"), r.reader},
            {QStringLiteral("reportedHolder"), event.reportedHolder},
        };
        QJsonObject full = line;
        full.insert(QStringLiteral("written"), written);
        full.insert(QStringLiteral("reason"), reason);
        const QString key = QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
        if (m_written.contains(key) || keys.contains(key))
            continue;
        keys << key;
        lines += QJsonDocument(full).toJson(QJsonDocument::Compact) + '\n';
    }
    if (lines.isEmpty())
        return true;
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QFile file(m_file);
    // Owner-only, like the database: the lines carry card numbers.
    const bool created = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(lines) != lines.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_file, file.errorString());
        return false;
    }
    if (created)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    for (const QString& key : keys)
        m_written.insert(key);
    return true;
}

} // namespace qz::com
