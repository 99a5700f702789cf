#pragma once
// The patch zero: the patch-holiday balance (BatchHoliday) of the chosen holders and
// departments is set to 0, for example at the end of a period, in one transaction. The window
// takes the rules window's place and brings it back when it closes.
#include "qz/pickers/PickerWindow.h"

#include <QSqlDatabase>

namespace qz::parameters {

class TfrmTimeAttendancePatchZero : public pickers::PickerWindow {
    Q_OBJECT
public:
    explicit TfrmTimeAttendancePatchZero(QSqlDatabase db, QWidget* parent = nullptr);

    void btnClearAllClick();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace qz::parameters
