#pragma once
// The holder list report: every holder, or those of one department, through the report engine.
#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace qz::personnel {

class TfrmHolderReport : public QWidget {
    Q_OBJECT
public:
    TfrmHolderReport(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnViewClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSqlDatabase m_db;
    QStringList m_visibleDepartments;
    QStringList m_departmentNumbers; // parallel to edDepartment's items
    bool m_shown = false;
    QRadioButton* rbAll = nullptr;
    QRadioButton* rbDepartment = nullptr;
    QComboBox* edDepartment = nullptr;
    QPushButton* btnView = nullptr;
};

} // namespace qz::personnel
