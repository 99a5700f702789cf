// The holder rules on an in-memory database laid out like the template: repairs, filters, the
// field search and the delete with cards; and the photo bytes.
#include "HolderPhoto.h"
#include "HolderRules.h"

#include "HolderDatabase.h"

#include "qz/Jpeg.h"
#include "qz/TemplateSchema.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

using namespace qz::personnel;
using qz::records::Statement;

namespace {

using HolderRulesTest = personneltest::HolderDatabaseTest;

TEST_F(HolderRulesTest, EmptyTablesGetTheirDefaultRowAndHoldersAreRepaired)
{
    // H1 lacks its values in both ways, NULL and the empty string, so the repair has to treat the
    // two alike.
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, TitleNo, TypeNo, Birthday, StartDate) "
         "VALUES ('H1', 'One', NULL, '', NULL, NULL, NULL)");
    // T2 goes in before T1, so the sorted list expected below cannot come from the order of
    // insertion.
    exec("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('T2', 'Two'), ('T1', 'One')");
    const QDate today(2026, 3, 9);
    // The date is passed in, which keeps the repaired dates independent of the clock. The three
    // words become the names of default rows, as in "Department #1"; "Title" goes unused here
    // because that table has rows.
    const HolderLookups lookups = prepareHolderLookups(db, {"Department", "Title", "Type"}, today);
    EXPECT_EQ(lookups.departments.numbers, QStringList({"1"}));
    EXPECT_EQ(lookups.departments.names, QStringList({"Department #1"}));
    EXPECT_EQ(lookups.titles.numbers, QStringList({"T1", "T2"})) << "a filled table gets no default row";
    EXPECT_EQ(lookups.types.names, QStringList({"Type #1"}));
    // Each missing number becomes the first of its list, so the title is T1. Both missing dates
    // become today, while a missing ExpiredDate stays NULL.
    EXPECT_EQ(rows("SELECT DepartmentNo, TitleNo, TypeNo, Birthday, StartDate, ExpiredDate FROM HolderData"),
              QStringList({"1|T1|1|2026-03-09|2026-03-09|NULL"}));
}

TEST_F(HolderRulesTest, FilterStatements)
{
    // H2's department is d1 in lower case, so a filter on D1 must find it along with H3.
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
         "('H3', 'c', 'D1', 1), ('H1', 'a', 'D2', 0), ('H2', 'b', 'd1', 0), ('H4', 'd', 'D2', 1)");
    struct Case {
        QString department;
        bool onService;
        QStringList visible;
        QStringList holders;
    };
    // An empty department and ALL both mean no limit. The quote in O'Brien must stay data: the
    // statement runs and finds nobody. The visible departments also ignore case (d2 finds D2) and
    // narrow the chosen one, so D1 with only D2 visible lists nobody.
    const Case cases[] = {
        {"", true, {}, {"H3", "H4"}},
        {"", false, {}, {"H1", "H2", "H3", "H4"}},
        {"ALL", false, {}, {"H1", "H2", "H3", "H4"}},
        {"D1", true, {}, {"H3"}},
        {"D1", false, {}, {"H2", "H3"}},
        {"O'Brien", false, {}, {}},
        {"", false, {"d2", "D9"}, {"H1", "H4"}},
        {"D1", false, {"D2"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(holdersOf(holderFilterStatement(c.department, c.onService, c.visible)), c.holders)
            << c.department.toStdString() << " " << c.onService << " " << c.visible.join(',').toStdString();
}

TEST_F(HolderRulesTest, FieldSearchTakesListedColumnsAndBindsTheValue)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, Email) VALUES "
         "('H1', 'O''Brien', 'a@x'), ('H2', 'Obrien', 'b@x'), ('H3', '100% sure', 'c@x')");
    // The column name matches in any case and the value is trimmed. With false the whole value
    // must match, which leaves out Obrien; with true a part is enough.
    EXPECT_EQ(holdersOf(*fieldSearchStatement("holdername", " O'Brien ", false)), QStringList({"H1"}));
    EXPECT_EQ(holdersOf(*fieldSearchStatement("HolderName", "'Bri", true)), QStringList({"H1"}));
    EXPECT_EQ(holdersOf(*fieldSearchStatement("HolderName", "0%", true)), QStringList({"H3"}))
        << "% in the value matches itself";
    EXPECT_FALSE(fieldSearchStatement("Photo", "x", false)) << "not a searchable column";
    // SQL cannot bind a column name as a value, so only names from a fixed list may become part of
    // the statement; anything else gives no statement.
    EXPECT_FALSE(fieldSearchStatement("HolderName = '' OR 1=1 --", "x", false));
    EXPECT_FALSE(fieldSearchStatement("SequenceNo", "x", false)) << "not a column of HolderData";
    EXPECT_FALSE(fieldSearchStatement("HolderName", "  ", false));
}

// Globals outlive a single test, so a test sets the counter to zero before the delete it measures.
int g_calls = 0;
std::vector<std::pair<int, int>> g_deleted;
// Takes the place of the controller call and keeps the device and card of each call in order. Its
// result 0 does not make deleteHolder fail.
int recordCardDelete(int device, int card)
{
    ++g_calls;
    g_deleted.emplace_back(device, card);
    return 0; // no host opened the controller links
}

TEST_F(HolderRulesTest, DeleteWithCards)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'a'), ('H2', 'b')");
    // The second card names its holder as h1 and must still count as H1's. Its number is 2^32-1,
    // the largest that fits in 32 bits.
    exec("INSERT INTO CardData (CardNo, HolderNo, CardFlag) VALUES (5, 'H1', 1), (4294967295, 'h1', 1), (7, 'H2', 1)");
    exec("INSERT INTO DeviceUnit (DeviceNo, DeviceEnabled) VALUES (1, 1), (2, 0), (3, 1)");

    g_calls = 0;
    g_deleted.clear();
    ASSERT_TRUE(deleteHolder(db, "H1", true, recordCardDelete));
    EXPECT_EQ(g_calls, 4) << "two cards on two enabled controllers";
    // The calls go card by card, and for each card through the enabled controllers: (1, 5), (3,
    // 5), (1, -1), (3, -1). Device 2 is disabled and gets none.
    EXPECT_EQ(g_deleted.at(1), std::make_pair(3, 5));
    EXPECT_EQ(g_deleted.at(2).second, -1) << "a card number above 2^31-1 passes as the same 32 bits";
    EXPECT_EQ(rows("SELECT CardNo, HolderNo, CardFlag FROM CardData"), QStringList({"7|H2|1"}));
    EXPECT_EQ(rows("SELECT HolderNo FROM HolderData"), QStringList({"H2"}));

    g_calls = 0;
    // Without deleting cards, the holder's card stays as a row but is released: its holder becomes
    // NULL and its flag 0, and no controller is called.
    ASSERT_TRUE(deleteHolder(db, "H2", false, recordCardDelete));
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(rows("SELECT CardNo, HolderNo, CardFlag FROM CardData"), QStringList({"7|NULL|0"}));
    EXPECT_TRUE(rows("SELECT HolderNo FROM HolderData").isEmpty());
}

TEST_F(HolderRulesTest, FailedDeleteLeavesHolderAndCards)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'a')");
    exec("INSERT INTO CardData (CardNo, HolderNo, CardFlag) VALUES (5, 'H1', 1)");
    exec("INSERT INTO DeviceUnit (DeviceNo, DeviceEnabled) VALUES (1, 1)");
#ifdef QZ_TEST_MARIADB
    // The trigger makes the database itself refuse the delete. Each database has its own syntax
    // for this, but both messages carry the word the error check looks for.
    exec("CREATE TRIGGER KeepHolders BEFORE DELETE ON HolderData FOR EACH ROW "
         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kept'");
#else
    exec("CREATE TRIGGER KeepHolders BEFORE DELETE ON HolderData BEGIN SELECT RAISE(ABORT, 'kept'); END");
#endif
    g_calls = 0;
    QString error;
    EXPECT_FALSE(deleteHolder(db, "H1", true, recordCardDelete, &error));
    EXPECT_TRUE(error.contains("kept"));
    // Controllers may be called only once the database delete has succeeded, since a rollback
    // could not bring a card back on a device.
    EXPECT_EQ(g_calls, 0) << "the controllers keep the card while the database does";
    EXPECT_EQ(rows("SELECT CardNo, HolderNo FROM CardData"), QStringList({"5|H1"}));
    EXPECT_EQ(rows("SELECT HolderNo FROM HolderData"), QStringList({"H1"}));
}

#ifndef QZ_TEST_MARIADB
// A gradient whose channels stay below 256 (at most 23 * 10 = 230 and 15 * 15 = 225), with unequal
// sides so that swapped dimensions would show.
QImage samplePicture()
{
    QImage picture(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 10, y * 15, 128));
    return picture;
}

TEST(HolderPhoto, JpegFileBytesAreKept)
{
    QTemporaryDir dir;
    // Encoding the picture again would lose the trailing bytes and the quality of 95, so equality
    // shows that the file's bytes pass through untouched.
    const QByteArray jpeg = qz::encodeJpeg(samplePicture(), 95) + QByteArray("trailing bytes stay");
    QFile file(dir.filePath("face.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();
    EXPECT_EQ(photoFromFile(file.fileName()), jpeg);
}

TEST(HolderPhoto, OtherPicturesBecomeJpegAtQuality70)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("face.bmp");
    ASSERT_TRUE(samplePicture().save(path, "BMP"));
    const QByteArray stored = photoFromFile(path);
    // BMP loses no pixel data, so encoding the original picture directly must give the same bytes.
    EXPECT_EQ(stored, qz::encodeJpeg(samplePicture(), 70));
    EXPECT_EQ(photoImage(stored).size(), QSize(24, 16));
}

TEST(HolderPhoto, TheOpenDialogOffersEveryFormatThatLoads)
{
    const QString filter = photoFileFilter();
    // Entries of the dialog filter are separated by two semicolons; the first one covers all the
    // pictures.
    const QString all = filter.section(QStringLiteral(";;"), 0, 0);
    QTemporaryDir dir;
    // Every format that can be written here is written; those whose cut files the photo path
    // knows to refuse are offered and loaded, any other (of an image plug-in) neither.
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        const QString extension = QString::fromLatin1(format).toLower();
        const QString path = dir.filePath(QStringLiteral("face.") + extension);
        // A format that cannot store this picture leaves nothing to load, so it is passed over.
        if (!samplePicture().save(path, format.constData()))
            continue;
        const bool read = qz::pictureFormats().contains(extension);
        // The character after the extension is checked too; otherwise "*.tif" would be found
        // inside "*.tiff".
        EXPECT_EQ(all.contains(QStringLiteral("*.") + extension + QLatin1Char(' '))
                      || all.endsWith(QStringLiteral("*.") + extension + QLatin1Char(')')),
                  read)
            << extension.toStdString() << " in " << all.toStdString();
        // The two flags must differ: a format that is read gives bytes, any other gives none.
        EXPECT_NE(photoFromFile(path).isEmpty(), read) << extension.toStdString();
    }
    // The loop sees only formats that can be written, and Qt reads GIF without writing it, so the
    // expected extensions are also named outright.
    for (const char* extension : {"*.jpg ", "*.jpeg ", "*.bmp ", "*.ico ", "*.png ", "*.gif "})
        EXPECT_TRUE(all.contains(QLatin1String(extension))) << extension;
}

TEST(HolderPhoto, BrokenDataShowsNoPhoto)
{
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    samplePicture().save(&buffer, "BMP");
    const QByteArray truncatedJpeg = qz::encodeJpeg(samplePicture(), 70).left(40);
    // The BMP is a whole picture, yet it is refused: stored photos must be JPEG, and only
    // photoFromFile converts other formats.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not a picture"), bmp, truncatedJpeg})
        EXPECT_TRUE(photoImage(bytes).isNull());
    QTemporaryDir dir;
    QFile file(dir.filePath("broken.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The cut file still starts like a JPEG, so its first bytes alone must not be enough for it to
    // be kept as it is.
    file.write(truncatedJpeg);
    file.close();
    EXPECT_TRUE(photoFromFile(file.fileName()).isEmpty());
}
#endif

} // namespace
