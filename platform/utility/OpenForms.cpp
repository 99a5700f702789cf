/*
 * Keeps a list of the library's windows without owning them, so that it can tell whether one is
 * visible.
 */
#include "OpenForms.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace qz::utility {

namespace {
std::vector<QPointer<QWidget>>& forms()
{
    static std::vector<QPointer<QWidget>> tracked;
    return tracked;
}
} // namespace

void trackForm(QWidget* window)
{
    // Entries of destroyed windows have turned null and are dropped here, which keeps the list
    // from growing with every dialog.
    std::erase_if(forms(), [](const QPointer<QWidget>& form) { return form.isNull(); });
    forms().emplace_back(window);
}

bool anyFormOpen()
{
    return std::any_of(forms().begin(), forms().end(),
                       [](const QPointer<QWidget>& form) { return form && form->isVisible(); });
}

} // namespace qz::utility
