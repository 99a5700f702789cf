#pragma once
// The leave copy and the overtime copy: the current record of the entry window is copied to the
// holders and departments chosen in the department/holder picker, on the record's date, all in
// one transaction. At most one copy window of each kind exists; opened again it keeps its
// choice and takes the new record.
#include "qz/leave/LeaveRecords.h"
#include "qz/pickers/PickerWindow.h"

#include <QPointer>
#include <QSqlDatabase>

#include <functional>

namespace qz::leave {

class RecordCopyWindow : public pickers::PickerWindow {
    Q_OBJECT
public:
    // Called after a copy that went through, while the window that asked for it still exists.
    using Copied = std::function<void()>;

    // Opens the kind's copy window (or brings the open one forward) for the record DataNo.
    static RecordCopyWindow* open(RecordKind kind, QSqlDatabase db, qint64 dataNo, const QString& holderNo,
                                  const QString& holderName, QWidget* requester, Copied copied);

    void btnOkClick();

protected:
    RecordCopyWindow(RecordKind kind, QSqlDatabase db);

private:
    RecordKind m_kind;
    qint64 m_dataNo = 0;
    QPointer<QWidget> m_requester;
    Copied m_copied;
};

class TfrmTimeAttendanceLeaveCopy : public RecordCopyWindow {
    Q_OBJECT
public:
    explicit TfrmTimeAttendanceLeaveCopy(QSqlDatabase db);
};

class TfrmTimeAttendanceOverTimeCopy : public RecordCopyWindow {
    Q_OBJECT
public:
    explicit TfrmTimeAttendanceOverTimeCopy(QSqlDatabase db);
};

} // namespace qz::leave
