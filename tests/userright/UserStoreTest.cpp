// The rules of UserStore that the window cannot reach alone: who may be deleted or lose the
// administrator right, and how saved rights and departments are normalised.
#include "PasswordHash.h"
#include "ProgramFolder.h"
#include "UserStore.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace qz::userright;
using ::testing::ElementsAre;

// The name keeps this connection apart from Qt's default one. SetUp registers it and TearDown
// removes it, so each test can register it again.
const QString kConnectionName = QStringLiteral("userstore_tests");

class UserStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test works on its own copy of the database, so users deleted or changed in one test
        // are back in the next.
        folder.copyFile(qztest::appDir() + "QZSource.db", "KELMAR.db");
        db = QSqlDatabase::addDatabase("QSQLITE", kConnectionName);
        db.setDatabaseName(folder.path() + "KELMAR.db");
        // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_TRUE(db.open());
        // Two administrators and one ordinary user are the least that lets one administrator go
        // and leaves another to be the last. The id is also the name, hence "boss|boss|1" further
        // down.
        for (const auto& [id, administrator] : {std::pair{"boss", true}, std::pair{"deputy", true},
                                               std::pair{"clerk", false}})
            ASSERT_EQ(store().addUser({id, id, "$argon2id$placeholder", administrator}), UserChange::Done);
    }

    void TearDown() override
    {
        db.close();
        // removeDatabase needs every handle to the connection gone, so the member is replaced by
        // an empty handle first. Otherwise Qt warns that the connection is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kConnectionName);
    }

    // Builds a new store for each call, so the tests see what reached the database and not what an
    // earlier object remembers.
    UserStore store() { return UserStore(db); }

    // Returns the first column of the result as text, in the order of the query. A failing
    // statement is recorded as a test failure and gives an empty list.
    QStringList column(const QString& sql)
    {
        QStringList values;
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        while (query.next())
            values << query.value(0).toString();
        return values;
    }

    qztest::ProgramFolder folder;
    QSqlDatabase db;
};

struct DeleteCase {
    const char* name;
    const char* deletedBefore; // a user deleted first, or null
    const char* id;
    const char* acting;
    UserChange result;
};

// GoogleTest finds this by its name and signature and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << c.name;
}

class UserStoreDeleteTest : public UserStoreTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(UserStoreDeleteTest, DeletesNeitherTheActingUserNorTheLastAdministrator)
{
    const DeleteCase& c = GetParam();
    if (c.deletedBefore) {
        // "nobody" is no seeded user, so the rule about the acting user cannot interfere. With
        // deputy gone, boss is the last administrator.
        ASSERT_EQ(store().deleteUser(c.deletedBefore, "nobody"), UserChange::Done);
    }
    // One right and one department give exactly one row in each table, which the counts below rely
    // on.
    ASSERT_TRUE(store().saveAccess(c.id, {{"HolderI", 0x01}}, {"D01"}));
    const QStringList before = column("SELECT UserID FROM UserData ORDER BY UserID");

    EXPECT_EQ(store().deleteUser(c.id, c.acting), c.result);
    QStringList after = before;
    // A refused deletion must leave the list as it was. Deleting deputy turns boss, clerk, deputy
    // into boss, clerk.
    if (c.result == UserChange::Done)
        after.removeAll(QString::fromLatin1(c.id));
    EXPECT_EQ(column("SELECT UserID FROM UserData ORDER BY UserID"), after);
    // The user's rights and departments go with the user and stay otherwise.
    const int accessRows = c.result == UserChange::Done ? 0 : 1;
    EXPECT_EQ(column("SELECT COUNT(*) FROM UserRight").front().toInt(), accessRows);
    EXPECT_EQ(column("SELECT COUNT(*) FROM UserRightDept").front().toInt(), accessRows);
}

// In LastAdministrator the clerk acts, because boss acting on boss would be refused as the acting
// user instead. The case names become part of the test names, so they must be unique and without
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserStoreDeleteTest,
    ::testing::Values(DeleteCase{"Self", nullptr, "boss", "boss", UserChange::IsActingUser},
                      DeleteCase{"SelfInOtherCase", nullptr, "BOSS", " boss ", UserChange::IsActingUser},
                      DeleteCase{"LastAdministrator", "deputy", "boss", "clerk",
                                 UserChange::LastAdministrator},
                      DeleteCase{"OneOfTwoAdministrators", nullptr, "deputy", "boss", UserChange::Done},
                      DeleteCase{"OtherUser", nullptr, "clerk", "boss", UserChange::Done}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserStoreTest, TheAdministratorRightStaysWithTheActingUserAndTheLastAdministrator)
{
    // Refused although deputy is still an administrator. The next call takes the right from
    // deputy, and only then is boss the last one.
    EXPECT_EQ(store().updateUser("boss", "Boss", false, "boss"), UserChange::IsActingUser);
    EXPECT_EQ(store().updateUser("deputy", "Deputy", false, "boss"), UserChange::Done);
    EXPECT_EQ(store().updateUser("boss", "Boss", false, "clerk"), UserChange::LastAdministrator);
    EXPECT_EQ(store().updateUser("clerk", "Clara", true, "boss"), UserChange::Done);
    EXPECT_EQ(store().updateUser("ghost", "Ghost", false, "boss"), UserChange::NotFound);
    // The refused calls must not save the new name either: boss keeps "boss", not "Boss".
    EXPECT_THAT(column("SELECT UserID || '|' || UserName || '|' || Administrator FROM UserData "
                       "ORDER BY UserID"),
                ElementsAre("boss|boss|1", "clerk|Clara|1", "deputy|Deputy|0"));
}

TEST_F(UserStoreTest, SavedAccessIsTrimmedKeptOnceAndWithoutEmptyMasks)
{
    // HolderI and holderi are one code, so 0x05 replaces 0x03. ShiftI has no bit set and is
    // dropped, and of 0x1C0 (0x100 + 0x80 + 0x40) only 0x40, decimal 64, is stored.
    ASSERT_TRUE(store().saveAccess(
        "clerk", {{" HolderI ", 0x03}, {"holderi", 0x05}, {"ShiftI", 0}, {"PrintR", 0x1C0}},
        {" d01 ", "D01", "D02", "", "DÉ", "Dé"}));
    EXPECT_THAT(column("SELECT ProgramCode || '|' || RightMask FROM UserRight ORDER BY ProgramCode"),
                ElementsAre("holderi|5", "PrintR|64")) << "the last entry of a code wins";
    // For departments the first spelling stays, unlike the program codes: " d01 " is trimmed and
    // kept, and "D01" is then a repetition.
    EXPECT_THAT(column("SELECT DepartmentNo FROM UserRightDept ORDER BY DepartmentNo"),
                ElementsAre("d01", "D02", "DÉ", "Dé")) << "a letter outside ASCII in another case is another number";

    // Saving again replaces the rows instead of adding to them.
    ASSERT_TRUE(store().saveAccess("CLERK", {{"ShiftI", 0x02}}, {}));
    // The rows saved for "CLERK" are found under "clerk", the spelling of the stored user.
    EXPECT_THAT(column("SELECT UserID || '|' || ProgramCode FROM UserRight"), ElementsAre("clerk|ShiftI"));
    EXPECT_THAT(column("SELECT DepartmentNo FROM UserRightDept"), ::testing::IsEmpty());
}

TEST(PasswordHashTest, VerifiesOnlyTheHashedPassword)
{
    const SecretBytes password(QStringLiteral("correct horse"));
    const std::optional<QByteArray> hash = hashPassword(password);
    ASSERT_TRUE(hash.has_value());
    EXPECT_TRUE(hash->startsWith("$argon2id$"));
    EXPECT_TRUE(verifyPassword(*hash, password));
    EXPECT_NE(*hash, hashPassword(password)) << "every hash has its own salt";
    // One letter in another case is enough to fail, and so is an empty password.
    EXPECT_FALSE(verifyPassword(*hash, SecretBytes(QStringLiteral("correct horsE"))));
    EXPECT_FALSE(verifyPassword(*hash, SecretBytes(QString())));
    // A stored text that is no hash, or is empty, counts as a mismatch.
    EXPECT_FALSE(verifyPassword("not a hash", password));
    EXPECT_FALSE(verifyPassword(QByteArray(), password));
}

} // namespace
