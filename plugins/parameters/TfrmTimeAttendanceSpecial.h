#pragma once
// Special holidays: the seniority rules of the annual holiday (SpecialRule), kept one at a
// time, and Count and Clear over the holders and departments chosen in the picker. Count adds
// each holder's entitlement by seniority to the annual-holiday balance, up to the rule's
// ceiling; Clear sets the balances to 0. Both run in one transaction. The window takes the
// rules window's place and brings it back when it closes.
#include "ParameterValues.h"
#include "SeniorityRule.h"

#include <QSqlDatabase>
#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace qz::pickers {
class DepartmentHolderPicker;
}

namespace qz::parameters {

class TfrmTimeAttendanceSpecial : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTimeAttendanceSpecial(QSqlDatabase db, QWidget* parent = nullptr);

    enum class Mode { View = 0, New = 1, Edit = 2 };
    Mode mode() const { return m_mode; }
    pickers::DepartmentHolderPicker* picker() const { return m_picker; }

    void btnNewClick();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnFirstClick() { moveTo(0); }
    void btnPrevClick() { moveTo(m_current - 1); }
    void btnNextClick() { moveTo(m_current + 1); }
    void btnLastClick() { moveTo(int(m_rules.size()) - 1); }
    void cmbRuleChange();
    void btnCountClick();
    void btnClearAllClick();
    void btnOutputClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    QWidget* buildEditor();
    void loadRules(const QString& current);
    void fillRuleList();
    void showCurrentRule();
    void enterMode(Mode mode);
    // Saves a changed rule after asking; true when the window may go on.
    bool offerSaveRule();
    bool saveRule();
    // The typed rule; nullopt (with a message) when a field holds no number.
    std::optional<SeniorityRule> typedRule();
    void moveTo(int index);
    void setModified();
    const SeniorityRule* currentRule() const;

    QSqlDatabase m_db;
    Mode m_mode = Mode::View;
    bool m_modified = false;
    bool m_busy = false;
    bool m_shown = false;
    std::vector<SeniorityRule> m_rules; // in RuleNo order
    int m_current = -1;
    ShownNumbers m_shownNumbers;

    QLabel* m_modePanel = nullptr;
    QWidget* pnlData = nullptr;
    QLineEdit* edtRuleNo = nullptr;
    QLineEdit* edtRuleName = nullptr;
    QDateEdit* dtpBaseDate = nullptr;
    std::array<QLineEdit*, 10> edtY{};
    std::array<QLineEdit*, 5> edtD{};
    QLineEdit* edtOver = nullptr;
    QLineEdit* edtPer = nullptr;
    QLineEdit* edtIncDay = nullptr;
    QLineEdit* edtDayHr = nullptr;
    QLineEdit* edtYearDay = nullptr;
    QLineEdit* edtMax = nullptr;
    QCheckBox* chkLast = nullptr;
    QComboBox* cmbRule = nullptr;
    pickers::DepartmentHolderPicker* m_picker = nullptr;
};

} // namespace qz::parameters
