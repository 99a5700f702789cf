/*
 * Computes, prints and exports working time for a period and a scope chosen by two independent
 * groups of radio buttons. View and Export both turn the widgets into values through period() and
 * scope(), which show their own message and return nullopt when a choice is refused, so the
 * callers just stop. View then runs the computation, reads the rows back, saves them to the data
 * file and opens the report, while Export goes straight to the stored rows and writes a workbook.
 * m_departments and m_holderNos follow the order of the box items and must be refilled together
 * with them.
 */
#include "TfrmTimeAttendanceWorkingTime.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"
#include "AttendanceReportWindow.h"
#include "WorkTimeReport.h"
#include "WorkTimeRun.h"

#include "qz/Binders.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/DateBox.h"
#include "qz/reportdata/ReportDataFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace qz::attendance {

namespace {

// Also names the data file, in both modes; kDateTemplate only selects the other report layout.
const QString kYearTemplate = QStringLiteral("AttendanceWorkingTime");
const QString kDateTemplate = QStringLiteral("AttendanceWorkingTimeByDate");

// Handed to workTimeWorkbook() as a callback, so that the workbook's captions come from the
// attendance section's texts.
QString columnCaption(const QString& key)
{
    return records::fieldCaption(kAttendanceSection, key);
}

} // namespace

// Builds the widgets and sets the starting state; the department and holder boxes stay empty until
// showEvent() fills them.
TfrmTimeAttendanceWorkingTime::TfrmTimeAttendanceWorkingTime(QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_db(std::move(db)), m_rights(rights)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendanceWorkingTime"));
    setWindowTitle(tr("Working Time Statistical"));
    m_dataFile = new reportdata::ReportDataFile(reportdata::ReportDataFile::programReportFolder(), kYearTemplate, this);
    auto* outer = new QVBoxLayout(this);

    // The period: a year, or a date range with its month buttons.
    auto* periodBox = new QGroupBox(this);
    periodBox->setObjectName(QStringLiteral("gbPeriod"));
    auto* periodLayout = new QGridLayout(periodBox);
    // Radio buttons with the same parent exclude one another, so rbYear and rbDate form one group
    // in this box and the scope buttons another in theirs.
    rbYear = new QRadioButton(tr("By Year"), periodBox);
    rbYear->setObjectName(QStringLiteral("rbYear"));
    rbYear->setChecked(true);
    cmbYear = new QComboBox(periodBox);
    cmbYear->setObjectName(QStringLiteral("cmbYear"));
    // Must come before the lines below: a box that is not editable has no lineEdit(), and
    // setCurrentText() would then accept listed years only.
    cmbYear->setEditable(true);
    for (int year = 1991; year <= 2030; ++year)
        cmbYear->addItem(QString::number(year));
    // The list is only an offer; any year from 1 to 9999 can be typed. The validator does not keep
    // the box from being left empty, so period() parses the text again.
    cmbYear->lineEdit()->setValidator(new QIntValidator(1, 9999, cmbYear));
    cmbYear->setCurrentText(QString::number(QDate::currentDate().year()));
    rbDate = new QRadioButton(tr("By Date"), periodBox);
    rbDate->setObjectName(QStringLiteral("rbDate"));
    dtpStart = new QDateEdit(QDate(QDate::currentDate().year(), 1, 1), periodBox);
    dtpStart->setObjectName(QStringLiteral("dtpStart"));
    dtpEnd = new QDateEdit(QDate(QDate::currentDate().year(), 12, 31), periodBox);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    for (QDateEdit* box : {dtpStart, dtpEnd})
        records::setupDateBox(box);
    auto* startLabel = new QLabel(tr("StartDate :"), periodBox);
    startLabel->setObjectName(QStringLiteral("lblStart"));
    auto* endLabel = new QLabel(tr("EndDate :"), periodBox);
    endLabel->setObjectName(QStringLiteral("lblEnd"));
    periodLayout->addWidget(rbYear, 0, 0);
    periodLayout->addWidget(cmbYear, 0, 1);
    periodLayout->addWidget(rbDate, 1, 0);
    periodLayout->addWidget(startLabel, 1, 1);
    periodLayout->addWidget(dtpStart, 1, 2);
    periodLayout->addWidget(endLabel, 1, 3);
    periodLayout->addWidget(dtpEnd, 1, 4);
    auto* months = new QHBoxLayout;
    // Each button passes its month to btn1Click(), which also switches to the date mode.
    addMonthButtons(months, periodBox, 36, [this](int month) { btn1Click(month); });
    periodLayout->addLayout(months, 2, 0, 1, 6);
    periodLayout->setColumnStretch(5, 1);
    outer->addWidget(periodBox);

    // The scope: every department the user may see, one department or one of its holders.
    auto* scopeBox = new QGroupBox(this);
    scopeBox->setObjectName(QStringLiteral("gbSelect"));
    auto* scopeLayout = new QGridLayout(scopeBox);
    // With this button checked, scope() ignores both boxes below.
    rbAll = new QRadioButton(tr("ALL Department"), scopeBox);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbAll->setChecked(true);
    rbDepartment = new QRadioButton(tr("By Department"), scopeBox);
    rbDepartment->setObjectName(QStringLiteral("rbDepartment"));
    cmbDepartment = new QComboBox(scopeBox);
    cmbDepartment->setObjectName(QStringLiteral("cmbDepartment"));
    rabHolder = new QRadioButton(tr("By Holder"), scopeBox);
    rabHolder->setObjectName(QStringLiteral("rabHolder"));
    cmbHolder = new QComboBox(scopeBox);
    cmbHolder->setObjectName(QStringLiteral("cmbHolder"));
    scopeLayout->addWidget(rbAll, 0, 0);
    scopeLayout->addWidget(rbDepartment, 1, 0);
    scopeLayout->addWidget(cmbDepartment, 1, 1);
    scopeLayout->addWidget(rabHolder, 2, 0);
    scopeLayout->addWidget(cmbHolder, 2, 1);
    scopeLayout->setColumnStretch(1, 1);
    outer->addWidget(scopeBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnView = new QPushButton(tr("View(&V)"), this);
    btnView->setObjectName(QStringLiteral("btnView"));
    btnExport = new QPushButton(tr("Export"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    auto* btnCloseNew = new QPushButton(tr("Close"), this);
    btnCloseNew->setObjectName(QStringLiteral("btnCloseNew"));
    buttons->addWidget(btnView);
    buttons->addWidget(btnExport);
    buttons->addWidget(btnCloseNew);
    outer->addLayout(buttons);
    // Printing and exporting take the Print right.
    btnView->setEnabled((rights & kAnalyzeRight) != 0);
    btnExport->setEnabled((rights & kAnalyzeRight) != 0);

    // clicked comes from the user only, not from setChecked(); code that checks a button itself
    // has to call rbYearClick() afterwards.
    connect(rbYear, &QRadioButton::clicked, this, &TfrmTimeAttendanceWorkingTime::rbYearClick);
    connect(rbDate, &QRadioButton::clicked, this, &TfrmTimeAttendanceWorkingTime::rbYearClick);
    connect(cmbDepartment, &QComboBox::currentIndexChanged, this, &TfrmTimeAttendanceWorkingTime::cmbDepartmentChange);
    // Choosing this button reloads the holders of the department already shown, without a change
    // of index.
    connect(rbDepartment, &QRadioButton::clicked, this, &TfrmTimeAttendanceWorkingTime::cmbDepartmentChange);
    // activated is sent only for a choice by the user, so refilling the box from code does not
    // switch the scope to one holder.
    connect(cmbHolder, &QComboBox::activated, this, [this] { rabHolder->setChecked(true); });
    connect(btnView, &QPushButton::clicked, this, &TfrmTimeAttendanceWorkingTime::btnViewClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmTimeAttendanceWorkingTime::btnExportClick);
    connect(btnCloseNew, &QPushButton::clicked, this, &QWidget::close);
    // Sets the first enabled state, as checking rbYear above sent no clicked signal.
    rbYearClick();
    setFixedSize(sizeHint()); // a window of fixed size, as large as its content
}

bool TfrmTimeAttendanceWorkingTime::byDate() const
{
    return rbDate->isChecked();
}

// Serves both period buttons: it reads the mode from byDate() and enables only the inputs of that
// mode.
void TfrmTimeAttendanceWorkingTime::rbYearClick()
{
    cmbYear->setEnabled(!byDate());
    dtpStart->setEnabled(byDate());
    dtpEnd->setEnabled(byDate());
}

// Puts the month's range into the date boxes and moves to the date mode, whichever mode was
// active.
void TfrmTimeAttendanceWorkingTime::btn1Click(int month)
{
    setMonthRange(dtpStart, dtpEnd, month);
    rbDate->setChecked(true);
    rbYearClick();
}

// Loads the departments the user may see, then the holders of the first one. A failed read leaves
// both m_departments and the box empty.
void TfrmTimeAttendanceWorkingTime::fillDepartments()
{
    const auto permitted = pickers::loadLoginUserDepartments(m_db, kAttendanceSection);
    m_departments = permitted ? permitted->departments : std::vector<pickers::DepartmentEntry>{};
    // clear() and the first addItem() would each report a new index; blocked, the holders are
    // loaded once by the direct call below.
    const QSignalBlocker blocker(cmbDepartment);
    cmbDepartment->clear();
    for (const pickers::DepartmentEntry& department : m_departments)
        cmbDepartment->addItem(department.name);
    cmbDepartment->setCurrentIndex(cmbDepartment->count() > 0 ? 0 : -1);
    cmbDepartmentChange();
}

// Keeps cmbHolder and m_holderNos in step with the department; index -1 passes an empty department
// number.
void TfrmTimeAttendanceWorkingTime::cmbDepartmentChange()
{
    const int index = cmbDepartment->currentIndex();
    fillHolderBox(cmbHolder, m_holderNos, m_db,
                  index >= 0 && size_t(index) < m_departments.size() ? m_departments[size_t(index)].number : QString(),
                  u':');
}

// Unlike the supervisor window, a date range may cross years and is not widened to whole months:
// 2024-11-15 to 2025-02-10 is computed for exactly those days.
std::optional<worktime::WorkTimePeriod> TfrmTimeAttendanceWorkingTime::period()
{
    if (!byDate()) {
        // An empty box or a year 0 is no year: it is refused by name, never computed as one.
        const QString text = cmbYear->currentText().trimmed();
        bool ok = false;
        const int year = text.toInt(&ok);
        // toInt() clears ok for an empty text, so this one test covers an empty box, text that is
        // no number and a year below 1.
        if (!ok || year < 1) {
            showError("WorkTimeYearInvalid", text);
            return std::nullopt;
        }
        return worktime::WorkTimePeriod::wholeYear(year);
    }
    // Equal dates pass as a period of one day. A refused range is set to the start day, but
    // nothing runs until the user clicks again.
    if (dtpEnd->date() < dtpStart->date()) {
        playSound(qz::PlaySoundError);
        messageBox("WorkTimeDateInvalid", 16);
        dtpEnd->setDate(dtpStart->date());
        return std::nullopt;
    }
    return worktime::WorkTimePeriod{dtpStart->date(), dtpEnd->date()};
}

// Checks the user's rights at the moment of the click, since the boxes may have been filled long
// before.
std::optional<worktime::WorkTimeScope> TfrmTimeAttendanceWorkingTime::scope()
{
    worktime::WorkTimeScope chosen;
    if (rbDepartment->isChecked() || rabHolder->isChecked()) {
        const int department = cmbDepartment->currentIndex();
        const int holder = cmbHolder->currentIndex();
        // The holder index counts only when one holder is asked for; a department without holders
        // is still a valid choice.
        if (department < 0 || size_t(department) >= m_departments.size()
            || (rabHolder->isChecked() && (holder < 0 || holder >= m_holderNos.size()))) {
            messageBox("WorkTimeNoChoice", 16);
            return std::nullopt;
        }
        chosen.kind = rabHolder->isChecked() ? worktime::WorkTimeScope::Holder : worktime::WorkTimeScope::Department;
        // Set for a single holder as well, because the check of the department below applies to
        // both kinds.
        chosen.departmentNo = m_departments[size_t(department)].number;
        // A holder whose department was taken from the user since the list was filled is refused
        // by name; a department so taken is no choice any more.
        if (rabHolder->isChecked()) {
            chosen.holderNo = m_holderNos[holder];
            if (!holderYours(m_db, chosen.holderNo))
                return std::nullopt;
        }
        if (!pickers::loginUserMaySee(m_db, chosen.departmentNo)) {
            messageBox("WorkTimeNoChoice", 16);
            return std::nullopt;
        }
        return chosen;
    }
    // The user's departments are read anew: rights changed meanwhile apply at once.
    const std::optional<QStringList> departments = loginUserDepartments(m_db);
    // A failed read must stop here and not go on as an empty list: loadHolders() in the
    // computation takes an empty userDepartments as no restriction and would include every holder
    // on service.
    if (!departments) {
        messageBox("ReadError", 16);
        return std::nullopt;
    }
    chosen.userDepartments = *departments;
    return chosen;
}

// Each step needs the one before it: the run fills the table, the rows are read from it, and the
// report opens on the file saved from them.
void TfrmTimeAttendanceWorkingTime::btnViewClick()
{
    m_dataFile->remove();
    // The period is checked before the scope, so a wrong date is reported before the database is
    // asked about rights.
    const std::optional<worktime::WorkTimePeriod> chosenPeriod = period();
    if (!chosenPeriod)
        return;
    const std::optional<worktime::WorkTimeScope> chosenScope = scope();
    if (!chosenScope || !runWorkTime(m_db, *chosenPeriod, *chosenScope))
        return;
    QString error;
    // Rows are stored per holder and year, so a range is read by its years: 2024-11-15 to
    // 2025-02-10 reads the rows of 2024 and 2025.
    const auto rows = worktime::readWorkTimeRows(m_db, chosenPeriod->from.year(), chosenPeriod->to.year(),
                                                 *chosenScope, &error);
    if (!rows)
        return showError("ReportReadError", error);
    // No rows is not an error: the user is told so, and neither a data file nor a report is made.
    if (rows->rowCount() == 0) {
        messageBox("ReportNoData", 64);
        return;
    }
    if (!m_dataFile->save(*rows, &error))
        return showError("ReportFileError", error);
    // The heading follows the mode: the two dates, or the year as it stands in the box.
    addReportVariable(QStringLiteral("labYY"),
                      byDate() ? records::dateText(dtpStart->date()) + QStringLiteral(" ~ ")
                                     + records::dateText(dtpEnd->date())
                               : cmbYear->currentText());
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kAttendanceSection);
    // The template depends on the mode, the data file does not. The converted texts exist only
    // until the call returns.
    if (qz::ShowCustomReport)
        qz::ShowCustomReport(((byDate() ? kDateTemplate : kYearTemplate) + QStringLiteral(".frf")).toUtf8().constData(),
                             m_dataFile->fileName().toUtf8().constData());
}

// Takes period and scope through the same checks as View, but the figures are those of the last
// run that wrote these rows.
void TfrmTimeAttendanceWorkingTime::btnExportClick()
{
    const std::optional<worktime::WorkTimePeriod> chosenPeriod = period();
    if (!chosenPeriod)
        return;
    const std::optional<worktime::WorkTimeScope> chosenScope = scope();
    if (!chosenScope)
        return;
    // The export writes what the table holds for the choice; it computes nothing. Without rows
    // there is nothing to export, and no empty workbook is passed off as one.
    QString error;
    const auto rows = worktime::readWorkTimeRows(m_db, chosenPeriod->from.year(), chosenPeriod->to.year(),
                                                 *chosenScope, &error);
    if (!rows)
        return showError("ReportReadError", error);
    if (rows->rowCount() == 0) {
        messageBox("ReportNoData", 64);
        return;
    }
    // Only a suggested name, made from today's date: on 2024-03-09 it is "20240309_Working Hr
    // Export".
    const QString path = askExportFile(this, QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                                                 + QStringLiteral("_Working Hr Export"));
    // An empty path ends the export without a message.
    if (path.isEmpty())
        return;
    // The technical reason goes to the log; the user sees only that the export failed.
    if (!worktime::workTimeWorkbook(*rows, byDate(), columnCaption).save(path, &error)) {
        qWarning("qz.attendance: the working-time workbook was not written: %s", qPrintable(error));
        playSound(qz::PlaySoundError);
        messageBox("ExportFailed", 16);
        return;
    }
    messageBox("DataExportOK", 64);
}

void TfrmTimeAttendanceWorkingTime::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The lists are loaded at the first show and not in the constructor, so building the window
    // does not wait for these queries.
    firstShow(this, m_shown, [this] {
        QString error;
        // Comes before the lists are filled; if it fails, the reason is logged and the window can
        // still be used.
        if (!worktime::purgeOrphanWorkTimeRows(m_db, &error))
            qWarning("qz.attendance: rows of holders gone stay in WorkTimeData: %s", qPrintable(error));
        fillDepartments();
    });
}

void TfrmTimeAttendanceWorkingTime::closeEvent(QCloseEvent* event)
{
    // The window deletes itself after closing, so this is its last chance to remove the data file.
    m_dataFile->remove();
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

} // namespace qz::attendance
