/*
 * Puts departments and holders straight into the tables by SQL with bound values, without going
 * through any window.
 */
#include "ParameterWindowFixture.h"

namespace parameterstest {

void ParameterWindowTest::addDepartment(const QString& number, const QString& name)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES (?, ?, '', '')",
         {number, name});
}

void ParameterWindowTest::addHolder(const QString& number, const QString& name, const QString& department,
                                    const QDate& start, const QString& email)
{
    // An omitted email arrives as a null QString and is stored as an empty string; PunchCard is 1
    // for every holder added here.
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard, StartDate, Email) VALUES (?, ?, ?, 1, ?, ?)",
         {number, name, department, start, email.isNull() ? QStringLiteral("") : email});
}

} // namespace parameterstest
