#pragma once
// The modal search dialog: rows of "field, operator, value", linked by AND or OR.
#include "SearchStatement.h"

#include <QDialog>
#include <QSqlRecord>

#include <functional>
#include <vector>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace qz::utility {

// Controls are named for scripting and localisation: cboField<n>, cboOperator<n>, edtValue<n>
// and, from the second row on, cboJoin<n> (n from 1); btnAdd, btnDelete, btnOK, btnCancel.
// Items of the combo boxes carry the field name, the operator code or "AND"/"OR" as data.
// OK passes the rows with a value to run; the dialog closes when run reports success, else it
// stays open for a correction or Cancel.
class SearchDataForm : public QDialog {
    Q_OBJECT
public:
    using RunSearch = std::function<bool(const std::vector<SearchCondition>&)>;

    SearchDataForm(const QSqlRecord& fields, RunSearch run, QWidget* parent);

    std::vector<SearchCondition> conditions() const;

private:
    struct Row {
        QComboBox* join = nullptr; // none on the first row
        QComboBox* field = nullptr;
        QComboBox* op = nullptr;
        QLineEdit* value = nullptr;
    };

    void addRow();
    void removeRow();
    void runSearch();

    QSqlRecord m_fields;
    RunSearch m_run;
    QGridLayout* m_grid;
    QPushButton* m_delete;
    std::vector<Row> m_rows;
    QStringList m_operatorTexts;
    QString m_andText;
    QString m_orText;
};

} // namespace qz::utility
