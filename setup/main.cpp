// QZSetupKTR: the setup tool. It sets up the main database, languages, fonts and menus of the
// program folder it is started from, without a login.
#include "TfrmQZSetupKTR.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KELMAR-KTR Setup"));
    qzsetup::TfrmQZSetupKTR window(QCoreApplication::applicationDirPath() + u'/');
    if (window.loadFailed())
        return 1;
    window.show();
    return QApplication::exec();
}
