/*
 * Keeps a file of event records, one JSON object per line, in step with a set of their keys in
 * memory. append() and forget() fill the set from the file on first use, decide by key what
 * changes, put the whole new content in place and only then update the set, so that a failed write
 * leaves both as they were. New events and lines read back get their keys from the same keyOf(),
 * which is how forget() finds the lines append() wrote.
 */
#include "QuarantineJournal.h"

#include "EventStore.h"

#include "qz/SaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace qz::com {

namespace {

// A journal line's event: its controller and identity (eventIdentity()).
QString keyOf(int deviceNo, const QString& identity)
{
    // The number never contains a bar, so two different pairs cannot share a key even when an
    // identity holds one: 1 with "2|x" gives "1|2|x", 12 with "x" gives "12|x".
    return QString::number(deviceNo) + QLatin1Char('|') + identity;
}

QString keyOf(const CollectedEvent& event)
{
    return keyOf(event.deviceNo, eventIdentity(event));
}

// The key of a line as written by append(); empty for a line that is not one.
QString keyOfLine(const QByteArray& line)
{
    // Text that does not parse gives an empty object, which lacks both names. A damaged or blank
    // line thus ends in the empty key, which no event can have.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    if (!object.contains(QStringLiteral("deviceNo")) || !object.contains(QStringLiteral("key")))
        return {};
    return keyOf(object.value(QStringLiteral("deviceNo")).toInt(), object.value(QStringLiteral("key")).toString());
}

} // namespace

void QuarantineJournal::load()
{
    if (m_loaded)
        return;
    // The file is read once per object; from then on append() and forget() alone keep the set
    // current.
    m_loaded = true;
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QString key = keyOfLine(file.readLine().trimmed());
        if (!key.isEmpty())
            m_written.insert(key);
    }
}

bool QuarantineJournal::append(const std::vector<CollectedEvent>& batch, const QString& reason, QString* error)
{
    load();
    QByteArray lines;
    QStringList keys;
    const QString written = QDateTime::currentDateTime().toString(Qt::ISODate);
    for (const CollectedEvent& event : batch) {
        const QString key = keyOf(event);
        // keys catches a repeat within the batch, which m_written cannot show before the write: a
        // batch A, A, B with B already journalled adds one line, that of A.
        if (m_written.contains(key) || keys.contains(key))
            continue;
        const qz::device::EventRecord& r = event.record;
        QJsonObject line{
            {QStringLiteral("deviceNo"), event.deviceNo},
            {QStringLiteral("deviceTypeNo"), event.deviceTypeNo},
            {QStringLiteral("key"), eventIdentity(event)},
            {QStringLiteral("written"), written},
            {QStringLiteral("reason"), reason},
        };
        if (!event.undecoded) {
            line.insert(QStringLiteral("unit"), r.door);
            // JSON numbers are held as double, which is exact for whole numbers up to 2 to the
            // power of 53.
            line.insert(QStringLiteral("card"), double(r.card));
            line.insert(QStringLiteral("date"), QString::asprintf("%04d-%02d-%02d", r.year, r.month, r.day));
            line.insert(QStringLiteral("time"), QString::asprintf("%02d:%02d:%02d", r.hour, r.minute, r.second));
            line.insert(QStringLiteral("event"), r.event);
            line.insert(QStringLiteral("extra"), r.extra);
            line.insert(QStringLiteral("sequence"), QString::fromStdString(r.sequence));
            line.insert(QStringLiteral("reader"), r.reader);
            line.insert(QStringLiteral("reportedHolder"), event.reportedHolder);
        }
        if (!event.rawRecord.empty()) {
            // The record as it came: as text (each byte one character) and byte for byte.
            const QByteArray raw = QByteArray::fromStdString(event.rawRecord);
            // A byte 0xE9 becomes one character here but two bytes of UTF-8 in the file; the hex
            // form "e9" still shows the byte itself.
            line.insert(QStringLiteral("record"), QString::fromLatin1(raw));
            line.insert(QStringLiteral("recordHex"), QString::fromLatin1(raw.toHex()));
        }
        keys << key;
        lines += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }
    if (lines.isEmpty())
        return true;
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    // The journal is written anew with the batch at its end, so that a write that fails leaves it
    // as it was instead of ending in a cut-off line.
    const std::optional<QByteArray> journal = contents(error);
    // A journal that cannot be read stops the append, since writing the batch alone would replace
    // the lines it holds.
    if (!journal || !rewrite(*journal + lines, error))
        return false;
    // Marked only after the write, so that the next append() tries the events of a failed one
    // again.
    for (const QString& key : keys)
        m_written.insert(key);
    return true;
}

bool QuarantineJournal::forget(const std::vector<CollectedEvent>& stored, QString* error)
{
    load();
    if (m_written.isEmpty())
        return true; // nothing journalled: the common case, without a key per event
    QSet<QString> gone;
    for (const CollectedEvent& event : stored) {
        if (isUnreadable(event))
            continue; // only its report is in the database: the journal keeps its text
        const QString key = keyOf(event);
        if (m_written.contains(key))
            gone.insert(key);
    }
    if (gone.isEmpty())
        return true;
    const std::optional<QByteArray> journal = contents(error);
    if (!journal)
        return false;
    QByteArray kept;
    for (qsizetype start = 0; start < journal->size();) {
        const qsizetype end = journal->indexOf('\n', start);
        // The line keeps its line feed, so kept lines are copied unchanged. With "ab\ncd" the
        // first pass takes 3 bytes; the second finds no line feed, takes the remaining 2 and ends
        // the loop at 5.
        const QByteArray line = journal->mid(start, end < 0 ? -1 : end + 1 - start);
        // A line without a key is never in gone and therefore stays.
        if (!gone.contains(keyOfLine(line.trimmed())))
            kept += line;
        start += line.size();
    }
    // The last line gone removes the file itself, which contents() later reads as an empty
    // journal.
    if (kept.isEmpty()) {
        if (!QFile::remove(m_file)) {
            if (error)
                *error = QStringLiteral("%1 cannot be removed").arg(m_file);
            return false;
        }
    } else if (!rewrite(kept, error)) {
        return false;
    }
    m_written -= gone;
    return true;
}

std::optional<QByteArray> QuarantineJournal::contents(QString* error) const
{
    QFile file(m_file);
    // No file is an empty journal and not an error, which lets the first append() create it.
    if (!file.exists())
        return QByteArray();
    QByteArray journal = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // A failed open sets the file's error as a failed read does, so this one check covers both.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_file, file.errorString());
        return std::nullopt;
    }
    return journal;
}

bool QuarantineJournal::rewrite(const QByteArray& journal, QString* error) const
{
    QString reason;
    // Owner-only, like the database: the lines carry card numbers.
    if (saveFile(m_file, journal, &reason, QFile::ReadOwner | QFile::WriteOwner))
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(m_file, reason);
    return false;
}

} // namespace qz::com
