#pragma once
// The rule copy: the rule of the holder shown in the rules window is copied to the holders and
// departments chosen in the picker, in one transaction.
#include <QSqlDatabase>
#include <QWidget>

class QLineEdit;

namespace qz::pickers {
class DepartmentHolderPicker;
}

namespace qz::parameters {

class TfrmTimeAttendanceRulesCopy : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTimeAttendanceRulesCopy(QSqlDatabase db, QWidget* parent = nullptr);

    // The holder whose rule "Copy" copies; the choice of targets stays.
    void setSource(const QString& holderNo, const QString& holderName);
    pickers::DepartmentHolderPicker* picker() const { return m_picker; }

    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSqlDatabase m_db;
    QString m_sourceHolder;
    bool m_shown = false;
    QLineEdit* edtHolderNo = nullptr;
    QLineEdit* edtHolderName = nullptr;
    pickers::DepartmentHolderPicker* m_picker = nullptr;
};

} // namespace qz::parameters
