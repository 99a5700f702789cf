/*
 * Exports holders from the database to a text file and imports them from one, both with the field
 * order and inclusion kept in m_fields. An export runs a query, holds its rows, turns each into a
 * line and hands the finished text to saveFile in one piece. An import reads its file twice, first
 * to plan and then to write, and asks the user in between if some lines cannot be taken. Both runs
 * let repaints and timers through between rows, so setRunning(true) has to come before the first
 * row and setRunning(false) after the last. While m_running is set, closing and a second run are
 * refused.
 */
#include "TfrmHolderImportExport.h"

#include "HolderReportQueries.h"
#include "PersonnelWindows.h"

#include "qz/Binders.h"
#include "qz/FileDialogs.h"
#include "qz/KeyText.h"
#include "qz/SaveFile.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/plugin/SectionTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qz::personnel {

namespace {

// The section passed with each message shown here and with the language set-up of the window.
constexpr const char* kSection = "QZBasic";
// Export and import write holders: either needs the OK, Add or Edit right.
constexpr int kWriteRights = 0x10 | 0x01 | 0x04;
// A click this far from an item's left edge is on its box and changes its inclusion.
constexpr int kBoxWidth = 25;
// A holder file larger than this is not a holder file.
constexpr qint64 kMaxImportBytes = 64 * 1024 * 1024;

// Indexed by field code. Codes start at 1, so entry 0 is a filler, and the order has to match the
// captions in buildFieldList.
const char* const kItemNames[kHolderFieldCount + 1] = {
    nullptr,         "chkHolderNo",  "chkHolderName", "chkEmail",       "chkBirthday",
    "chkStartDate",  "chkExpiredDate", "chkDefinable1", "chkDefinable2", "chkDescription",
};

// The path shown when the window opens, and the one the Default button puts back.
QString defaultExportPath()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral("Holder.txt"));
}

// The first twenty lines of a list, each as text gives it, apart by separator; "..." when there
// are more.
template <typename Line, typename Text>
QString firstLines(const std::vector<Line>& lines, const QString& separator, Text text)
{
    // With exactly 20 lines all are shown and no "..." follows; with 21 the first 20 are shown and
    // then "...".
    QStringList shown;
    for (size_t i = 0; i < lines.size() && i < 20; ++i)
        shown << text(lines[i]);
    if (lines.size() > 20)
        shown << QStringLiteral("...");
    return shown.join(separator);
}

// The line numbers of a list, the first twenty of them.
QString lineList(const std::vector<int>& lines)
{
    return firstLines(lines, QStringLiteral(", "), [](int line) { return QString::number(line); });
}

// The first lines whose number the database takes for another holder's, each with the holder it
// would have overwritten: "3 (é1 would overwrite the holder É1, Eve); 5 (...)".
// pattern: %1 the number as the line has it, %2 the holder.
QString takenLineList(const std::vector<HolderImportResult::TakenLine>& lines, const QString& pattern)
{
    return firstLines(lines, QStringLiteral("; "), [&pattern](const HolderImportResult::TakenLine& taken) {
        // A holder without a name is shown by its number alone, so no stray comma follows it.
        const QString holder = taken.holderName.isEmpty() ? taken.holderNo
                                                           : QStringLiteral("%1, %2").arg(taken.holderNo, taken.holderName);
        // Both values go in with one arg call. Chained calls would search the inserted text again,
        // and a holder name that contains "%1" would then be replaced.
        return QStringLiteral("%1 (%2)").arg(QString::number(taken.line),
                                             pattern.arg(taken.number, holder));
    });
}

QPushButton* namedButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The file of a page: the path, read-only, on a row of its own so that a long one shows whole.
QLineEdit* pathEdit(const char* name, QWidget* page, QVBoxLayout* layout)
{
    // The user cannot type here: the text changes only through the file dialogs and the Default
    // button.
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    records::paintEditable(edit, false);
    layout->addWidget(edit);
    return edit;
}

// Buttons in a row at the right of the page.
void addButtonRow(QVBoxLayout* layout, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    // The stretch comes first and takes the spare width, which pushes the buttons to the right.
    row->addStretch();
    for (QPushButton* button : buttons)
        row->addWidget(button);
    layout->addLayout(row);
}

// Called after each exported row and from the progress callback of the import. A request to close
// the window is not user input to Qt and may still arrive here, which is why closeEvent tests
// m_running itself.
void letEventsRun()
{
    // Repaint and timers, but no clicks or keys: the run holds a transaction or a half-written file.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TfrmHolderImportExport::TfrmHolderImportExport(QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_db(std::move(db)), m_rights(rights)
{
    // The window deletes itself once a close is accepted, so a caller must not keep using its
    // pointer after that. A close that closeEvent ignores leaves it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmHolderImportExport"));
    setWindowTitle(tr("Holder Import / Export"));
    resize(525, 478);

    auto* layout = new QHBoxLayout(this);
    pgcHolder = new QTabWidget(this);
    pgcHolder->setObjectName(QStringLiteral("pgcHolder"));
    pgcHolder->addTab(buildExportPage(), tr("Export"));
    pgcHolder->addTab(buildImportPage(), tr("Import"));
    layout->addWidget(pgcHolder, 1);
    // The field list serves both pages, so it stands beside them.
    layout->addWidget(buildFieldList());
    // Connected only after both pages exist. Adding the first tab already emits currentChanged,
    // and resetProgress uses the progress bars of both pages.
    connect(pgcHolder, &QTabWidget::currentChanged, this, [this] { resetProgress(); });

    // The list has to be built before it is filled, which buildExportPage has done by now. The
    // import later reads the department numbers from it too, although it stands on the export
    // page.
    m_departments.fill(m_db);
    // The department list counts only with "By Department"; otherwise it looks read-only.
    records::paintEditable(m_departments.list(), false);
    connect(m_departments.byDepartment(), &QRadioButton::toggled, this,
            [this](bool byDepartment) { records::paintEditable(m_departments.list(), byDepartment); });
    edExportFile->setText(defaultExportPath());
    // Besides setting the idle state, this first call applies the user's rights to the Export and
    // Import buttons.
    setRunning(false);
    // buildFieldList creates the check boxes but puts none into the layout; this call places them.
    showFieldList();
}

// The page has no parent until addTab takes it over. The members set here are used by the
// constructor, so this has to run before edExportFile and m_departments are touched.
QWidget* TfrmHolderImportExport::buildExportPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsExport"));
    auto* layout = new QVBoxLayout(page);
    edExportFile = pathEdit("edExportFile", page, layout);
    btnExportPath = namedButton(tr("Default"), "btnExportPath", page);
    btnExportFile = namedButton(tr("..."), "btnExportFile", page);
    addButtonRow(layout, {btnExportPath, btnExportFile});

    layout->addWidget(m_departments.build(tr("Department"), "cbxDepartment", page));
    chkPunchCard = new QCheckBox(tr("Punch Card Only"), page);
    chkPunchCard->setObjectName(QStringLiteral("chkPunchCard"));
    // Starts checked, so an export is limited in this way unless the user clears the box. Its
    // state is read at each click on Export.
    chkPunchCard->setChecked(true);
    layout->addWidget(chkPunchCard);
    layout->addStretch();
    pbExportProcess = new QProgressBar(page);
    pbExportProcess->setObjectName(QStringLiteral("pbExportProcess"));
    layout->addWidget(pbExportProcess);
    btnExport = namedButton(tr("Export"), "btnExport", page);
    btnExportClose = namedButton(tr("Close"), "btnExportClose", page);
    addButtonRow(layout, {btnExport, btnExportClose});

    connect(btnExportPath, &QPushButton::clicked, this, &TfrmHolderImportExport::btnExportPathClick);
    connect(btnExportFile, &QPushButton::clicked, this, &TfrmHolderImportExport::btnExportFileClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmHolderImportExport::btnExportClick);
    connect(btnExportClose, &QPushButton::clicked, this, &QWidget::close);
    return page;
}

// Builds the import page. Separator and cover option are read only when Import is clicked, so
// changing them needs no handler.
QWidget* TfrmHolderImportExport::buildImportPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsImport"));
    auto* layout = new QVBoxLayout(page);
    edImportFile = pathEdit("edImportFile", page, layout);
    btnImportFile = namedButton(tr("..."), "btnImportFile", page);
    addButtonRow(layout, {btnImportFile});

    auto* group = new QGroupBox(tr("Condition"), page);
    group->setObjectName(QStringLiteral("gbCondition"));
    auto* groupLayout = new QGridLayout(group);
    auto* separatorLabel = new QLabel(tr("Separator"), group);
    separatorLabel->setObjectName(QStringLiteral("lblSpaceChar"));
    cbxSpaceChar = new QComboBox(group);
    cbxSpaceChar->setObjectName(QStringLiteral("cbxSpaceChar"));
    // btnImportClick takes the first character of the chosen entry, so an entry must not be empty
    // and anything after its first character would be ignored.
    cbxSpaceChar->addItems({QStringLiteral(","), QStringLiteral(";"), QStringLiteral(":")});
    cbxSpaceChar->setCurrentIndex(0);
    chkHolderCover = new QCheckBox(tr("HolderCover"), group);
    chkHolderCover->setObjectName(QStringLiteral("chkHolderCover"));
    groupLayout->addWidget(separatorLabel, 0, 0);
    groupLayout->addWidget(cbxSpaceChar, 0, 1);
    groupLayout->addWidget(chkHolderCover, 1, 0, 1, 2);
    groupLayout->setColumnStretch(2, 1);
    layout->addWidget(group);
    // What the last import found and did, line numbers included.
    lblImportResult = new QLabel(page);
    lblImportResult->setObjectName(QStringLiteral("lblImportResult"));
    lblImportResult->setWordWrap(true);
    // The text can be selected so that the user can copy the line numbers while correcting the
    // file.
    lblImportResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblImportResult);
    layout->addStretch();
    pbImportProcess = new QProgressBar(page);
    pbImportProcess->setObjectName(QStringLiteral("pbImportProcess"));
    layout->addWidget(pbImportProcess);
    btnImport = namedButton(tr("Import"), "btnImport", page);
    btnImportClose = namedButton(tr("Close"), "btnImportClose", page);
    addButtonRow(layout, {btnImport, btnImportClose});

    connect(btnImportFile, &QPushButton::clicked, this, &TfrmHolderImportExport::btnImportFileClick);
    connect(btnImport, &QPushButton::clicked, this, &TfrmHolderImportExport::btnImportClick);
    connect(btnImportClose, &QPushButton::clicked, this, &QWidget::close);
    return page;
}

// Creates one check box per field code and stores it in m_items under that code. The boxes never
// change their code; only their place in m_fieldLayout changes, and showFieldList takes that from
// m_fields.
QGroupBox* TfrmHolderImportExport::buildFieldList()
{
    gbFormat = new QGroupBox(tr("Format"), this);
    gbFormat->setObjectName(QStringLiteral("gbFormat"));
    auto* layout = new QVBoxLayout(gbFormat);
    m_fieldLayout = new QVBoxLayout;
    m_fieldLayout->setSpacing(2);
    // Indexed by field code like kItemNames, with an empty entry for the unused code 0.
    const QString captions[kHolderFieldCount + 1] = {
        QString(),          tr("HolderNo"),   tr("HolderName"), tr("Email"),       tr("Birthday"),
        tr("StartDate"),    tr("ExpiredDate"), tr("Definable1"), tr("Definable2"), tr("Description"),
    };
    for (int code = 1; code <= kHolderFieldCount; ++code) {
        auto* item = new QCheckBox(captions[code], gbFormat);
        item->setObjectName(QLatin1String(kItemNames[code]));
        // Set before toggled is connected, so m_fields does not hear of it. The ticks therefore
        // match m_fields only as long as it starts with every field included.
        item->setChecked(true);
        // Sends the mouse events of the box through eventFilter first, which separates selecting a
        // field from including it.
        item->installEventFilter(this);
        // The code is captured by value, as the loop variable is gone by the time the box is
        // toggled.
        connect(item, &QCheckBox::toggled, this, [this, code](bool checked) {
            m_fields.setIncluded(code, checked);
        });
        m_items[size_t(code)] = item;
    }
    layout->addLayout(m_fieldLayout);
    auto* moves = new QHBoxLayout;
    btnUp = namedButton(tr("Up"), "btnUp", gbFormat);
    btnDown = namedButton(tr("Down"), "btnDown", gbFormat);
    moves->addWidget(btnUp);
    moves->addWidget(btnDown);
    layout->addLayout(moves);
    layout->addStretch();
    connect(btnUp, &QPushButton::clicked, this, &TfrmHolderImportExport::btnUpClick);
    connect(btnDown, &QPushButton::clicked, this, &TfrmHolderImportExport::btnDownClick);
    return gbFormat;
}

// Brings the boxes into the order of m_fields and marks the selected one. It has to follow each
// change of order or selection, since neither m_fields nor m_selected updates the window by
// itself.
void TfrmHolderImportExport::showFieldList()
{
    for (int position = 0; position < kHolderFieldCount; ++position) {
        QCheckBox* item = m_items[size_t(m_fields.codeAt(position))];
        // After each pass the places from 0 to position are final. With boxes 1, 2, 3 and the
        // order 1, 3, 2, the second pass takes out 3 and puts it at place 1, which moves 2 to
        // place 2. On the first call the box is not in the layout yet, and removing it does
        // nothing.
        m_fieldLayout->removeWidget(item);
        m_fieldLayout->insertWidget(position, item);
    }
    // The selected field in the highlight colours, the others plain.
    for (int code = 1; code <= kHolderFieldCount; ++code)
        m_items[size_t(code)]->setStyleSheet(
            code == m_selected ? QStringLiteral("QCheckBox { background: palette(highlight); color: palette(highlighted-text); }")
                               : QString());
}

// A new selection also clears the bars, so that a full bar from an earlier run does not seem to
// belong to the next one.
void TfrmHolderImportExport::selectField(int code)
{
    resetProgress();
    m_selected = code;
    showFieldList();
}

// Returning true keeps the event from the check box, so it does not toggle; returning false lets
// the box handle it as usual. Keys are not caught, so a focused box can still be toggled from the
// keyboard.
bool TfrmHolderImportExport::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
        || event->type() == QEvent::MouseButtonDblClick) {
        for (int code = 1; code <= kHolderFieldCount; ++code) {
            if (watched != m_items[size_t(code)])
                continue;
            // Only the press selects. Release and double click are still filtered, because Qt
            // delivers the second press of a double click as its own event type, which would
            // otherwise reach the box and toggle it.
            if (event->type() == QEvent::MouseButtonPress)
                selectField(code);
            // A click on the caption only selects the field; one on its box also includes or
            // excludes it.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The distance is measured from the side on which the box is drawn. Left to right, a
            // click at x = 10 is on the box and one at x = 60 is not; right to left, in an item
            // 120 wide, a click at x = 110 is 10 from the edge and so on the box.
            const bool onBox = (layoutDirection() == Qt::LeftToRight ? mouse->position().x()
                                                                     : m_items[size_t(code)]->width() - mouse->position().x())
                               < kBoxWidth;
            return !onBox;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The selection is a field code, not a place, so it stays with the field and repeated clicks move
// the same field on.
void TfrmHolderImportExport::btnUpClick()
{
    plugin::playCue(qz::PlaySoundClick);
    resetProgress();
    m_fields.moveUp(m_selected);
    showFieldList();
}

void TfrmHolderImportExport::btnDownClick()
{
    plugin::playCue(qz::PlaySoundClick);
    resetProgress();
    m_fields.moveDown(m_selected);
    showFieldList();
}

// Clears both bars, whichever page is in front, because the field list beside the pages serves
// both.
void TfrmHolderImportExport::resetProgress()
{
    pbExportProcess->reset();
    pbImportProcess->reset();
}

// Switches the controls between idle and running. The handlers call it in pairs around a run, and
// each way out after setRunning(true) has to reach setRunning(false), or the window can no longer
// be closed.
void TfrmHolderImportExport::setRunning(bool running)
{
    m_running = running;
    // One matching bit is enough. The mask is 0x15, so rights of 0x04 give a non-zero result and
    // enable the buttons, while 0x02 gives 0 and leaves them disabled even when idle.
    const bool mayWrite = (m_rights & kWriteRights) != 0;
    btnExport->setEnabled(!running && mayWrite);
    btnImport->setEnabled(!running && mayWrite);
    // Disabling gbFormat also disables the field boxes inside it, so order and inclusion cannot be
    // changed by hand during a run.
    for (QWidget* control : std::initializer_list<QWidget*>{btnExportClose, btnImportClose, btnExportPath, btnExportFile,
                                                            btnImportFile, btnUp, btnDown, gbFormat})
        control->setEnabled(!running);
}

QString TfrmHolderImportExport::messageText(const char* key) const
{
    return plugin::sectionMessage(kSection, key);
}

void TfrmHolderImportExport::btnExportPathClick()
{
    plugin::playCue(qz::PlaySoundClick);
    pbExportProcess->reset();
    edExportFile->setText(defaultExportPath());
}

void TfrmHolderImportExport::btnExportFileClick()
{
    plugin::playCue(qz::PlaySoundClick);
    pbExportProcess->reset();
    QFileDialog dialog(this, tr("Export"));
    dialog.setObjectName(QStringLiteral("svdExport"));
    qz::listBySuffix(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilter(tr("txt files(*.txt)"));
    dialog.selectFile(edExportFile->text());
    // Cancelling leaves the earlier export path in place.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().constFirst();
    if (!path.toUpper().contains(QLatin1String("TXT")))
        path += QStringLiteral(".txt");
    edExportFile->setText(path);
}

// Works in the order query, rows, text, file. The checks that can end it early come before
// setRunning(true), so those returns have no state to undo.
void TfrmHolderImportExport::btnExportClick()
{
    if (m_running)
        return;
    plugin::playCue(qz::PlaySoundClick);
    const QString path = edExportFile->text().trimmed();
    // No value means that no department can be exported; the click then ends with the no-data
    // message and no query is run.
    const std::optional<QString> departmentNo = m_departments.chosen();
    if (!departmentNo) {
        plugin::showSectionMessage(kSection, "ExportNoData", 64);
        return;
    }
    // The user's department restriction is read at each click, so a change made while the window
    // is open takes effect.
    const ReportQuery statement =
        holderExportQuery(*departmentNo, chkPunchCard->isChecked(), pickers::loginUserRestriction(m_db));
    QSqlQuery holders(m_db);
    holders.prepare(statement.sql);
    // The parameter names come without the colon that the placeholders in the statement carry, so
    // it is added here.
    for (const auto& [name, value] : statement.parameters)
        holders.bindValue(QLatin1Char(':') + name, value);
    if (!holders.exec()) {
        plugin::playCue(qz::PlaySoundError);
        plugin::showSectionMessage(kSection, "ExportReadError", 16);
        return;
    }
    // All rows are copied before any is written. That gives the count for the progress bar and
    // lets finish() release the query before letEventsRun lets other code run.
    std::vector<QSqlRecord> rows;
    while (holders.next())
        rows.push_back(holders.record());
    holders.finish();
    // The maximum is at least 1, because QProgressBar shows a range of 0 to 0 as a busy indicator
    // without an end. With no rows the range is 0 to 1, and the bar is then set to 1.
    pbExportProcess->setRange(0, std::max<int>(1, int(rows.size())));
    if (rows.empty()) {
        // The file is left as it was.
        pbExportProcess->setValue(pbExportProcess->maximum());
        plugin::showSectionMessage(kSection, "ExportNoData", 64);
        return;
    }
    setRunning(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Read once before the loop, so that each line of the file has the same fields in the same
    // order.
    const QString order = m_fields.orderString();
    QByteArray lines;
    int done = 0;
    for (const QSqlRecord& row : rows) {
        // Lines end in CR LF and are stored as UTF-8. They are gathered in memory, and the file
        // itself is not touched inside this loop.
        lines += (holderExportLine(row, order) + QStringLiteral("\r\n")).toUtf8();
        pbExportProcess->setValue(++done);
        letEventsRun();
    }
    // The export file is replaced only once the lines are all on the disk.
    QString reason;
    const bool written = saveFile(path, lines, &reason);
    // Undone before the result is tested, so that success and failure both leave the window usable
    // and the message appears with the normal cursor.
    QApplication::restoreOverrideCursor();
    setRunning(false);
    pbExportProcess->setValue(pbExportProcess->maximum());
    if (!written) {
        plugin::playCue(qz::PlaySoundError);
        plugin::showSectionText(kSection, messageText("OpenExportFileError").arg(reason), 16);
        return;
    }
    plugin::showSectionMessage(kSection, "ExportComplete", 64);
}

// The old choice is cleared before the dialog opens. Cancelling therefore leaves no file chosen,
// and the next click on Import stops with the missing-file message.
void TfrmHolderImportExport::btnImportFileClick()
{
    plugin::playCue(qz::PlaySoundClick);
    pbImportProcess->reset();
    lblImportResult->clear();
    edImportFile->clear();
    m_importPath.clear();
    QFileDialog dialog(this, tr("Import"));
    dialog.setObjectName(QStringLiteral("opdImport"));
    qz::listBySuffix(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilters({tr("txt files(*.txt)"), tr("All Files (*)")});
    dialog.setDirectory(QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The import reads m_importPath; the edit box only displays it.
    m_importPath = dialog.selectedFiles().constFirst();
    edImportFile->setText(m_importPath);
}

// Plans the whole file before the first write, so the user can still stop with the database
// unchanged. Problems found while planning and while writing are gathered in one list and shown
// together at the end.
void TfrmHolderImportExport::btnImportClick()
{
    if (m_running)
        return;
    plugin::playCue(qz::PlaySoundClick);
    // The file is looked for again here, since it may have been moved or deleted after it was
    // chosen.
    if (m_importPath.isEmpty() || !QFile::exists(m_importPath)) {
        plugin::showSectionMessage(kSection, "ImportFileMissing", 64);
        return;
    }
    QFile file(m_importPath);
    // The limit itself is accepted: a file of 67108864 bytes passes and one byte more is refused.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxImportBytes) {
        plugin::playCue(qz::PlaySoundError);
        plugin::showSectionMessage(kSection, "ImportFileReadError", 16);
        return;
    }
    // The file is read line by line, once to check it and once more to write it.
    HolderFileReader reader(file);
    // A comma is used if the box has no current entry, as at(0) needs a text that is not empty.
    const QChar separator = cbxSpaceChar->currentIndex() >= 0 ? cbxSpaceChar->currentText().at(0) : QLatin1Char(',');
    // The file is split by the field order shown beside the page, the same one an export uses, so
    // the user has to set it to match the file. No plan means that the file could not be read,
    // which is reported like a failure to open it.
    const std::optional<HolderImportPlan> plan = planHolderImport(reader, m_fields.orderString(), separator);
    if (!plan) {
        plugin::playCue(qz::PlaySoundError);
        plugin::showSectionMessage(kSection, "ImportFileReadError", 16);
        return;
    }

    // The lines that cannot be taken as they are stand in the window; the user decides whether
    // the others go in.
    QStringList problems;
    if (!plan->refusedLines.empty())
        problems << messageText("ImportRefusedLines").arg(lineList(plan->refusedLines));
    if (!plan->badValueLines.empty())
        problems << messageText("ImportBadValueLines").arg(lineList(plan->badValueLines));
    lblImportResult->setText(problems.join(QLatin1Char('\n')));
    if (!problems.isEmpty()) {
        plugin::playCue(qz::PlaySoundQuestion);
        // Only the answer 6 goes on. Any other one, closing the question included, ends here
        // before importHolders is called.
        if (plugin::showSectionMessage(kSection, "ImportGoOn", 36) != 6) {
            plugin::showSectionMessage(kSection, "ImportStopped", 64);
            return;
        }
    }

    // A user limited to some departments reaches only their holders, as in the holder window, and
    // a new holder goes into the first of those departments, where that user finds it again. The
    // departments are read now: one taken from the user since the window opened is not reached.
    HolderImportScope scope;
    scope.departments = pickers::loginUserRestriction(m_db);
    int newHolderIndex = -1;
    // Finds the first department in the order of the list, not of the restriction. With the list
    // 01, 02, 05 and a restriction to 05 and 02, the index becomes 1 and new holders go to 02.
    // Without a restriction nothing matches, the index stays -1 and no department is set.
    for (int i = 0; i < m_departments.numbers().size() && newHolderIndex < 0; ++i)
        if (!scope.departments.isEmpty() && containsKey(scope.departments, m_departments.numbers()[i]))
            newHolderIndex = i;
    if (newHolderIndex >= 0)
        scope.newHolderDepartment = m_departments.numbers()[newHolderIndex];

    setRunning(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pbImportProcess->setRange(0, std::max(1, plan->holders));
    QString error;
    // The same reader and plan are used for the second pass, so file has to stay open until this
    // returns. The callback moves the bar and lets the window repaint; without a result, error is
    // put into the text shown to the user.
    const std::optional<HolderImportResult> result = importHolders(
        m_db, reader, *plan, chkHolderCover->isChecked(), scope,
        [this](int done) {
            pbImportProcess->setValue(done);
            letEventsRun();
        },
        &error);
    // As in the export, the window is made usable again before the result is looked at, whether
    // the import worked or not.
    QApplication::restoreOverrideCursor();
    setRunning(false);
    pbImportProcess->setValue(pbImportProcess->maximum());
    if (!result) {
        // The failure text replaces the problems listed so far.
        lblImportResult->setText(messageText("ImportFailedDetail").arg(error));
        plugin::playCue(qz::PlaySoundError);
        plugin::showSectionMessage(kSection, "ImportFailed", 16);
        return;
    }
    if (!result->outsideLines.empty())
        problems << messageText("ImportOutsideLines").arg(lineList(result->outsideLines));
    if (!result->unwrittenLines.empty())
        problems << messageText("ImportUnwrittenLines").arg(lineList(result->unwrittenLines));
    if (!result->takenLines.empty())
        problems << messageText("ImportTakenLines").arg(takenLineList(result->takenLines, messageText("ImportTakenLine")));
    // Shown only if holders were added and a department was set for them. The index is then at
    // least 0, and it fits the list box because its rows run parallel to numbers().
    if (result->added > 0 && !scope.newHolderDepartment.isEmpty())
        problems << messageText("ImportNewHolderDepartment")
                        .arg(scope.newHolderDepartment, m_departments.list()->itemText(newHolderIndex));
    // The summary goes in front of the details. Its last number adds up the lines left out: 2
    // refused, 1 outside, 0 unwritten and 1 taken give 4. Lines with bad values are listed above
    // but not counted in it, and skipped holders have a number of their own.
    problems.prepend(messageText("ImportSummary")
                         .arg(result->added)
                         .arg(result->overwritten)
                         .arg(result->skipped)
                         .arg(plan->refusedLines.size() + result->outsideLines.size() + result->unwrittenLines.size()
                              + result->takenLines.size()));
    lblImportResult->setText(problems.join(QLatin1Char('\n')));
    plugin::showSectionMessage(kSection, "ImportComplete", 64);
}

// Qt sends a show event each time the window appears again, for example after being hidden, so
// m_shown limits the language set-up and the opening sound to the first time.
void TfrmHolderImportExport::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The function pointer may be unset, and the window then keeps the captions it was built with.
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kSection);
    plugin::playCue(qz::PlaySoundOpen);
}

void TfrmHolderImportExport::closeEvent(QCloseEvent* event)
{
    // A run in progress holds a transaction or a half-written file: it finishes first.
    if (m_running) {
        // Accepting the close would, with WA_DeleteOnClose, delete the window while btnExportClick
        // or btnImportClick is still running further up the call stack and using its members.
        event->ignore();
        return;
    }
    plugin::playCue(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

} // namespace qz::personnel
