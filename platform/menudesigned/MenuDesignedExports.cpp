// QZMenuDesigned: the menu designer that the setup tool opens.
#include "TfrmMenuSetup.h"

#include "qz/Binders.h"
#include "qz/ExportTypes.h"
#include "qz/Guard.h"

#include <QApplication>

// Comes before ShowMenuSetup, since the form gets its texts and the path of the menu file through
// bound library functions.
QZ_EXPORT int SetGlobalFunction(void* common, void* language, void* userRight, void* com, void* utility,
                                int /*reserved*/)
{
    return qz::guarded(0, [&] {
        qz::StoreHandlesAndBind(common, language, userRight, com, utility);
        return 1;
    });
}
static_assert(std::is_same_v<decltype(&::SetGlobalFunction), qz::types::SetGlobalFunction_t>);

QZ_EXPORT void ShowMenuSetup()
{
    // exec() returns only when the form is closed; the form and its unsaved layout go with it.
    qz::guarded([] {
        qz::menudesigned::TfrmMenuSetup form(QApplication::activeWindow());
        form.exec();
    });
}
