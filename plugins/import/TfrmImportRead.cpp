/*
 * Imports the door events of a date range from the source into the main database. The range is set
 * in the date boxes or by a month button; the import click checks it, reopens the source, waits
 * for other imports, runs importEventRange and reports through endImport. m_running is shared by
 * the click, which does not start while it is set, and by the close event, which hands it to
 * closeImportWindow.
 */
#include "TfrmImportRead.h"

#include "qz/Binders.h"
#include "qz/ImportActivity.h"
#include "qz/accessimport/EventImport.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/punchimport/ImportWait.h"
#include "qz/records/DateBox.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::accessimport {

TfrmImportRead::TfrmImportRead(Build build, QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_texts(build), m_db(std::move(db)), m_rights(rights)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmImportRead"));
    setWindowTitle(tr("Import I/O Data"));
    auto* layout = new QVBoxLayout(this);
    m_range = new QGroupBox(tr("Date Range"), this);
    m_range->setObjectName(QStringLiteral("gbDate"));
    QGroupBox* range = m_range;
    auto* grid = new QGridLayout(range);
    m_start = new QDateEdit(range);
    m_start->setObjectName(QStringLiteral("dtStart"));
    m_end = new QDateEdit(range);
    m_end->setObjectName(QStringLiteral("dtEnd"));
    for (QDateEdit* edit : {m_start, m_end})
        records::setupDateBox(edit);
    m_to = new QLabel(tr("to"), range);
    m_to->setObjectName(QStringLiteral("lblTo"));
    auto* dates = new QHBoxLayout;
    dates->addWidget(m_start);
    dates->addWidget(m_to);
    dates->addWidget(m_end);
    dates->addStretch();
    // Seven columns wide, to span the month label and the six month buttons of a row below.
    grid->addLayout(dates, 0, 0, 1, 7);
    auto* month = new QLabel(tr("Month") + QChar(0xFF1A), range);
    month->setObjectName(QStringLiteral("lblMonth"));
    grid->addWidget(month, 1, 0, 2, 1);
    for (int m = 1; m <= 12; ++m) {
        auto* button = new QPushButton(QString::number(m), range);
        button->setObjectName(QStringLiteral("btnMonth%1").arg(m));
        button->setAutoDefault(false);
        button->setFixedWidth(34);
        // Six months a row, starting at row 1 and column 1: month 8 gives 1 + 7 / 6 = 2 and 1 + 7
        // % 6 = 2, the second button of the second button row.
        grid->addWidget(button, 1 + (m - 1) / 6, 1 + (m - 1) % 6);
        connect(button, &QPushButton::clicked, this, [this, m] { btnMonth1Click(m); });
    }
    layout->addWidget(range);
    auto* commands = new QHBoxLayout;
    m_import = commandButton(this, "btnImport", tr("OK"));
    m_close = commandButton(this, "btnClose", tr("Close"));
    commands->addStretch();
    commands->addWidget(m_import);
    commands->addWidget(m_close);
    layout->addStretch();
    layout->addLayout(commands);
    m_status = addStatusPanels(this, layout, 150);
    connect(m_import, &QPushButton::clicked, this, &TfrmImportRead::btnImportClick);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    m_import->setEnabled(rights & kOkRight);
    // The source is opened by each import, so that it reads the source as it is then.
    resize(430, 300);
}

void TfrmImportRead::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showFirstTime(this, m_shown, m_texts, [this] {
        m_start->setDate(QDate::currentDate());
        m_end->setDate(QDate::currentDate());
    });
}

void TfrmImportRead::closeEvent(QCloseEvent* event) { closeImportWindow(event, m_running); }

// The year comes from the start box, whatever year the end box shows. daysInMonth allows for leap
// years: month 2 with a start date in 2024 gives 2024-02-01 to 2024-02-29.
void TfrmImportRead::btnMonth1Click(int month)
{
    const QDate first(m_start->date().year(), month, 1);
    m_start->setDate(first);
    m_end->setDate(QDate(first.year(), month, first.daysInMonth()));
}

void TfrmImportRead::btnImportClick()
{
    if (m_running)
        return;
    // A range that ends before it starts holds no day: it is refused with the boxes named as the
    // window shows them.
    if (m_start->date() > m_end->date()) {
        plugin::playCue(PlaySoundError);
        plugin::showSectionText(m_texts.section(),
                                m_texts.text("ImportRangeReversed")
                                    .arg(m_range->title(), records::dateText(m_start->date()), m_to->text(),
                                         records::dateText(m_end->date())),
                                48);
        return;
    }
    setCursor(Qt::WaitCursor);
    refreshSource(m_texts.build(), eventTables(m_texts.build()), m_source, &m_sourceError);
    unsetCursor();
    // m_source is dereferenced further down without another check, so a source that did not open
    // has to be stopped here, with m_sourceError as the reason.
    if (!beginImport(this, m_texts, m_source.get(), m_sourceError, m_running, m_status, "ImportIOData",
                     {m_import, m_close}))
        return;
    // The automatic import waits while this one runs, and this one waits for an attempt of the
    // automatic import that runs on this workstation, and for an import of punches that another
    // workstation runs.
    const ImportActivity activity(programFile(QString()));
    EventCounts counts;
    QString error;
    // Starts as Main, so a failure that leaves side untouched is reported as ImportDatabaseError.
    FailedSide side = FailedSide::Main;
    bool imported = false;
    // When this wait fails nothing is imported: counts stay as created, imported stays false, and
    // Busy selects the ImportBusy text with the reason in error.
    if (!punchimport::waitForAutomaticImport(programFile(QString()), m_status.info, m_texts.text("ImportWaitsForAutomatic"))) {
        side = FailedSide::Busy;
        error = m_texts.text("ImportAutomaticRunning");
    } else {
        ImportProgress progress(m_texts, m_status);
        imported = importEventRange(m_texts.build(), m_db, m_source->db(), m_start->date(), m_end->date(), &counts,
                                    &error, [&](int done, int total) { progress.move(done, total); }, &side,
                                    punchimport::windowWait(m_status.info, m_texts.text("ImportWaits")));
        // Closed before endImport, which receives the same status panels for the result.
        progress.close();
    }
    const char* failure = side == FailedSide::Source ? "ImportSourceError"
                          : side == FailedSide::Busy ? "ImportBusy"
                                                     : "ImportDatabaseError";
    // Reached after success and failure alike, with the same m_running and buttons that
    // beginImport received. A return added between the two calls would skip this step.
    endImport(this, m_texts, m_running, m_status, {m_import, m_close}, imported, failure, error,
              eventCountsText(m_texts.text("ImportEventCounts"), counts, m_texts.text("ImportFailedRows")));
}

} // namespace qz::accessimport
