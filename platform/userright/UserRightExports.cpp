// QZUserRight: login, change of user and logout, the logged-in user, rights masks per program
// code and the run log, plus the user-right window that the menu runs as a program. One instance
// serves the process, so a login is seen by every module. No exception leaves an export.
#include "RunLogWriter.h"
#include "Session.h"
#include "TfrmLogin.h"
#include "TfrmUserEdit.h"
#include "TfrmUserRight.h"
#include "Texts.h"
#include "UserStore.h"

#include "qz/Binders.h"
#include "qz/ExportText.h"
#include "qz/ExportTypes.h"
#include "qz/Guard.h"
#include "qz/records/WindowPlacement.h"

#include <QApplication>
#include <QPointer>

#include <type_traits>

using namespace qz::userright;
using qz::platform::keptText;
using qz::platform::textArgument;

namespace {

// The user-right window while it exists. It is deleted when closed, and when the library is
// unloaded with the window still open (the application must still exist then).
struct FormHolder {
    QPointer<TfrmUserRight> form;
    ~FormHolder()
    {
        if (form && QCoreApplication::instance())
            delete form.data();
    }
};
FormHolder g_userRightForm;

QWidget* dialogParent()
{
    return QApplication::activeWindow();
}

// The login of ShowLoginForm and ShowReLoginForm. Without any user, the first administrator is
// created and logged in. The current user changes only when a login succeeds.
int logIn(TfrmLogin::Mode mode)
{
    QSqlDatabase* db = Session::instance().connection();
    int users = 0;
    UserStore store(db ? *db : QSqlDatabase());
    if (!db || !store.countUsers(users)) {
        showMessage("DatabaseError", BoxError);
        return 0;
    }
    LoginUser user;
    if (users == 0) {
        TfrmUserEdit form(TfrmUserEdit::Mode::FirstAdministrator, store, {}, true, dialogParent());
        if (form.exec() != QDialog::Accepted)
            return 0;
        user = {form.savedUser().id, form.savedUser().name, true};
    } else {
        TfrmLogin form(mode, store, {}, dialogParent());
        if (form.exec() != QDialog::Accepted)
            return 0;
        user = form.acceptedUser();
    }
    Session::instance().logIn(user);
    playLoginSound();
    return 1;
}

int rightOf(const QString& programCode)
{
    const std::optional<LoginUser> user = Session::instance().user();
    if (!user)
        return 0;
    if (user->administrator)
        return kAllRights;
    QSqlDatabase* db = Session::instance().connection();
    int mask = 0;
    return db && UserStore(*db).rightMask(user->id, programCode, mask) ? mask : 0;
}

void addRun(const char* programCode, const char* detail)
{
    QSqlDatabase* db = Session::instance().connection();
    if (!db)
        return;
    const std::optional<LoginUser> user = Session::instance().user();
    runLogWriter().add(*db, user ? user->id : QString(), textArgument(programCode), textArgument(detail));
}

} // namespace

QZ_EXPORT int SetGlobalFunction(void* common, void* language, void* userRight, void* com,
                                void* utility, int /*reserved*/)
{
    return qz::guarded(0, [&] {
        qz::StoreHandlesAndBind(common, language, userRight, com, utility);
        return 1;
    });
}
static_assert(std::is_same_v<decltype(&::SetGlobalFunction), qz::types::SetGlobalFunction_t>);

QZ_EXPORT int SetADOConnection(QSqlDatabase* connection)
{
    Session::instance().setConnection(connection);
    return 1;
}
static_assert(std::is_same_v<decltype(&::SetADOConnection), qz::types::SetADOConnection_t>);

QZ_EXPORT int ShowLoginForm()
{
    return qz::guarded(0, [] { return logIn(TfrmLogin::Mode::Login); });
}
QZ_CHECK_EXPORT(ShowLoginForm);

QZ_EXPORT int ShowReLoginForm()
{
    return qz::guarded(0, [] { return logIn(TfrmLogin::Mode::ReLogin); });
}
QZ_CHECK_EXPORT(ShowReLoginForm);

QZ_EXPORT int ShowUserCheckForm()
{
    return qz::guarded(0, [] {
        const std::optional<LoginUser> user = Session::instance().user();
        QSqlDatabase* db = Session::instance().connection();
        if (!user || !db)
            return 0;
        UserStore store(*db);
        TfrmLogin form(TfrmLogin::Mode::Check, store, user->id, dialogParent());
        return form.exec() == QDialog::Accepted ? 1 : 0;
    });
}
QZ_CHECK_EXPORT(ShowUserCheckForm);

QZ_EXPORT int ShowLogoutForm()
{
    return qz::guarded(0, [] {
        if (showMessage("SureToLogout", BoxQuestionYesNo) != AnswerYes)
            return 0;
        Session::instance().logOut();
        playLogoutSound();
        return 1;
    });
}
QZ_CHECK_EXPORT(ShowLogoutForm);

// The simplified menu mode of the original library has no counterpart here.
QZ_EXPORT void SetEasyMode(int /*easy*/) {}
QZ_CHECK_EXPORT(SetEasyMode);

QZ_EXPORT const char* GetLoginUserID()
{
    thread_local QByteArray text;
    return keptText(text, [] {
        const std::optional<LoginUser> user = Session::instance().user();
        return user ? user->id : QString();
    });
}
QZ_CHECK_EXPORT(GetLoginUserID);

QZ_EXPORT const char* GetLoginUserName()
{
    thread_local QByteArray text;
    return keptText(text, [] {
        const std::optional<LoginUser> user = Session::instance().user();
        return user ? user->name : QString();
    });
}
QZ_CHECK_EXPORT(GetLoginUserName);

QZ_EXPORT int GetProgramRight(const char* programCode)
{
    return qz::guarded(0, [&] { return rightOf(textArgument(programCode)); });
}
QZ_CHECK_EXPORT(GetProgramRight);

QZ_EXPORT void AddProgramRun(const char* programCode)
{
    qz::guarded([&] { addRun(programCode, nullptr); });
}
QZ_CHECK_EXPORT(AddProgramRun);

QZ_EXPORT void AddProgramRunEdit(const char* programCode, const char* detail)
{
    qz::guarded([&] { addRun(programCode, detail); });
}
QZ_CHECK_EXPORT(AddProgramRunEdit);

// The menu's entry of the user-right window: refuses without a right for its program code,
// otherwise shows the one window of the library (created on first use).
QZ_EXPORT int ShowUserRightForm()
{
    return qz::guarded(0, [] {
        const int rights = rightOf(QLatin1String(kUserRightProgram));
        QSqlDatabase* db = Session::instance().connection();
        if (rights == 0 || !db) {
            showMessage("NoProgramRight", BoxError);
            return 1;
        }
        if (!g_userRightForm.form)
            g_userRightForm.form = new TfrmUserRight(*db, rights);
        qz::records::presentWindow(g_userRightForm.form);
        return 1;
    });
}
static_assert(std::is_same_v<decltype(&::ShowUserRightForm), int (*)()>);

QZ_EXPORT int CheckFormStatus()
{
    return qz::guarded(0, [] { return g_userRightForm.form && g_userRightForm.form->isVisible() ? 1 : 0; });
}
static_assert(std::is_same_v<decltype(&::CheckFormStatus), qz::types::CheckFormStatus_t>);
