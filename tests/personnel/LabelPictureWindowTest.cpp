// The card-label pictures, opened from the occupation type window: pictures stored as JPEG,
// the duplicate number, the modified flag, and the way back to the types.
#include "PersonnelFixture.h"

#include "qz/Jpeg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace personneltest;

namespace {

// Drives the picture window through its buttons, then reads CardPicture directly over db, so a
// picture counts as saved only when the bytes in GBPhoto match the expected ones. The files
// offered to the window lie in a temporary folder that goes away with the fixture object.
class LabelPictureTest : public PersonnelTest {
protected:
    // The picture window as the user reaches it: through the type window's Label Picture.
    QWidget* openPictures()
    {
        EXPECT_EQ(run("ShowOccupationTypeForm"), 1);
        QWidget* types = window("frmOccupationType");
        EXPECT_NE(types, nullptr);
        // A helper that returns a value cannot use ASSERT, so a failure is reported above and null
        // is returned; each caller asserts on the result before using it.
        if (!types)
            return nullptr;
        click(types, "btnLabelPic");
        // No event loop runs between the steps of a test, so a window closed through deleteLater
        // would linger; sending the deferred deletes here finishes the change of windows before
        // the two lookups.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window("frmOccupationType"), nullptr) << "the type window makes way";
        return window("frmLabelPic");
    }
    // Keeps a missing row apart from a missing picture: no row or a failed query gives "(no row)",
    // while a row whose GBPhoto is NULL gives an empty array.
    QByteArray storedPicture(const QString& picNo)
    {
        QSqlQuery query(db);
        query.prepare("SELECT GBPhoto FROM CardPicture WHERE PicNo = ?");
        query.addBindValue(picNo);
        return query.exec() && query.next() ? query.value(0).toByteArray() : QByteArray("(no row)");
    }
    // Leaves the description box untouched and, with an empty file, loads no picture. It does not
    // check that the save worked, because the duplicate test expects a refusal here.
    void addPicture(QWidget* form, const QString& number, const QString& name, const QString& file)
    {
        click(form, "btnAdd");
        setText(form, "edtPicNo", number);
        setText(form, "edtPicName", name);
        // setText does not move the focus. Tab leaves the name box as a user would, and the first
        // test then expects the description to have taken the name.
        QTest::keyClick(form->findChild<QLineEdit*>("edtPicName"), Qt::Key_Tab);
        if (!file.isEmpty())
            chooseFile(form, "btnOpen", file);
        click(form, "btnOk");
    }
    QTemporaryDir files;
};

// Draws the same two-coloured picture for the same size, so a test can build it again and compare
// encoded bytes. For 24 x 16 the light rectangle starts at (2, 2) and measures 12 x 8.
QImage sample(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(qRgb(30, 90, 160));
    QPainter painter(&picture);
    painter.fillRect(2, 2, width / 2, height / 2, QColor(240, 200, 40));
    return picture;
}

TEST_F(LabelPictureTest, PicturesAreStoredAsJpegAndJpegFilesAsTheyAre)
{
    const QImage picture = sample(24, 16);
    // Quality 95 differs on purpose from the 70 expected for converted files: a JPEG that the
    // window decoded and encoded again would not match these bytes.
    const QByteArray jpegBytes = qz::encodeJpeg(picture, 95);
    {
        // The inner block closes the file, so all bytes are on disk before the window reads it.
        QFile jpeg(files.filePath("card.jpg"));
        ASSERT_TRUE(jpeg.open(QIODevice::WriteOnly));
        jpeg.write(jpegBytes);
    }
    ASSERT_TRUE(picture.save(files.filePath("card.bmp"), "BMP"));
    // Writing ICO depends on an image plugin of the Qt installation, so that case joins only where
    // the format can be written.
    const bool icons = QImageWriter::supportedImageFormats().contains("ico");
    if (icons) {
        ASSERT_TRUE(picture.save(files.filePath("card.ico"), "ICO"));
    }

    QWidget* form = openPictures();
    ASSERT_NE(form, nullptr);
    struct Case {
        QString number;
        QString file;
        QByteArray stored;
    };
    // BMP keeps every pixel, so encoding the picture in memory gives the same JPEG bytes as
    // encoding what the window reads from the file.
    std::vector<Case> cases = {
        {"P1", "card.jpg", jpegBytes},
        {"P2", "card.bmp", qz::encodeJpeg(picture, 70)},
    };
    if (icons)
        cases.push_back({"P3", "card.ico", qz::encodeJpeg(picture, 70)});
    for (const Case& c : cases) {
        addPicture(form, c.number, "Card " + c.number, files.filePath(c.file));
        EXPECT_EQ(storedPicture(c.number), c.stored) << c.file.toStdString();
    }
    EXPECT_EQ(rows("SELECT PicNo, PicName, Description FROM CardPicture WHERE PicNo = 'P1'"),
              QStringList{"P1|Card P1|Card P1"}) << "the description takes the name when left empty";

    // Saving another column keeps the picture; Erase removes it.
    click(form, "btnFirst");
    click(form, "btnEdit");
    setText(form, "edtDescription", "changed");
    click(form, "btnOk");
    EXPECT_EQ(storedPicture("P1"), jpegBytes);
    // Edit works as a switch: clicked in edit mode it would leave that mode, so view mode has to
    // be certain before the next click.
    ASSERT_EQ(modeText(form), "View Mode") << "OK shows the saved row in view mode";
    click(form, "btnEdit");
    click(form, "btnClear");
    click(form, "btnOk");
    // Asks SQL for NULL itself, since storedPicture would return an empty array for an empty blob
    // as well.
    EXPECT_EQ(rows("SELECT GBPhoto IS NULL FROM CardPicture WHERE PicNo = 'P1'"), QStringList{"1"});
    EXPECT_TRUE(shownMessages().isEmpty());
    closeWindow(form);
}

TEST_F(LabelPictureTest, DuplicateNumberIsRefusedAndTypingCountsAsAChange)
{
    exec("INSERT INTO CardPicture (PicNo, PicName, Description) VALUES ('PV', 'Blue', 'first'), ('PW', 'White', '')");
    QWidget* form = openPictures();
    ASSERT_NE(form, nullptr);
    // "pv" differs from the stored "PV" only in case and must still count as the same number.
    addPicture(form, "pv", "Another", QString());
    EXPECT_EQ(shownMessages(), QStringList{"PicNoDouble"});
    EXPECT_EQ(modeText(form), "Add Mode");
    // The refused row was not added, and it did not overwrite the name or description of PV
    // either.
    EXPECT_EQ(rows("SELECT PicNo, PicName, Description FROM CardPicture ORDER BY PicNo"),
              QStringList({"PV|Blue|first", "PW|White|"}));
    click(form, "btnCancel");

    click(form, "btnFirst");
    click(form, "btnEdit");
    setText(form, "edtPicName", "Navy");
    // The answer is queued before the click because the question comes up while the click is being
    // handled.
    script->answer("No");
    click(form, "btnNext");
    // The list runs from the start of the test, so the earlier refusal still stands before the
    // save question.
    EXPECT_EQ(shownMessages(), QStringList({"PicNoDouble", "SaveEdit"}));
    EXPECT_EQ(rows("SELECT PicName FROM CardPicture WHERE PicNo = 'PV'"), QStringList{"Blue"});
    closeWindow(form);
}

TEST_F(LabelPictureTest, ClosingThePicturesBringsTheTypesBackAndAPictureChoiceIsAChange)
{
    exec("INSERT INTO CardPicture (PicNo, PicName) VALUES ('PV', 'Blue')");
    exec("INSERT INTO OccupationType (TypeNo, TypeName, PicNoV, PicNoH) VALUES ('Y1', 'One', '', ''), ('Y2', 'Two', '', '')");
    QWidget* pictures = openPictures();
    ASSERT_NE(pictures, nullptr);
    // The type window is gone by now, so the picture window alone must make the status 1.
    EXPECT_EQ(checkFormStatus(), 1);
    closeWindow(pictures);
    // Looked up afresh: the type window that opened the pictures is gone, and no pointer to it was
    // kept.
    QWidget* types = window("frmOccupationType");
    ASSERT_NE(types, nullptr) << "a type window is back";
    EXPECT_EQ(window("frmLabelPic"), nullptr);

    click(types, "btnFirst");
    click(types, "btnEdit");
    // Item 0 is the empty choice, so index 1 is the only picture, PV. The answer Yes then saves it
    // to Y1 while Y2 stays empty.
    chooseItem(types, "cmbPicV", 1);
    script->answer("Yes");
    click(types, "btnNext");
    EXPECT_EQ(shownMessages(), QStringList{"SaveEdit"});
    EXPECT_EQ(rows("SELECT TypeNo, PicNoV FROM OccupationType ORDER BY TypeNo"), QStringList({"Y1|PV", "Y2|"}));
    closeWindow(types);
}

TEST_F(LabelPictureTest, AFileThatIsNoPictureLeavesThePictureAsItWas)
{
    const QByteArray stored = qz::encodeJpeg(sample(24, 16), 95);
    ASSERT_TRUE(exec("INSERT INTO CardPicture (PicNo, PicName, Description, GBPhoto) VALUES ('P1', 'Blue', '', ?)",
                     {stored}));
    struct Case {
        const char* file;
        QByteArray content;
    };
    // Each name promises a picture format that the content does not hold, the last with text that
    // merely begins with the letters PNG.
    const Case cases[] = {
        {"notes.jpg", "not a picture at all\r\n"},
        {"cut.jpg", stored.left(20)}, // a JPEG start without its picture
        {"empty.bmp", QByteArray()},
        {"text.png", "PNG in name only"},
    };
    QWidget* form = openPictures();
    ASSERT_NE(form, nullptr);
    auto* image = form->findChild<QLabel*>("imgPhoto");
    ASSERT_NE(image, nullptr);
    click(form, "btnFirst");
    click(form, "btnEdit");
    for (const Case& c : cases) {
        {
            QFile file(files.filePath(c.file));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        // Messages add up over the loop, so each pass measures from its own start and expects
        // exactly one more.
        const int before = int(script->shown().size());
        chooseFile(form, "btnOpen", files.filePath(c.file));
        ASSERT_EQ(int(script->shown().size()), before + 1) << c.file;
        EXPECT_EQ(lastMessage(), "PictureNotRead") << c.file;
        EXPECT_EQ(script->shown().back().flags, 16) << c.file;
        EXPECT_FALSE(image->pixmap().isNull()) << c.file << ": the stored picture is still shown";
        // OK after a failed load must write back the old picture, neither NULL nor the bytes of
        // the bad file.
        click(form, "btnOk");
        EXPECT_EQ(storedPicture("P1"), stored) << c.file;
        ASSERT_EQ(modeText(form), "View Mode") << c.file;
        // Returns to edit mode for the next file; after the last pass the steps below the loop
        // rely on it too.
        click(form, "btnEdit");
    }

    // A picture loaded before the failed one is the one saved.
    ASSERT_TRUE(sample(10, 30).save(files.filePath("tall.bmp"), "BMP"));
    chooseFile(form, "btnOpen", files.filePath("tall.bmp"));
    // The failed second choice must not discard the tall picture already loaded. Its size differs
    // from the stored 24 x 16 one, so the comparison below tells the two apart.
    chooseFile(form, "btnOpen", files.filePath("notes.jpg"));
    click(form, "btnOk");
    EXPECT_EQ(storedPicture("P1"), qz::encodeJpeg(sample(10, 30), 70));
    closeWindow(form);
}

} // namespace
