#pragma once
// QZTimeAttendanceParameter as the main program runs it (see PluginFixture.h), with helpers that
// store departments and holders.
#include "PluginFixture.h"

#include <QDate>

namespace parameterstest {

using namespace qztest;

// A ratio stored with two decimals, as a box that shows one decimal shows it, what the user types
// over it (nullptr: nothing, another field is typed) and what the save stores: what was typed, or
// the stored ratio whole.
struct RatioTyped {
    const char* stored;
    const char* shown;
    const char* typed;
    const char* saved;
};
inline constexpr RatioTyped kRatiosTyped[] = {
    {"1.25", "1.3", "1.3", "1.3"}, {"1.05", "1.1", "1.1", "1.1"}, {"0.35", "0.3", "0.3", "0.3"},
    {"1.25", "1.3", "1.30", "1.3"}, {"1.25", "1.3", nullptr, "1.25"},
};

class ParameterWindowTest : public qztest::PluginTest {
protected:
    ParameterWindowTest() : PluginTest(QStringLiteral("QZTimeAttendanceParameter.so")) {}

    void addDepartment(const QString& number, const QString& name);
    void addHolder(const QString& number, const QString& name, const QString& department,
                   const QDate& start = QDate(2020, 1, 2), const QString& email = QString());
};

} // namespace parameterstest
