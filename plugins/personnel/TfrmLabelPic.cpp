/*
 * Maintains the card pictures on top of MasterDataWindow, which handles the plain text fields,
 * while the code here adds the photo. m_picture holds the bytes to be saved and imgPhoto shows
 * them; setPicture() sets both together, whether the bytes come from the database, from a file or
 * from Erase. showExtra() and clearExtra() bring the photo in line with the current row, and
 * extraValues() hands it over for saving. Closing the window leads back to the occupation types.
 */
#include "TfrmLabelPic.h"

#include "HolderPhoto.h"
#include "PersonnelWindows.h"

#include "qz/Binders.h"
#include "qz/FileDialogs.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz::personnel {

namespace {

// The select names its columns and leaves out GBPhoto, so listing the rows does not load the
// photos; showExtra() reads the one it needs.
records::RecordTable pictureTable()
{
    records::RecordTable t;
    t.table = QStringLiteral("CardPicture");
    t.keyColumn = QStringLiteral("PicNo");
    t.baseSelect = QStringLiteral("SELECT PicNo, PicName, Description FROM CardPicture ORDER BY PicNo");
    t.layoutKey = QStringLiteral("QZHolderOfCardPicData");
    t.duplicateKey = "PicNoDouble";
    t.gridColumns = {QStringLiteral("PicNo"), QStringLiteral("PicName"), QStringLiteral("Description")};
    return t;
}

} // namespace

TfrmLabelPic::TfrmLabelPic(QSqlDatabase db, int rights, QWidget* parent)
    : MasterDataWindow(pictureTable(), std::move(db), rights, parent)
{
    setObjectName(QStringLiteral("frmLabelPic"));
    setWindowTitle(tr("Label Pic"));
    resize(436, 589);
    addTextField("lblPicNo", "edtPicNo", QStringLiteral("PicNo"), 20, "PleaseInputPicNo");
    edtPicName = addTextField("lblPicName", "edtPicName", QStringLiteral("PicName"), 20);
    edtDescription = addTextField("lblDescription", "edtDescription", QStringLiteral("Description"), 40);
    connect(edtPicName, &QLineEdit::editingFinished, this, &TfrmLabelPic::edtPicNameExit);

    auto* panel = new QWidget(dataPage());
    panel->setObjectName(QStringLiteral("pnlPhoto"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    imgPhoto = new QLabel(panel);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    // 288 x 358 where the window has the room, smaller on a small screen.
    imgPhoto->setMinimumSize(200, 249);
    imgPhoto->setMaximumSize(288, 358);
    imgPhoto->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    imgPhoto->setAlignment(Qt::AlignCenter);
    imgPhoto->setFrameShape(QFrame::Box);
    panelLayout->addWidget(imgPhoto, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    btnOpen = new QToolButton(panel);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setText(tr("Load"));
    btnClear = new QToolButton(panel);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setText(tr("Erase"));
    buttons->addStretch();
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnClear);
    buttons->addStretch();
    panelLayout->addLayout(buttons);
    addDataRow(new QLabel(dataPage()), panel);
    connect(btnOpen, &QToolButton::clicked, this, &TfrmLabelPic::btnOpenClick);
    connect(btnClear, &QToolButton::clicked, this, &TfrmLabelPic::btnClearClick);

    hideCommand("btnSearch", "mnuSearch");
    hideCommand("btnOutput", "mnuOutput");
    // Comes last because the overridden hooks use imgPhoto, btnOpen and btnClear, which are null
    // until the lines above have run.
    openRecords();
}

// Bytes that do not decode as a picture are dropped, so the label and m_picture agree: either both
// hold the picture or both are empty. The original bytes are kept for saving and just the shown
// copy is scaled, with its proportions kept: in a 288 x 358 label, a 576 x 358 picture appears as
// 288 x 179.
void TfrmLabelPic::setPicture(const QByteArray& jpeg)
{
    const QImage picture = photoImage(jpeg);
    m_picture = picture.isNull() ? QByteArray() : jpeg;
    imgPhoto->setPixmap(picture.isNull() ? QPixmap()
                                         : QPixmap::fromImage(picture).scaled(imgPhoto->size(), Qt::KeepAspectRatio,
                                                                              Qt::SmoothTransformation));
}

// Fetches the photo by the row's key. A failed query, a vanished row or a null photo ends in an
// empty array, which clears the picture of the row shown before.
void TfrmLabelPic::showExtra(const QSqlRecord& row)
{
    QSqlQuery picture(database());
    picture.prepare(QStringLiteral("SELECT GBPhoto FROM CardPicture WHERE PicNo = ?"));
    picture.addBindValue(records::trimmedValue(row, QStringLiteral("PicNo")));
    setPicture(picture.exec() && picture.next() ? picture.value(0).toByteArray() : QByteArray());
}

void TfrmLabelPic::clearExtra()
{
    setPicture({});
}

std::vector<std::pair<QString, QVariant>> TfrmLabelPic::extraValues() const
{
    // Without a picture the value is a null of byte array type, not an empty array, so that the
    // column can be told to hold nothing.
    return {{QStringLiteral("GBPhoto"),
             m_picture.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(m_picture)}};
}

void TfrmLabelPic::modeEntered(records::Mode mode)
{
    // Load and Erase change m_picture and mark the row modified, so they are hidden while a row is
    // merely viewed.
    const bool editable = mode != records::Mode::View;
    btnOpen->setVisible(editable);
    btnClear->setVisible(editable);
}

void TfrmLabelPic::btnOpenClick()
{
    sound(qz::PlaySoundOk);
    QFileDialog dialog(this, tr("Load"));
    dialog.setObjectName(QStringLiteral("opdPicture"));
    qz::listBySuffix(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(photoFileFilter());
    dialog.setDirectory(QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Bitmaps, icons and other pictures are stored as JPEG of quality 70, JPEG files as they are.
    const QByteArray jpeg = photoFromFile(dialog.selectedFiles().constFirst());
    if (jpeg.isEmpty()) {
        // A file that is no picture changes nothing: the picture shown, which the next save
        // stores, stays. Erase is the way to remove it.
        sound(qz::PlaySoundError);
        messageBox("PictureNotRead", 16);
        return;
    }
    setPicture(jpeg);
    setModified();
}

void TfrmLabelPic::btnClearClick()
{
    sound(qz::PlaySoundOk);
    setPicture({});
    setModified();
}

// Offers the name as description when that is blank: with the name "Staff" and a description of
// spaces, the description becomes "Staff". Text already there stays, so a later change of name
// does not carry over. The mode test matters because editingFinished also comes when the field
// loses focus.
void TfrmLabelPic::edtPicNameExit()
{
    if (mode() != records::Mode::View && edtDescription->text().trimmed().isEmpty())
        edtDescription->setText(edtPicName->text());
}

void TfrmLabelPic::closeEvent(QCloseEvent* event)
{
    // The base class goes first because it may refuse the close; the event then is not accepted,
    // this window stays and no other one is opened.
    MasterDataWindow::closeEvent(event);
    // The pictures were opened from the occupation types; closing goes back there.
    if (event->isAccepted())
        openProgramWindow("BasicDataOccupationTypeI");
}

} // namespace qz::personnel
