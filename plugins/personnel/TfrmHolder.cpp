/*
 * Lists, searches, edits, deletes and prints holders on top of the generic master-data window.
 * Departments, titles and types are held as parallel lists of numbers and names, and a box's index
 * leads to the number behind the name it shows. Showing or clearing a record reloads these lists
 * and fills the controls the base class does not handle; extraValues reads them back for the save.
 * The statements for list, search and print take the user's department restriction as it is at
 * that moment, and a save checks the rights again in acceptRecord.
 */
#include "TfrmHolder.h"

#include "HolderPhoto.h"
#include "PersonnelWindows.h"
#include "TfrmPrintOption.h"

#include "qz/Binders.h"
#include "qz/FileDialogs.h"
#include "qz/KeyText.h"
#include "qz/pickers/HolderBatchPicker.h"
#include "qz/pickers/HolderRights.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/records/DateBox.h"
#include "qz/records/WindowPlacement.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace qz::personnel {

using records::Mode;

namespace {

// The birthday box's value for "no birthday".
const QDate kNoBirthday(1900, 1, 1);

records::RecordTable holderTable()
{
    records::RecordTable t;
    t.table = QStringLiteral("HolderData");
    t.keyColumn = QStringLiteral("HolderNo");
    t.baseSelect = QStringLiteral("SELECT %1 FROM HolderData ORDER BY HolderNo").arg(holderGridColumns());
    t.layoutKey = QStringLiteral("QZHolderOfHolderData");
    t.programCode = QStringLiteral("BasicDataHolderI");
    t.duplicateKey = "HolderNoDouble";
    t.gridColumns = {QStringLiteral("HolderNo"), QStringLiteral("HolderName"), QStringLiteral("DepartmentNo"),
                     QStringLiteral("TitleNo"),  QStringLiteral("TypeNo"),     QStringLiteral("ShowText"),
                     QStringLiteral("Description")};
    t.sizedColumns = 7;
    return t;
}

QDateEdit* datePicker(QWidget* parent, const char* name)
{
    auto* picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setObjectName(name);
    qz::records::setupDateBox(picker);
    return picker;
}

// Leaves the box without an entry (-1) when the number is not in the list, which extraValues uses
// to recognise a value the box cannot show. With the numbers 10, 20, 30 and the number 20 the
// index is 1; if several entries match, the last one is taken.
void selectNumber(QComboBox* combo, const CodeList& list, const QString& number)
{
    int index = -1;
    for (int i = 0; i < list.numbers.size(); ++i)
        if (sameKey(list.numbers[i], number))
            index = i;
    combo->setCurrentIndex(index);
}

// The reverse of selectNumber: no entry, or an index past the list, gives an empty number.
QString numberAt(const QComboBox* combo, const CodeList& list)
{
    const int index = combo->currentIndex();
    return index >= 0 && index < list.numbers.size() ? list.numbers[index] : QString();
}

// Accepts a date value or a text that starts with an ISO date. The first ten characters are tried
// when the direct conversion fails, so "2024-03-05 00:00:00" gives 5 March 2024. Anything else,
// null included, gives an invalid variant, which showExtra takes as no date.
QVariant dateValue(const QVariant& stored)
{
    const QDate date = stored.toDate().isValid() ? stored.toDate() : QDate::fromString(stored.toString().left(10), Qt::ISODate);
    return date.isValid() ? QVariant(date) : QVariant();
}

} // namespace

TfrmHolder::TfrmHolder(QSqlDatabase db, int rights, QWidget* parent)
    : MasterDataWindow(holderTable(), std::move(db), rights, parent)
{
    setObjectName(QStringLiteral("frmHolder"));
    setWindowTitle(tr("Holder Establish"));
    resize(752, 560);
    buildDataPage();
    buildViewPanel();
    buildSearchPage();
    QToolButton* label = addToolButton("btnLabel");
    label->setText(tr("Card Label"));
    connect(label, &QToolButton::clicked, this, [this] { btnLabelClick(); });
    // The overrides use the boxes, the date pickers and the filter without null checks, so all
    // three build steps come before the records are opened.
    openRecords();
}

void TfrmHolder::buildDataPage()
{
    addTextField("lblNo", "edNo", QStringLiteral("HolderNo"), 10, "PleaseInputHolderNo");
    addTextField("lblName", "edName", QStringLiteral("HolderName"), 40, "PleaseInputHolderName");
    addTextField("lblShowText", "edShowText", QStringLiteral("ShowText"), 16);
    edEmail = addTextField("lblEmail", "edEmail", QStringLiteral("Email"), 30);
    // Only the display is masked; the field's text stays the real value.
    addTextField("lblPIN", "edPIN", QStringLiteral("PIN"), 10)->setEchoMode(QLineEdit::Password);
    addTextField("lblDefinable1", "edDefinable1", QStringLiteral("Definable1"), 20);
    addTextField("lblDefinable2", "edDefinable2", QStringLiteral("Definable2"), 20);
    addTextField("lblDescription", "edDescription", QStringLiteral("Description"), 40);
    // Lets eventFilter turn a click on the address into a new mail while the window is in view
    // mode.
    edEmail->installEventFilter(this);

    const auto labelled = [this](const char* labelName, const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption, dataPage());
        label->setObjectName(labelName);
        addDataRow(label, control);
        return label;
    };
    const auto combo = [this, &labelled](const char* labelName, const char* name, const QString& caption) {
        auto* box = new QComboBox(dataPage());
        box->setObjectName(name);
        // activated reports choices made by the user, so refilling the box or selecting an entry
        // from code does not count as a change.
        connect(box, &QComboBox::activated, this, [this] { setModified(); });
        labelled(labelName, caption, box);
        return box;
    };
    cmbDepartment = combo("lblDepartment", "cmbDepartment", tr("Department"));
    cmbTitle = combo("lblTitle", "cmbTitle", tr("Title"));
    cmbType = combo("lblType", "cmbType", tr("Type"));
    dtBirthday = datePicker(dataPage(), "dtBirthday");
    // A birthday nobody entered shows empty: the earliest date of the box stands for it.
    dtBirthday->setMinimumDate(kNoBirthday);
    // Qt shows this text in place of the minimum date, here 1 January 1900. It is a space because
    // an empty text would switch the feature off.
    dtBirthday->setSpecialValueText(QStringLiteral(" "));
    dtBirthday->installEventFilter(this);
    // Qt gives no calendar widget unless the picker has its calendar popup turned on, hence the
    // check.
    if (QCalendarWidget* calendar = dtBirthday->calendarWidget())
        calendar->installEventFilter(this);
    dtStartDate = datePicker(dataPage(), "dtStartDate");
    dtExpiredDate = datePicker(dataPage(), "dtExpiredDate");
    labelled("lblBirthday", tr("Birthday"), dtBirthday);
    labelled("lblStartDate", tr("Start Date"), dtStartDate);
    for (QDateEdit* picker : {dtBirthday, dtStartDate, dtExpiredDate})
        connect(picker, &QDateEdit::userDateChanged, this, [this] { setModified(); });

    auto* expiry = new QWidget(dataPage());
    auto* expiryLayout = new QHBoxLayout(expiry);
    expiryLayout->setContentsMargins(0, 0, 0, 0);
    cbxExpireDate = new QCheckBox(expiry);
    cbxExpireDate->setObjectName(QStringLiteral("cbxExpireDate"));
    expiryLayout->addWidget(cbxExpireDate);
    expiryLayout->addWidget(dtExpiredDate);
    expiryLayout->addStretch();
    dtExpiredDate->setParent(expiry);
    lblExpireDate = labelled("lblExpireDate", tr("Expired Date"), expiry);
    // Connected to clicked rather than toggled, so that setChecked in showExtra and modeEntered is
    // not taken for a change by the user.
    connect(cbxExpireDate, &QCheckBox::clicked, this, [this] { cbxExpireDateClick(true); });

    btnPunchCard = new QToolButton(dataPage());
    btnPunchCard->setObjectName(QStringLiteral("btnPunchCard"));
    btnPunchCard->setCheckable(true);
    labelled("lblPunchCard", tr("On Service"), btnPunchCard);
    connect(btnPunchCard, &QToolButton::clicked, this, [this](bool down) { btnPunchCardClick(down); });

    auto* pnlPhoto = new QWidget(dataPage());
    pnlPhoto->setObjectName(QStringLiteral("pnlPhoto"));
    auto* photoLayout = new QVBoxLayout(pnlPhoto);
    imgPhoto = new QLabel(pnlPhoto);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setFixedSize(120, 150);
    imgPhoto->setScaledContents(true);
    imgPhoto->setFrameShape(QFrame::Box);
    photoLayout->addWidget(imgPhoto);
    auto* photoButtons = new QHBoxLayout;
    btnOpen = new QToolButton(pnlPhoto);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setText(tr("Open"));
    btnClear = new QToolButton(pnlPhoto);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setText(tr("Clear"));
    photoButtons->addWidget(btnOpen);
    photoButtons->addWidget(btnClear);
    photoLayout->addLayout(photoButtons);
    photoLayout->addStretch();
    dataLayout()->addWidget(pnlPhoto, 0, 2, 8, 1);
    connect(btnOpen, &QToolButton::clicked, this, [this] { btnOpenClick(); });
    connect(btnClear, &QToolButton::clicked, this, [this] { btnClearClick(); });
}

void TfrmHolder::buildViewPanel()
{
    QWidget* viewPage = grid()->parentWidget();
    auto* panel = new QWidget(viewPage);
    panel->setObjectName(QStringLiteral("pnlFilter"));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    cmbDept = new QComboBox(panel);
    cmbDept->setObjectName(QStringLiteral("cmbDept"));
    cmbDept->setMinimumWidth(180);
    chkBatch = new QCheckBox(tr("Batch"), panel);
    chkBatch->setObjectName(QStringLiteral("chkBatch"));
    chkOnService = new QCheckBox(tr("On Service"), panel);
    chkOnService->setObjectName(QStringLiteral("chkOnService"));
    // Agrees with initialStatement, which opens the list with the on-service flag set.
    chkOnService->setChecked(true);
    auto* batchSet = new QPushButton(tr("Batch Setting"), panel);
    batchSet->setObjectName(QStringLiteral("btnBatchSet"));
    layout->addWidget(cmbDept);
    layout->addWidget(chkBatch);
    layout->addWidget(chkOnService);
    layout->addWidget(batchSet);
    layout->addStretch();
    // Puts the filter above the grid. The cast relies on the page that holds the grid having a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(viewPage->layout())->insertWidget(0, panel);
    // A new department and a click on the service box take the same path, since the list statement
    // is built from both filters each time.
    connect(cmbDept, &QComboBox::activated, this, [this] { cmbDeptCloseUp(); });
    connect(chkOnService, &QCheckBox::clicked, this, [this] { cmbDeptCloseUp(); });
    connect(batchSet, &QPushButton::clicked, this, [this] {
        pickers::HolderBatchPicker::open(database(), pickers::holderLabelBatchPicker(), this);
    });
}

void TfrmHolder::buildSearchPage()
{
    tbsSearch = new QWidget(pages());
    tbsSearch->setObjectName(QStringLiteral("tbsSearch"));
    auto* layout = new QGridLayout(tbsSearch);
    cmdField = new QComboBox(tbsSearch);
    cmdField->setObjectName(QStringLiteral("cmdField"));
    cmdField->setEditable(true);
    cmdField->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The fields by their captions, sorted; each item keeps its column.
    std::vector<std::pair<QString, QString>> fields;
    for (const QString& column : fieldSearchColumns())
        fields.emplace_back(fieldCaption(column), column);
    std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    for (const auto& [caption, column] : fields)
        cmdField->addItem(caption, column);
    edtTarget = new QLineEdit(tbsSearch);
    edtTarget->setObjectName(QStringLiteral("edtTarget"));
    rbEqual = new QRadioButton(tr("Equal (=)"), tbsSearch);
    rbEqual->setObjectName(QStringLiteral("rbEqual"));
    // Radio buttons with the same parent exclude each other, so with this one checked at the
    // start, one of the two modes is in force at each search.
    rbEqual->setChecked(true);
    rbLike = new QRadioButton(tr("Like"), tbsSearch);
    rbLike->setObjectName(QStringLiteral("rbLike"));
    auto* search = new QPushButton(tr("Search"), tbsSearch);
    search->setObjectName(QStringLiteral("btnAdvSearch"));
    layout->addWidget(cmdField, 0, 0);
    layout->addWidget(rbEqual, 0, 1);
    layout->addWidget(rbLike, 0, 2);
    layout->addWidget(edtTarget, 0, 3);
    layout->addWidget(search, 0, 4);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(3, 1);
    pages()->addTab(tbsSearch, tr("Search"));
    connect(search, &QPushButton::clicked, this, [this] { btnAdvSearchClick(); });
}

void TfrmHolder::prepareData()
{
    if (qz::SelectLanguage)
        qz::SelectLanguage("QZBasic");
    // Without the message hook the key itself serves as the text.
    const auto text = [](const char* key) {
        return qz::GetMessageString ? QString::fromUtf8(qz::GetMessageString(key)) : QString::fromLatin1(key);
    };
    m_lookups = prepareHolderLookups(database(),
                                     {text("DefineDepartmentName"), text("DefineTitleName"), text("DefineTypeName")},
                                     QDate::currentDate());
    // A user limited to some departments sees and assigns only those.
    m_lookups.departments = visibleDepartmentsOf(m_lookups.departments, visibleDepartments(database()));
    const std::pair<QComboBox*, const CodeList*> lists[] = {
        {cmbDepartment, &m_lookups.departments}, {cmbTitle, &m_lookups.titles}, {cmbType, &m_lookups.types}};
    // Only the names go into the boxes. An item's index is also its index in the list's numbers,
    // so the order must not be changed here.
    for (const auto& [combo, list] : lists) {
        combo->clear();
        combo->addItems(list->names);
    }
    // Reads m_lookups.departments, so it has to follow the restriction to the user's departments
    // above.
    fillDepartmentFilter();
    setPunchCard(1);
}

void TfrmHolder::fillDepartmentFilter()
{
    // The choice is remembered by its number before the box is cleared, because departmentFilter
    // reads it from the box's text.
    const QString chosen = departmentFilter();
    cmbDept->clear();
    cmbDept->addItem(QString());
    for (int i = 0; i < m_lookups.departments.numbers.size(); ++i)
        cmbDept->addItem(m_lookups.departments.numbers[i] + QStringLiteral(" : ") + m_lookups.departments.names[i]);
    // Item 0 is the blank entry for no department filter, so the department at list index 2 is
    // item 3. A chosen department that is no longer in the list falls back to the blank entry.
    int index = 0;
    for (int i = 0; i < m_lookups.departments.numbers.size(); ++i)
        if (sameKey(m_lookups.departments.numbers[i], chosen))
            index = i + 1;
    cmbDept->setCurrentIndex(index);
}

// Brings the three boxes up to date while a record may be on show. The numbers and the entries are
// replaced together, and the shown entry is found again by number because its index may have
// shifted: if 15 is added between 10 and 20, the entry for 20 moves from index 1 to 2.
void TfrmHolder::loadLookupBoxes()
{
    // The departments as the user may use them now; a list that cannot be read stays as it is.
    const std::optional<HolderLookups> lookups =
        readHolderLookups(database(), pickers::loginUserRestriction(database()));
    if (!lookups)
        return;
    // The member pointers let one loop address the same list in the fresh lookups and in the ones
    // held by the window.
    const std::pair<QComboBox*, CodeList HolderLookups::*> boxes[] = {{cmbDepartment, &HolderLookups::departments},
                                                                      {cmbTitle, &HolderLookups::titles},
                                                                      {cmbType, &HolderLookups::types}};
    for (const auto& [combo, list] : boxes) {
        // The box keeps the entry it shows, found again by its number.
        const QString shown = numberAt(combo, m_lookups.*list);
        const bool chosen = combo->currentIndex() >= 0;
        // The shown number had to be read before this line: the box's index belongs to the old
        // list and could mean another entry in the new one.
        m_lookups.*list = (*lookups).*list;
        // Silences the box while it is emptied and refilled, so the passing index changes reach no
        // listener.
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItems((m_lookups.*list).names);
        // Filling an empty box makes Qt select its first item. A box that showed nothing must
        // therefore go back to -1, or extraValues would return the first entry instead of the
        // row's own number.
        if (chosen)
            selectNumber(combo, m_lookups.*list, shown);
        else
            combo->setCurrentIndex(-1);
    }
}

void TfrmHolder::recordsChanged()
{
    // A department given to the user, or added, since the window opened is offered as a filter.
    loadLookupBoxes();
    fillDepartmentFilter();
}

// The lists, the search and the print read the user's departments at each use: one taken from
// the user meanwhile is listed no more.
records::Statement TfrmHolder::baseStatement() const
{
    // The false flag stands for an on-service box that is not ticked, and the empty string for no
    // department filter.
    return holderFilterStatement(QString(), false, pickers::loginUserRestriction(database()));
}

records::Statement TfrmHolder::initialStatement() const
{
    // Matches the filter as the window first shows it: no department chosen and the on-service box
    // ticked.
    return holderFilterStatement(QString(), true, pickers::loginUserRestriction(database()));
}

// Sets the value to save, the button's state and its caption together. Anything other than 1
// counts as 0, so a null PunchCard, which toInt turns into 0, shows as No.
void TfrmHolder::setPunchCard(int value)
{
    m_punchCard = value == 1 ? 1 : 0;
    btnPunchCard->setChecked(m_punchCard == 1);
    btnPunchCard->setText(m_punchCard == 1 ? tr("Yes") : tr("No"));
}

// Keeps the picture on show and the bytes to save in step. Bytes that photoImage cannot turn into
// a picture count as no photo, and extraValues then returns a null Photo.
void TfrmHolder::setPhoto(const QByteArray& bytes)
{
    const QImage picture = photoImage(bytes);
    m_photo = picture.isNull() ? QByteArray() : bytes;
    imgPhoto->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

void TfrmHolder::showExtra(const QSqlRecord& row)
{
    // The boxes offer the departments, titles and types as they are now, so that the row's own
    // are shown even when they were added, or given to the user, after the window opened.
    loadLookupBoxes();
    // The row's own numbers are kept apart from the boxes. If department 30 is not in the user's
    // list, the box has no entry and extraValues returns 30 from here.
    m_shownLookups = {records::trimmedValue(row, QStringLiteral("DepartmentNo")),
                      records::trimmedValue(row, QStringLiteral("TitleNo")),
                      records::trimmedValue(row, QStringLiteral("TypeNo"))};
    selectNumber(cmbDepartment, m_lookups.departments, m_shownLookups[0]);
    selectNumber(cmbTitle, m_lookups.titles, m_shownLookups[1]);
    selectNumber(cmbType, m_lookups.types, m_shownLookups[2]);
    const QDate today = QDate::currentDate();
    const QVariant birthday = dateValue(row.value(QStringLiteral("Birthday")));
    const QVariant start = dateValue(row.value(QStringLiteral("StartDate")));
    const QVariant expired = dateValue(row.value(QStringLiteral("ExpiredDate")));
    dtBirthday->setDate(birthday.isValid() ? birthday.toDate() : kNoBirthday);
    dtStartDate->setDate(start.isValid() ? start.toDate() : today);
    // A holder without an expiry date gets today's date in the hidden picker, so ticking the box
    // later starts from today and not from the previous record's date.
    dtExpiredDate->setDate(expired.isValid() ? expired.toDate() : today);
    cbxExpireDate->setChecked(expired.isValid());
    // setChecked does not emit clicked, so the visibility of the expiry controls has to be updated
    // by this call.
    cbxExpireDateClick();
    setPunchCard(row.value(QStringLiteral("PunchCard")).toInt());
    // The photo is fetched for the shown holder by a query of its own. A failed query or a missing
    // row shows no photo, so the previous holder's picture cannot stay on screen.
    QSqlQuery photo(database());
    photo.prepare(QStringLiteral("SELECT Photo FROM HolderData WHERE HolderNo = ?"));
    photo.addBindValue(records::trimmedValue(row, QStringLiteral("HolderNo")));
    setPhoto(photo.exec() && photo.next() ? photo.value(0).toByteArray() : QByteArray());
}

void TfrmHolder::clearExtra()
{
    loadLookupBoxes();
    // With no row on show there are no numbers to fall back on, and those of the previous holder
    // must not get into a new one.
    m_shownLookups = {};
    // Starts with the first entry of each list. An empty list leaves the box at -1, and
    // extraValues then returns an empty number.
    for (QComboBox* combo : {cmbDepartment, cmbTitle, cmbType})
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    for (QDateEdit* picker : {dtStartDate, dtExpiredDate})
        picker->setDate(QDate::currentDate());
    dtBirthday->setDate(kNoBirthday);
    setPhoto({});
}

std::vector<std::pair<QString, QVariant>> TfrmHolder::extraValues() const
{
    // A null value that still has the date type, for the date columns left empty.
    const QVariant noDate{QMetaType::fromType<QDate>()};
    // A box without an entry chosen (one that cannot show the row's own) keeps the row's number:
    // a save never blanks a department, title or type it did not change.
    const auto chosenOrShown = [](const QComboBox* combo, const CodeList& list, const QString& shown) {
        return combo->currentIndex() >= 0 ? numberAt(combo, list) : shown;
    };
    // The unticked expiry box decides over its picker: the hidden picker still holds a date, but
    // ExpiredDate is returned as null. In the same way a birthday of 1 January 1900 is returned as
    // null.
    return {
        {QStringLiteral("DepartmentNo"), chosenOrShown(cmbDepartment, m_lookups.departments, m_shownLookups[0])},
        {QStringLiteral("TitleNo"), chosenOrShown(cmbTitle, m_lookups.titles, m_shownLookups[1])},
        {QStringLiteral("TypeNo"), chosenOrShown(cmbType, m_lookups.types, m_shownLookups[2])},
        {QStringLiteral("PunchCard"), m_punchCard},
        {QStringLiteral("Birthday"), dtBirthday->date() == kNoBirthday ? noDate : QVariant(dtBirthday->date())},
        {QStringLiteral("StartDate"), dtStartDate->date()},
        {QStringLiteral("ExpiredDate"), cbxExpireDate->isChecked() ? QVariant(dtExpiredDate->date()) : noDate},
        {QStringLiteral("Photo"), m_photo.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(m_photo)},
        {QStringLiteral("CheckMark"), 1},
    };
}

// Runs the checks in order and stops at the first that fails, after telling the user why: the form
// of the mail address, the right to the holder being edited, and the right to the chosen
// department. The rights are asked from the database here because the boxes may be older than the
// last change to them.
bool TfrmHolder::acceptRecord()
{
    // An address is a name, "@" and a domain with a dot; an empty one is allowed.
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    // Surrounding blanks are dropped before the test. As domains, b.c passes, b fails because it
    // has no dot, and b..c fails because each part needs at least one character.
    const QString email = edEmail->text().trimmed();
    if (!email.isEmpty() && !address.match(email).hasMatch()) {
        sound(qz::PlaySoundError);
        messageBox("InvalidEmail", 16);
        edEmail->setFocus();
        return false;
    }
    // An edited holder whose department was taken from the user since it was shown is not the
    // user's to change.
    if (mode() == Mode::Edit) {
        const QString holder = keyEdit()->text().trimmed();
        const std::optional<bool> yours = pickers::holderIsYours(database(), holder);
        // No value means that the right could not be read, which is reported as an error; false
        // means that the holder is not the user's. Both stop the save.
        if (!yours) {
            reportWriteError("HolderDepartmentRightError");
            return false;
        }
        if (!*yours) {
            pickers::refuseHolders("QZBasic", {holder});
            return false;
        }
    }
    // The department box lists the user's departments as they were when the record was shown:
    // one taken from the user since then is no department to save a holder into.
    const QString department = numberAt(cmbDepartment, m_lookups.departments);
    // No entry means that no department was picked, so there is nothing to check; extraValues then
    // keeps the number of the shown row.
    if (department.isEmpty())
        return true;
    const std::optional<bool> permitted = pickers::loginUserMaySeeChecked(database(), department);
    if (!permitted) {
        // A lost connection is told as such; the typed holder stays for another try.
        reportWriteError("HolderDepartmentRightError");
        return false;
    }
    if (!*permitted) {
        sound(qz::PlaySoundError);
        messageBox("DepartmentNotYours", 16);
        cmbDepartment->setFocus();
        return false;
    }
    return true;
}

std::vector<std::pair<QString, QVariant>> TfrmHolder::insertOnlyValues() const
{
    // Enabled is not among the extraValues, so it is given a value for new holders without being
    // reset when an existing one is saved.
    return {{QStringLiteral("Enabled"), 1}};
}

void TfrmHolder::modeEntered(Mode mode)
{
    const bool editable = mode != Mode::View;
    for (QWidget* control : std::initializer_list<QWidget*>{cmbDepartment, cmbTitle, cmbType, dtBirthday,
                                                            dtStartDate, dtExpiredDate, cbxExpireDate}) {
        control->setEnabled(editable);
        paintEditable(control, editable);
    }
    btnOpen->setVisible(editable);
    btnClear->setVisible(editable);
    // The hand tells that a click on the address does something in view mode, where eventFilter
    // opens a mail.
    edEmail->setCursor(editable ? Qt::IBeamCursor : Qt::PointingHandCursor);
    // A new holder starts without an expiry date and a photo; the other modes keep what the record
    // on show has put there.
    if (mode == Mode::Add) {
        cbxExpireDate->setChecked(false);
        setPhoto({});
    }
    // Comes last, because it derives the visibility from the tick that the Add branch may just
    // have removed.
    cbxExpireDateClick();
}

// While editing, the tick box and its label stay visible so that an expiry date can be added, and
// the picker follows the tick. In view mode the whole row disappears for a holder without an
// expiry date. Only a call with byUser set marks the record as modified, since showing a record or
// changing the mode runs through here too.
void TfrmHolder::cbxExpireDateClick(bool byUser)
{
    const bool editing = mode() != Mode::View;
    if (editing && byUser)
        setModified();
    const bool checked = cbxExpireDate->isChecked();
    cbxExpireDate->setVisible(editing || checked);
    lblExpireDate->setVisible(editing || checked);
    dtExpiredDate->setVisible(checked);
}

void TfrmHolder::btnPunchCardClick(bool down)
{
    if (mode() == Mode::View) {
        sound(qz::PlaySoundError);
        // The checkable button has already flipped itself when the click arrives. Setting the
        // stored value again restores its state and caption.
        setPunchCard(m_punchCard);
        return;
    }
    setPunchCard(down ? 1 : 0);
    setModified();
}

void TfrmHolder::btnOpenClick()
{
    setModified();
    sound(qz::PlaySoundOk);
    // A cancelled dialog gives an empty path and leaves the current photo in place.
    const QString path = askOpenFile(this, tr("Open"), QString(), photoFileFilter());
    if (path.isEmpty())
        return;
    const QByteArray jpeg = photoFromFile(path);
    if (jpeg.isEmpty()) {
        // A file that is no picture changes nothing: the photo shown, which the next save
        // stores, stays. Clear is the way to remove it.
        sound(qz::PlaySoundError);
        messageBox("PictureNotRead", 16);
        return;
    }
    // Nothing is written here: the converted picture waits in m_photo until extraValues hands it
    // over for a save.
    setPhoto(jpeg);
}

void TfrmHolder::btnClearClick()
{
    setModified();
    sound(qz::PlaySoundOk);
    setPhoto({});
}

// Only the click on the mail address is consumed. The two birthday cases adjust the control and
// let the event go on, because the calendar still has to appear and the typed digit still has to
// reach the box.
bool TfrmHolder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edEmail && event->type() == QEvent::MouseButtonRelease && mode() == Mode::View) {
        const QString address = edEmail->text().trimmed();
        if (!address.isEmpty()) {
            QUrl mail;
            mail.setScheme(QStringLiteral("mailto"));
            // setPath takes the address as plain text, so a question mark in it is encoded and
            // does not start the query.
            mail.setPath(address);
            mail.setQuery(QStringLiteral("Subject=&body="));
            QDesktopServices::openUrl(mail);
        }
        return true;
    }
    if (event->type() == QEvent::Show && watched == dtBirthday->calendarWidget() && dtBirthday->date() == kNoBirthday) {
        // The calendar of an empty birthday opens on this month, not on the date that stands for empty.
        const QDate today = QDate::currentDate();
        dtBirthday->calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    if (watched == dtBirthday && event->type() == QEvent::KeyPress && dtBirthday->date() == kNoBirthday) {
        // The first digit typed into the empty box starts a whole date, as in the other boxes.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (typed.size() == 1 && typed.at(0).isDigit()) {
            dtBirthday->setDate(QDate::currentDate());
            if (auto* line = dtBirthday->findChild<QLineEdit*>())
                line->selectAll();
        }
    }
    return MasterDataWindow::eventFilter(watched, event);
}

void TfrmHolder::cmbDeptCloseUp()
{
    // The items read as number, colon, name: "10 : Sales" gives 10, and the blank item gives an
    // empty number, which means no department filter.
    const QString number = records::textBeforeTrimmed(cmbDept->currentText(), QLatin1Char(':'));
    reopen(holderFilterStatement(number, chkOnService->isChecked(), pickers::loginUserRestriction(database())));
    showCurrentRecord();
}

void TfrmHolder::btnSearchClick()
{
    if (qz::SelectLanguage)
        qz::SelectLanguage("QZBasic");
    // During an edit the search page stays closed and only the error sound answers, so the edit is
    // not left half done.
    if (mode() != Mode::View)
        return sound(qz::PlaySoundError);
    sound(qz::PlaySoundOk);
    pages()->setCurrentWidget(tbsSearch);
}

void TfrmHolder::btnAdvSearchClick()
{
    // A field is chosen by its caption; a column name typed in is taken as it is.
    const QString typed = cmdField->currentText().trimmed();
    // Compares the whole text without regard to case, so a caption typed in small letters still
    // finds its item and, through it, the column.
    const int chosen = cmdField->findText(typed, Qt::MatchFixedString);
    const QString column = chosen >= 0 ? cmdField->itemData(chosen).toString() : typed;
    const QString value = edtTarget->text().trimmed();
    if (column.isEmpty() || value.isEmpty())
        return;
    // Gives no statement for a field it does not accept, so a mistyped column name ends in a
    // message and no query is run.
    const std::optional<records::Statement> statement =
        fieldSearchStatement(column, value, rbLike->isChecked(), pickers::loginUserRestriction(database()));
    if (!statement) {
        sound(qz::PlaySoundError);
        messageBox("SearchFieldUnknown", 16);
        return;
    }
    // An equal search leaves the grid's rows alone and moves to the first hit. It takes the first
    // column of the result as the holder number, and if locateKey does not find that number the
    // window stays as it is. A like search replaces the rows with the hits.
    if (rbEqual->isChecked()) {
        QSqlQuery query(database());
        query.prepare(statement->sql);
        for (const QVariant& v : statement->values)
            query.addBindValue(v);
        if (!query.exec()) {
            reportWriteError("SearchError");
        } else if (query.next() && locateKey(query.value(0).toString().trimmed())) {
            enterMode(Mode::View);
            showCurrentRecord();
        }
    } else if (!reopen(*statement)) {
        reportWriteError("SearchError");
    } else {
        showCurrentRecord();
        // With hits the window turns to the grid; without any it stays on the search page.
        if (!isEmpty())
            pages()->setCurrentWidget(grid()->parentWidget());
    }
    // Reached after a search that ran, even if it failed. The early returns above leave the
    // entries in place, so that a missing value or a wrong field can be corrected.
    cmdField->setCurrentIndex(0);
    edtTarget->clear();
}

// Asks first and deletes last. Returns true only when deleteHolder has succeeded; a declined
// question, a right not held and a database error all return false, and the last two are reported
// here.
bool TfrmHolder::deleteRecord(const QString& key)
{
    sound(qz::PlaySoundQuestion);
    // Any answer other than 6 ends here, before the database has been touched.
    if (messageBox("DeleteRecord", 36) != 6)
        return false;
    // No value means that the count could not be read, which is not the same as no cards: the
    // deletion stops, because the question about the cards could not be asked.
    const std::optional<int> cards = cardCount(database(), key);
    if (!cards) {
        reportWriteError("DeleteError");
        return false;
    }
    // Stays false when there are no cards or the second question gets another answer than 6. That
    // answer does not cancel the deletion; it tells deleteHolder not to remove the cards.
    bool removeCards = false;
    if (*cards > 0) {
        sound(qz::PlaySoundQuestion);
        removeCards = messageBox("DeleteCardDataRecord", 36) == 6;
    }
    // Set after the questions and restored before any message, so the wait cursor covers just the
    // deletion. Each override needs exactly one restore, which is why no return stands between
    // them.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool notYours = false;
    QString error;
    const bool done = deleteHolder(database(), key, removeCards, qz::DeviceCardDelete, &error, &notYours);
    QApplication::restoreOverrideCursor();
    // Looked at before the general failure, because a holder outside the user's departments gets a
    // message of its own and not the delete error.
    if (notYours) {
        pickers::refuseHolders("QZBasic", {key});
        return false;
    }
    if (!done) {
        reportWriteError("DeleteError", error);
        return false;
    }
    // Reached only after a successful deletion, so refused and failed attempts are not passed on
    // to this hook.
    if (qz::AddProgramRunEdit)
        qz::AddProgramRunEdit("BasicDataHolderI", key.toUtf8().constData());
    return true;
}

QString TfrmHolder::departmentFilter() const
{
    // Follows the same rule as cmbDeptCloseUp, so that the print and the label dialog mean the
    // same department as the list filter. The blank item gives an empty number.
    return records::textBeforeTrimmed(cmbDept->currentText(), QLatin1Char(':'));
}

void TfrmHolder::btnOutputClick()
{
    // What the two filters select, whatever a search or a refresh left in the grid; nothing
    // when the grid is empty.
    if (!isOpen() || isEmpty()) {
        sound(qz::PlaySoundError);
        messageBox("NoHolderToPrint", 64);
        return;
    }
    // Read once, because the template and the query must agree on whether only holders on service
    // are printed.
    const bool onService = chkOnService->isChecked();
    showHolderReport(onService ? "HolderDataOnService.frf" : "HolderData.frf",
                     holderListQuery(departmentFilter(), onService, pickers::loginUserRestriction(database())));
}

void TfrmHolder::btnLabelClick()
{
    // The dialog gets the filter as it stands at the click, not a link to the controls.
    // holdersListed is false both for a list that is not open and for one without rows.
    LabelSelection selection;
    selection.batchTicked = chkBatch->isChecked();
    selection.departmentNo = departmentFilter();
    selection.holdersListed = isOpen() && !isEmpty();
    // The dialog belongs to the top-level window that contains this one, and as a local object it
    // is gone when the method ends.
    TfrmPrintOption dialog(database(), selection, window());
    records::placeDialog(&dialog);
    dialog.exec();
}

} // namespace qz::personnel
