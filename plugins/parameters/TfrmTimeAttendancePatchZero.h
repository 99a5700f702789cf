#pragma once
// The patch zero: the patch-holiday balance (BatchHoliday) of the chosen holders and
// departments is set to 0, for example at the end of a period, in one transaction. The window
// takes the rules window's place and brings it back when it closes.
#include <QSqlDatabase>
#include <QWidget>

namespace qz::pickers {
class DepartmentHolderPicker;
}

namespace qz::parameters {

class TfrmTimeAttendancePatchZero : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTimeAttendancePatchZero(QSqlDatabase db, QWidget* parent = nullptr);

    pickers::DepartmentHolderPicker* picker() const { return m_picker; }
    void btnClearAllClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSqlDatabase m_db;
    bool m_shown = false;
    pickers::DepartmentHolderPicker* m_picker = nullptr;
};

} // namespace qz::parameters
