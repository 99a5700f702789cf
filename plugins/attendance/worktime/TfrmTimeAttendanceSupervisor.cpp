/*
 * Prints one holder's verification report for a range of days within a single year. The first show
 * loads the departments, a change of department refills the holder box, and m_departments and
 * m_holderNos run parallel to the two boxes, so that a box index picks the number behind it. A
 * click on Verify checks dates and choice, computes the holder's working time anew, and only then
 * reads the result, saves it to the data file, sets the report variables and opens the report. The
 * data file is removed at the start of each click and when the window closes.
 */
#include "TfrmTimeAttendanceSupervisor.h"

#include "AttendancePlugin.h"
#include "AttendanceReportWindow.h"
#include "AttendanceWidgets.h"
#include "SupervisorMonths.h"
#include "WorkTimeReport.h"
#include "WorkTimeRun.h"

#include "qz/Binders.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/DateBox.h"
#include "qz/reportdata/ReportDataFile.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qz::attendance {

namespace {

// Names both the data file and, with ".frf" added, the report template.
const QString kTemplate = QStringLiteral("AttendanceSupervisor");

} // namespace

// Builds the widgets and connections only; departments and holders are loaded in showEvent().
TfrmTimeAttendanceSupervisor::TfrmTimeAttendanceSupervisor(QSqlDatabase db, int /*rights*/, QWidget* parent)
    : QWidget(parent), m_db(std::move(db))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendanceSupervisor"));
    setWindowTitle(tr("Supervisor Verify"));
    // The window is the parent, so the data file object is deleted with it.
    m_dataFile = new reportdata::ReportDataFile(reportdata::ReportDataFile::programReportFolder(), kTemplate, this);
    auto* outer = new QVBoxLayout(this);

    auto* dates = new QGroupBox(tr("Date Select"), this);
    dates->setObjectName(QStringLiteral("gbDate"));
    auto* datesLayout = new QGridLayout(dates);
    // The year is read once, so that both boxes start in the same year and the default range
    // passes the one-year check of btnViewClick().
    const int year = QDate::currentDate().year();
    dtpStart = new QDateEdit(QDate(year, 1, 1), dates);
    dtpStart->setObjectName(QStringLiteral("dtpStart"));
    dtpEnd = new QDateEdit(QDate(year, 12, 31), dates);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    for (QDateEdit* box : {dtpStart, dtpEnd})
        records::setupDateBox(box);
    auto* startLabel = new QLabel(tr("StartDate:"), dates);
    startLabel->setObjectName(QStringLiteral("lblStart"));
    auto* endLabel = new QLabel(tr("EndDate:"), dates);
    endLabel->setObjectName(QStringLiteral("lblEnd"));
    datesLayout->addWidget(startLabel, 0, 0);
    datesLayout->addWidget(dtpStart, 0, 1);
    datesLayout->addWidget(endLabel, 0, 2);
    datesLayout->addWidget(dtpEnd, 0, 3);
    datesLayout->setColumnStretch(4, 1);
    outer->addWidget(dates);

    auto* holders = new QGroupBox(tr("Holder Select"), this);
    holders->setObjectName(QStringLiteral("gbHolder"));
    auto* holdersLayout = new QGridLayout(holders);
    auto* departmentLabel = new QLabel(tr("Department:"), holders);
    departmentLabel->setObjectName(QStringLiteral("lblDepartment"));
    cmbDepartment = new QComboBox(holders);
    cmbDepartment->setObjectName(QStringLiteral("cmbDepartment"));
    auto* holderLabel = new QLabel(tr("Holder:"), holders);
    holderLabel->setObjectName(QStringLiteral("lblHolder"));
    // The notice that the department has no holder on service lies in the holder list's place.
    m_holderPlace = new QStackedWidget(holders);
    cmbHolder = new QComboBox(m_holderPlace);
    cmbHolder->setObjectName(QStringLiteral("cmbHolder"));
    pnlMsgNoHolder = new QLabel(m_holderPlace);
    pnlMsgNoHolder->setObjectName(QStringLiteral("pnlMsgNoHolder"));
    pnlMsgNoHolder->setFrameShape(QFrame::Panel);
    m_holderPlace->addWidget(cmbHolder);
    m_holderPlace->addWidget(pnlMsgNoHolder);
    // Both pages get the height of the holder box, so the window does not change when the notice
    // takes its place.
    m_holderPlace->setFixedHeight(cmbHolder->sizeHint().height());
    holdersLayout->addWidget(departmentLabel, 0, 0);
    holdersLayout->addWidget(cmbDepartment, 0, 1);
    holdersLayout->addWidget(holderLabel, 1, 0);
    holdersLayout->addWidget(m_holderPlace, 1, 1);
    holdersLayout->setColumnStretch(1, 1);
    outer->addWidget(holders);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* btnView = new QPushButton(tr("Verify(&V)"), this);
    btnView->setObjectName(QStringLiteral("btnView"));
    auto* btnCloseNew = new QPushButton(tr("Close"), this);
    btnCloseNew->setObjectName(QStringLiteral("btnCloseNew"));
    buttons->addWidget(btnView);
    buttons->addWidget(btnCloseNew);
    outer->addLayout(buttons);

    connect(cmbDepartment, &QComboBox::currentIndexChanged, this, &TfrmTimeAttendanceSupervisor::cmbDepartmentChange);
    connect(btnView, &QPushButton::clicked, this, &TfrmTimeAttendanceSupervisor::btnViewClick);
    connect(btnCloseNew, &QPushButton::clicked, this, &QWidget::close);
    setFixedSize(sizeHint()); // a window of fixed size, as large as its content
}

// Refills the holder box and m_holderNos for the current department. showEvent() also calls it
// directly, as signals are blocked there.
void TfrmTimeAttendanceSupervisor::cmbDepartmentChange()
{
    const int index = cmbDepartment->currentIndex();
    // Without a current department the index is -1 and an empty number is passed on; the sign is
    // tested before the cast to size_t.
    fillHolderBox(cmbHolder, m_holderNos, m_db,
                  index >= 0 && size_t(index) < m_departments.size() ? m_departments[size_t(index)].number : QString(),
                  u'=');
    if (cmbHolder->count() == 0)
        pnlMsgNoHolder->setText(messageText("NoPunchedCardHolder"));
    // The cast gives both branches the common type QWidget*, which QComboBox* and QLabel* do not
    // have between them.
    m_holderPlace->setCurrentWidget(cmbHolder->count() > 0 ? static_cast<QWidget*>(cmbHolder) : pnlMsgNoHolder);
}

void TfrmTimeAttendanceSupervisor::btnViewClick()
{
    // Removed before any check, so that a refused choice does not keep the data of the report
    // before.
    m_dataFile->remove();
    const QDate from = dtpStart->date();
    const QDate to = dtpEnd->date();
    // From 2024-12-15 to 2025-01-10 is refused for its two years, from 2025-03-10 to 2025-02-01
    // for its order. Either way the end date becomes the start date and the user has to click
    // again.
    if (to < from || to.year() != from.year()) {
        playSound(qz::PlaySoundError);
        messageBox(to < from ? "WorkTimeDateInvalid" : "WorkTimeOneYear", 16);
        dtpEnd->setDate(from);
        return;
    }
    // An empty box gives -1, so both indexes are checked against their lists before they are used.
    const int holder = cmbHolder->currentIndex();
    const int department = cmbDepartment->currentIndex();
    // A holder of a department taken from the user since the list was filled is no choice.
    if (holder < 0 || holder >= m_holderNos.size() || department < 0 || size_t(department) >= m_departments.size()
        || !pickers::loginUserMaySee(m_db, m_departments[size_t(department)].number)) {
        messageBox("WorkTimeNoChoice", 16);
        return;
    }
    worktime::WorkTimeScope scope;
    scope.kind = worktime::WorkTimeScope::Holder;
    scope.holderNo = m_holderNos[holder];
    // The check above covers the department picked in the box; this one asks about the holder
    // himself.
    if (!holderYours(m_db, scope.holderNo))
        return;
    // The working time covers the whole months; overtime and leave the chosen days.
    if (!runWorkTime(m_db, worktime::WorkTimePeriod::wholeMonths(from, to), scope))
        return;
    QString error;
    // Read after the run, which has just rewritten these figures. The range lies in one year, so
    // from.year() serves as both bounds.
    const auto rows = worktime::readWorkTimeRows(m_db, from.year(), from.year(), scope, &error);
    const auto months = worktime::readSupervisorMonths(m_db, scope.holderNo, from, to, &error);
    if (!rows || !months)
        return showError("ReportReadError", error);
    if (!m_dataFile->save(*rows, &error))
        return showError("ReportFileError", error);
    // Shows the days as chosen, not the whole months the run was widened to: 2024-03-10 to
    // 2024-05-05 is computed from 03-01 to 05-31.
    addReportVariable(QStringLiteral("labYY"), records::dateText(from) + QStringLiteral(" ~ ") + records::dateText(to));
    // Plain month numbers are enough because the range cannot cross a year; the example above
    // passes 3 and 5.
    for (const auto& [name, value] : worktime::supervisorVariables(*months, from.month(), to.month()))
        addReportVariable(name, value);
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kAttendanceSection);
    // The toUtf8() temporaries live until the call returns, so these pointers hold only for its
    // duration.
    if (qz::ShowCustomReport)
        qz::ShowCustomReport((kTemplate + QStringLiteral(".frf")).toUtf8().constData(),
                             m_dataFile->fileName().toUtf8().constData());
}

void TfrmTimeAttendanceSupervisor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The lambda adds to the department box without clearing it, so it must not run twice for one
    // window.
    firstShow(this, m_shown, [this] {
        QString error;
        // A failed purge is only logged; the lists are still filled.
        if (!worktime::purgeOrphanWorkTimeRows(m_db, &error))
            qWarning("qz.attendance: rows of holders gone stay in WorkTimeData: %s", qPrintable(error));
        // A failed read is treated as no departments, which leaves index -1 and no valid choice.
        const auto permitted = pickers::loadLoginUserDepartments(m_db, kAttendanceSection);
        m_departments = permitted ? permitted->departments : std::vector<pickers::DepartmentEntry>{};
        // The first addItem() would change the current index and load holders; with signals
        // blocked they are loaded once, by the call at the end.
        const QSignalBlocker blocker(cmbDepartment);
        for (const pickers::DepartmentEntry& department : m_departments)
            cmbDepartment->addItem(department.name);
        cmbDepartment->setCurrentIndex(cmbDepartment->count() > 0 ? 0 : -1);
        cmbDepartmentChange();
    });
}

void TfrmTimeAttendanceSupervisor::closeEvent(QCloseEvent* event)
{
    m_dataFile->remove();
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

} // namespace qz::attendance
