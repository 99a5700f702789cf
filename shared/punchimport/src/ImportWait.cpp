/*
 * Shows a text on a panel while an import waits, for the import lock or until a running automatic
 * import ends.
 */
#include "qz/punchimport/ImportWait.h"

#include "qz/ImportActivity.h"

#include <QLabel>
#include <QPointer>

namespace qz::punchimport {

ImportLock::Wait windowWait(QLabel* panel, const QString& text)
{
    // The panel may be deleted during the wait; the pointer then turns null and no text is set.
    QPointer<QLabel> shown(panel);
    return respondingWait(kImportWaitSeconds, [shown, text] {
        if (shown && shown->text() != text)
            shown->setText(text);
        return true;
    });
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
