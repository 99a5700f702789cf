#pragma once
// The choice of attendance doors: every door with its device; a click on a door's Attendance
// cell switches whether its punches count for attendance, SelectAll and Cancel All switch every
// door. Each change is stored at the click.
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QWidget>

class QTableView;

namespace qz::attendance {

class TfrmTimeAttendanceDoorSet : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTimeAttendanceDoorSet(QSqlDatabase db, QWidget* parent = nullptr);

    void dbgDoorUnitCellClick(const QModelIndex& index);
    void btnSelectAllClick();
    void btnDisSelectClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Reads the door list again and makes the row of this door current (the first when gone).
    void loadDoors(int currentDoor);
    void reportFailure(const QString& error);

    QSqlDatabase m_db;
    QSqlQueryModel m_model;
    QTableView* m_grid = nullptr;
    bool m_shown = false;
};

} // namespace qz::attendance
