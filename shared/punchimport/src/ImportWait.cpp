#include "qz/punchimport/ImportWait.h"

#include "qz/ImportActivity.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace qz::punchimport {

namespace {

// Lets the window's messages run for a tenth of a second.
void pause()
{
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

ImportLock::Wait windowWait(QLabel* panel, const QString& text)
{
    auto deadline = std::make_shared<QDeadlineTimer>(kImportWaitSeconds * 1000);
    QPointer<QLabel> shown(panel);
    return [deadline, shown, text] {
        if (deadline->hasExpired())
            return false;
        if (shown && shown->text() != text)
            shown->setText(text);
        pause();
        return true;
    };
}

bool waitForAutomaticImport(const QString& programFolder, QLabel* panel, const QString& text)
{
    const ImportLock::Wait wait = windowWait(panel, text);
    while (ImportActivity::running(programFolder, ImportActivity::Kind::Automatic)) {
        if (!wait())
            return false;
    }
    return true;
}

} // namespace qz::punchimport
