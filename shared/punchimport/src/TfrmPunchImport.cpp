/*
 * Shows the window that imports punches from a list of source databases into the main database, as
 * a common base for two thin subclasses that differ in variant. The first show loads the stored
 * list from the INI file, and closing stores it again. Convert waits for the automatic import,
 * then opens each listed source in turn, hands it to importSource(), and stops at the first
 * failure. Progress callbacks update the label and the bar during the run, while m_running blocks
 * closing and Convert, Exit and Delete are disabled.
 */
#include "qz/punchimport/TfrmPunchImport.h"

#include "qz/Binders.h"
#include "qz/FileDialogs.h"
#include "qz/ImportActivity.h"
#include "qz/mdb/ReaderProcess.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/punchimport/ImportWait.h"
#include "qz/punchimport/SourceDatabase.h"
#include "qz/punchimport/SourceList.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/DateBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

namespace qz::punchimport {

namespace {

// The order must match the header labels set in the constructor and the cells appendSource()
// creates, as these values index both.
enum Column { LocationColumn, ConnectionedColumn, FinishColumn };

const char* const kLayoutKey = "QZTimeAttendanceInputOfCollectionIOData";

int message(const char* key, int flags)
{
    return plugin::showSectionMessage(kImportLanguageSection, key, flags);
}

QString text(const char* key) { return plugin::sectionMessage(kImportLanguageSection, key); }

// A message box whose text is the key's text with the reason (what the log also holds) below it.
int messageWithReason(const char* key, const QString& reason, int flags)
{
    return plugin::showSectionText(kImportLanguageSection, text(key) + QStringLiteral("\n\n") + reason, flags);
}

// The message of a source that could not be opened or read.
const char* sourceMessageKey(SourceOpenError error)
{
    // None and NotDatabase share the final return. Callers do not pass None: the open path checks
    // for it first, and sourceFault() yields no such value. The switch has no default label, so a
    // compiler can warn when an enumerator is added without a key.
    switch (error) {
    case SourceOpenError::NotFound:
        return "SourceNotFound";
    case SourceOpenError::Folder:
        return "SourceIsFolder";
    case SourceOpenError::Damaged:
        return "SourceDamaged";
    case SourceOpenError::InUse:
        return "SourceInUse";
    case SourceOpenError::UnknownCollation:
        return "SourceUnknownCollation";
    case SourceOpenError::Changed:
        return "SourceChanged";
    case SourceOpenError::NotCopied:
        return "SourceNotCopied";
    case SourceOpenError::None:
    case SourceOpenError::NotDatabase:
        break;
    }
    return "SourceNotDatabase";
}

// An import that failed on its source, told as its opening would have been.
std::optional<SourceOpenError> sourceFault(ImportError error)
{
    // An empty result means the failure is not one of the source, which sends btnConvertClick() to
    // its busy or main-database message. SourceDamaged, for instance, becomes Damaged here and
    // then the key "SourceDamaged", the same text a failed open shows.
    switch (error) {
    case ImportError::SourceUnreadable:
        return SourceOpenError::NotDatabase;
    case ImportError::SourceDamaged:
        return SourceOpenError::Damaged;
    case ImportError::SourceInUse:
        return SourceOpenError::InUse;
    case ImportError::SourceUnknownCollation:
        return SourceOpenError::UnknownCollation;
    case ImportError::None:
    case ImportError::MainWriteFailed:
    case ImportError::Busy:
        break;
    }
    return std::nullopt;
}

QString programFile(const QString& name)
{
    // Path and name are joined with no separator, so the host's path has to end in one. An empty
    // name gives the program folder itself, and without the host function the name stays relative
    // to the working directory.
    return (GetProgramPath ? QString::fromUtf8(GetProgramPath()) : QString()) + name;
}

QString iniPath() { return programFile(QStringLiteral("QZMain.ini")); }

// The "1"/"0" cells of Connectioned and Finish are drawn as an OK or a cancel picture.
class FlagDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString value = index.data().toString();
        if (index.column() == LocationColumn || value.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        // The text is cleared but the item is still drawn, so background and selection look as in
        // other cells, without the digit showing under the picture.
        plain.text.clear();
        QStyle* style = plain.widget ? plain.widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        const QStyle::StandardPixmap picture =
            value == QLatin1String("1") ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton;
        // The picture is a square one pixel clear of the row's top and bottom, centred across the
        // cell: a row 24 pixels high gives a side of 22, starting 11 pixels left of the centre.
        const int side = option.rect.height() - 2;
        const QRect place(option.rect.center().x() - side / 2, option.rect.top() + 1, side, side);
        if (style)
            style->standardIcon(picture, nullptr, plain.widget).paint(painter, place);
    }
};

// A label's caption without the colon that ends it, as a message names the box it labels.
QString captionOf(const QLabel* label)
{
    // Each turn of the loop takes off one colon, ASCII or full-width, and then the blank before
    // it: "From :" becomes "From ", then "From". The label itself is not changed.
    QString caption = label->text().trimmed();
    while (caption.endsWith(QLatin1Char(':')) || caption.endsWith(QChar(0xFF1A)))
        caption = caption.chopped(1).trimmed();
    return caption;
}

QPushButton* commandButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

PunchImportWindow::PunchImportWindow(QSqlDatabase db, int rights, Variant variant, QWidget* parent)
    : QWidget(parent), m_db(std::move(db)), m_rights(rights), m_variant(variant)
{
    // Closing deletes the window, so it must be created with new and not be used after an accepted
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    const bool resultView = variant == Variant::ResultView;
    setObjectName(resultView ? QStringLiteral("frmTimeAttendanceIOImport") : QStringLiteral("frmDBConvert"));
    setWindowTitle(resultView ? tr("TimeAttendance IO Import") : tr("DURMA DB Convert"));

    auto* layout = new QVBoxLayout(this);
    auto* source = new QGridLayout;
    auto* pathLabel = new QLabel(tr("Source :"), this);
    pathLabel->setObjectName(QStringLiteral("lblSourcePath"));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("edtSourcePath"));
    m_path->setMinimumWidth(360);
    auto* browse = commandButton(this, "btnOpenSource", QStringLiteral("..."));
    browse->setFixedWidth(32);
    auto* add = commandButton(this, "btnAddDB", tr("Add"));
    auto* passwordLabel = new QLabel(tr("Password :"), this);
    passwordLabel->setObjectName(QStringLiteral("lblRawPass"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtRawPass"));
    m_password->setEchoMode(QLineEdit::Password);
    source->addWidget(pathLabel, 0, 0);
    source->addWidget(m_path, 0, 1);
    source->addWidget(browse, 0, 2);
    source->addWidget(add, 0, 3);
    source->addWidget(passwordLabel, 1, 0);
    source->addWidget(m_password, 1, 1);
    layout->addLayout(source);

    m_sources = new QStandardItemModel(0, 3, this);
    // These are field names, which showEvent() later uses as keys to look up the captions shown.
    m_sources->setHorizontalHeaderLabels(
        {QStringLiteral("Location"), QStringLiteral("Connectioned"), QStringLiteral("Finish")});
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dbgCollection"));
    m_grid->setModel(m_sources);
    m_grid->setItemDelegate(new FlagDelegate(m_grid));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(LocationColumn, QHeaderView::Stretch);
    m_grid->setMinimumHeight(160);
    auto* list = new QHBoxLayout;
    list->addWidget(m_grid, 1);
    m_delete = commandButton(this, "btnDeleteDB", tr("Delete"));
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(m_delete);
    listButtons->addStretch();
    list->addLayout(listButtons);
    layout->addLayout(list);

    auto* dates = new QHBoxLayout;
    m_from = new QDateEdit(this);
    m_from->setObjectName(QStringLiteral("dtpFrom"));
    m_to = new QDateEdit(this);
    m_to->setObjectName(QStringLiteral("dtpTo"));
    for (QDateEdit* edit : {m_from, m_to})
        qz::records::setupDateBox(edit);
    m_fromLabel = new QLabel(tr("From :"), this);
    m_fromLabel->setObjectName(QStringLiteral("lblFrom"));
    m_toLabel = new QLabel(tr("To :"), this);
    m_toLabel->setObjectName(QStringLiteral("lblTo"));
    dates->addWidget(m_fromLabel);
    dates->addWidget(m_from);
    dates->addWidget(m_toLabel);
    dates->addWidget(m_to);
    m_all = new QCheckBox(tr("All I/O Data Import"), this);
    m_all->setObjectName(QStringLiteral("chkAllImport"));
    dates->addWidget(m_all);
    dates->addStretch();
    layout->addLayout(dates);
    auto* months = new QHBoxLayout;
    months->setSpacing(2);
    for (int month = 1; month <= 12; ++month) {
        auto* button = commandButton(this, QStringLiteral("btn%1").arg(month).toLatin1().constData(), QString::number(month));
        button->setFixedWidth(34);
        months->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, month] { btnMonthClick(month); });
    }
    months->addStretch();
    layout->addLayout(months);

    auto* commands = new QHBoxLayout;
    m_convert = commandButton(this, "btnConvert", tr("Convert"));
    m_exit = commandButton(this, "btnExit", tr("Exit"));
    commands->addStretch();
    commands->addWidget(m_convert);
    commands->addWidget(m_exit);
    layout->addLayout(commands);

    auto* status = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("pnlCount"));
    m_count->setMinimumWidth(260);
    // The summary of a run may run to several lines (respelled numbers, rows not copied).
    m_count->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prbProcess"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(220);
    status->addWidget(m_count, 3);
    status->addWidget(m_progress, 1);
    layout->addLayout(status);

    connect(browse, &QPushButton::clicked, this, &PunchImportWindow::btnOpenSourceClick);
    connect(add, &QPushButton::clicked, this, &PunchImportWindow::btnAddDBClick);
    connect(m_delete, &QPushButton::clicked, this, &PunchImportWindow::btnDeleteDBClick);
    connect(m_all, &QCheckBox::clicked, this, &PunchImportWindow::chkAllImportClick);
    connect(m_convert, &QPushButton::clicked, this, &PunchImportWindow::btnConvertClick);
    connect(m_exit, &QPushButton::clicked, this, &PunchImportWindow::btnExitClick);

    // Needs m_convert, m_exit and m_delete to exist, so it comes after they are built; it also
    // applies the user's convert right from the start.
    setRunning(false);
    resize(720, 460);
}

void PunchImportWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_variant == Variant::RecordCollection && AddProgramRunEdit)
        AddProgramRunEdit(kRecordCollectionProgram, text("DatabaseConvertOK").toUtf8().constData());
    if (m_loaded)
        return;
    // Set once: a window hidden and shown again keeps its edited list, flags and dates.
    // closeEvent() also reads it to know that the list was loaded.
    m_loaded = true;
    if (SetupFormLanguage)
        SetupFormLanguage(this, kImportLanguageSection);
    plugin::playCue(PlaySoundOpen);
    // Each header's field name is replaced by its caption. A second pass would look up captions by
    // captions, so this has to stay in the part that runs once.
    for (int column = 0; column < m_sources->columnCount(); ++column)
        m_sources->setHeaderData(column, Qt::Horizontal,
                                 records::fieldCaption(kImportLanguageSection,
                                                       m_sources->headerData(column, Qt::Horizontal).toString()));
    loadSources();
    if (GetDBGridView)
        GetDBGridView(m_grid, kLayoutKey);
    const QDate today = QDate::currentDate();
    m_from->setDate(QDate(today.year(), today.month(), 1));
    m_to->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
}

void PunchImportWindow::closeEvent(QCloseEvent* event)
{
    // A run ends before the window goes; the list is stored when it closes.
    if (m_running) {
        // btnConvertClick() may still be in its loop, and an accepted close would delete the
        // window and the members that loop uses.
        event->ignore();
        return;
    }
    if (SetDBGridView)
        SetDBGridView(m_grid, kLayoutKey);
    // A window closed without having been shown holds an empty list, which would overwrite the
    // stored one.
    if (m_loaded)
        saveSourceList(iniPath(), locations());
    plugin::playCue(PlaySoundClose);
    event->accept();
}

void PunchImportWindow::loadSources()
{
    m_sources->removeRows(0, m_sources->rowCount());
    for (const QString& location : loadSourceList(iniPath()))
        appendSource(location);
}

QStringList PunchImportWindow::locations() const
{
    QStringList result;
    for (int row = 0; row < m_sources->rowCount(); ++row)
        result << m_sources->item(row, LocationColumn)->text();
    return result;
}

void PunchImportWindow::appendSource(const QString& location)
{
    // All three cells are created here because setFlag() and locations() rely on item() finding
    // one; it returns null for a cell that was never set.
    m_sources->appendRow({new QStandardItem(location), new QStandardItem(QStringLiteral("0")),
                          new QStandardItem(QStringLiteral("0"))});
}

void PunchImportWindow::setFlag(int row, int column, bool on)
{
    m_sources->item(row, column)->setText(on ? QStringLiteral("1") : QStringLiteral("0"));
}

void PunchImportWindow::btnOpenSourceClick()
{
    plugin::playCue(PlaySoundOpen);
    // Without a typed location the dialog starts in the home folder, not wherever the program runs.
    const QString start = m_path->text().trimmed().isEmpty() ? QDir::homePath() : m_path->text();
    const QString file = askOpenFile(this, tr("Source database"), start, tr("Database File (*.mdb *.db)"));
    if (!file.isEmpty())
        m_path->setText(file);
}

void PunchImportWindow::btnAddDBClick()
{
    const QString location = m_path->text();
    // Locations are compared as exact text, and a duplicate is reported before the extension is
    // checked. The box is cleared only after a successful add, so a refused entry can be
    // corrected.
    if (locations().contains(location)) {
        plugin::playCue(PlaySoundQuestion);
        message("DuplicatedSelected", 64);
    } else if (isSourceLocation(location)) {
        appendSource(location);
        m_path->clear();
    } else {
        message("SelectDatabaseAgain", 64);
    }
}

void PunchImportWindow::btnDeleteDBClick()
{
    const QModelIndex current = m_grid->currentIndex();
    if (m_sources->rowCount() == 0)
        return;
    // Without a current row the first one goes; the check above makes sure that row 0 exists.
    // Delete is disabled during a run, as btnConvertClick() walks the rows by index.
    m_sources->removeRow(current.isValid() ? current.row() : 0);
}

void PunchImportWindow::btnMonthClick(int month)
{
    // The year comes from the From box, not from today: with From at 15 March 2023, button 2 gives
    // 1 to 28 February 2023.
    const QDate first(m_from->date().year(), month, 1);
    m_from->setDate(first);
    m_to->setDate(QDate(first.year(), month, first.daysInMonth()));
}

void PunchImportWindow::chkAllImportClick()
{
    m_from->setEnabled(!m_all->isChecked());
    m_to->setEnabled(!m_all->isChecked());
}

void PunchImportWindow::btnExitClick() { close(); }

void PunchImportWindow::setRunning(bool running)
{
    m_running = running;
    // Convert also needs the kConvertRight bit in the user's rights, so the end of a run does not
    // enable it for a user who lacks it.
    m_convert->setEnabled(!running && (m_rights & kConvertRight));
    m_exit->setEnabled(!running);
    m_delete->setEnabled(!running);
}

void PunchImportWindow::showCount(const QString& value)
{
    m_count->setText(value);
    // The import runs inside the click handler, so an ordinary update would wait for the event
    // loop; repaint() draws the text at once.
    m_count->repaint();
}

void PunchImportWindow::showProgress(Pass pass, int done, int total)
{
    // m_pass holds the pass last reported, so this branch runs once per change of pass.
    // btnConvertClick() sets it back to Devices for each source; otherwise the next source would
    // start as if a pass had just ended.
    if (pass != m_pass) {
        // The pass before this one is done.
        showCount(text(m_pass == Pass::Devices ? "ImportDeviceOK" : "ImportDoorOK"));
        if (pass == Pass::Punches)
            showCount(text("DataCollecting"));
        m_pass = pass;
    }
    // The range is one longer than the row count and the value is one ahead of done: for 600 rows
    // the range is 0 to 601, the first row shows 2 and the last fills the bar.
    if (done == 1)
        m_progress->setRange(0, total + 1);
    // The window is repainted every few hundred rows, and at the last row of a pass.
    if (done % 256 != 0 && done != total && done != 1)
        return;
    // With 600 rows the bar is drawn at rows 1, 256, 512 and 600.
    m_progress->setValue(done + 1);
    m_progress->repaint();
    showCount(QStringLiteral("%1/%2").arg(done).arg(total));
}

QString PunchImportWindow::countsText(const ImportCounts& counts) const
{
    QString shown = text("ImportCounts").arg(counts.appended).arg(counts.skipped).arg(counts.failed);
    // Doors whose device is not in the source are not copied; their punches count as failed.
    if (counts.doorsFailed > 0)
        shown += QLatin1Char(' ') + text("ImportDoorsFailed").arg(counts.doorsFailed);
    // The holder numbers written as the holder table spells them: a punch under two spellings
    // of one number is one punch of that holder.
    if (!counts.respelled.isEmpty()) {
        QStringList named;
        // Only the first kNamedFailures pairs are named, while the number in the message counts
        // all of them. The two-argument arg() fills both places in one pass, so a "%2" inside a
        // source number is left as it is.
        for (const auto& [source, stored] : counts.respelled.mid(0, kNamedFailures))
            named << text("ImportRespelledAs").arg(source, stored);
        shown += QLatin1Char('\n') + text("ImportRespelled").arg(counts.respelled.size()).arg(named.join(QStringLiteral(", ")));
    }
    // The devices, doors and punches not copied: the first few, and why.
    if (!counts.failedRows.isEmpty())
        shown += QLatin1Char('\n') + text("ImportFailedRows").arg(counts.failedRows.join(QLatin1Char('\n')));
    return shown;
}

void PunchImportWindow::btnConvertClick()
{
    // A range that ends before it starts holds no day: it is refused, the boxes kept as typed.
    if (!m_all->isChecked() && m_from->date() > m_to->date()) {
        plugin::playCue(PlaySoundError);
        plugin::showSectionText(kImportLanguageSection,
                                text("ImportRangeReversed")
                                    .arg(captionOf(m_fromLabel), records::dateText(m_from->date()),
                                         captionOf(m_toLabel), records::dateText(m_to->date())),
                                48);
        return;
    }
    // The automatic import waits while this one runs, and this one waits for an attempt of the
    // automatic import that runs on this workstation, and for an import of punches that another
    // workstation runs.
    const ImportActivity activity(programFile(QString()));
    // Set before the wait, so that the window cannot be closed while it waits. Each return from
    // here on has to call setRunning(false), or the window would stay locked. The activity object
    // lives until the function returns, so it also covers the message boxes.
    setRunning(true);
    m_count->clear();
    if (!waitForAutomaticImport(programFile(QString()), m_count, text("ImportWaitsForAutomatic"))) {
        m_count->clear();
        plugin::playCue(PlaySoundError);
        messageWithReason("ImportBusy", text("ImportAutomaticRunning"), 48);
        setRunning(false);
        return;
    }
    // Flags from an earlier run are cleared only now, after the wait succeeded, so a refused run
    // leaves the old result in the grid.
    for (int row = 0; row < m_sources->rowCount(); ++row) {
        setFlag(row, ConnectionedColumn, false);
        setFlag(row, FinishColumn, false);
    }
    const QString password = m_password->text().trimmed();
    PunchSelection selection;
    selection.all = m_all->isChecked();
    selection.from = m_from->date();
    selection.to = m_to->date();

    ImportCounts total;
    int lastSelected = 0;
    bool stopped = false;
    for (int row = 0; row < m_sources->rowCount() && !stopped; ++row) {
        // A fresh object per row: its destructor closes the connection and drops the temporary
        // copy before the next source is opened. It has to outlive importSource(), which is given
        // its connection.
        SourceDatabase source(programFile(QLatin1String(mdb::kReaderProgram)));
        QString detail;
        const SourceOpenError opened =
            source.open(m_sources->item(row, LocationColumn)->text().trimmed(), password, &detail);
        if (opened != SourceOpenError::None) {
            qWarning("Punch import: %s", qPrintable(detail));
            plugin::playCue(PlaySoundError);
            messageWithReason(sourceMessageKey(opened), detail, 48);
            stopped = true;
            break;
        }
        setFlag(row, ConnectionedColumn, true);
        m_pass = Pass::Devices;
        ImportCounts counts;
        const ImportError result = importSource(m_db, source.db(), selection, &counts, &detail,
                                                [this](Pass pass, int done, int n) { showProgress(pass, done, n); },
                                                windowWait(m_count, text("ImportWaits")));
        if (result != ImportError::None) {
            qWarning("Punch import: %s", qPrintable(detail));
            plugin::playCue(PlaySoundError);
            // A source fault gets the same text as a failed open. Busy keeps its own message, and
            // MainWriteFailed falls to the last branch, where the reason goes into the text
            // instead of below it.
            if (const std::optional<SourceOpenError> fault = sourceFault(result))
                messageWithReason(sourceMessageKey(*fault), detail, 16);
            else if (result == ImportError::Busy)
                messageWithReason("ImportBusy", detail, 48);
            else // the main database's own reason tells the user what to put right
                plugin::showSectionText(kImportLanguageSection, text("ImportDatabaseError").arg(detail), 16);
            stopped = true;
            break;
        }
        // Reached only by a source that succeeded, so the counts of a failed one are left out of
        // the total.
        total += counts;
        lastSelected = counts.punchesSelected;
        // Finish stays off when the import succeeded but selected no punches, so the grid tells
        // such a source from one with data.
        if (lastSelected > 0)
            setFlag(row, FinishColumn, true);
        else
            showCount(text("ZeroIOData"));
    }
    if (m_sources->rowCount() > 0) {
        // After a stop the counts appear without a leading phrase, since an error box has already
        // told why; they cover the sources finished before it.
        QString summary = countsText(total);
        m_progress->setValue(0);
        if (!stopped && lastSelected > 0) {
            summary = text("ImportFinished") + QLatin1Char(' ') + summary;
        } else if (!stopped) {
            summary = text("ZeroIOData") + QLatin1Char(' ') + summary;
        }
        showCount(summary);
    }
    setRunning(false);
}

// Both subclasses only fix the variant, which decides the object name, the title and whether
// showEvent() calls AddProgramRunEdit.
TfrmTimeAttendanceIOImport::TfrmTimeAttendanceIOImport(QSqlDatabase db, int rights, QWidget* parent)
    : PunchImportWindow(std::move(db), rights, Variant::ResultView, parent)
{
}

TfrmDBConvert::TfrmDBConvert(QSqlDatabase db, int rights, QWidget* parent)
    : PunchImportWindow(std::move(db), rights, Variant::RecordCollection, parent)
{
}

} // namespace qz::punchimport
