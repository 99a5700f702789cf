#pragma once
// One rule for every writer of punches (IOData): a time is stored as "HH:MM:SS", and a punch is
// not written again when the holder already has it. Times are compared as times, not as texts:
// earlier versions stored a time of whole minutes as "HH:MM", which is the same time as
// "HH:MM:00". The stored rows are left as they are; the statements that look for a punch bind
// both forms of such a time (sameTimeCondition), so the index over (HolderNo, IODate, IOTime)
// still serves them.
#include <QDate>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace qz {

// A time of day "H:MM" or "H:MM:SS" (hour up to 23, minutes and seconds up to 59; blanks around
// it ignored) as "HH:MM:SS"; empty when the text is no such time ("24:00", "08:00:00.5", "xx").
QString punchTimeText(const QString& text);

// The condition that column holds the time bound by sameTimeValues: "(column = ? OR column = ?)".
QString sameTimeCondition(const QString& column);
// The two values of sameTimeCondition for a time "HH:MM:SS": the time, and for a time of whole
// minutes also its "HH:MM" form (else the time once more).
QVariantList sameTimeValues(const QString& time);

// The punches an import holds against: a punch is present when its owner has one on the same
// day at the same time (as times) at the same controller, on the same channel of it. The owner is
// the holder (the same key, as foldedKey compares keys); a punch without a holder (a card no
// holder has, or had before he was deleted: NULL or empty HolderNo alike) is owned by its
// card number (1, 1.0 and "0001" alike; none is a value of its own), so that it is found again
// and never matches a holder's punch. The door number of a stored punch names its channel only
// while that door is still a door of the punch's controller: a removed door's number may since
// name another channel, or none, so such a punch stands for any channel of its controller. A
// punch whose own channel is not known (-1) is present at any channel.
class PunchPresence {
public:
    // Reads every door's controller and channel (DoorUnit). False, with the database's message
    // in error, when they cannot be read.
    bool loadDoors(QSqlDatabase& db, QString* error);
    // The channel that door number doorNo names at controller deviceNo; -1 when it is no door of
    // that controller.
    int channel(int doorNo, int deviceNo) const;

    // Adds a stored punch (its time as stored) at the door number it carries.
    void addStored(const QString& holderNo, const QVariant& cardNo, const QDate& date, const QString& time,
                   int deviceNo, int doorNo);
    // Adds a punch about to be written (time "HH:MM:SS") at a channel (-1: not known).
    void add(const QString& holderNo, const QVariant& cardNo, const QDate& date, const QString& time, int deviceNo,
             int channel);
    // Whether the punch (time "HH:MM:SS") at the channel (-1: not known) is present.
    bool contains(const QString& holderNo, const QVariant& cardNo, const QDate& date, const QString& time,
                  int deviceNo, int channel) const;
    // Forgets the punches added; the doors stay.
    void clear();

private:
    QHash<int, QPair<int, int>> m_doors; // DoorNo -> DeviceNo and DoorChannel
    QSet<QString> m_atChannel;           // punches at a known channel, with the channel
    QSet<QString> m_anyChannel;          // punches whose channel is not known, without one
    QSet<QString> m_all;                 // every punch, without its channel
};

} // namespace qz
