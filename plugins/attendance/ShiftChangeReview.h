#pragma once
// The writes of the review of shift changes and of the attendance-door choice. A proposal of
// ChangeShift gives a holder another shift on one day: accepting it writes the proposed shift
// into the holder's arrangement cell of that day, undoing it writes the arranged shift back,
// rejecting removes the proposal (restoring the arranged shift when it was accepted). Every
// change of an arrangement cell queues the holder-day for re-analysis, in the same transaction.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace qz::attendance {

struct ShiftProposal {
    qint64 dataNo = 0;
    QString holderNo;
    QDate day;
    QString arrangedShift; // oShiftNo
    QString proposedShift; // cShiftNo
    bool accepted = false; // ChangeShift = 1
};

class ShiftChangeReview {
public:
    explicit ShiftChangeReview(QSqlDatabase db) : m_db(std::move(db)) {}

    // The proposal with this DataNo; false when it no longer exists or cannot be read.
    bool find(qint64 dataNo, ShiftProposal* proposal, QString* error = nullptr);
    // Accepts a proposal not accepted yet, or undoes an accepted one. Both writes refuse a
    // proposal of a holder outside the logged-in user's departments (false, notYours set).
    bool toggle(qint64 dataNo, QString* error = nullptr, bool* notYours = nullptr);
    // Removes the proposal; an accepted one gives the day its arranged shift back first.
    bool reject(qint64 dataNo, QString* error = nullptr, bool* notYours = nullptr);

private:
    // The proposal, when its holder is the user's to change now.
    bool findYours(qint64 dataNo, ShiftProposal* proposal, QString* error, bool* notYours);
    bool writeCell(const ShiftProposal& proposal, const QString& shiftNo, QString* error);

    QSqlDatabase m_db;
};

// AttendanceSelect of one door (1: its punches count for attendance), or of every door.
bool setAttendanceDoor(QSqlDatabase& db, int doorNo, bool selected, QString* error = nullptr);
bool setAllAttendanceDoors(QSqlDatabase& db, bool selected, QString* error = nullptr);

} // namespace qz::attendance
