/*
 * Copies the departments, holders and cards of the access source into the program's database, as
 * far as their boxes are ticked. btnImportClick carries the whole run: it refreshes the source,
 * lets beginImport lock the window, reads the rows, writes them and hands counts or error to
 * endImport. Reading and writing are separate calls, and nothing is written unless the reading
 * succeeded. The running flag set in between also makes closeEvent refuse to close the window.
 */
#include "TfrmImportData.h"

#include "qz/ImportActivity.h"
#include "qz/accessimport/DataImport.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qz::accessimport {

TfrmImportData::TfrmImportData(Build build, QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_texts(build), m_db(std::move(db)), m_rights(rights)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmImportData"));
    setWindowTitle(tr("Import Basic Data"));
    auto* layout = new QVBoxLayout(this);
    // All boxes sit on this panel, so disabling it alone locks the choices during a run.
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlMain"));
    auto* grid = new QGridLayout(m_panel);
    m_departments = addBox(grid, 0, 0, "chkDepartmentData", tr("DepartmentData"), true);
    m_holders = addBox(grid, 1, 0, "chkHolderData", tr("HolderData"), true);
    m_cards = addBox(grid, 2, 0, "chkCardData", tr("CardData"), true);
    m_overDepartments = addBox(grid, 0, 1, "chkOverDepartmentData", tr("OverDepartmentData"), false);
    m_overHolders = addBox(grid, 1, 1, "chkOverHolderData", tr("OverHolderData"), false);
    m_overCards = addBox(grid, 2, 1, "chkOverCardData", tr("OverCardData"), false);
    // Only this build offers a choice of holder key; for the others m_jobTitle stays null, which
    // btnImportClick tests. The two buttons share a parent, so Qt lets only one of them be
    // checked.
    if (build == Build::GAVREL) {
        auto* holderNo = new QRadioButton(tr("HolderNo"), m_panel);
        holderNo->setObjectName(QStringLiteral("rtnHolderNo"));
        holderNo->setChecked(true);
        m_jobTitle = new QRadioButton(tr("JobTitle"), m_panel);
        m_jobTitle->setObjectName(QStringLiteral("rtnJobTitle"));
        grid->addWidget(holderNo, 0, 2);
        grid->addWidget(m_jobTitle, 1, 2);
    }
    layout->addWidget(m_panel);
    auto* commands = new QHBoxLayout;
    m_import = commandButton(this, "btnImport", tr("Import"));
    auto* exit = commandButton(this, "btnExit", tr("Exit"));
    commands->addStretch();
    commands->addWidget(m_import);
    commands->addWidget(exit);
    layout->addLayout(commands);
    m_status = addStatusPanels(this, layout, 200);
    connect(m_import, &QPushButton::clicked, this, &TfrmImportData::btnImportClick);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    m_import->setEnabled(rights & kOkRight);
    // The source is opened by each import, so that it reads the source as it is then.
    resize(520, 235);
}

QCheckBox* TfrmImportData::addBox(QGridLayout* grid, int row, int column, const char* name, const QString& caption,
                                  bool checked)
{
    auto* box = new QCheckBox(caption, m_panel);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    grid->addWidget(box, row, column);
    return box;
}

void TfrmImportData::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showFirstTime(this, m_shown, m_texts);
}

void TfrmImportData::closeEvent(QCloseEvent* event) { closeImportWindow(event, m_running); }

QString TfrmImportData::countsText(const DataCounts& counts) const
{
    const auto step = [this](const char* key, const StepCounts& c) {
        // The last number joins the rows skipped and the rows that failed: 5 appended, 2
        // rewritten, 10 kept, 1 skipped and 3 failed fill the text with 5, 2, 10 and 4.
        return m_texts.text(key).arg(c.appended).arg(c.rewritten).arg(c.kept).arg(c.skipped + c.failed);
    };
    QString text = step("ImportDepartmentCounts", counts.departments) + QLatin1Char(' ')
        + step("ImportHolderCounts", counts.holders) + QLatin1Char(' ') + step("ImportCardCounts", counts.cards);
    const QStringList failed = counts.departments.failedRows + counts.holders.failedRows + counts.cards.failedRows;
    if (!failed.isEmpty())
        text += QLatin1Char('\n') + m_texts.text("ImportRowsNotWritten").arg(failed.join(QLatin1Char('\n')));
    const QStringList cut = counts.departments.cutRows + counts.holders.cutRows;
    // The joined rows are filled in last, so a percent sign in a name is not taken for a place
    // marker.
    if (!cut.isEmpty())
        text += QLatin1Char('\n')
            + m_texts.text("ImportNamesCut").arg(counts.departments.cut + counts.holders.cut).arg(cut.join(QLatin1Char('\n')));
    return text;
}

void TfrmImportData::btnImportClick()
{
    // Tested before the refresh, because a call that arrives during a run would otherwise replace
    // m_source while rows are being read from it.
    if (m_running)
        return;
    setCursor(Qt::WaitCursor);
    // The result needs no test here: after a failure m_source is null, and beginImport then shows
    // m_sourceError.
    refreshSource(m_texts.build(), dataTables(m_texts.build()), m_source, &m_sourceError);
    unsetCursor();
    if (!beginImport(this, m_texts, m_source.get(), m_sourceError, m_running, m_status, "ImportHolderData",
                     {m_panel, m_import}))
        return;
    // The automatic import waits while this one runs.
    const ImportActivity activity(programFile(QString()));
    DataSteps steps;
    steps.departments = m_departments->isChecked();
    steps.holders = m_holders->isChecked();
    steps.cards = m_cards->isChecked();
    steps.overDepartments = m_overDepartments->isChecked();
    steps.overHolders = m_overHolders->isChecked();
    steps.overCards = m_overCards->isChecked();
    const HolderKey key = m_jobTitle && m_jobTitle->isChecked() ? HolderKey::JobTitle : HolderKey::HolderNo;
    const RepairNames names = {m_texts.text("DefineDepartmentName"), m_texts.text("DefineTitleName"),
                               m_texts.text("DefineTypeName")};
    DataRows rows;
    DataCounts counts;
    QString error;
    // Kept apart from the result of the writing, because it decides below whether the source or
    // the database is named in the failure message.
    const bool read = readDataRows(m_texts.build(), m_source->db(), steps, key, &rows, &error);
    // Each step shows its own title and progress window.
    ImportProgress progress(m_texts, m_status);
    const auto taken = [&](DataStep step, int done, int total) {
        if (done == 1) {
            // Indexed by DataStep, so the titles have to stay in the order of that enum.
            static const char* const kTitles[] = {"ImportDepartmentData", "ImportHolderData", "ImportCardData"};
            m_status.title->setText(m_texts.text(kTitles[int(step)]));
        }
        // Comes after the title is set, since move opens the progress window at row 1 with the
        // text it finds in the title panel.
        progress.move(done, total);
    };
    const bool imported = read && importData(m_db, rows, steps, names, QDate::currentDate(), &counts, &error, taken);
    // Closed here and not left to the destructor, which would run only after endImport and leave
    // the progress window standing behind a failure's message box.
    progress.close();
    // The counts are put together in either case, but endImport shows them only after a success.
    endImport(this, m_texts, m_running, m_status, {m_panel, m_import}, imported,
              read ? "ImportDatabaseError" : "ImportSourceError", error, countsText(counts));
}

} // namespace qz::accessimport
