#pragma once
// The two copies of the arrangement window: one holder's month to the same month of the chosen
// holders and departments (Arrange Copy), and one holder's week rule to the chosen holders and
// departments (Week Rule Copy). Both choose their targets with the department/holder picker and
// write every chosen row in one transaction. They are modal dialogs of the arrangement window.
#include "ArrangeStore.h"

#include "qz/records/RecordQueries.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>

class QComboBox;

namespace qz::pickers {
class DepartmentHolderPicker;
}

namespace qz::shifts {

class ArrangeCopyDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Month, WeekRule };

    // sourceHolder: the holder of the arrangement window's current row; year and month: the
    // window's month at the same moment (the week-rule copy ignores them).
    ArrangeCopyDialog(Kind kind, QSqlDatabase db, const QString& sourceHolder, int year, int month,
                      QWidget* parent = nullptr);

    void btnOkClick();

protected:
    void done(int result) override;

private:
    records::Statement targetSet() const;
    QString chosenSource() const;

    Kind m_kind;
    QSqlDatabase m_db;
    int m_year;
    int m_month;
    ArrangeStore m_store;
    QStringList m_sourceHolders; // parallel to the source holder box
    QComboBox* m_sourceBox = nullptr;
    pickers::DepartmentHolderPicker* m_picker = nullptr;
};

} // namespace qz::shifts
