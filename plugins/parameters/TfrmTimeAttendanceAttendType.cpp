/*
 * Shows the attend types of one group at a time and adds this table's own fields, checks and
 * picture handling to MasterDataWindow through overrides. m_group decides both the statement of
 * the list and the group a new type is stored with; groupClick changes it only after offerSaveEdit
 * agrees. Stored values reach the fields through showExtra, are checked by inputAccepted and are
 * gathered again by extraValues. Between loading and saving, m_shownNumbers, m_storedVisible and
 * m_pictureChoice remember what was loaded and what the user changed.
 */
#include "TfrmTimeAttendanceAttendType.h"

#include "ParameterValues.h"
#include "WindowSupport.h"

#include "qz/CharacterLimit.h"
#include "qz/records/ReadOnlyLook.h"

#include "HolderPhoto.h"

#include "qz/Binders.h"
#include "qz/FileDialogs.h"
#include "qz/Jpeg.h"
#include "qz/leave/NumberRanges.h"
#include "qz/reportdata/ReportParameters.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QTabWidget>
#include <QSortFilterProxyModel>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qz::parameters {

using records::Mode;

namespace {

constexpr const char* kProgram = "TimeAttendanceAttendTypeI";

records::RecordTable attendTypeTable()
{
    records::RecordTable t;
    t.table = QStringLiteral("AttendType");
    t.keyColumn = QStringLiteral("AttendNo");
    // The same group as the initial value of m_group, so the table description and baseStatement
    // agree when the window opens.
    t.baseSelect = attendGroupStatement(AttendGroup::Leave).sql;
    // No group condition here, so a search can list types of the groups whose panels are not
    // pressed.
    t.searchSelect = QStringLiteral("SELECT * FROM AttendType");
    t.layoutKey = QStringLiteral("QZTimeAttendanceOfAttendType");
    t.programCode = QString::fromLatin1(kProgram);
    t.duplicateKey = "AttendNoNoDouble";
    t.gridColumns = {QStringLiteral("AttendNo"), QStringLiteral("AttendName"), QStringLiteral("Visible"),
                     QStringLiteral("AbsenceVisible")};
    t.sizedColumns = 2;
    t.languageSection = kLanguageSection;
    return t;
}

// The Visible and AbsenceVisible columns of the grid draw a check box: ticked for any value
// but 0.
class CheckBoxColumns : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws a check column in two steps: first the normal cell without its text, so that selection
    // and background look as in the other columns, then the box on top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!isCheckColumn(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);
        // A NULL value leaves the cell empty instead of showing an unticked box, which stands for
        // 0.
        if (index.data().isNull())
            return;
        QStyleOptionButton box;
        box.state = QStyle::State_Enabled | (index.data().toInt() != 0 ? QStyle::State_On : QStyle::State_Off);
        const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, view);
        // Centres the box by moving its top left corner back by half its size: an indicator of 16
        // x 16 starts 8 pixels left of and above the centre of the cell.
        box.rect = QRect(option.rect.center() - QPoint(indicator.width() / 2, indicator.height() / 2), indicator.size());
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, view);
    }

private:
    // Finds the column by its field name, so the order of the columns in the select does not
    // matter. The grid's model may be a proxy over the query model or the query model itself. The
    // view's column number is looked up in the query's record, so a proxy must keep the columns in
    // the query's order.
    static bool isCheckColumn(const QModelIndex& index)
    {
        const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(index.model());
        const auto* rows = qobject_cast<const QSqlQueryModel*>(proxy ? proxy->sourceModel() : index.model());
        if (!rows)
            return false;
        const QString column = rows->record().fieldName(index.column());
        return column.compare(QLatin1String("Visible"), Qt::CaseInsensitive) == 0
            || column.compare(QLatin1String("AbsenceVisible"), Qt::CaseInsensitive) == 0;
    }
};

} // namespace

TfrmTimeAttendanceAttendType::TfrmTimeAttendanceAttendType(QSqlDatabase db, int rights, QWidget* parent)
    : MasterDataWindow(attendTypeTable(), std::move(db), rights, parent)
{
    setObjectName(QStringLiteral("frmTimeAttendanceAttendType"));
    setWindowTitle(tr("Attend Type Setup"));
    resize(640, 520);
    buildGroupPanels();
    buildDataPage();
    // The panels and fields have to exist before this call, as the overrides that show a record
    // write to them. Called from this constructor's body, it can reach the overrides of this
    // class; during the base constructor they would not be in effect yet.
    openRecords();
    markGroup();
}

void TfrmTimeAttendanceAttendType::buildGroupPanels()
{
    auto* panels = new QWidget(this);
    panels->setObjectName(QStringLiteral("pnlGroup"));
    auto* layout = new QHBoxLayout(panels);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* group = new QButtonGroup(this);
    // In an exclusive group Qt checks the pressed button before its clicked handler runs. That is
    // why groupClick calls markGroup when the change of group is refused.
    group->setExclusive(true);
    const auto panel = [&](const char* name, const QString& caption, void (TfrmTimeAttendanceAttendType::*click)()) {
        auto* button = new QToolButton(panels);
        button->setObjectName(QLatin1String(name));
        button->setText(caption);
        button->setCheckable(true);
        button->setMinimumHeight(30);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, click);
        return button;
    };
    pnlLeave = panel("pnlLeave", tr("Leave"), &TfrmTimeAttendanceAttendType::pnlLeaveClick);
    pnlNormal = panel("pnlNormal", tr("Normal"), &TfrmTimeAttendanceAttendType::pnlNormalClick);
    pnlOverTime = panel("pnlOverTime", tr("OverTime"), &TfrmTimeAttendanceAttendType::pnlOverTimeClick);
    // Between the tool bar and the pages.
    static_cast<QVBoxLayout*>(QWidget::layout())->insertWidget(1, panels);
}

void TfrmTimeAttendanceAttendType::buildDataPage()
{
    edtAttendNo = addTextField("lblAttendNo", "edtAttendNo", QStringLiteral("AttendNo"), 10, "PleaseInputAttendNo");
    edtAttendName = addTextField("lblAttendName", "edtAttendName", QStringLiteral("AttendName"), 50);
    const auto row = [this](const char* labelName, const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption, dataPage());
        label->setObjectName(QLatin1String(labelName));
        addDataRow(label, control);
    };
    edtAttendIndex = new QSpinBox(dataPage());
    edtAttendIndex->setObjectName(QStringLiteral("edtAttendIndex"));
    edtAttendIndex->setRange(0, 100);
    row("lblAttendIndex", tr("Index"), edtAttendIndex);
    edtAttendUnit = new QLineEdit(dataPage());
    edtAttendUnit->setObjectName(QStringLiteral("edtAttendUnit"));
    qz::holdToCharacters(edtAttendUnit, 6);
    row("lblAttendUnit", tr("Unit (minutes)"), edtAttendUnit);
    edtCountRatio = new QLineEdit(dataPage());
    edtCountRatio->setObjectName(QStringLiteral("edtCountRatio"));
    qz::holdToCharacters(edtCountRatio, 8);
    row("lblCountRatio", tr("Count Ratio"), edtCountRatio);
    addTextField("lblRemarks", "edtRemarks", QStringLiteral("Remarks"), 50);

    auto* picture = new QWidget(dataPage());
    auto* pictureLayout = new QHBoxLayout(picture);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    imgPicture = new QLabel(picture);
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    imgPicture->setFixedSize(48, 48);
    imgPicture->setFrameShape(QFrame::Box);
    imgPicture->setAlignment(Qt::AlignCenter);
    // A QLabel has no clicked signal; eventFilter turns the release of the mouse over it into
    // imgPictureClick.
    imgPicture->installEventFilter(this);
    btnClearPicture = new QToolButton(picture);
    btnClearPicture->setObjectName(QStringLiteral("btnClearPicture"));
    btnClearPicture->setText(tr("Clear"));
    pictureLayout->addWidget(imgPicture);
    pictureLayout->addWidget(btnClearPicture);
    pictureLayout->addStretch();
    row("lblPicture", tr("Picture"), picture);
    chkVisible = new QCheckBox(tr("Show in Statistical Table"), dataPage());
    chkVisible->setObjectName(QStringLiteral("chkVisible"));
    chkAbsenceVisible = new QCheckBox(tr("Show in Absence Report"), dataPage());
    chkAbsenceVisible->setObjectName(QStringLiteral("chkAbsenceVisible"));
    addDataRow(nullptr, chkVisible);
    addDataRow(nullptr, chkAbsenceVisible);
    // The rows keep their height; the space left goes below the last one.
    for (int row = 0; row < dataLayout()->rowCount(); ++row)
        dataLayout()->setRowStretch(row, 0);
    dataLayout()->setRowStretch(dataLayout()->rowCount(), 1);

    // Codes and numbers are short.
    for (QWidget* field : std::initializer_list<QWidget*>{edtAttendNo, edtAttendIndex, edtAttendUnit, edtCountRatio})
        field->setMaximumWidth(120);
    for (QLineEdit* edit : {edtAttendUnit, edtCountRatio}) {
        // textEdited comes only from the user's typing and not from setText, so filling the field
        // with a record does not mark it as modified.
        connect(edit, &QLineEdit::textEdited, this, [this] { setModified(); });
        edit->installEventFilter(this);
    }
    // valueChanged also comes from setValue. The mode test covers the viewing of records, and
    // showExtra and clearExtra block the signal as well, so that only the user's change counts as
    // an edit.
    connect(edtAttendIndex, &QSpinBox::valueChanged, this, [this] {
        if (mode() != Mode::View)
            setModified();
    });
    // clicked is not emitted by setChecked, so showing a record does not count as an edit here
    // either.
    for (QCheckBox* box : {chkVisible, chkAbsenceVisible})
        connect(box, &QCheckBox::clicked, this, [this] { setModified(); });
    connect(btnClearPicture, &QToolButton::clicked, this, &TfrmTimeAttendanceAttendType::btnClearPictureClick);

    // The view does not take ownership of a delegate; the grid as its parent deletes it. It serves
    // the whole grid and passes the other columns on to the standard painting.
    grid()->setItemDelegate(new CheckBoxColumns(grid()));
    // A double-click on a type shows its fields.
    connect(grid(), &QTableView::doubleClicked, this, [this] { pages()->setCurrentWidget(dataPage()); });
}

void TfrmTimeAttendanceAttendType::prepareData()
{
    // The basic types are there before the list opens. A failure leaves the table as it was and
    // is tried again the next time the window opens.
    ensureBasicTypes(database(), messageText("AH"), messageText("AJ"));
}

records::Statement TfrmTimeAttendanceAttendType::baseStatement() const
{
    return attendGroupStatement(m_group);
}

// Sets the buttons from m_group, whatever the user pressed. setChecked emits no clicked signal, so
// this does not lead back into groupClick. Qt ignores unchecking the checked button of an
// exclusive group, but checking the right one releases it, so the result is the same from any
// starting state.
void TfrmTimeAttendanceAttendType::markGroup()
{
    pnlLeave->setChecked(m_group == AttendGroup::Leave);
    pnlNormal->setChecked(m_group == AttendGroup::Normal);
    pnlOverTime->setChecked(m_group == AttendGroup::OverTime);
}

void TfrmTimeAttendanceAttendType::groupClick(AttendGroup group)
{
    // Asked before m_group changes, because insertOnlyValues reads it: a new type saved at this
    // point still gets the group it was entered under. On a refusal the list and m_group stay, and
    // only the pressed button is put back.
    if (!offerSaveEdit()) {
        markGroup();
        return;
    }
    playSound(qz::PlaySoundClick);
    m_group = group;
    // baseStatement builds the statement from m_group, so the new group has to be set before this
    // line.
    reopen(baseStatement());
    enterMode(Mode::View);
    showCurrentRecord();
    markGroup();
}

// Bytes that give no image, empty ones included, leave the label blank. This changes the display
// only; what is saved depends on m_pictureChoice.
void TfrmTimeAttendanceAttendType::showPicture(const QByteArray& jpeg)
{
    const QImage image = personnel::photoImage(jpeg);
    if (image.isNull()) {
        imgPicture->clear();
        return;
    }
    // Leaves 2 pixels on each side for the frame: the label of 48 x 48 gives a square of 44 x 44,
    // in which a picture of 640 x 480 becomes 44 x 33.
    imgPicture->setPixmap(QPixmap::fromImage(image.scaled(imgPicture->size() - QSize(4, 4), Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation)));
}

void TfrmTimeAttendanceAttendType::showExtra(const QSqlRecord& row)
{
    // Without the block, setValue would emit valueChanged and, outside View mode, mark the record
    // as modified just by showing it.
    edtAttendIndex->blockSignals(true);
    edtAttendIndex->setValue(row.value(QStringLiteral("AttendIndex")).toInt());
    edtAttendIndex->blockSignals(false);
    m_shownNumbers.clear();
    // The unit is shown in whole minutes, cut and not rounded: 15.7 appears as 15. Showing both
    // numbers through m_shownNumbers lets inputAccepted tell later whether the user typed over
    // them.
    m_shownNumbers.show(edtAttendUnit, std::trunc(row.value(QStringLiteral("AttendUnit")).toDouble()), 0);
    m_shownNumbers.show(edtCountRatio, row.value(QStringLiteral("CountRatio")).toDouble(), 1);
    // The stored number itself is kept, not just whether it is 0, because extraValues passes it to
    // visibleValue together with the state of the box.
    m_storedVisible = row.value(QStringLiteral("Visible")).toInt();
    chkVisible->setChecked(m_storedVisible != 0);
    chkAbsenceVisible->setChecked(row.value(QStringLiteral("AbsenceVisible")).toInt() != 0);
    showPicture(row.value(QStringLiteral("Picture")).toByteArray());
    // A newly shown record starts without a picture change; a choice left from the record before
    // would otherwise be written to this one.
    m_pictureChoice = PictureChoice::None;
    m_chosenPicture.clear();
}

// Works in two parts: picture, stored state and index are reset in every mode, while the unit,
// ratio and switches are emptied only outside Add. The mode therefore has to be Add already when
// this runs for a new type.
void TfrmTimeAttendanceAttendType::clearExtra()
{
    m_pictureChoice = PictureChoice::None;
    m_chosenPicture.clear();
    imgPicture->clear();
    m_storedVisible = 0;
    // A new type takes the unit and ratio as typed or shown.
    m_shownNumbers.clear();
    edtAttendIndex->blockSignals(true);
    edtAttendIndex->setValue(0);
    edtAttendIndex->blockSignals(false);
    // A new type starts from the unit, ratio and switches shown.
    if (mode() == Mode::Add)
        return;
    edtAttendUnit->clear();
    edtCountRatio->clear();
    chkVisible->setChecked(false);
    chkAbsenceVisible->setChecked(false);
}

std::vector<std::pair<QString, QVariant>> TfrmTimeAttendanceAttendType::extraValues() const
{
    // A unit or ratio without a readable number would be written as 0; inputAccepted refuses such
    // text once the user has typed it. The conversion to int loses nothing of a typed unit, as
    // only whole numbers pass there.
    std::vector<std::pair<QString, QVariant>> values = {
        {QStringLiteral("AttendIndex"), edtAttendIndex->value()},
        {QStringLiteral("Visible"), visibleValue(chkVisible->isChecked(), m_storedVisible)},
        {QStringLiteral("AbsenceVisible"), chkAbsenceVisible->isChecked() ? 1 : 0},
        {QStringLiteral("AttendUnit"), int(m_shownNumbers.read(edtAttendUnit).value_or(0))},
        {QStringLiteral("CountRatio"), m_shownNumbers.read(edtCountRatio).value_or(0)},
    };
    // Without a picture change the column is left out, so the stored picture stays as it is. A
    // cleared one is written as a NULL of the byte array type.
    if (m_pictureChoice == PictureChoice::Chosen)
        values.emplace_back(QStringLiteral("Picture"), m_chosenPicture);
    else if (m_pictureChoice == PictureChoice::Cleared)
        values.emplace_back(QStringLiteral("Picture"), QVariant(QMetaType(QMetaType::QByteArray)));
    return values;
}

std::vector<std::pair<QString, QVariant>> TfrmTimeAttendanceAttendType::insertOnlyValues() const
{
    // A new type joins the group of the pressed panel; an edited one keeps its own, also when
    // a search listed it under another panel.
    return {{QStringLiteral("AttendGroup"), int(m_group)}};
}

void TfrmTimeAttendanceAttendType::modeEntered(Mode mode)
{
    const bool editable = mode != Mode::View;
    edtAttendIndex->setReadOnly(!editable);
    // A read-only spin box would still show its arrows, so they are hidden while viewing.
    edtAttendIndex->setButtonSymbols(editable ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
    for (QWidget* control : std::initializer_list<QWidget*>{edtAttendIndex, edtAttendUnit, edtCountRatio})
        records::paintEditable(control, editable);
    edtAttendUnit->setReadOnly(!editable);
    edtCountRatio->setReadOnly(!editable);
    chkVisible->setEnabled(editable);
    chkAbsenceVisible->setEnabled(editable);
    imgPicture->setEnabled(editable);
    imgPicture->setCursor(editable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    btnClearPicture->setVisible(editable);
}

// Stops at the first field that fails, in the order number, name, unit, ratio, and returns true
// only when all four pass.
bool TfrmTimeAttendanceAttendType::inputAccepted()
{
    const auto refuse = [this](const char* key, QWidget* field) {
        playSound(qz::PlaySoundError);
        messageBox(key, 64);
        // The record may have been edited with another page in front; the field has to be visible
        // before it can take the focus.
        pages()->setCurrentWidget(dataPage());
        field->setFocus();
        return false;
    };
    if (const char* problem = attendNoProblem(edtAttendNo->text()))
        return refuse(problem, edtAttendNo);
    if (edtAttendName->text().trimmed().isEmpty())
        return refuse("PleaseInputAttendName", edtAttendName);
    // The ranges the leave and overtime entries take, which propose a type's unit and ratio. A
    // number the type holds and the user did not type over is kept, older data beyond them too.
    const std::optional<double> unit = numberFromText(edtAttendUnit->text());
    // A typed unit has to be a whole number from 0 to the top of kUnitRange. For 7.5 the floor is
    // 7, so it is refused; an empty field has no number and is refused too.
    if (!m_shownNumbers.untouched(edtAttendUnit)
        && (!unit || *unit < 0 || *unit > leave::kUnitRange.highest || *unit != std::floor(*unit)))
        return refuse("PleaseInputAttendUnit", edtAttendUnit);
    const std::optional<double> ratio = numberFromText(edtCountRatio->text());
    // The ratio is checked like the unit except that it may have a fraction.
    if (!m_shownNumbers.untouched(edtCountRatio) && (!ratio || *ratio < 0 || *ratio > leave::kRatioRange.highest))
        return refuse("PleaseInputCountRatio", edtCountRatio);
    return true;
}

bool TfrmTimeAttendanceAttendType::deleteRecord(const QString& key)
{
    // Three outcomes: no value means the question could not be answered, and then nothing is
    // deleted; true refuses with a message; only false goes on to the deletion in the base class.
    const std::optional<bool> basic = isBasicType(database(), key);
    if (!basic) {
        reportWriteError("DeleteError");
        return false;
    }
    if (*basic) {
        playSound(qz::PlaySoundError);
        messageBox("BasicTypeNotDelete", 16);
        return false;
    }
    return MasterDataWindow::deleteRecord(key);
}

void TfrmTimeAttendanceAttendType::btnSearchClick()
{
    if (qz::SetFilterField)
        qz::SetFilterField("AttendGroup,Picture,CheckMark");
    MasterDataWindow::btnSearchClick();
}

// Prints from a statement of its own, independent of the rows a search has left in the grid.
void TfrmTimeAttendanceAttendType::btnOutputClick()
{
    playSound(qz::PlaySoundQuestion);
    // Yes prints every type, No the group shown.
    const int answer = messageBox("PrintAllAttendType", 36);
    QString select = QStringLiteral("SELECT * FROM AttendType ");
    // Only the answer 7 (No) narrows the report; any other prints all groups. The group travels as
    // the parameter grp, which has to be added before ShowReport runs the statement naming it.
    if (answer == 7) {
        select += QStringLiteral("WHERE AttendGroup = :grp ");
        reportdata::addReportParameter(QStringLiteral("grp"), qint64(m_group));
    }
    select += QStringLiteral("ORDER BY AttendGroup, AttendIndex");
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kLanguageSection);
    if (qz::ShowReport)
        qz::ShowReport("AttendTypeReport.frf", select.toUtf8().constData());
}

void TfrmTimeAttendanceAttendType::imgPictureClick()
{
    // The event filter calls this directly, so the mode is tested here and not left to the look
    // set by modeEntered.
    if (mode() == Mode::View)
        return;
    const QString file = askOpenFile(
        this, tr("Picture"), QString(),
        tr("All (*.jpg *.jpeg *.bmp *.ico *.png);;JPEG Image File (*.jpg *.jpeg);;Bitmaps (*.bmp);;ICO (*.ico);;PNG (*.png)"));
    if (file.isEmpty())
        return;
    const QByteArray jpeg = personnel::photoFromFile(file);
    // A file that gives no picture leaves the previous picture and choice untouched.
    if (jpeg.isEmpty()) {
        playSound(qz::PlaySoundError);
        messageBox("PictureNotRead", 16);
        return;
    }
    // Nothing is written to the database yet: the bytes wait here until extraValues hands them
    // over, and showing another record drops them.
    m_chosenPicture = jpeg;
    m_pictureChoice = PictureChoice::Chosen;
    showPicture(jpeg);
    setModified();
}

void TfrmTimeAttendanceAttendType::btnClearPictureClick()
{
    if (mode() == Mode::View)
        return;
    imgPicture->clear();
    m_chosenPicture.clear();
    // Cleared is needed as a state of its own: an empty m_chosenPicture alone could not tell a
    // removed picture from an unchanged one.
    m_pictureChoice = PictureChoice::Cleared;
    setModified();
}

// Returning true ends the handling of the release on the picture. Other events, those of the unit
// and ratio fields among them, have to go on to the base class, which has its own filter.
bool TfrmTimeAttendanceAttendType::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgPicture && event->type() == QEvent::MouseButtonRelease) {
        imgPictureClick();
        return true;
    }
    return MasterDataWindow::eventFilter(watched, event);
}

} // namespace qz::parameters
