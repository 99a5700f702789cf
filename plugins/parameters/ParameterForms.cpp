/*
 * Creates the plug-in's windows on demand and finds them again through one shared object. Each
 * window sits in a QPointer, which turns null when the window is deleted, so a null pointer means
 * both "not open" and "create it on the next call". Nothing else records the open state, and
 * anyOpen simply tests the pointers.
 */
#include "ParameterForms.h"

#include "AttendRuleStore.h"
#include "TfrmTimeAttendanceAttendType.h"
#include "TfrmTimeAttendancePatchZero.h"
#include "TfrmTimeAttendanceRules.h"
#include "TfrmTimeAttendanceRulesCopy.h"
#include "TfrmTimeAttendanceSpecial.h"

#include "qz/Binders.h"
#include "qz/records/WindowPlacement.h"

#include <QCoreApplication>

namespace qz::parameters {

ParameterForms& ParameterForms::instance()
{
    static ParameterForms forms;
    return forms;
}

ParameterForms::~ParameterForms()
{
    // The windows' code goes with the library; the application must still exist to delete them.
    if (!QCoreApplication::instance())
        return;
    for (QPointer<QWidget>* window : {&m_ruleCopy, &m_special, &m_patchZero, &m_rules, &m_attendType})
        delete window->data();
}

QWidget* ParameterForms::rulesWindow(QSqlDatabase db, int rights)
{
    ParameterForms& forms = instance();
    // An open window keeps the connection and rights it was created with; the arguments of a later
    // call are then ignored.
    if (!forms.m_rules)
        forms.m_rules = new TfrmTimeAttendanceRules(std::move(db), rights);
    return forms.m_rules;
}

QWidget* ParameterForms::attendTypeWindow(QSqlDatabase db, int rights)
{
    ParameterForms& forms = instance();
    if (!forms.m_attendType)
        forms.m_attendType = new TfrmTimeAttendanceAttendType(std::move(db), rights);
    return forms.m_attendType;
}

bool ParameterForms::anyOpen() const
{
    return m_rules || m_attendType || m_ruleCopy || m_special || m_patchZero;
}

TfrmTimeAttendanceRules* ParameterForms::rules() const
{
    // The cast holds because rulesWindow is the one place that sets m_rules, and it stores this
    // type.
    return static_cast<TfrmTimeAttendanceRules*>(m_rules.data());
}

void ParameterForms::showRules(QSqlDatabase db)
{
    const int rights = qz::GetProgramRight ? qz::GetProgramRight(kRulesProgram) : 0;
    // Missing rights stop only the creation of the window; one already open is still presented.
    // Without the GetProgramRight callback the rights count as 0.
    if (!m_rules && rights == 0)
        return;
    records::presentWindow(rulesWindow(std::move(db), rights));
}

void ParameterForms::reloadRules()
{
    if (TfrmTimeAttendanceRules* window = rules())
        window->reloadKeepingPosition();
}

void ParameterForms::showRuleCopy(QSqlDatabase db, const QString& holderNo, const QString& holderName)
{
    if (!m_ruleCopy)
        m_ruleCopy = new TfrmTimeAttendanceRulesCopy(std::move(db));
    // Set on every call, not just after creation, so an open copy window changes to the new holder
    // before it is presented.
    static_cast<TfrmTimeAttendanceRulesCopy*>(m_ruleCopy.data())->setSource(holderNo, holderName);
    records::presentWindow(m_ruleCopy);
}

bool ParameterForms::showSpecial(QSqlDatabase db)
{
    // Noted before the pointer is filled, since afterwards a new window could not be told from an
    // old one.
    const bool created = !m_special;
    if (created)
        m_special = new TfrmTimeAttendanceSpecial(std::move(db));
    records::presentWindow(m_special);
    return created;
}

bool ParameterForms::showPatchZero(QSqlDatabase db)
{
    const bool created = !m_patchZero;
    if (created)
        m_patchZero = new TfrmTimeAttendancePatchZero(std::move(db));
    records::presentWindow(m_patchZero);
    return created;
}

} // namespace qz::parameters
