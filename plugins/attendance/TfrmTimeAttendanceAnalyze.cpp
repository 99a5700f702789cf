/*
 * Collects a department, a date range and a shift change mode, runs AttendanceAnalyzer on them by
 * a direct call and reports the outcome. The progress callback handles pending events, so the
 * window can react during the run; m_running keeps those events from starting a second run or
 * closing the window. Cancelling only sets m_cancelRequested, which the callbacks pass on to the
 * analyzer as a false return. A successful run reports what was left out, opens the review of
 * proposals in manual mode, makes sure a result view is open and closes the window.
 */
#include "TfrmTimeAttendanceAnalyze.h"

#include "AttendancePlugin.h"
#include "AttendanceText.h"
#include "AttendanceWidgets.h"
#include "TfrmTimeAttendanceDoorSet.h"
#include "TfrmWizardSetup.h"

#include "engine/AttendanceAnalyzer.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/KeyText.h"
#include "qz/TextUtil.h"
#include "qz/TitleWidth.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/plugin/PluginSurface.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/DateBox.h"
#include "qz/records/RecordQueries.h"
#include "qz/records/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace qz::attendance {

namespace {

QDate firstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }
// The month's own length gives the last day, leap years included: 10 February 2024 gives 29
// February.
QDate lastOfMonth(const QDate& d) { return QDate(d.year(), d.month(), d.daysInMonth()); }

} // namespace

// Reads the texts anew for each run's request. The key for late overtime ends in Last, not Late.
ReasonTexts automaticRecordTexts()
{
    ReasonTexts texts;
    texts.overtimeEarly = messageText("AutoOverTimeEarly");
    texts.overtimeLate = messageText("AutoOverTimeLast");
    texts.overtimeNoArrange = messageText("AutoOverTimeNoArrange");
    texts.autoLeave = messageText("AutoLeave");
    return texts;
}

// Builds one message: a heading with the count of all days, up to ten lines of holder, shift and
// dates, the number of lines left out, and a closing hint. Expects at least one day, since the
// name query needs a holder number. Days are joined to spans in the order given, so each holder's
// days should come in ascending order.
QString daysWithoutShiftText(QSqlDatabase db, const std::vector<DayWithoutShift>& days)
{
    constexpr size_t kShownLines = 10;
    struct Line {
        QString holderNo, shiftNo;
        std::vector<QDate> days;
    };
    // A line per holder and shift number, in the order first met; a whole site's days over a
    // deleted shift are looked up by key, not searched line by line.
    std::vector<Line> lines;
    QHash<QString, size_t> lineOf;
    for (const DayWithoutShift& d : days) {
        // The line break keeps the two parts apart: holder 1 with shift 23 would otherwise share a
        // key with holder 12 and shift 3.
        const QString key = qz::foldedKey(d.holderNo) + QLatin1Char('\n') + qz::foldedKey(d.shiftNo);
        auto found = lineOf.constFind(key);
        if (found == lineOf.constEnd()) {
            // The map stores a position, not a pointer, because the vector may move its lines as
            // it grows. The size is taken before the push, so it is the index of the line about to
            // be added.
            found = lineOf.insert(key, lines.size());
            lines.push_back(Line{d.holderNo.trimmed(), d.shiftNo.trimmed(), {}});
        }
        lines[*found].days.push_back(d.day);
    }
    const size_t shown = std::min(lines.size(), kShownLines);
    // Names are read for the printed lines alone, which keeps the query at ten placeholders or
    // fewer. A holder with two shift numbers has two lines and is simply listed twice.
    QHash<QString, QString> names;
    QVariantList holderNos;
    for (size_t i = 0; i < shown; ++i)
        holderNos << lines[i].holderNo;
    QSqlQuery query(db);
    // Without the names (a failed read) the numbers still name the holders.
    if (records::runQuery(query, {QStringLiteral("SELECT HolderNo, HolderName FROM HolderData WHERE HolderNo IN (%1)")
                                      .arg(records::placeholders(int(holderNos.size()))),
                                  holderNos}))
        while (query.next())
            names.insert(qz::foldedKey(query.value(0).toString()), query.value(1).toString().trimmed());
    QStringList text{messageText("AnalyzeShiftMissing").arg(days.size())};
    for (size_t i = 0; i < shown; ++i) {
        const Line& line = lines[i];
        QStringList spans;
        // Joins consecutive days: 3, 4, 5 and 8 March become the span 3 to 5 and the single day 8.
        // The inner loop stops at the first gap, and the next span starts just after it.
        for (size_t j = 0; j < line.days.size();) {
            size_t last = j;
            while (last + 1 < line.days.size() && line.days[last + 1] == line.days[last].addDays(1))
                ++last;
            spans << (last == j ? records::dateText(line.days[j])
                                : messageText("AnalyzeShiftMissingSpan")
                                      .arg(records::dateText(line.days[j]), records::dateText(line.days[last])));
            j = last + 1;
        }
        // Stored under the folded number and looked up the same way, so the database's spelling
        // need not match the analyzer's exactly. An absent or blank name leaves the number alone.
        const QString name = names.value(qz::foldedKey(line.holderNo));
        const QString holder = name.isEmpty() ? line.holderNo : line.holderNo + QLatin1Char(' ') + name;
        // The three texts are filled in by one call, so a percent sign followed by a digit in a
        // holder's name is not taken for a placeholder.
        text << messageText("AnalyzeShiftMissingLine").arg(holder, line.shiftNo, spans.join(QStringLiteral(", ")));
    }
    // With 14 lines, ten are printed and this one reports the other 4.
    if (lines.size() > shown)
        text << messageText("AnalyzeShiftMissingMore").arg(lines.size() - shown);
    text << messageText("AnalyzeShiftMissingHint");
    return text.join(QLatin1Char('\n'));
}

TfrmTimeAttendanceAnalyze::TfrmTimeAttendanceAnalyze(QSqlDatabase db, int rights, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_rights(rights)
{
    setObjectName(QStringLiteral("frmTimeAttendanceAnalyze"));
    setWindowTitle(tr("Time Attendance Analyze"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    // Must come first: the calls below work on the widgets it creates.
    buildWindow();
    // The qz hooks are function pointers that may be unset, so each is tested before its call.
    if (qz::SelectFormLanguage)
        qz::SelectFormLanguage(this, kAttendanceSection);
    fillDepartmentBox(m_department, m_departmentCodes, m_db);
    // Read once as the window opens and used by the range check; a later change of the setting
    // takes effect in the next window.
    m_analyzeField = qz::splitCommaText(attendanceSetting("AnalyzeField", QStringLiteral("0")));
    // The month the result view shows, else the current month.
    const QDate asked = takeProposedMonth();
    const QDate month = asked.isValid() ? asked : QDate::currentDate();
    setRange(firstOfMonth(month), lastOfMonth(month));
}

void TfrmTimeAttendanceAnalyze::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    m_top = new QWidget(this);
    m_top->setObjectName(QStringLiteral("pnlTopBase"));
    auto* grid = new QGridLayout(m_top);
    grid->setContentsMargins(0, 0, 0, 0);

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, m_top);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_department = new QComboBox(m_top);
    m_department->setObjectName(QStringLiteral("cmbDepartment"));
    m_department->setMinimumWidth(240);
    grid->addWidget(label("labDepartment", tr("Analyze Department :")), 0, 0);
    grid->addWidget(m_department, 0, 1, 1, 3);

    const auto datePicker = [this](const char* name) {
        auto* picker = new QDateEdit(m_top);
        picker->setObjectName(QLatin1String(name));
        qz::records::setupDateBox(picker);
        return picker;
    };
    m_from = datePicker("picFrom");
    m_to = datePicker("picTo");
    grid->addWidget(label("labAnalyzeFromDate", tr("From :")), 1, 0);
    grid->addWidget(m_from, 1, 1);
    grid->addWidget(label("labAnalyzeToDate", tr("To :")), 1, 2);
    grid->addWidget(m_to, 1, 3);

    auto* months = new QGridLayout;
    months->setSpacing(2);
    for (int month = 1; month <= 12; ++month) {
        auto* button = new QPushButton(QString::number(month), m_top);
        button->setObjectName(QStringLiteral("btn%1").arg(month));
        button->setAutoDefault(false);
        button->setFixedWidth(42);
        // Two rows of six: month 8 lands in row 1, column 1, counted from 0.
        months->addWidget(button, (month - 1) / 6, (month - 1) % 6);
        connect(button, &QPushButton::clicked, this, [this, month] { btnMonthClick(month); });
    }
    grid->addLayout(months, 2, 0, 1, 4);

    m_autoCS = new QCheckBox(tr("Auto Change Shift"), m_top);
    m_autoCS->setObjectName(QStringLiteral("chkAutoCS"));
    m_manualCS = new QCheckBox(tr("Manual Change Shift"), m_top);
    m_manualCS->setObjectName(QStringLiteral("chkManualCS"));
    grid->addWidget(m_autoCS, 3, 0, 1, 2);
    grid->addWidget(m_manualCS, 3, 2, 1, 2);
    layout->addWidget(m_top);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prbProcess"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("labStatus"));
    layout->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    m_analysis = new QPushButton(tr("Analyze(&S)"), this);
    m_analysis->setObjectName(QStringLiteral("btnAnalysis"));
    m_analysis->setAutoDefault(false);
    m_doorSet = new QPushButton(tr("DoorSet"), this);
    m_doorSet->setObjectName(QStringLiteral("btnDoorSet"));
    m_doorSet->setAutoDefault(false);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancelNew"));
    // Enter cancels unless another button has been given the role; the other buttons are not auto
    // default, so a stray Enter does not start an analysis.
    m_cancel->setDefault(true);
    buttons->addWidget(m_analysis);
    buttons->addWidget(m_doorSet);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // The door choice belongs to the window, not to the run: it stays outside pnlTopBase but
    // is disabled with it while a run is under way.

    connect(m_analysis, &QPushButton::clicked, this, &TfrmTimeAttendanceAnalyze::btnAnalysisClick);
    connect(m_doorSet, &QPushButton::clicked, this, &TfrmTimeAttendanceAnalyze::btnDoorSetClick);
    connect(m_cancel, &QPushButton::clicked, this, &TfrmTimeAttendanceAnalyze::btnCancelNewClick);
    // dateChanged also fires when code sets a date, which is why setRange raises a flag that both
    // handlers test.
    connect(m_from, &QDateEdit::dateChanged, this, &TfrmTimeAttendanceAnalyze::picFromChange);
    connect(m_to, &QDateEdit::dateChanged, this, &TfrmTimeAttendanceAnalyze::picToChange);
    // activated and clicked report the user's own actions only. Filling the department box
    // therefore writes no setting, and one check box clearing the other does not call the other's
    // handler.
    connect(m_department, &QComboBox::activated, this, &TfrmTimeAttendanceAnalyze::cmbDepartmentChange);
    connect(m_autoCS, &QCheckBox::clicked, this, &TfrmTimeAttendanceAnalyze::chkAutoCSClick);
    connect(m_manualCS, &QCheckBox::clicked, this, &TfrmTimeAttendanceAnalyze::chkManualCSClick);
}

void TfrmTimeAttendanceAnalyze::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for instance after being hidden; the language, rights,
    // width and sound are handled the first time only.
    if (m_shown)
        return;
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kAttendanceSection);
    // Analyze and DoorSet follow the Print bit of the program's rights alone.
    const bool allowed = (m_rights & kAnalyzeRight) != 0;
    m_analysis->setEnabled(allowed);
    m_doorSet->setEnabled(allowed);
    // Comes after the language setup, which may have changed the title that is measured.
    qz::fitWidthToTitle(this);
    if (qz::PlaySoundOpen)
        qz::PlaySoundOpen();
}

// Sets both ends as one step. Without the flag, the first setDate would run picFromChange while
// the two dates may still lie in different months, and that handler would set a range of its own.
void TfrmTimeAttendanceAnalyze::setRange(const QDate& from, const QDate& to)
{
    m_settingRange = true;
    m_from->setDate(from);
    m_to->setDate(to);
    m_settingRange = false;
}

void TfrmTimeAttendanceAnalyze::btnMonthClick(int month)
{
    // The year is taken from the start date: with the start in May 2023, button 2 gives 1 to 28
    // February 2023.
    const QDate first(m_from->date().year(), month, 1);
    setRange(first, lastOfMonth(first));
}

// Keeps the range within one month. If the new start leaves the month of the end, the range
// becomes the whole month of the start: 15 April against an end of 31 March gives 1 to 30 April.
// Within the same month the chosen day stands, even after the end; checkAnalyzeRange deals with
// that when the analysis starts.
void TfrmTimeAttendanceAnalyze::picFromChange()
{
    if (m_settingRange)
        return;
    const QDate from = m_from->date();
    const QDate to = m_to->date();
    if (from.year() != to.year() || from.month() != to.month())
        setRange(firstOfMonth(from), lastOfMonth(from));
}

// The mirror of picFromChange: here the month of the end date wins.
void TfrmTimeAttendanceAnalyze::picToChange()
{
    if (m_settingRange)
        return;
    const QDate from = m_from->date();
    const QDate to = m_to->date();
    if (from.year() != to.year() || from.month() != to.month())
        setRange(firstOfMonth(to), lastOfMonth(to));
}

// Stores the part before the first colon, so an entry reading 12: Sales is kept as 12. An analysis
// calls this as well, so the setting is also written when the user left the box untouched.
void TfrmTimeAttendanceAnalyze::cmbDepartmentChange()
{
    writeAttendanceSetting("AnalyzeDepartment", textBefore(m_department->currentText(), QStringLiteral(":")).trimmed());
}

// Ticking one mode clears the other, but unlike radio buttons both may be off, which means no
// shift change.
void TfrmTimeAttendanceAnalyze::chkAutoCSClick()
{
    if (m_autoCS->isChecked())
        m_manualCS->setChecked(false);
}

void TfrmTimeAttendanceAnalyze::chkManualCSClick()
{
    if (m_manualCS->isChecked())
        m_autoCS->setChecked(false);
}

// Returns true only for an accepted range. A range that ends before it starts gets two messages,
// its own and then the general one; other refusals get the general one alone.
bool TfrmTimeAttendanceAnalyze::checkAnalyzeRange()
{
    const RangeCheck check = AttendanceAnalyzer::checkRange(m_analyzeField, m_from->date(), m_to->date());
    if (check == RangeCheck::Ok)
        return true;
    if (qz::PlaySoundError)
        qz::PlaySoundError();
    if (check == RangeCheck::ToBeforeFrom)
        messageBox("InvalidDate", 16);
    messageBox("NotValidAnalyzeDate", 16);
    return false;
}

// Events are handled before the flag is read, so a click on Cancel waiting in the queue already
// counts in this answer. False asks the analyzer to stop.
bool TfrmTimeAttendanceAnalyze::runProgress(int percent)
{
    m_progress->setValue(percent);
    QApplication::processEvents();
    return !m_cancelRequested;
}

void TfrmTimeAttendanceAnalyze::btnAnalysisClick()
{
    // Events are handled during a run, so this slot could be entered again while the first call is
    // still working.
    if (m_running)
        return;
    cmbDepartmentChange();
    // A refused range keeps the window open, so that the user can correct it.
    if (!checkAnalyzeRange())
        return;

    AnalysisRequest request;
    request.userId = qz::GetLoginUserID ? QString::fromUtf8(qz::GetLoginUserID()) : QString();
    const int index = m_department->currentIndex();
    // Index 0 is the entry for all departments and -1 means no selection; both give an empty
    // number, which skips the rights check below.
    request.departmentNo = index > 0 && index < m_departmentCodes.size() ? m_departmentCodes.at(index) : QString();
    // The box lists the user's departments as they were when the window opened: one taken from
    // the user since then is not analysed. "All" reads the user's rows within the run itself.
    if (!request.departmentNo.isEmpty() && !pickers::loginUserMaySee(m_db, request.departmentNo)) {
        if (qz::PlaySoundError)
            qz::PlaySoundError();
        messageBox("AnalyzeDepartmentNotYours", 16);
        return;
    }
    request.from = m_from->date();
    request.to = m_to->date();
    request.shiftChange = m_autoCS->isChecked()     ? ShiftChangeMode::Automatic
                          : m_manualCS->isChecked() ? ShiftChangeMode::Proposals
                                                    : ShiftChangeMode::None;
    request.texts = automaticRecordTexts();
    request.progress = [this](int percent) { return runProgress(percent); };

    // Set before the first progress call, because that call already handles events. Clearing the
    // cancel flag keeps an earlier cancelled run from stopping this one. The Cancel button stays
    // enabled as the way out.
    m_running = true;
    m_cancelRequested = false;
    m_top->setEnabled(false);
    m_analysis->setEnabled(false);
    m_doorSet->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The answer is not needed here: a cancel made this early stays in the flag and is seen at the
    // next report.
    runProgress(1);
    AttendanceAnalyzer analyzer(m_db);
    // While another workstation analyses, the window keeps responding and says so; Cancel ends
    // the wait.
    analyzer.setTurnWait(qz::respondingWait(kAnalysisWaitSeconds, [this] {
        m_status->setText(messageText("AnalyzeWaits"));
        return !m_cancelRequested;
    }));
    const AnalysisSummary summary = analyzer.analyse(request);
    // The cursor, flag and controls are restored before the outcome is examined, so each return
    // below leaves a window that can be used again.
    QApplication::restoreOverrideCursor();
    m_running = false;
    m_progress->setValue(0);
    m_status->clear();
    m_top->setEnabled(true);
    m_analysis->setEnabled(true);
    m_doorSet->setEnabled(true);

    // Cancelling while waiting for another workstation comes back as busy; with the flag set it is
    // reported as the user's own cancel and not as a failure.
    if (summary.cancelled || (summary.busy && m_cancelRequested)) {
        messageBox("AnalyzeCancelled", 64);
        return;
    }
    if (!summary.ok) {
        qWarning("qz.attendance: the analysis failed: %s", qPrintable(summary.error));
        if (qz::PlaySoundError)
            qz::PlaySoundError();
        // The general texts appear only if this call reports that it showed nothing itself.
        if (!records::showDatabaseFailure(kAttendanceSection, m_db))
            messageBox(summary.busy ? "AnalyzeBusy" : "AnalyzeError", 16);
        return;
    }
    if (qz::PlaySoundOk)
        qz::PlaySoundOk();
    // A run can succeed and still leave days over; the user gets their number and the first of
    // them, and the rest of the steps go on.
    if (summary.daysLeft > 0)
        plugin::showSectionText(kAttendanceSection, messageText("AnalyzeDaysLeft")
                                                        .arg(summary.daysLeft)
                                                        .arg(records::dateText(summary.firstDayLeft)),
                                64);
    if (!summary.daysWithoutShift.empty())
        plugin::showSectionText(kAttendanceSection, daysWithoutShiftText(m_db, summary.daysWithoutShift), 48);
    // Still the choice the run was started with, as the check boxes were disabled during it.
    if (m_manualCS->isChecked())
        openReview();
    // An open result view is left as it is; otherwise one opens at the range's first day.
    plugin::PluginSurface& surface = attendanceSurface();
    if (!surface.window(kViewProgram)) {
        // Set before the view opens, so that it is in place when the view is created.
        setViewStartDate(request.from);
        surface.open(kViewProgram);
    }
    accept();
}

// Without listed proposals no window appears. Otherwise the review runs modally, so the result
// view is opened only after it has been closed.
void TfrmTimeAttendanceAnalyze::openReview()
{
    if (TfrmWizardSetup::listedProposals(m_db) <= 0)
        return;
    TfrmWizardSetup review(m_db, this);
    attendanceSurface().track(&review);
    records::placeDialog(&review);
    review.exec();
}

void TfrmTimeAttendanceAnalyze::btnDoorSetClick()
{
    if (m_running)
        return;
    // The door choice opens over this window, which stays for the analysis that usually follows.
    QDialog box(this);
    box.setObjectName(QStringLiteral("dlgDoorSet"));
    auto* layout = new QVBoxLayout(&box);
    layout->setContentsMargins(0, 0, 0, 0);
    // The box owns the widget, but its Exit may destroy it first. The guarded pointer then turns
    // null, which the test at the end relies on.
    QPointer<TfrmTimeAttendanceDoorSet> doors = new TfrmTimeAttendanceDoorSet(m_db, &box);
    layout->addWidget(doors);
    // The title is copied once for the present text and then followed through the signal.
    box.setWindowTitle(doors->windowTitle());
    connect(doors, &QWidget::windowTitleChanged, &box, &QWidget::setWindowTitle);
    // Its Exit closes the choice, which ends the box.
    const QMetaObject::Connection exited = connect(doors, &QObject::destroyed, &box, &QDialog::accept);
    box.resize(doors->size());
    records::placeDialog(&box);
    box.exec();
    // Once the box has ended (also by Escape or its close box), the choice going with the box
    // has nothing left to end.
    disconnect(exited);
    if (doors)
        doors->close(); // closed by the box's own close box: the choice keeps its layout as at Exit
}

// During a run the first click only asks for a stop and the window stays. Once the run has ended,
// a click closes it.
void TfrmTimeAttendanceAnalyze::btnCancelNewClick()
{
    if (m_running) {
        m_cancelRequested = true;
        return;
    }
    reject();
}

void TfrmTimeAttendanceAnalyze::reject()
{
    // Escape and the window's close box stop a run first; the window closes after it.
    if (m_running) {
        m_cancelRequested = true;
        return;
    }
    // Reached only when no run is under way; it goes on to done, which saves the choice.
    QDialog::reject();
}

// Both accept and reject end here, so the automatic shift choice is saved however the window
// closes. The manual choice is not stored. The base call comes last, as it hides the window and
// ends the dialog.
void TfrmTimeAttendanceAnalyze::done(int result)
{
    qz::IniFile::write(programIni(), QStringLiteral("TimeAttendanceAnalyze"), QStringLiteral("AutoShift"),
                       m_autoCS->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    if (qz::PlaySoundClose)
        qz::PlaySoundClose();
    QDialog::done(result);
}

} // namespace qz::attendance
