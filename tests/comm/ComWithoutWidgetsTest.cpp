// QZCom in a host without widgets (a service with only a core application): the engine works
// and there is simply no monitor window. This program has no QApplication of its own.
#include "qz/ExportTypes.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace qz;

TEST(ComWithoutWidgets, TheEngineOpensAndClosesAndAskingForTheMonitorDoesNothing)
{
    int argc = 1;
    char name[] = "ComWithoutWidgetsTest";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    void* library = dlopen(QZ_TEST_APP_DIR "/QZCom.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto fn = [library](const char* symbol) { return dlsym(library, symbol); };

    reinterpret_cast<types::SetGlobalFunction_t>(fn("SetGlobalFunction"))(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(reinterpret_cast<types::OpenCommunication_t>(fn("OpenCommunication"))(), 1);
    reinterpret_cast<types::ShowCommunicationMonitor_t>(fn("ShowCommunicationMonitor"))();
    EXPECT_EQ(reinterpret_cast<types::SetDevicePoll_t>(fn("SetDevicePoll"))(0), 1);
    EXPECT_EQ(reinterpret_cast<types::OpenDevicePort_t>(fn("OpenDevicePort"))(), 1);
    EXPECT_EQ(reinterpret_cast<types::CloseDevicePort_t>(fn("CloseDevicePort"))(), 1);
    EXPECT_EQ(reinterpret_cast<types::CloseCommunication_t>(fn("CloseCommunication"))(), 1);
    EXPECT_EQ(QCoreApplication::instance(), &app);
    dlclose(library);
}
