/*
 * Maintains occupation types, each of which can name a vertical and a horizontal card picture, on
 * top of MasterDataWindow. prepareData() fills both picture lists from CardPicture with items of
 * the form "number : name". showExtra() finds a row's pictures by the number in front of the
 * colon, and extraValues() cuts the same number out again for saving, so the item format ties
 * these methods together. The label picture button swaps this window for the one that edits the
 * pictures.
 */
#include "TfrmOccupationType.h"

#include "PersonnelWindows.h"
#include "TfrmLabelPic.h"

#include "qz/Binders.h"
#include "qz/KeyText.h"
#include "qz/records/WindowPlacement.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>

namespace qz::personnel {

namespace {

records::RecordTable typeTable()
{
    records::RecordTable t;
    t.table = QStringLiteral("OccupationType");
    t.keyColumn = QStringLiteral("TypeNo");
    t.baseSelect = QStringLiteral("SELECT * FROM OccupationType ORDER BY TypeNo");
    t.searchSelect = QStringLiteral("SELECT * FROM OccupationType");
    t.layoutKey = QStringLiteral("QZHolderOfOccupationType");
    t.programCode = QStringLiteral("BasicDataOccupationTypeI");
    t.duplicateKey = "TypeNoDouble";
    t.references = {{QStringLiteral("SELECT TypeNo FROM HolderData WHERE TypeNo = ?"), "HaveOccupationTypeCantDelete"}};
    t.gridColumns = {QStringLiteral("TypeNo"), QStringLiteral("TypeName"), QStringLiteral("Description"),
                     QStringLiteral("PicNoV"), QStringLiteral("PicNoH")};
    t.sizedColumns = 3;
    return t;
}

// Item 0 is the blank "no picture" entry, so an empty number selects it and the search starts at
// 1. For "P1" the item "P1 : Visitor" matches, as the text before the colon, trimmed, is compared
// by sameKey(). A number that is not in the list leaves nothing selected (-1), which differs from
// the blank entry.
void selectPicture(QComboBox* list, const QString& picNo)
{
    if (picNo.isEmpty()) {
        list->setCurrentIndex(0);
        return;
    }
    for (int i = 1; i < list->count(); ++i)
        if (sameKey(records::textBeforeTrimmed(list->itemText(i), QLatin1Char(':')), picNo)) {
            list->setCurrentIndex(i);
            return;
        }
    list->setCurrentIndex(-1);
}

} // namespace

TfrmOccupationType::TfrmOccupationType(QSqlDatabase db, int rights, QWidget* parent)
    : MasterDataWindow(typeTable(), std::move(db), rights, parent)
{
    setObjectName(QStringLiteral("frmOccupationType"));
    setWindowTitle(tr("Occupation Type Establish"));
    resize(648, 510);
    addTextField("lblTypeNo", "edTypeNo", QStringLiteral("TypeNo"), 10, "PleaseInputTypeNo");
    addTextField("lblTypeName", "edTypeName", QStringLiteral("TypeName"), 20, "PleaseInputTypeName");
    addTextField("lblDescription", "edDescription", QStringLiteral("Description"), 40);
    // The lists are wired to activated, which Qt sends for a user's choice but not for
    // setCurrentIndex(); showing or clearing a row therefore does not mark it as changed.
    const auto pictureList = [this](const char* labelName, const char* listName, const QString& caption) {
        auto* label = new QLabel(caption, dataPage());
        label->setObjectName(labelName);
        auto* list = new QComboBox(dataPage());
        list->setObjectName(listName);
        // A changed picture counts as a change of the row, so leaving it offers to save it.
        connect(list, &QComboBox::activated, this, [this] { setModified(); });
        addDataRow(label, list);
        return list;
    };
    cmbPicV = pictureList("lblPicV", "cmbPicV", tr("Picture ( Vertical ):"));
    cmbPicH = pictureList("lblPicH", "cmbPicH", tr("Picture ( Horizonal ):"));
    // The type window has no print command; the label-picture button stands in its place.
    hideCommand("btnOutput", "mnuOutput");
    QToolButton* labelPic = addToolButton("btnLabelPic");
    labelPic->setText(tr("Label Picture"));
    connect(labelPic, &QToolButton::clicked, this, [this] { btnLabelPicClick(); });
    openRecords();
}

// The blank entry goes in before the query runs, so index 0 exists even if the query fails or
// there are no pictures; selectPicture() and clearExtra() rely on that.
void TfrmOccupationType::prepareData()
{
    QStringList items{QString()};
    QSqlQuery query(database());
    if (query.exec(QStringLiteral("SELECT PicNo, PicName FROM CardPicture ORDER BY PicNo")))
        while (query.next())
            items << query.value(0).toString().trimmed() + QStringLiteral(" : ") + query.value(1).toString().trimmed();
    for (QComboBox* list : {cmbPicV, cmbPicH}) {
        list->clear();
        list->addItems(items);
        list->setCurrentIndex(0);
    }
}

void TfrmOccupationType::showExtra(const QSqlRecord& row)
{
    selectPicture(cmbPicV, records::trimmedValue(row, QStringLiteral("PicNoV")));
    selectPicture(cmbPicH, records::trimmedValue(row, QStringLiteral("PicNoH")));
}

void TfrmOccupationType::clearExtra()
{
    cmbPicV->setCurrentIndex(0);
    cmbPicH->setCurrentIndex(0);
}

// The blank entry gives an empty number, which selectPicture() turns back into the blank entry
// when the row is shown again.
std::vector<std::pair<QString, QVariant>> TfrmOccupationType::extraValues() const
{
    return {{QStringLiteral("PicNoV"), records::textBeforeTrimmed(cmbPicV->currentText(), QLatin1Char(':'))},
            {QStringLiteral("PicNoH"), records::textBeforeTrimmed(cmbPicH->currentText(), QLatin1Char(':'))}};
}

void TfrmOccupationType::modeEntered(records::Mode mode)
{
    const bool editable = mode != records::Mode::View;
    for (QComboBox* list : {cmbPicV, cmbPicH}) {
        list->setEnabled(editable);
        paintEditable(list, editable);
    }
}

void TfrmOccupationType::btnLabelPicClick()
{
    // One picture window at a time; it takes this window's rights and this window makes way
    // for it (closing the pictures brings a type window back).
    static QPointer<TfrmLabelPic> pictures;
    // The QPointer becomes null once the picture window is destroyed, and the next click then
    // creates a new one; while it exists, it is presented again. It is created without a parent,
    // so it does not go down with this window.
    if (!pictures) {
        pictures = new TfrmLabelPic(database(), rights());
        trackWindow(pictures);
    }
    records::presentWindow(pictures);
    // Closing comes last, after database() and rights() have been read and the pictures are on
    // screen; nothing after it touches this window.
    close();
}

} // namespace qz::personnel
