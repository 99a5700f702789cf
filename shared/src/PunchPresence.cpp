/*
 * Tells whether a punch is already known, by turning its owner, date, time and device into one
 * text key and looking that key up in sets. Doors are loaded first, since stored punches name a
 * door while lookups work by channel. Punches whose channel is unknown also go into a set of their
 * own, so that they match whichever channel is asked for. Times are compared as text, so both
 * sides need the same HH:MM:SS form.
 */
#include "qz/PunchPresence.h"

#include "qz/KeyText.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace qz {

// Takes one or two hour digits and optional seconds, and pads each part: "7:05" gives "07:05:00",
// while "24:00" gives an empty string, the sign for no time.
QString punchTimeText(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    const int second = match.hasCaptured(3) ? match.captured(3).toInt() : 0;
    if (hour > 23 || minute > 59 || second > 59)
        return {};
    return QStringLiteral("%1:%2:%3")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(second, 2, 10, QLatin1Char('0'));
}

// Both markers name the same column; the two placeholders take the pair from sameTimeValues().
QString sameTimeCondition(const QString& column)
{
    return QStringLiteral("(%1 = ? OR %1 = ?)").arg(column);
}

QVariantList sameTimeValues(const QString& time)
{
    // "08:30:00" gives itself and "08:30"; "08:30:15" gives itself twice, since the condition
    // needs two values either way.
    return {time, time.endsWith(QLatin1String(":00")) ? time.left(5) : time};
}

namespace {

// A stored time as a time, or its own text when it is none (it then equals only itself).
QString storedTime(const QString& time)
{
    const QString text = punchTimeText(time);
    return text.isEmpty() ? time.trimmed() : text;
}

// Who a punch is of: "h" and the holder's key, or for a punch without a holder "c" and its card
// number as a whole number (its own text when it is none; empty without a card).
QString ownerKey(const QString& holderNo, const QVariant& cardNo)
{
    const QString holder = foldedKey(holderNo);
    if (!holder.isEmpty())
        return QLatin1Char('h') + holder;
    const QString card = cardNo.isNull() ? QString() : cardNo.toString().trimmed();
    bool number = false;
    const double value = card.toDouble(&number);
    // Card texts "0012" and "12.0" both become "c12".
    return QLatin1Char('c') + (number ? QString::number(static_cast<qlonglong>(std::llround(value))) : card);
}

QString punchKey(const QString& holderNo, const QVariant& cardNo, const QDate& date, const QString& time, int deviceNo)
{
    return QStringList{ownerKey(holderNo, cardNo), date.toString(Qt::ISODate), time, QString::number(deviceNo)}.join(
        QChar(0x1f));
}

// Without the separator, device 1 with channel 12 and device 11 with channel 2 would both end in
// "112".
QString channelKey(const QString& punch, int channel) { return punch + QChar(0x1f) + QString::number(channel); }

} // namespace

bool PunchPresence::loadDoors(QSqlDatabase& db, QString* error)
{
    // Emptied first, so after a failed query no old door remains and channel() gives -1
    // throughout.
    m_doors.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT DoorNo, DeviceNo, DoorChannel FROM DoorUnit"))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    while (query.next())
        m_doors.insert(query.value(0).toInt(), {query.value(1).toInt(), query.value(2).toInt()});
    return true;
}

int PunchPresence::channel(int doorNo, int deviceNo) const
{
    const auto door = m_doors.constFind(doorNo);
    return door != m_doors.constEnd() && door->first == deviceNo ? door->second : -1;
}

void PunchPresence::addStored(const QString& holderNo, const QVariant& cardNo, const QDate& date, const QString& time,
                              int deviceNo, int doorNo)
{
    // The channel is looked up at once, so doors loaded later do not change punches already added.
    add(holderNo, cardNo, date, storedTime(time), deviceNo, channel(doorNo, deviceNo));
}

void PunchPresence::add(const QString& holderNo, const QVariant& cardNo, const QDate& date, const QString& time,
                        int deviceNo, int channel)
{
    const QString punch = punchKey(holderNo, cardNo, date, time, deviceNo);
    m_all.insert(punch);
    if (channel < 0)
        m_anyChannel.insert(punch);
    else
        m_atChannel.insert(channelKey(punch, channel));
}

bool PunchPresence::contains(const QString& holderNo, const QVariant& cardNo, const QDate& date, const QString& time,
                             int deviceNo, int channel) const
{
    const QString punch = punchKey(holderNo, cardNo, date, time, deviceNo);
    if (channel < 0)
        return m_all.contains(punch);
    // Asked for channel 2, a punch stored at 2 or at no known channel matches; one stored only at
    // 1 does not.
    return m_atChannel.contains(channelKey(punch, channel)) || m_anyChannel.contains(punch);
}

void PunchPresence::clear()
{
    m_atChannel.clear();
    m_anyChannel.clear();
    m_all.clear();
}

} // namespace qz
