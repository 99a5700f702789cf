#pragma once
// The punch copy: the punch under the manual punch window's cursor is copied to the holders and
// departments chosen in the department/holder picker, all in one transaction. A new window is
// opened for every request; it closes after a copy that went through.
#include "PunchCopy.h"

#include "qz/pickers/PickerWindow.h"

#include <QSqlDatabase>

#include <functional>

namespace qz::attendance {

class TfrmAttendanceIOCopy : public pickers::PickerWindow {
    Q_OBJECT
public:
    // Called after a copy that wrote punches, while the window that asked for it still exists.
    using Copied = std::function<void()>;

    TfrmAttendanceIOCopy(QSqlDatabase db, PunchCopySource source, const QString& holderName);

    // Opens a new copy window in front; copied runs in requester's lifetime only.
    static TfrmAttendanceIOCopy* open(QSqlDatabase db, const PunchCopySource& source, const QString& holderName,
                                      QWidget* requester, Copied copied);

    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    PunchCopySource m_source;
    Copied m_copied;
    bool m_shown = false;
};

} // namespace qz::attendance
