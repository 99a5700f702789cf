#include "qz/TitleWidth.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>

namespace qz {

namespace {
// Title bars draw in a bold font beside the window icon and the minimise, maximise and close
// buttons; the room those take differs by window manager, this is enough for the usual ones.
constexpr int kTitleBarDecoration = 130;
} // namespace

int titleWidth(const QWidget* window)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarDecoration;
}

void fitWidthToTitle(QWidget* dialog)
{
    if (!dialog)
        return;
    const int width = titleWidth(dialog);
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        // A message box sets its own fixed size from its layout's minimum width: a spacer
        // across the layout holds the width there.
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
            grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                          1, std::max(1, grid->columnCount()));
        return;
    }
    dialog->setMinimumWidth(std::max(dialog->minimumWidth(), width));
}

} // namespace qz
