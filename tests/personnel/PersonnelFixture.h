#pragma once
// QZHolder as the main program runs it (see PluginFixture.h).
#include "PluginFixture.h"

namespace personneltest {

using namespace qztest;

class PersonnelTest : public qztest::PluginTest {
protected:
    PersonnelTest() : PluginTest(QStringLiteral("QZHolder.so")) {}
};

} // namespace personneltest
