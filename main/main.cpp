// QZMainKTR: the suite's main program. One instance per user session; the program folder is the
// folder of the program file.
#include "TfrmQZMainKTR.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QZKTR System Advanced Version"));

    // A lock in the user's runtime folder stands for the search for an existing main window.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QDir().mkpath(runtime);
    QLockFile instance(runtime + QLatin1String("/QZMainKTR.lock"));
    instance.setStaleLockTime(0);
    if (!instance.tryLock(0)) {
        QMessageBox::information(nullptr, QStringLiteral("System Message"), QStringLiteral("Program Run!"));
        return 0;
    }

    qzmain::TfrmQZMainKTR window(QCoreApplication::applicationDirPath() + u'/');
    window.show();
    return QApplication::exec();
}
