// QZMainKTR: the suite's main program. One instance per user session; the program folder is the
// folder of the program file.
#include "SingleInstance.h"
#include "TfrmQZMainKTR.h"

#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QZKTR System Advanced Version"));

    const auto instance =
        qzmain::acquireInstanceLock(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (!instance) {
        QMessageBox::information(nullptr, QStringLiteral("System Message"), QStringLiteral("Program Run!"));
        return 0;
    }

    qzmain::TfrmQZMainKTR window(QCoreApplication::applicationDirPath() + u'/');
    window.show();
    return QApplication::exec();
}
