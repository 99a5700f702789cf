#pragma once
// The attend-type setup of the statistics: every attend type in its order, with a tick or a cross
// for its time value and its count. Up and Down move a type, a double click on a switch turns it
// (the normal day "VV" never gets its time value), a click on a switch's title turns the whole
// column; Save writes the order 1..N, the switches and the unit of the time values; Exit opens a
// new statistics window, which shows the saved choices, and closes the setup.
#include "AttendTypeSetup.h"

#include <QSqlDatabase>
#include <QStandardItemModel>
#include <QWidget>

#include <vector>

class QCheckBox;
class QRadioButton;
class QTableView;

namespace qz::attendance {

class TfrmAttendTypeSetup : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAttendTypeSetup(QSqlDatabase db, QWidget* parent = nullptr);

    void btnUpClick();
    void btnDownClick();
    void btnOKClick();
    void btnExitClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void move(bool up);
    void dgdAttendTypeDblClick(const QModelIndex& index);
    void dgdAttendTypeTitleClick(int column);
    void showList(int currentRow);

    QSqlDatabase m_db;
    std::vector<SetupType> m_types;
    bool m_changed = false;
    bool m_shown = false;
    QStandardItemModel m_model;

    QTableView* dgdAttendType = nullptr;
    QRadioButton* rabMin = nullptr;
    QRadioButton* rabHour = nullptr;
    QCheckBox* chkRoundoff = nullptr;
};

} // namespace qz::attendance
