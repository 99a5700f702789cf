#pragma once
// The windows of the parameter plug-in, one of each at a time: the attend types, the rules and
// the windows reached from the rules (rule copy, special holidays, patch zero). While one of
// them is open the plug-in reports an open form. The special-holiday and the patch-zero window
// take the rules window's place and bring it back when they close.
#include <QPointer>
#include <QSqlDatabase>
#include <QWidget>

namespace qz::parameters {

class TfrmTimeAttendanceRules;

class ParameterForms {
public:
    static ParameterForms& instance();
    ~ParameterForms();
    ParameterForms(const ParameterForms&) = delete;
    ParameterForms& operator=(const ParameterForms&) = delete;

    // Window factories of the menu's two programs: the open window, else a new one.
    static QWidget* rulesWindow(QSqlDatabase db, int rights);
    static QWidget* attendTypeWindow(QSqlDatabase db, int rights);

    // CheckFormStatus: a window with a form-open flag is open.
    bool anyOpen() const;

    TfrmTimeAttendanceRules* rules() const;
    // Shows the rules window again (created with the user's rights when it is not open).
    void showRules(QSqlDatabase db);
    // The rules window, when open, reads its list again and keeps its place.
    void reloadRules();

    // The rule copy of a holder's rule: the open copy window takes the new source and keeps
    // its choice.
    void showRuleCopy(QSqlDatabase db, const QString& holderNo, const QString& holderName);
    // Opens the special-holiday (patch-zero) window; false when it was open already (it is
    // brought to the front).
    bool showSpecial(QSqlDatabase db);
    bool showPatchZero(QSqlDatabase db);

private:
    ParameterForms() = default;

    QPointer<QWidget> m_rules;
    QPointer<QWidget> m_attendType;
    QPointer<QWidget> m_ruleCopy;
    QPointer<QWidget> m_special;
    QPointer<QWidget> m_patchZero;
};

} // namespace qz::parameters
