/*
 * Lets the user choose a period, holders and a number of stages, has the flexible working time of
 * that choice computed into database rows, and shows them as a report or saves them as a sheet. A
 * button handler first turns the controls into a request, then runs the computation through
 * compute, and only then reads back the rows stored under the window's session key. View and
 * export share that key and the computing step, and differ in what they do with the rows. The busy
 * cursor is set by the handlers, but a failing computation takes it away itself. Closing the
 * window clears the session's rows.
 */
#include "TfrmTimeAttendanceFlexibleWorkingTime.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"
#include "WorkTimeComputation.h"

#include "qz/Binders.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/DateBox.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/RecordQueries.h"
#include "qz/reportdata/ReportParameters.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace qz::attendance {

namespace {

const char* const kDayTemplate = "AttendanceFlexibleWorkingTime.frf";
const char* const kSixTemplate = "AttendanceFlexibleWorkingTimeMulti.frf";
const char* const kSumTemplate = "AttendanceSumFlexibleWT.frf";

DurationUnits durationUnits()
{
    return {messageText("D"), messageText("H"), messageText("M")};
}

// The texts WD1 to WD7 in that order, so index 0 of the list holds WD1.
QStringList weekdayNames()
{
    QStringList names;
    for (int day = 1; day <= 7; ++day)
        names << messageText(QByteArray("WD" + QByteArray::number(day)).constData());
    return names;
}

// The utility library's progress box of a run, opened at the first punch (when the number of
// punches is known) and closed however the run ends.
class RunProgress {
public:
    // The handle is still negative when no punch was stepped through; then no box was opened and
    // there is none to close.
    ~RunProgress()
    {
        if (m_handle >= 0 && qz::CloseProcessForm)
            qz::CloseProcessForm(m_handle);
    }
    // Whether the run goes on after this punch.
    bool step(int total)
    {
        // Without the library's function the handle becomes 0, so later steps do not come back to
        // this branch.
        if (m_handle < 0)
            m_handle = qz::ShowProcessForm ? qz::ShowProcessForm(0, total, messageText("AnalyzeProcess").toUtf8().constData()) : 0;
        // Cancelling is asked before the position moves on, so the punch at which the user stops
        // is not counted as done.
        if (qz::CancelProcessForm && qz::CancelProcessForm(m_handle) == 1)
            return false;
        if (qz::IncProcessFormPosition)
            qz::IncProcessFormPosition(m_handle, 1);
        return true;
    }

private:
    // Negative until the first step; the destructor and step both go by this.
    int m_handle = -1;
};

void addReportVariable(const QString& name, const QString& value)
{
    // The library's functions are called through pointers that may be null; without this one the
    // variable is dropped. The UTF-8 copies live until the call returns, so the pointers hold for
    // the call only.
    if (qz::AddReportVariable)
        qz::AddReportVariable(name.toUtf8().constData(), value.toUtf8().constData());
}

} // namespace

// The key is made from m_db, since db has been moved from by then. This relies on m_db being
// declared before m_sessionKey: members are initialised in the order of their declaration.
TfrmTimeAttendanceFlexibleWorkingTime::TfrmTimeAttendanceFlexibleWorkingTime(QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_db(std::move(db)), m_sessionKey(newFlexibleSessionKey(m_db))
{
    // Closing destroys the window, so closeEvent is the last place where its session can be
    // cleared.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendanceFlexibleWorkingTime"));
    setWindowTitle(tr("Flexible Working Time Statistical"));
    // Hands the widget back, so that a label can be created, named and added to a layout in one
    // expression.
    const auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    auto* outer = new QVBoxLayout(this);

    // Period: a year, or a range of dates that the month buttons set quickly.
    auto* period = new QGroupBox(this);
    period->setObjectName(QStringLiteral("gbPeriod"));
    auto* periodLayout = new QGridLayout(period);
    const int year = QDate::currentDate().year();
    rbYear = new QRadioButton(tr("By Year"), period);
    named(rbYear, "rbYear");
    rbYear->setChecked(true);
    cmbYear = new QComboBox(period);
    named(cmbYear, "cmbYear");
    // The list offers 1991 to 2030, but other years can be typed; the validator limits them to 1
    // to 9999.
    cmbYear->setEditable(true);
    for (int item = 1991; item <= 2030; ++item)
        cmbYear->addItem(QString::number(item));
    cmbYear->setValidator(new QIntValidator(1, 9999, cmbYear));
    cmbYear->setEditText(QString::number(year));
    rbDate = new QRadioButton(tr("By Date"), period);
    named(rbDate, "rbDate");
    // The range starts as the whole current year, the same days that By Year stands for at first.
    dtpStart = new QDateEdit(QDate(year, 1, 1), period);
    named(dtpStart, "dtpStart");
    dtpEnd = new QDateEdit(QDate(year, 12, 31), period);
    named(dtpEnd, "dtpEnd");
    for (QDateEdit* picker : {dtpStart, dtpEnd})
        records::setupDateBox(picker); // the suite's date format, with the calendar

    periodLayout->addWidget(rbYear, 0, 0);
    periodLayout->addWidget(cmbYear, 0, 1);
    periodLayout->addWidget(rbDate, 1, 0);
    periodLayout->addWidget(dtpStart, 1, 1);
    periodLayout->addWidget(new QLabel(QStringLiteral("~"), period), 1, 2);
    periodLayout->addWidget(dtpEnd, 1, 3);
    auto* months1 = new QHBoxLayout;
    auto* months2 = new QHBoxLayout;
    addMonthButtons(months1, period, 36, [this](int month) { btn1Click(month); });
    // Two rows of six: the buttons 7 to 12 move to the second row.
    for (int i = 0; i < 6; ++i) {
        // Taking an item closes the gap behind it, so the fixed index 6 yields button 7, then 8,
        // and so on up to 12. takeAt gives the item up and addItem takes it over.
        QLayoutItem* item = months1->takeAt(6);
        months2->addItem(item);
    }
    periodLayout->addLayout(months1, 2, 0, 1, 4);
    periodLayout->addLayout(months2, 3, 0, 1, 4);
    outer->addWidget(period);

    // Holders.
    auto* choice = new QGroupBox(this);
    choice->setObjectName(QStringLiteral("gbSelect"));
    auto* choiceLayout = new QGridLayout(choice);
    rbAll = new QRadioButton(tr("ALL Department"), choice);
    named(rbAll, "rbAll");
    rbAll->setChecked(true);
    rbDepartment = new QRadioButton(tr("By Department"), choice);
    named(rbDepartment, "rbDepartment");
    cmbDepartment = new QComboBox(choice);
    named(cmbDepartment, "cmbDepartment");
    rabHolder = new QRadioButton(tr("By Holder"), choice);
    named(rabHolder, "rabHolder");
    cmbHolder = new QComboBox(choice);
    named(cmbHolder, "cmbHolder");
    choiceLayout->addWidget(rbAll, 0, 0);
    choiceLayout->addWidget(rbDepartment, 1, 0);
    choiceLayout->addWidget(cmbDepartment, 1, 1);
    choiceLayout->addWidget(rabHolder, 2, 0);
    choiceLayout->addWidget(cmbHolder, 2, 1);
    choiceLayout->setColumnStretch(1, 1);
    outer->addWidget(choice);

    // Least period and stages.
    auto* options = new QHBoxLayout;
    options->addWidget(named(new QLabel(tr("Least Period:"), this), "labPeriod"));
    edtPeriod = new QLineEdit(QStringLiteral("60"), this);
    named(edtPeriod, "edtPeriod");
    // Negative periods are accepted as well, down to -1440 minutes, which is a day. The validator
    // does not keep the box from being left empty; request() deals with that.
    edtPeriod->setValidator(new QIntValidator(-1440, 1440, edtPeriod));
    edtPeriod->setMaximumWidth(60);
    options->addWidget(edtPeriod);
    options->addWidget(named(new QLabel(tr("min"), this), "labMin"));
    options->addStretch();
    // The stage choice has a parent of its own: radio buttons exclude the others of their parent
    // and of its children, the period and holder choices included.
    auto* stages = new QWidget(this);
    stages->setObjectName(QStringLiteral("pnlStage"));
    auto* stagesLayout = new QHBoxLayout(stages);
    stagesLayout->setContentsMargins(0, 0, 0, 0);
    rabThree = new QRadioButton(tr("3 Stage"), stages);
    named(rabThree, "rabThree");
    rabSix = new QRadioButton(tr("6 Stage"), stages);
    named(rabSix, "rabSix");
    rabSix->setChecked(true);
    stagesLayout->addWidget(rabThree);
    stagesLayout->addWidget(rabSix);
    options->addWidget(stages);
    outer->addLayout(options);

    auto* buttons = new QHBoxLayout;
    btnView = new QPushButton(tr("View All"), this);
    named(btnView, "btnView");
    btnViewSum = new QPushButton(tr("View Sum"), this);
    named(btnViewSum, "btnViewSum");
    btnExport = new QPushButton(tr("Export All"), this);
    named(btnExport, "btnExport");
    btnExportSum = new QPushButton(tr("Export Sum"), this);
    named(btnExportSum, "btnExportSum");
    auto* btnCloseNew = new QPushButton(tr("Close"), this);
    named(btnCloseNew, "btnCloseNew");
    for (QPushButton* button : {btnView, btnViewSum, btnExport, btnExportSum, btnCloseNew})
        buttons->addWidget(button);
    outer->addLayout(buttons);

    // Printing and exporting the daily stages take the Print right; the sums do not.
    btnView->setEnabled((rights & kAnalyzeRight) != 0);
    btnExport->setEnabled((rights & kAnalyzeRight) != 0);

    // Both period buttons share one handler, which looks at what is checked and not at which
    // button was clicked.
    connect(rbYear, &QRadioButton::clicked, this, &TfrmTimeAttendanceFlexibleWorkingTime::rbYearClick);
    connect(rbDate, &QRadioButton::clicked, this, &TfrmTimeAttendanceFlexibleWorkingTime::rbYearClick);
    // Choosing By Department or By Holder loads the holders of the current department again. ALL
    // Department needs no holder list and so has no connection.
    connect(rbDepartment, &QRadioButton::clicked, this, &TfrmTimeAttendanceFlexibleWorkingTime::cmbDepartmentChange);
    connect(rabHolder, &QRadioButton::clicked, this, &TfrmTimeAttendanceFlexibleWorkingTime::cmbDepartmentChange);
    // activated comes from a choice of the user only, so filling the list in fillDepartments does
    // not start a holder query.
    connect(cmbDepartment, &QComboBox::activated, this, &TfrmTimeAttendanceFlexibleWorkingTime::cmbDepartmentChange);
    connect(btnView, &QPushButton::clicked, this, &TfrmTimeAttendanceFlexibleWorkingTime::btnViewClick);
    connect(btnViewSum, &QPushButton::clicked, this, &TfrmTimeAttendanceFlexibleWorkingTime::btnViewSumClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmTimeAttendanceFlexibleWorkingTime::btnExportClick);
    connect(btnExportSum, &QPushButton::clicked, this, &TfrmTimeAttendanceFlexibleWorkingTime::btnExportSumClick);
    connect(btnCloseNew, &QPushButton::clicked, this, &QWidget::close);
    // setChecked does not emit clicked, so the enabled state of the period boxes is set once by
    // hand.
    rbYearClick();
}

void TfrmTimeAttendanceFlexibleWorkingTime::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    firstShow(this, m_shown, [this] {
        QString error;
        // Neither clean-up stops the window: a failure is only logged, and the departments are
        // filled in any case.
        if (!worktime::purgeOrphanWorkTimeRows(m_db, &error))
            qWarning("qz.attendance: rows of holders gone stay in WorkTimeData: %s", qPrintable(error));
        // The rows of windows whose program was killed are of no use to anybody.
        if (!purgeEndedFlexibleSessions(m_db, &error))
            qWarning("qz.attendance: rows of ended flexible sessions stay: %s", qPrintable(error));
        fillDepartments();
    });
}

void TfrmTimeAttendanceFlexibleWorkingTime::closeEvent(QCloseEvent* event)
{
    // The rows of this window's runs are of no use to anybody else.
    clearFlexibleSession(m_db, m_sessionKey);
    endFlexibleSession(m_db, m_sessionKey);
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

void TfrmTimeAttendanceFlexibleWorkingTime::fillDepartments()
{
    const auto permitted = pickers::loadLoginUserDepartments(m_db, kAttendanceSection);
    // The box and m_departments must be filled together and in the same order, because the box's
    // current index is used to look up the department. If the departments cannot be loaded, both
    // end up empty.
    m_departments = permitted ? permitted->departments : std::vector<pickers::DepartmentEntry>{};
    cmbDepartment->clear();
    for (const pickers::DepartmentEntry& department : m_departments)
        cmbDepartment->addItem(department.name);
    // With -1 as index there is no department, and request() refuses every choice but ALL
    // Department.
    cmbDepartment->setCurrentIndex(cmbDepartment->count() > 0 ? 0 : -1);
}

void TfrmTimeAttendanceFlexibleWorkingTime::cmbDepartmentChange()
{
    const int index = cmbDepartment->currentIndex();
    // The index is -1 when the box is empty; converting it to size_t first would make it a huge
    // number, hence the separate test below zero.
    if (index < 0 || size_t(index) >= m_departments.size())
        return;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // A failed query leaves the holder list as it was.
    if (!records::runQuery(query, {QStringLiteral("SELECT HolderNo, HolderName FROM HolderData WHERE DepartmentNo = ? AND PunchCard = ?"
                                                  " ORDER BY HolderNo"),
                                   {m_departments[size_t(index)].number, 1}}))
        return;
    QStringList items;
    // Each entry reads number, equals sign, name, such as "0042=Name". request() gets the number
    // back by cutting at the sign, so the two must change together.
    while (query.next())
        items << query.value(0).toString().trimmed() + u'=' + query.value(1).toString();
    // A department without holders on service keeps the list of the one before.
    if (items.isEmpty())
        return;
    // Cleared only now that new items are known.
    cmbHolder->clear();
    cmbHolder->addItems(items);
}

void TfrmTimeAttendanceFlexibleWorkingTime::rbYearClick()
{
    // Either the year or the two dates can be edited, never both.
    const bool byYear = rbYear->isChecked();
    cmbYear->setEnabled(byYear);
    dtpStart->setEnabled(!byYear);
    dtpEnd->setEnabled(!byYear);
    // The casts give the braced list a single element type, which the loop needs. Painting comes
    // after setEnabled because it reads the new state.
    for (QWidget* box : {static_cast<QWidget*>(cmbYear), static_cast<QWidget*>(dtpStart), static_cast<QWidget*>(dtpEnd)})
        records::paintEditable(box, box->isEnabled());
}

void TfrmTimeAttendanceFlexibleWorkingTime::btn1Click(int month)
{
    setMonthRange(dtpStart, dtpEnd, month);
    // Checking the button from code emits no clicked signal, so rbYearClick is called by hand to
    // switch the boxes over.
    rbDate->setChecked(true);
    rbYearClick();
}

std::optional<FlexibleRequest> TfrmTimeAttendanceFlexibleWorkingTime::request()
{
    // An empty box keeps the least period of the last run.
    const QString period = edtPeriod->text().trimmed();
    // The value is stored before the other controls are checked, so it is kept even if the request
    // is then refused. With 45 typed once and the box emptied later, 45 is used again; when
    // nothing was ever typed in and the box is empty, the value is the initial 0.
    if (!period.isEmpty())
        m_leastPeriod = period.toInt();
    FlexibleRequest chosen;
    chosen.leastPeriod = m_leastPeriod;
    chosen.stages = rabSix->isChecked() ? FlexibleStages::Six : FlexibleStages::Three;
    if (rbYear->isChecked()) {
        bool ok = false;
        const int year = cmbYear->currentText().trimmed().toInt(&ok);
        // An empty year box gets past the validator; toInt then reports failure and the year is
        // refused here.
        if (!ok || year < 1) {
            failed("NotValidAnalyzeDate", QString());
            return std::nullopt;
        }
        chosen.from = QDate(year, 1, 1);
        chosen.to = QDate(year, 12, 31);
    } else {
        chosen.from = dtpStart->date();
        chosen.to = dtpEnd->date();
        // A range that ends before it starts is refused, the end set to the start.
        if (chosen.to < chosen.from) {
            // The box is corrected, but the run is not started: the user sees the new end date and
            // has to click again.
            dtpEnd->setDate(chosen.from);
            failed("WorkTimeDateInvalid", QString());
            return std::nullopt;
        }
    }
    // Worked out for all three choices but used only by the last two, so an empty department list
    // does not get in the way of ALL Department.
    const int index = cmbDepartment->currentIndex();
    const bool department = index >= 0 && size_t(index) < m_departments.size();
    if (rbAll->isChecked()) {
        // The user's departments are read anew: rights changed meanwhile apply at once.
        const auto permitted = pickers::loadLoginUserDepartments(m_db, kAttendanceSection);
        if (!permitted)
            return std::nullopt;
        // Only the restriction is set here; the kind keeps the default of FlexibleSelection.
        chosen.selection.restriction = permitted->restriction;
    } else if (!department || !pickers::loginUserMaySee(m_db, m_departments[size_t(index)].number)) {
        // No department, or one taken from the user since the list was filled.
        failed("ReportNoData", QString());
        return std::nullopt;
    } else {
        // The department is filled in for a single holder too; only the kind is then changed from
        // Department to Holder.
        chosen.selection.departmentNo = m_departments[size_t(index)].number;
        chosen.selection.kind = FlexibleSelection::Kind::Department;
        if (rabHolder->isChecked()) {
            chosen.selection.kind = FlexibleSelection::Kind::Holder;
            // "0042=Name" becomes "0042". The number is checked against the user's rights before
            // it is used, as the list may have been filled some time ago.
            chosen.selection.holderNo = records::textBeforeTrimmed(cmbHolder->currentText(), u'=');
            if (!holderYours(m_db, chosen.selection.holderNo))
                return std::nullopt;
        }
    }
    return chosen;
}

void TfrmTimeAttendanceFlexibleWorkingTime::failed(const char* key, const QString& detail)
{
    // Comes first so that the message appears with the normal pointer. With no override cursor
    // set, as in calls from request(), this does nothing.
    QApplication::restoreOverrideCursor();
    playSound(qz::PlaySoundError);
    // An empty detail shows the plain message of the key. Otherwise the database failure box gets
    // the first chance, and the key's text with the detail filled in appears only if that box was
    // not shown.
    if (detail.isEmpty())
        messageBox(key, 16);
    else if (!records::showDatabaseFailure(kAttendanceSection, m_db))
        plugin::showSectionText(kAttendanceSection, messageText(key).arg(detail), 16);
}

// Takes the computation as a function so that days and sums share the progress box and the
// messages. On false the busy cursor is already gone; on true it is still set, and the caller has
// to restore it.
bool TfrmTimeAttendanceFlexibleWorkingTime::compute(const std::function<FlexibleOutcome(const FlexibleProgress&, QString*, int*)>& run)
{
    QString error;
    int skippedTimes = 0;
    FlexibleOutcome outcome = FlexibleOutcome::Done;
    {
        // The block ends the progress box before any message is shown, since its destructor closes
        // it.
        RunProgress progress;
        // Only the total is passed on: the box moves by one for each call, so the running position
        // is not needed.
        outcome = run([&progress](int, int total) { return progress.step(total); }, &error, &skippedTimes);
    }
    if (outcome == FlexibleOutcome::Cancelled) {
        QApplication::restoreOverrideCursor(); // the run's busy cursor ends with it
        messageBox("FlexibleCancelled", 64);
        return false;
    }
    // Checked ahead of the skipped punches, so a run that failed to read reports just the error. A
    // failure to write is checked after them, and the user then gets both messages.
    if (outcome == FlexibleOutcome::Failed) {
        failed("FlexibleReadError", error);
        return false;
    }
    // Punches whose time is none are left out; the user hears how many.
    if (skippedTimes > 0)
        plugin::showSectionText(kAttendanceSection, messageText("WorkTimeSkippedTimes").arg(skippedTimes), 64);
    if (outcome == FlexibleOutcome::WriteFailed) {
        failed("FlexibleWriteError", error);
        return false;
    }
    return true;
}

bool TfrmTimeAttendanceFlexibleWorkingTime::computeDays(const FlexibleRequest& request)
{
    // The day rows carry weekday names, so the texts are fetched once before the run; the sums do
    // without them.
    const QStringList weekdays = weekdayNames();
    return compute([&](const FlexibleProgress& progress, QString* error, int* skippedTimes) {
        return computeFlexibleDays(m_db, m_sessionKey, request, weekdays, progress, error, skippedTimes);
    });
}

bool TfrmTimeAttendanceFlexibleWorkingTime::computeSums(const FlexibleRequest& request)
{
    return compute([&](const FlexibleProgress& progress, QString* error, int* skippedTimes) {
        return computeFlexibleSums(m_db, m_sessionKey, request, progress, error, skippedTimes);
    });
}

void TfrmTimeAttendanceFlexibleWorkingTime::showReport(const char* templateFile, const QString& sql, const QString& total)
{
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kAttendanceSection);
    // Has to be set before ShowReport, because the statement selects the rows by its :session
    // placeholder.
    reportdata::addReportParameter(QStringLiteral("session"), m_sessionKey);
    // The heading is read from the controls, either the year as typed or both dates joined by " ~
    // ".
    const QString period = rbYear->isChecked()
        ? cmbYear->currentText().trimmed()
        : records::dateText(dtpStart->date()) + QStringLiteral(" ~ ") + records::dateText(dtpEnd->date());
    addReportVariable(QStringLiteral("labYY"), period);
    addReportVariable(QStringLiteral("labFinalTotal"), total);
    if (qz::ShowReport)
        qz::ShowReport(templateFile, sql.toUtf8().constData());
    if (qz::AddProgramRunEdit)
        qz::AddProgramRunEdit(kFlexibleWorkingTimeProgram, "");
}

namespace {

// The minutes of the rows a report statement shows for a session, from the column holding
// them as "HH:MM" (daily rows) or as minutes (sums); nullopt when they cannot be read.
std::optional<qint64> shownMinutes(QSqlDatabase& db, const QString& sql, const QString& sessionKey, bool clockText)
{
    // Rows are read once from first to last, which forward-only mode allows without caching them.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return std::nullopt;
    query.bindValue(QStringLiteral(":session"), sessionKey);
    if (!query.exec())
        return std::nullopt;
    qint64 minutes = 0;
    while (query.next()) {
        // The column is looked up by name, so every statement passed in must return one called
        // SumTotal.
        const QString value = query.value(QStringLiteral("SumTotal")).toString().trimmed();
        if (!clockText) {
            // Text that is not a number counts as 0.
            minutes += value.toLongLong();
        } else if (const std::optional<ClockTime> time = readPunchTime(value)) {
            // "07:45" adds 7 * 60 + 45 = 465 minutes. A value that does not read as a time adds
            // nothing and does not end the loop.
            minutes += time->hour * 60 + time->minute;
        }
    }
    // No rows give 0, which is a valid total and differs from the nullopt of a failed query.
    return minutes;
}

} // namespace

void TfrmTimeAttendanceFlexibleWorkingTime::btnViewClick()
{
    const std::optional<FlexibleRequest> chosen = request();
    if (!chosen)
        return;
    // Set only after request(), whose message boxes should not appear under a busy cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!computeDays(*chosen))
        return;
    // One statement serves both the total and the report, so the total is that of the rows shown.
    const QString sql = flexibleDayReport(chosen->stages);
    const std::optional<qint64> minutes = shownMinutes(m_db, sql, m_sessionKey, true);
    // compute leaves the cursor set on success; it is restored here once, before either an error
    // box or the report.
    QApplication::restoreOverrideCursor();
    if (!minutes)
        return failed("FlexibleReadError", m_db.lastError().text());
    showReport(chosen->stages == FlexibleStages::Six ? kSixTemplate : kDayTemplate, sql, durationText(*minutes, durationUnits()));
}

void TfrmTimeAttendanceFlexibleWorkingTime::btnViewSumClick()
{
    const std::optional<FlexibleRequest> chosen = request();
    if (!chosen)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // On false the user has been told and the cursor is back, so returning is enough.
    if (!computeSums(*chosen))
        return;
    const QString sql = flexibleSumReport();
    // The sums hold plain minutes, not "HH:MM" text, hence false for the last argument.
    const std::optional<qint64> minutes = shownMinutes(m_db, sql, m_sessionKey, false);
    QApplication::restoreOverrideCursor();
    if (!minutes)
        return failed("FlexibleReadError", m_db.lastError().text());
    // Set only once the sums were computed and read, which opens the way for Export Sum.
    m_sumsViewed = true;
    showReport(kSumTemplate, sql, durationText(*minutes, durationUnits()));
}

QString TfrmTimeAttendanceFlexibleWorkingTime::chooseExportFile(const char* content)
{
    // For "Detail" the proposal is today's date as eight digits followed by "_Flexible Detail
    // Export".
    return askExportFile(this, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("_Flexible ")
                                   + QLatin1String(content) + QStringLiteral(" Export"));
}

void TfrmTimeAttendanceFlexibleWorkingTime::exportSheet(const std::optional<SheetRows>& rows, const QString& file,
                                                         const QString& error)
{
    // The shared end of both exports: whatever happens next ends in a message box, so the busy
    // cursor goes first.
    QApplication::restoreOverrideCursor();
    // Missing rows mean that reading failed, and error then says why; no file is written in that
    // case.
    if (!rows)
        return failed("FlexibleReadError", error);
    QString saveError;
    if (!saveSheet(*rows, file, &saveError))
        return failed("FlexibleExportFailed", saveError);
    messageBox("DataExportOK", 64);
}

void TfrmTimeAttendanceFlexibleWorkingTime::btnExportClick()
{
    const std::optional<FlexibleRequest> chosen = request();
    if (!chosen)
        return;
    // Asked before the computation, so that cancelling the dialog costs no run and leaves the
    // session's rows alone.
    const QString file = chooseExportFile("Detail");
    if (file.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!computeDays(*chosen))
        return;
    QString error;
    // The total comes straight from the table that the run has filled, and the number of stages
    // decides which of the two that is.
    const std::optional<qint64> minutes = shownMinutes(m_db, QStringLiteral("SELECT SumTotal FROM ")
                                                                 + (chosen->stages == FlexibleStages::Six ? QStringLiteral("FlexibleWTSix")
                                                                                                          : QStringLiteral("FlexibleWT"))
                                                                 + QStringLiteral(" WHERE SessionKey = :session"),
                                                       m_sessionKey, true);
    // Stays empty if the total could not be read; exportSheet takes that as a failed read.
    std::optional<SheetRows> rows;
    if (minutes)
        rows = flexibleDaySheet(m_db, m_sessionKey, chosen->stages, durationText(*minutes, durationUnits()),
                                [](const QString& key) { return messageText(key.toUtf8().constData()); }, &error);
    else
        error = m_db.lastError().text();
    exportSheet(rows, file, error);
}

void TfrmTimeAttendanceFlexibleWorkingTime::btnExportSumClick()
{
    // Tested before the controls are read, so without a View Sum nothing else happens.
    if (!m_sumsViewed) {
        messageBox("RunViewFirst", 64);
        return;
    }
    const std::optional<FlexibleRequest> chosen = request();
    if (!chosen)
        return;
    // Used up here, so each sum export needs a View Sum of its own, even if the file dialog is
    // cancelled next. A request that was refused above leaves the flag set.
    m_sumsViewed = false;
    const QString file = chooseExportFile("Sum");
    if (file.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The sums are computed anew from the controls as they stand now, so the sheet follows the
    // present choice and not the one that was viewed.
    if (!computeSums(*chosen))
        return;
    QString error;
    // Unlike the daily sheet this one is given no total, so shownMinutes is not needed here.
    const std::optional<SheetRows> rows = flexibleSumSheet(m_db, m_sessionKey, [](const QString& key) { return messageText(key.toUtf8().constData()); }, &error);
    exportSheet(rows, file, error);
}

} // namespace qz::attendance
