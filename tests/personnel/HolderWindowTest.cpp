// The holder window: its opening on an empty database, the on-service filter, the delete with
// cards and the photo of a row.
#include "GifFile.h"
#include "PersonnelFixture.h"

#include "qz/Jpeg.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QLabel>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

using namespace personneltest;

namespace {

QByteArray sampleJpeg()
{
    QImage picture(20, 30, QImage::Format_RGB32);
    picture.fill(qRgb(200, 120, 40));
    return qz::encodeJpeg(picture, 70);
}

bool photoShown(QWidget* form)
{
    auto* photo = form->findChild<QLabel*>("imgPhoto");
    return photo && !photo->pixmap().isNull();
}

TEST_F(PersonnelTest, HolderWindowOnAnEmptyDatabaseMakesTheDefaultRows)
{
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(rows("SELECT DepartmentNo, DepartmentName, Description FROM DepartmentData"),
              QStringList({"1|Department #1|"}));
    EXPECT_EQ(rows("SELECT TitleNo, TitleName FROM OccupationTitle"), QStringList({"1|Title #1"}));
    EXPECT_EQ(rows("SELECT TypeNo, TypeName FROM OccupationType"), QStringList({"1|Type #1"}));
    EXPECT_EQ(comboItems(form, "cmbDept"), QStringList({"", "1 : Department #1"}));
    EXPECT_TRUE(shownMessages().isEmpty());
}

TEST_F(PersonnelTest, HolderWindowOpensOnHoldersOnServiceAndAddsWithTheLists)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, PunchCard) VALUES ('H2', 'Off', 0), ('H1', 'On', 1)");
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    EXPECT_EQ(gridColumn(form, "HolderNo"), QStringList({"H1"}));
    form->findChild<QCheckBox*>("chkOnService")->click();
    EXPECT_EQ(gridColumn(form, "HolderNo"), QStringList({"H1", "H2"}));

    click(form, "btnAdd");
    setText(form, "edNo", " O'Brien ");
    setText(form, "edName", "Pat O'Brien");
    click(form, "btnOk");
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(rows("SELECT HolderNo, DepartmentNo, TitleNo, TypeNo, PunchCard, CheckMark, Enabled, "
                   "ExpiredDate, Photo FROM HolderData WHERE HolderNo = 'o''brien'"),
              QStringList({"O'Brien|1|1|1|1|1|1|NULL|NULL"}));
    EXPECT_EQ(text(form, "edNo"), "O'Brien");
}

// Texts pasted into the boxes are held to their columns in whole characters: nothing stored is
// half a character or a replacement the user did not type.
TEST_F(PersonnelTest, PastedTextsAreKeptInWholeCharactersUpToTheirColumns)
{
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_NE(form, nullptr);
    const std::vector<PastedText> texts = pastedHolderTexts();
    addHolderByPasting(form, texts);
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(modeText(form), "View Mode");
    for (const PastedText& text : texts)
        EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM HolderData").arg(QLatin1String(text.column))), text.kept)
            << text.box;
}

TEST_F(PersonnelTest, AWholeDateTypedIntoTheBirthdayBoxIsSaved)
{
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    click(form, "btnAdd");
    setText(form, "edNo", "H7");
    setText(form, "edName", "Pat");
    typeOverAll(form, "dtBirthday", QStringLiteral("1990-05-17"));
    EXPECT_EQ(form->findChild<QDateEdit*>("dtBirthday")->text(), "1990-05-17");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT Birthday FROM HolderData WHERE HolderNo = 'H7'"), QStringList({"1990-05-17"}));
}

// A new holder's birthday stays empty until one is entered, and an e-mail must be an address.
TEST_F(PersonnelTest, ANewHoldersBirthdayStaysEmptyAndTheEmailMustBeAnAddress)
{
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    click(form, "btnAdd");
    auto* birthday = form->findChild<QDateEdit*>("dtBirthday");
    EXPECT_EQ(birthday->text().trimmed(), "");
    // Its calendar opens on this month, not on the date that stands for an empty birthday.
    QTest::mouseClick(birthday, Qt::LeftButton, {}, QPoint(birthday->width() - 6, birthday->height() / 2));
    ASSERT_TRUE(birthday->calendarWidget()->isVisible());
    EXPECT_EQ(birthday->calendarWidget()->yearShown(), QDate::currentDate().year());
    QTest::keyClick(birthday->calendarWidget(), Qt::Key_Escape);
    EXPECT_EQ(birthday->text().trimmed(), "");
    setText(form, "edNo", "H8");
    setText(form, "edName", "Maria");
    setText(form, "edEmail", "maria at work");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"InvalidEmail"}));
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM HolderData WHERE HolderNo = 'H8'"), QStringList({"0"}));
    setText(form, "edEmail", "maria@example.com");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT Email, Birthday FROM HolderData WHERE HolderNo = 'H8'"), QStringList({"maria@example.com|NULL"}));
}

TEST_F(PersonnelTest, HolderWindowListsOnlyTheUsersDepartments)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'One'), ('D2', 'Two')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo) VALUES ('H1', 'a', 'D1'), ('H2', 'b', 'D2')");
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', 'd2')");
    logInUser("clerk", {{"BasicDataHolderI", 0x7F}});
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    EXPECT_EQ(gridColumn(form, "HolderNo"), QStringList({"H2"}));
    EXPECT_EQ(comboItems(form, "cmbDept"), QStringList({"", "D2 : Two"}));
    EXPECT_EQ(comboItems(form, "cmbDepartment"), QStringList({"Two"}));
    click(form, "btnRefresh");
    EXPECT_EQ(gridColumn(form, "HolderNo"), QStringList({"H2"}));
}

// A department taken from the user while the holder window is open is no department to save a
// holder into: neither a new holder added to it nor an edited holder of it is written, the box
// says why and the window stays in its mode. A new holder may go into the user's own department;
// an edited holder of the taken department is no longer the user's to change, nor to move.
TEST_F(PersonnelTest, HolderWindowSavesNoHolderIntoADepartmentTakenFromTheUser)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'One'), ('D2', 'Two')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'a', 'D1', 1), "
         "('H2', 'b', 'D2', 1)");
    logInUser("clerk", {{"BasicDataHolderI", 0x7F}});
    for (const char* path : {"btnAdd", "btnEdit"}) {
        SCOPED_TRACE(path);
        exec("DELETE FROM UserRightDept");
        exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', 'D1'), ('clerk', 'D2')");
        ASSERT_EQ(run("ShowHolderForm"), 1);
        QWidget* form = window("frmHolder");
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(comboItems(form, "cmbDepartment"), QStringList({"One", "Two"}));
        if (QLatin1String(path) == QLatin1String("btnAdd")) {
            click(form, "btnAdd");
            setText(form, "edNo", "H9");
            chooseItem(form, "cmbDepartment", 1);
        } else {
            clickRow(form, "dgView", "H2");
            click(form, "btnEdit");
        }
        setText(form, "edName", "Pat");
        exec("DELETE FROM UserRightDept WHERE UserID = 'clerk' AND DepartmentNo = 'D2'");
        const bool adding = QLatin1String(path) == QLatin1String("btnAdd");
        const QStringList refusal{adding ? QStringLiteral("DepartmentNotYours") : holderRefusal("H2", "QZBasic")};
        qsizetype boxes = shownMessages().size();
        click(form, "btnOk");
        EXPECT_EQ(shownMessages().mid(boxes), refusal);
        EXPECT_EQ(modeText(form), adding ? "Add Mode" : "Edit Mode");
        EXPECT_EQ(rows("SELECT HolderNo, HolderName, DepartmentNo FROM HolderData ORDER BY HolderNo"),
                  QStringList({"H1|a|D1", "H2|b|D2"}));
        // The user's own department takes a new holder.
        chooseItem(form, "cmbDepartment", 0);
        boxes = shownMessages().size();
        click(form, "btnOk");
        EXPECT_EQ(shownMessages().mid(boxes), adding ? QStringList() : refusal);
        EXPECT_EQ(modeText(form), adding ? "View Mode" : "Edit Mode");
        EXPECT_EQ(rows(QStringLiteral("SELECT HolderName, DepartmentNo FROM HolderData WHERE HolderNo = '%1'")
                           .arg(adding ? "H9" : "H2")),
                  QStringList({adding ? "Pat|D1" : "b|D2"}));
        closeWindow(form);
        exec("DELETE FROM HolderData WHERE HolderNo = 'H9'");
        exec("UPDATE HolderData SET HolderName = 'b', DepartmentNo = 'D2' WHERE HolderNo = 'H2'");
    }
}

// Department numbers that differ in the case of a letter outside ASCII are two departments: a
// user of one sees only that one, and a holder shows its own department.
TEST_F(PersonnelTest, HolderWindowTellsDepartmentsWhoseNumbersDifferOutsideAsciiCaseApart)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('DÉ', 'Works'), ('Dé', 'Office')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo) VALUES ('H1', 'a', 'DÉ'), ('H2', 'b', 'Dé')");
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_NE(form, nullptr);
    clickRow(form, "dgView", "H1");
    EXPECT_EQ(form->findChild<QComboBox*>("cmbDepartment")->currentText(), "Works");
    click(form, "btnEdit");
    setText(form, "edName", "a changed");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT HolderNo, HolderName, DepartmentNo FROM HolderData ORDER BY HolderNo"),
              QStringList({"H1|a changed|DÉ", "H2|b|Dé"}));
}

TEST_F(PersonnelTest, HolderWindowListsOnlyTheUsersDepartmentOfItsExactNumber)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('DÉ', 'Works'), ('Dé', 'Office')");
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', 'DÉ')");
    logInUser("clerk", {{"BasicDataHolderI", 0x7F}});
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(comboItems(form, "cmbDept"), QStringList({"", "DÉ : Works"}));
    EXPECT_EQ(comboItems(form, "cmbDepartment"), QStringList({"Works"}));
}

TEST_F(PersonnelTest, HolderDeleteAsksForTheCardsOnlyWhenThereAreSome)
{
    struct Case {
        const char* what;
        QString holder;
        QStringList answers;
        QStringList asked;
        QStringList cardsLeft;
    };
    exec("INSERT INTO DeviceUnit (DeviceNo, DeviceEnabled) VALUES (1, 1), (2, 1)");
    const Case cases[] = {
        {"no cards", "H0", {"Yes"}, {"DeleteRecord"}, {"11|H1|1", "12|h1|1", "21|H2|1", "22|H2|1"}},
        {"cards deleted", "H1", {"Yes", "Yes"}, {"DeleteRecord", "DeleteCardDataRecord"}, {"21|H2|1", "22|H2|1"}},
        {"cards kept unassigned", "H2", {"Yes", "No"}, {"DeleteRecord", "DeleteCardDataRecord"},
         {"21|NULL|0", "22|NULL|0"}},
    };
    exec("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H0', 'a'), ('H1', 'b'), ('H2', 'c')");
    exec("INSERT INTO CardData (CardNo, HolderNo, CardFlag) VALUES (11, 'H1', 1), (12, 'h1', 1), (21, 'H2', 1), (22, 'H2', 1)");
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    for (const Case& c : cases) {
        click(form, "btnFirst");
        ASSERT_EQ(text(form, "edNo"), c.holder) << c.what;
        const int before = int(script->shown().size());
        for (const QString& answer : c.answers)
            script->answer(answer);
        click(form, "btnDelete");
        EXPECT_EQ(shownMessages().mid(before), c.asked) << c.what;
        EXPECT_EQ(rows("SELECT COUNT(*) FROM HolderData WHERE HolderNo = '" + c.holder + "'"), QStringList({"0"}))
            << c.what;
        EXPECT_EQ(rows("SELECT CardNo, HolderNo, CardFlag FROM CardData ORDER BY CardNo"), c.cardsLeft) << c.what;
    }
    // The card question says what Yes does: the cards leave the suite's database, and the
    // controllers keep them until they are removed in the access-control product.
    const auto shown = script->shown();
    const auto question = std::find_if(shown.begin(), shown.end(),
                                       [](const qztest::ShownMessage& m) { return m.message == "DeleteCardDataRecord"; });
    ASSERT_NE(question, shown.end());
    const std::string text = question->messageText.toStdString();
    EXPECT_EQ(text.find("also from the controllers"), std::string::npos) << text;
    for (const char* says : {"from this suite's database", "The controllers keep the cards",
                             "access-control product", "Access Data Import"})
        EXPECT_NE(text.find(says), std::string::npos) << says << " in: " << text;
}

TEST_F(PersonnelTest, HolderPhotoIsKeptOnSaveAndABrokenOneShowsNothing)
{
    QSqlQuery insert(db);
    insert.prepare("INSERT INTO HolderData (HolderNo, HolderName, Photo) VALUES (?, ?, ?)");
    insert.addBindValue(QStringList({"H1", "H2"}));
    insert.addBindValue(QStringList({"With photo", "Broken photo"}));
    insert.addBindValue(QVariantList({sampleJpeg(), QByteArray("BM not really a picture")}));
    ASSERT_TRUE(insert.execBatch());

    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_EQ(text(form, "edNo"), "H1");
    EXPECT_TRUE(photoShown(form));
    click(form, "btnEdit");
    setText(form, "edDescription", "changed");
    click(form, "btnOk");
    QSqlQuery photo(db);
    ASSERT_TRUE(photo.exec("SELECT Photo, Description FROM HolderData WHERE HolderNo = 'H1'") && photo.next());
    EXPECT_EQ(photo.value(0).toByteArray(), sampleJpeg()) << "saving another column keeps the photo's bytes";
    EXPECT_EQ(photo.value(1).toString(), "changed");

    click(form, "btnCancel");
    click(form, "btnNext");
    ASSERT_EQ(text(form, "edNo"), "H2");
    EXPECT_FALSE(photoShown(form));
    EXPECT_TRUE(shownMessages().isEmpty()) << "a broken photo gives no message";
}

// Opening a file that is no picture says so and keeps the photo, which the save then stores as it was.
TEST_F(PersonnelTest, AFileThatIsNoPictureLeavesThePhotoAsItWas)
{
    QSqlQuery insert(db);
    insert.prepare("INSERT INTO HolderData (HolderNo, HolderName, Photo) VALUES ('H1', 'With photo', ?)");
    insert.addBindValue(sampleJpeg());
    ASSERT_TRUE(insert.exec());
    QTemporaryDir files;
    QFile notes(files.filePath("notes.jpg"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture at all");
    notes.close();

    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_EQ(text(form, "edNo"), "H1");
    click(form, "btnEdit");
    chooseFile(form, "btnOpen", notes.fileName());
    EXPECT_EQ(shownMessages(), QStringList({"PictureNotRead"}));
    EXPECT_TRUE(photoShown(form)) << "the stored photo is still shown";
    click(form, "btnOk");
    QSqlQuery photo(db);
    ASSERT_TRUE(photo.exec("SELECT Photo FROM HolderData WHERE HolderNo = 'H1'") && photo.next());
    EXPECT_EQ(photo.value(0).toByteArray(), sampleJpeg());
}

// The file name in files that holds bytes.
QString fileOf(const QTemporaryDir& files, const QString& name, const QByteArray& bytes)
{
    QFile file(files.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// A GIF photo cut short, which Qt's reader decodes at its full size with the rows it did not
// reach left blank, is refused as a file that is no picture, wherever it is cut before its last
// row; the whole file is shown and stored, as a JPEG of its picture.
TEST_F(PersonnelTest, AGifPhotoCutShortIsRefusedAndAWholeOneShown)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Without photo')");
    QImage picture(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x, y + 60, (x * y) & 0xFF));
    const QByteArray gif = qztest::gifFile(picture);
    QTemporaryDir files;
    const auto writeFile = [&](const QString& name, const QByteArray& bytes) { return fileOf(files, name, bytes); };

    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_EQ(text(form, "edNo"), "H1");
    click(form, "btnEdit");
    QStringList refusals;
    for (const int percent : {10, 25, 50, 75, 90, 99}) {
        SCOPED_TRACE(percent);
        chooseFile(form, "btnOpen", writeFile(QStringLiteral("cut%1.gif").arg(percent), gif.left(gif.size() * percent / 100)));
        refusals << QStringLiteral("PictureNotRead");
        EXPECT_EQ(shownMessages(), refusals);
        EXPECT_FALSE(photoShown(form));
    }
    chooseFile(form, "btnOpen", writeFile(QStringLiteral("whole.gif"), gif));
    EXPECT_EQ(shownMessages(), refusals) << "the whole file shows without a message";
    EXPECT_TRUE(photoShown(form));
    click(form, "btnOk");
    QSqlQuery photo(db);
    ASSERT_TRUE(photo.exec("SELECT Photo FROM HolderData WHERE HolderNo = 'H1'") && photo.next());
    EXPECT_EQ(qz::decodeJpeg(photo.value(0).toByteArray()).size(), picture.size());
}

// A GIF photo damaged inside, its file otherwise whole, which Qt's reader decodes at its full
// size with the pixels it did not reach left blank, is refused as a file that is no picture: its
// data stopping at half, then closed as a whole file's is; its end code after half its pixels; a
// minimum code size of 0, 1 or 7 for data coded with 8. The photo shown stays, and the save
// stores it as it was.
TEST_F(PersonnelTest, AGifPhotoDamagedInsideIsRefusedAndThePhotoKept)
{
    QSqlQuery insert(db);
    insert.prepare("INSERT INTO HolderData (HolderNo, HolderName, Photo) VALUES ('H1', 'With photo', ?)");
    insert.addBindValue(sampleJpeg());
    ASSERT_TRUE(insert.exec());
    QImage picture(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x, y + 60, (x * y) & 0xFF));
    const struct {
        const char* name;
        qztest::GifShape shape;
    } cases[] = {
        {"half", {.codesKept = 0.5}},
        {"ended", {.endAfter = 240 * 80}},
        {"size0", {.codeSize = 0}},
        {"size1", {.codeSize = 1}},
        {"size7", {.codeSize = 7}},
    };
    QTemporaryDir files;

    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* form = window("frmHolder");
    ASSERT_EQ(text(form, "edNo"), "H1");
    auto* photo = form->findChild<QLabel*>("imgPhoto");
    ASSERT_NE(photo, nullptr);
    const QImage shown = photo->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    click(form, "btnEdit");
    QStringList refusals;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chooseFile(form, "btnOpen", fileOf(files, QStringLiteral("%1.gif").arg(c.name), qztest::gifFile(picture, c.shape)));
        refusals << QStringLiteral("PictureNotRead");
        EXPECT_EQ(shownMessages(), refusals);
        EXPECT_TRUE(photo->pixmap().toImage() == shown) << "the stored photo is still shown";
    }
    click(form, "btnOk");
    QSqlQuery stored(db);
    ASSERT_TRUE(stored.exec("SELECT Photo FROM HolderData WHERE HolderNo = 'H1'") && stored.next());
    EXPECT_EQ(stored.value(0).toByteArray(), sampleJpeg());
}

} // namespace
