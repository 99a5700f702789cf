// Login, change of user, logout and the password check, driven through the real exports with
// the dialogs filled in headless.
#include "UserRightFixture.h"

#include <sodium.h>

#include <QLineEdit>
#include <QSqlQuery>

namespace userrighttest {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Turns the exported UTF-8 text into a QString, so a test compares its own copy.
QString loginUserId(const UserRightExports& api)
{
    return QString::fromUtf8(api.GetLoginUserID());
}

} // namespace

// With no user added beforehand, ShowLoginForm brings up the user editor instead of the login
// dialog, and the account entered there is logged in straight away. The id typed as " boss " must
// come back, and be stored, without its spaces.
TEST_F(UserRightTest, FirstStartCreatesTheAdministratorAndStoresOnlyAHash)
{
    const QString password = QStringLiteral("Tr0ub4dor&3 ü");
    // The steps are queued before the call, since ShowLoginForm returns only once its dialogs have
    // been dealt with.
    ModalDriver driver;
    driver.then("frmUserEdit", typeNewUser(" boss ", "The Boss", password, password));

    ASSERT_EQ(api.ShowLoginForm(), 1);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(loginUserId(api), "boss");
    EXPECT_STREQ(api.GetLoginUserName(), "The Boss");
    // No right was added for this user, so the full mask 0x7F, the seven low bits, comes from
    // being administrator.
    EXPECT_EQ(api.GetProgramRight("AnyProgramB"), 0x7F);

    QSqlQuery query(db);
    ASSERT_TRUE(query.exec("SELECT UserID, Administrator, PasswordHash FROM UserData"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), "boss");
    EXPECT_EQ(query.value(1).toInt(), 1);
    const QByteArray hash = query.value(2).toString().toUtf8();
    EXPECT_TRUE(hash.startsWith("$argon2id$")) << hash.constData();
    EXPECT_FALSE(hash.contains("Tr0ub4dor"));
    const QByteArray typed = password.toUtf8();
    EXPECT_EQ(crypto_pwhash_str_verify(hash.constData(), typed.constData(), typed.size()), 0);
    // The password is 14 bytes in UTF-8: 11 up to the "3", one space and two for the "ü".
    // Verifying just the first 11 must fail, which shows that the end of the password counts in
    // the hash.
    EXPECT_NE(crypto_pwhash_str_verify(hash.constData(), "Tr0ub4dor&3", 11), 0);
    EXPECT_FALSE(query.next());
}

TEST_F(UserRightTest, FirstStartRefusesIncompleteEntriesAndCancelGivesUp)
{
    struct Case {
        const char* userId;
        const char* password;
        const char* confirmation;
        const char* message;
    };
    // Each row breaks one rule only, so the message identifies the check that refused it. The last
    // pair differs just in the case of one letter, so the comparison must be case-sensitive.
    const Case cases[] = {
        {"", "secret", "secret", "UserIDEmpty"},
        {"boss", "", "", "PasswordEmpty"},
        {"boss", "secret", "Secret", "PasswordMismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The script keeps its messages across the cases, so each case counts from here and
        // expects exactly one more.
        const qsizetype before = script->shown().size();
        ModalDriver driver;
        // A refused entry leaves the editor open. The second step meets it again and cancels, and
        // finished() confirms that both steps ran.
        driver.then("frmUserEdit", typeNewUser(c.userId, "Boss", c.password, c.confirmation))
            .then("frmUserEdit", cancel());

        EXPECT_EQ(api.ShowLoginForm(), 0);
        EXPECT_TRUE(driver.finished());
        const auto shown = script->shown();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back().message, c.message);
        EXPECT_EQ(shown.back().caption, "SystemMessage");
        EXPECT_EQ(shown.back().flags, 16);
        // A text equal to the key would mean that the key had not been translated.
        EXPECT_NE(shown.back().messageText, c.message) << "the key has a text";
    }
    // Checked after all the cases: neither a refused entry nor a cancel may leave a user row
    // behind.
    EXPECT_THAT(rows("SELECT UserID FROM UserData"), IsEmpty());
    EXPECT_EQ(loginUserId(api), "");
}

TEST_F(UserRightTest, LoginAcceptsOnlyTheRightPassword)
{
    addUser("boss", "The Boss", "b0ss-pass", true);
    addUser("clerk", "Clara Clerk", "pa55word", false);
    struct Case {
        const char* name;
        QString userId;
        QString password;
        bool loggedIn;
        QString expectedUser;
    };
    // " CLERK " must log in and be reported as "clerk", the stored spelling. Among the refusals,
    // "pa55wor" is one character short, and "b0ss-pass" is a valid password, but of the other
    // user.
    const Case cases[] = {
        {"right password", "clerk", "pa55word", true, "clerk"},
        {"user id in other case", " CLERK ", "pa55word", true, "clerk"},
        {"wrong password", "clerk", "pa55wor", false, ""},
        {"password of another user", "clerk", "b0ss-pass", false, ""},
        {"unknown user", "ghost", "pa55word", false, ""},
        {"empty password", "boss", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning directly would create the new script before destroying the old one, whose
        // destructor would then unset the variable the new one relies on. A fresh script also lets
        // each case see only its own messages.
        script.reset(); // the old script unsets the variable when it goes
        script = std::make_unique<qztest::MessageScript>();
        ModalDriver driver;
        driver.then("frmLogin", typeLogin(c.userId, c.password));
        if (!c.loggedIn)
            driver.then("frmLogin", [](QWidget& dialog) {
                // A refused login leaves the dialog open with the password field emptied.
                auto* password = dialog.findChild<QLineEdit*>("edtPassword");
                ASSERT_NE(password, nullptr);
                EXPECT_TRUE(password->text().isEmpty());
                click(dialog, "btnCancel");
            });

        EXPECT_EQ(api.ShowLoginForm(), c.loggedIn ? 1 : 0);
        EXPECT_TRUE(driver.finished());
        EXPECT_EQ(loginUserId(api), c.expectedUser);
        if (c.loggedIn) {
            EXPECT_STREQ(api.GetLoginUserName(), "Clara Clerk");
            EXPECT_THAT(shownMessages(), IsEmpty());
        } else {
            EXPECT_THAT(shownMessages(), ElementsAre("LoginError"));
            EXPECT_EQ(script->shown().front().flags, 16);
        }
        // The next case starts logged out.
        script->answer("Yes");
        api.ShowLogoutForm();
    }
    // An attempt with an unknown id must not create that user.
    EXPECT_THAT(rows("SELECT UserID FROM UserData ORDER BY UserID"), ElementsAre("boss", "clerk"));
}

// The second login happens without a logout in between. The mask must fall from the
// administrator's 0x7F to the clerk's own 0x05, found whatever the case of the program name, and a
// program without a row must give 0 rather than a right left over from the previous user.
TEST_F(UserRightTest, ChangeOfUserChangesTheUserAndTheRightsEveryModuleSees)
{
    addUser("boss", "The Boss", "b0ss-pass", true);
    addUser("clerk", "Clara Clerk", "pa55word", false);
    addRight("clerk", "HolderI", 0x05);
    ASSERT_TRUE(logIn("boss", "b0ss-pass"));
    EXPECT_EQ(api.GetProgramRight("HolderI"), 0x7F);

    ModalDriver driver;
    driver.then("frmLogin", typeLogin("clerk", "pa55word"));
    ASSERT_EQ(api.ShowReLoginForm(), 1);
    EXPECT_EQ(loginUserId(api), "clerk");
    EXPECT_STREQ(api.GetLoginUserName(), "Clara Clerk");
    EXPECT_EQ(api.GetProgramRight("HolderI"), 0x05);
    EXPECT_EQ(api.GetProgramRight("holderi"), 0x05);
    EXPECT_EQ(api.GetProgramRight("ExitSystemB"), 0);
}

TEST_F(UserRightTest, RefusedOrCancelledChangeOfUserKeepsThePreviousUser)
{
    addUser("boss", "The Boss", "b0ss-pass", true);
    addUser("clerk", "Clara Clerk", "pa55word", false);
    ASSERT_TRUE(logIn("clerk", "pa55word"));

    ModalDriver driver;
    // The wrong password keeps the dialog open, so a second step is needed to cancel it.
    driver.then("frmLogin", typeLogin("boss", "guess")).then("frmLogin", cancel());
    EXPECT_EQ(api.ShowReLoginForm(), 0);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(loginUserId(api), "clerk");
    // The clerk has no right rows, so 0 tells the two users apart: the administrator would get
    // 0x7F here.
    EXPECT_EQ(api.GetProgramRight("HolderI"), 0);
    EXPECT_THAT(shownMessages(), ElementsAre("LoginError"));
}

// The same question is answered first with No, which must leave the login untouched, and then with
// Yes, which must clear the id, the name and the rights together.
TEST_F(UserRightTest, LogoutClearsTheLoginOnlyWhenConfirmed)
{
    addUser("boss", "The Boss", "b0ss-pass", true);
    ASSERT_TRUE(logIn("boss", "b0ss-pass"));

    script->answer("No");
    EXPECT_EQ(api.ShowLogoutForm(), 0);
    EXPECT_EQ(loginUserId(api), "boss");

    script->answer("Yes");
    EXPECT_EQ(api.ShowLogoutForm(), 1);
    EXPECT_EQ(loginUserId(api), "");
    EXPECT_STREQ(api.GetLoginUserName(), "");
    EXPECT_EQ(api.GetProgramRight("HolderI"), 0);

    const auto shown = script->shown();
    // The declined question counts as well: one box for each call.
    ASSERT_EQ(shown.size(), 2u);
    for (const qztest::ShownMessage& box : shown) {
        EXPECT_EQ(box.message, "SureToLogout");
        EXPECT_EQ(box.flags, 36);
    }
}

TEST_F(UserRightTest, UserCheckAsksForTheLoggedInUsersPassword)
{
    addUser("clerk", "Clara Clerk", "pa55word", false);
    // No dialog step is queued here, so the call has to return by itself.
    EXPECT_EQ(api.ShowUserCheckForm(), 0) << "nobody is logged in";
    ASSERT_TRUE(logIn("clerk", "pa55word"));

    {
        ModalDriver driver;
        // The id is filled in and locked, so only the password of the current user can be tried.
        // The wrong one is refused, and the next step gets the same dialog again.
        driver.then("frmLogin", [](QWidget& dialog) {
            auto* userId = dialog.findChild<QLineEdit*>("edtUserID");
            ASSERT_NE(userId, nullptr);
            EXPECT_EQ(userId->text(), "clerk");
            EXPECT_TRUE(userId->isReadOnly());
            setText(dialog, "edtPassword", "wrong");
            click(dialog, "btnOK");
        });
        driver.then("frmLogin", [](QWidget& dialog) {
            setText(dialog, "edtPassword", "pa55word");
            click(dialog, "btnOK");
        });
        EXPECT_EQ(api.ShowUserCheckForm(), 1);
        EXPECT_TRUE(driver.finished());
        EXPECT_THAT(shownMessages(), ElementsAre("LoginError"));
    }

    ModalDriver cancelled;
    cancelled.then("frmLogin", cancel());
    EXPECT_EQ(api.ShowUserCheckForm(), 0);
    // Giving up the check fails it but does not log the user out.
    EXPECT_EQ(loginUserId(api), "clerk");
}

} // namespace userrighttest
