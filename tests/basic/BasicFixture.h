#pragma once
// QZBasic as the main program runs it (see PluginFixture.h).
#include "PluginFixture.h"

namespace basictest {

using namespace qztest;

class BasicTest : public qztest::PluginTest {
protected:
    BasicTest() : PluginTest(QStringLiteral("QZBasic.so")) {}
};

} // namespace basictest
