// QZMainKTR: loads the outside libraries from the program folder and reports the result.
#include "qz/Binders.h"
#include "qz/Loader.h"
#include "qz/MainGlobals.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qz::InitQzlibmainGlobals();
    const QString programPath = QCoreApplication::applicationDirPath() + u'/';
    if (!qz::LoadOutsideLibraries(programPath)) {
        QMessageBox::critical(nullptr, QStringLiteral("System Message"),
                              QStringLiteral("Load Dll file error!"));
        qz::FreeOutsideLibraries();
        return 1;
    }
    qz::PlaySoundStart();
    qz::ShowMessageBox("SystemReady", "SystemMessage", 64);
    qz::FreeOutsideLibraries();
    qz::FreeQzlibmainGlobals();
    return 0;
}
