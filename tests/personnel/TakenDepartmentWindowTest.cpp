// The holder window and the departments of its user as they are at each command: a holder of a
// department taken from the user while the window is open is neither changed nor deleted, and
// the box says why; a department given to the user (or added) after the window opened is offered
// by the department box, and a save keeps the holder's department. On SQLite and, built for it,
// on a MariaDB server.
#include "PersonnelFixture.h"
#include "TakenDepartment.h"

#include <QComboBox>

using namespace personneltest;

namespace {

class HolderWindowRights : public qztest::TakenDepartmentTest {
protected:
    HolderWindowRights() : TakenDepartmentTest(QStringLiteral("QZHolder.so")) {}

    void SetUp() override
    {
        TakenDepartmentTest::SetUp();
        if (IsSkipped())
            return;
        put("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES "
            "('D1', 'One', '', ''), ('D2', 'Two', '', '')");
        put("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('T1', 'Clerk')");
        put("INSERT INTO OccupationType (TypeNo, TypeName) VALUES ('Y1', 'Staff')");
        put("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, TitleNo, TypeNo, PunchCard) VALUES "
            "('H1', 'Ann', 'D1', 'T1', 'Y1', 1), ('H2', 'Bob', 'D2', 'T1', 'Y1', 1)");
        put("INSERT INTO CardData (CardNo, HolderNo, CardFlag) VALUES (5001, 'H2', 1)");
    }

    QWidget* openHolders()
    {
        EXPECT_EQ(run("ShowHolderForm"), 1);
        QWidget* form = window("frmHolder");
        EXPECT_NE(form, nullptr);
        return form;
    }

    static QString shownDepartment(QWidget* form)
    {
        auto* box = form->findChild<QComboBox*>("cmbDepartment");
        return box ? box->currentText() : QStringLiteral("<missing>");
    }
};

// Edit + OK and Delete of a holder whose department was taken from the user after the holder was
// shown: nothing is written, the holder and its card stay, and the box names the holder.
TEST_F(HolderWindowRights, AHolderOfADepartmentTakenWhileTheWindowIsOpenIsNeitherChangedNorDeleted)
{
    logInClerk({{QStringLiteral("BasicDataHolderI"), 0x7F}}, {QStringLiteral("D1"), QStringLiteral("D2")});
    for (const char* command : {"btnEdit", "btnDelete"}) {
        SCOPED_TRACE(command);
        QWidget* form = openHolders();
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(gridColumn(form, "HolderNo"), QStringList({"H1", "H2"}));
        clickRow(form, "dgView", "H2");
        if (QLatin1String(command) == QLatin1String("btnEdit")) {
            click(form, "btnEdit");
            setText(form, "edName", "Bea");
        }
        take(QStringLiteral("D2"));
        const qsizetype before = shownMessages().size();
        if (QLatin1String(command) == QLatin1String("btnEdit")) {
            click(form, "btnOk");
            EXPECT_EQ(shownMessages().mid(before), QStringList({holderRefusal("H2", "QZBasic")}));
            EXPECT_EQ(modeText(form), "Edit Mode");
        } else {
            script->answer("Yes");
            script->answer("Yes");
            click(form, "btnDelete");
            EXPECT_EQ(shownMessages().mid(before),
                      QStringList({"DeleteRecord", "DeleteCardDataRecord", holderRefusal("H2", "QZBasic")}));
        }
        EXPECT_EQ(stored("SELECT HolderNo, HolderName, DepartmentNo FROM HolderData ORDER BY HolderNo"),
                  QStringList({"H1|Ann|D1", "H2|Bob|D2"}));
        EXPECT_EQ(stored("SELECT CardNo, HolderNo, CardFlag FROM CardData"), QStringList({"5001|H2|1"}));
        closeWindow(form);
        give(QStringLiteral("D2"));
    }
}

// A department the box could not show when the window opened: given to the user since, or added
// with its holder on another desktop (also for the administrator, who sees every department).
// After Refresh the holder is listed, the box shows its department, and a save of another field
// keeps it. A holder whose department the box can never show (it has no row) keeps it as well.
TEST_F(HolderWindowRights, TheDepartmentBoxShowsDepartmentsAddedSinceTheWindowOpenedAndASaveKeepsTheHoldersOwn)
{
    const struct {
        const char* name;
        bool clerk;         // the user limited to D1, given D3 after the window opened
        const char* holder; // the holder edited
        const char* shown;  // what the department box shows for it
        const char* department;
    } cases[] = {
        {"department added on another desktop", false, "H3", "Three", "D3"},
        {"department without a row", false, "H4", "", "D9"},
        {"department given to the user", true, "H3", "Three", "D3"},
    };
    bool clerk = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.clerk && !clerk) {
            logInClerk({{QStringLiteral("BasicDataHolderI"), 0x7F}}, {QStringLiteral("D1")});
            clerk = true;
        }
        if (c.clerk)
            put("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES "
                "('D3', 'Three', '', '')");
        put("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, TitleNo, TypeNo, PunchCard) VALUES "
            "('H4', 'Dee', 'D9', 'T1', 'Y1', 1)");
        QWidget* form = openHolders();
        ASSERT_NE(form, nullptr);
        if (c.clerk) {
            ASSERT_EQ(gridColumn(form, "HolderNo"), QStringList({"H1"}));
            put("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, TitleNo, TypeNo, PunchCard) VALUES "
                "('H3', 'Cy', 'D3', 'T1', 'Y1', 1)");
            give(QStringLiteral("D3"));
        } else {
            put("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES "
                "('D3', 'Three', '', '')");
            put("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, TitleNo, TypeNo, PunchCard) VALUES "
                "('H3', 'Cy', 'D3', 'T1', 'Y1', 1)");
        }
        click(form, "btnRefresh");
        clickRow(form, "dgView", c.holder);
        EXPECT_EQ(shownDepartment(form), c.shown);
        click(form, "btnEdit");
        setText(form, "edName", "Renamed");
        click(form, "btnOk");
        EXPECT_EQ(modeText(form), "View Mode");
        EXPECT_EQ(stored(QStringLiteral("SELECT HolderName, DepartmentNo FROM HolderData WHERE HolderNo = '%1'")
                             .arg(QLatin1String(c.holder))),
                  QStringList({QStringLiteral("Renamed|%1").arg(QLatin1String(c.department))}));
        EXPECT_EQ(shownDepartment(form), c.shown);
        closeWindow(form);
        put("DELETE FROM HolderData WHERE HolderNo IN ('H3', 'H4')");
        put("DELETE FROM DepartmentData WHERE DepartmentNo = 'D3'");
    }
}

} // namespace
