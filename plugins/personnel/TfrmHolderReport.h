#pragma once
// The holder list report: every holder, or those of one department, through the report engine.
#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace qz::personnel {

// The department choice of the holder list report and of the holder export: a group
// (gbDepartment) with "ALL Department" (rbAll, checked), "By Department" (rbDepartment) and the
// list of the departments the logged-in user may see, by number, showing their names.
class DepartmentChoice {
public:
    // Builds the group with the given title; the list gets listName as its object name.
    QGroupBox* build(const QString& title, const char* listName, QWidget* parent);
    // Reads the departments the user may see into the list, the first one chosen.
    void fill(QSqlDatabase& db);

    // "" for all departments, the chosen department's number, or nothing when there is nothing
    // to choose: "By Department" with no department listed, or a user limited to departments of
    // which none exists (or whose rights cannot be read).
    std::optional<QString> chosen() const;
    // The numbers of the listed departments, in list order.
    const QStringList& numbers() const { return m_numbers; }

    QRadioButton* all() const { return m_all; }
    QRadioButton* byDepartment() const { return m_byDepartment; }
    QComboBox* list() const { return m_list; }

private:
    QStringList m_visible;
    QStringList m_numbers; // parallel to the list's items
    QRadioButton* m_all = nullptr;
    QRadioButton* m_byDepartment = nullptr;
    QComboBox* m_list = nullptr;
};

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
    DepartmentChoice m_departments; // its list is edDepartment
    bool m_shown = false;
    QPushButton* btnView = nullptr;
};

} // namespace qz::personnel
