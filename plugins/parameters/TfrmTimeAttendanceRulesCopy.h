#pragma once
// The rule copy: the rule of the holder shown in the rules window is copied to the holders and
// departments chosen in the picker, in one transaction.
#include "qz/pickers/PickerWindow.h"

#include <QSqlDatabase>

namespace qz::parameters {

class TfrmTimeAttendanceRulesCopy : public pickers::PickerWindow {
    Q_OBJECT
public:
    explicit TfrmTimeAttendanceRulesCopy(QSqlDatabase db, QWidget* parent = nullptr);

    // The holder whose rule "Copy" copies; the choice of targets stays.
    void setSource(const QString& holderNo, const QString& holderName);

    void btnOkClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_sourceHolder;
};

} // namespace qz::parameters
