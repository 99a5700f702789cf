// QZSystem: the language and font forms that the setup tool opens.
#include "LanguageForms.h"

#include "qz/Binders.h"
#include "qz/ExportTypes.h"
#include "qz/Guard.h"

#include <QApplication>

QZ_EXPORT int SetGlobalFunction(void* common, void* language, void* userRight, void* com, void* utility,
                                int /*reserved*/)
{
    return qz::guarded(0, [&] {
        qz::StoreHandlesAndBind(common, language, userRight, com, utility);
        return 1;
    });
}
static_assert(std::is_same_v<decltype(&::SetGlobalFunction), qz::types::SetGlobalFunction_t>);

// The forms of this library check no user rights (the setup tool runs without a login); the
// call stays part of the library's surface.
QZ_EXPORT void SetNotCheckRight() {}

QZ_EXPORT void ShowLanguageSelectForm()
{
    qz::guarded([] {
        qz::system::TfrmLanguageSelect form(QApplication::activeWindow());
        form.exec();
    });
}

QZ_EXPORT void ShowLanguageFontForm()
{
    qz::guarded([] {
        qz::system::TfrmLanguageFont form(QApplication::activeWindow());
        form.exec();
    });
}
