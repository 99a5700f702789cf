#pragma once
// QZTimeAttendanceParameter as the main program runs it (see PluginFixture.h), with helpers that
// store departments and holders.
#include "PluginFixture.h"

#include <QDate>

namespace parameterstest {

using namespace qztest;

class ParameterWindowTest : public qztest::PluginTest {
protected:
    ParameterWindowTest() : PluginTest(QStringLiteral("QZTimeAttendanceParameter.so")) {}

    void addDepartment(const QString& number, const QString& name);
    void addHolder(const QString& number, const QString& name, const QString& department,
                   const QDate& start = QDate(2020, 1, 2), const QString& email = QString());
};

} // namespace parameterstest
