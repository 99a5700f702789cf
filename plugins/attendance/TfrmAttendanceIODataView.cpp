/*
 * Gathers the options of a punch report, turns the matching punches into a data file and opens a
 * report on it. A click on View builds a request from the widgets, reads the punches, reduces
 * them, saves the records and passes the file name to the report function. The window owns one
 * data file, which is removed before each new view and again at close. Each of the four time
 * fields is tied to a scroll bar, and one shared flag keeps a change made by code from being taken
 * for a scroll by the user.
 */
#include "TfrmAttendanceIODataView.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"

#include "qz/Binders.h"
#include "qz/CharacterLimit.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/records/DateBox.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/reportdata/ReportDataFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace qz::attendance {

namespace {

const char* const kStatusTemplate = "AttendanceIOData.frf";
const char* const kNoStatusTemplate = "AttendanceIODataNoStatus.frf";

// The pattern also accepts an empty text, so a field can be cleared; the length is held separately
// from the validator.
QLineEdit* digitsEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    qz::holdToCharacters(edit, maxLength);
    return edit;
}

} // namespace

TfrmAttendanceIODataView::TfrmAttendanceIODataView(QSqlDatabase db, int /*rights*/, QWidget* parent)
    : QWidget(parent), m_db(std::move(db))
{
    // Closing deletes the object, so a pointer to this window is not valid after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmAttendanceIODataView"));
    setWindowTitle(tr("InOut Data Report"));
    // Created before the buttons are connected, because btnViewClick and closeEvent use it without
    // a null test.
    m_dataFile = new reportdata::ReportDataFile(reportdata::ReportDataFile::programReportFolder(), QStringLiteral("InOut"), this);
    auto* outer = new QVBoxLayout(this);

    // Date range and month buttons.
    auto* dates = new QGroupBox(tr("Date"), this);
    dates->setObjectName(QStringLiteral("gbDate"));
    auto* datesLayout = new QGridLayout(dates);
    dtStart = new QDateEdit(dates);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtEnd = new QDateEdit(dates);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    for (QDateEdit* edit : {dtStart, dtEnd})
        qz::records::setupDateBox(edit);
    auto* startLabel = new QLabel(tr("From :"), dates);
    startLabel->setObjectName(QStringLiteral("lblStart"));
    auto* endLabel = new QLabel(tr("To :"), dates);
    endLabel->setObjectName(QStringLiteral("lblEnd"));
    datesLayout->addWidget(startLabel, 0, 0);
    datesLayout->addWidget(dtStart, 0, 1);
    datesLayout->addWidget(endLabel, 0, 2);
    datesLayout->addWidget(dtEnd, 0, 3);
    auto* months = new QHBoxLayout;
    addMonthButtons(months, dates, 36, [this](int month) { btn1Click(month); });
    datesLayout->addLayout(months, 1, 0, 1, 5);
    datesLayout->setColumnStretch(4, 1);
    outer->addWidget(dates);

    // Time-of-day window and the reductions.
    auto* timeRow = new QHBoxLayout;
    chkTime = new QCheckBox(tr("Time Filter"), this);
    chkTime->setObjectName(QStringLiteral("chkTime"));
    timeRow->addWidget(chkTime);
    const char* editNames[] = {"edtSHH", "edtSMI", "edtEHH", "edtEMI"};
    const char* barNames[] = {"sbSHH", "sbSMI", "sbEHH", "sbEMI"};
    for (int i = 0; i < 4; ++i) {
        TimeEdit& time = m_times[i];
        // The index order is start hour, start minute, end hour, end minute, so even entries are
        // hours up to 23 and odd ones minutes up to 59. The other time methods rely on this order.
        time.highest = i % 2 == 0 ? 23 : 59;
        time.edit = digitsEdit(this, editNames[i], 2);
        time.edit->setFixedWidth(36);
        time.bar = new QScrollBar(Qt::Vertical, this);
        time.bar->setObjectName(QLatin1String(barNames[i]));
        // The range reaches one step beyond each end, -1 to 24 for hours, so that timeScrolled can
        // notice the step past the end and wrap. With 0 to 23 the bar would simply stop.
        time.bar->setRange(-1, time.highest + 1);
        time.bar->setFixedHeight(time.edit->sizeHint().height());
        timeRow->addWidget(time.edit);
        timeRow->addWidget(time.bar);
        if (i == 0 || i == 2)
            timeRow->addWidget(new QLabel(QStringLiteral(":"), this));
        if (i == 1) {
            auto* to = new QLabel(QStringLiteral("~"), this);
            to->setObjectName(QStringLiteral("lblTimeTo"));
            timeRow->addWidget(to);
        }
        // textEdited is emitted for typing only, so the texts set by timeScrolled and
        // setTimeWindow do not come back through timeTyped.
        connect(time.edit, &QLineEdit::textEdited, this, [this, i] { timeTyped(i); });
        connect(time.edit, &QLineEdit::returnPressed, this, [this, i] { focusAfter(i); });
        // valueChanged is emitted for changes made by code as well, which is why timeScrolled has
        // to look at m_timeTyping.
        connect(time.bar, &QScrollBar::valueChanged, this, [this, i] { timeScrolled(i); });
    }
    timeRow->addStretch();
    outer->addLayout(timeRow);
    auto* reductions = new QHBoxLayout;
    chkShowTwo = new QCheckBox(tr("Only Show Earliest and Latest"), this);
    chkShowTwo->setObjectName(QStringLiteral("chkShowTwo"));
    chkEarliest = new QCheckBox(tr("Show Earliest Only"), this);
    chkEarliest->setObjectName(QStringLiteral("chkEarliest"));
    chkEarliest->setChecked(true);
    chkShowStatus = new QCheckBox(tr("Show Status"), this);
    chkShowStatus->setObjectName(QStringLiteral("chkShowStatus"));
    reductions->addWidget(chkShowTwo);
    reductions->addWidget(chkEarliest);
    reductions->addWidget(chkShowStatus);
    reductions->addStretch();
    outer->addLayout(reductions);
    // The time window and "earliest and latest" are never both in force.
    connect(chkTime, &QCheckBox::clicked, this, [this](bool on) {
        // Unticking the time filter does not tick "earliest and latest" again; only ticking one
        // clears the other.
        if (on)
            chkShowTwo->setChecked(false);
        setTimeWindow(on);
    });
    connect(chkShowTwo, &QCheckBox::clicked, this, [this](bool on) {
        if (on && chkTime->isChecked()) {
            // setChecked does not emit clicked, so the handler of chkTime does not run here and
            // the time fields have to be locked by a call of their own.
            chkTime->setChecked(false);
            setTimeWindow(false);
        }
    });

    // The filters with their inputs.
    auto* filters = new QGroupBox(tr("Filter"), this);
    filters->setObjectName(QStringLiteral("gbFilter"));
    auto* filterLayout = new QGridLayout(filters);
    // The buttons share one parent, which makes them exclude each other. They react to clicked, so
    // ticking one from code does not call filterChosen.
    const auto radio = [this, filters](const char* name, const QString& caption) {
        auto* button = new QRadioButton(caption, filters);
        button->setObjectName(QLatin1String(name));
        connect(button, &QRadioButton::clicked, this, &TfrmAttendanceIODataView::filterChosen);
        return button;
    };
    rbAll = radio("rbAll", tr("All InOut"));
    rbCardNo = radio("rbCardNo", tr("By Card No"));
    rbStaff = radio("rbStaff", tr("By Staff"));
    rbHolder = radio("rbHolder", tr("By Holder"));
    rbDepartment = radio("rbDepartment", tr("By Department"));
    rbDevice = radio("rbDevice", tr("By Device"));
    rbReason = radio("rbReason", tr("By Reason"));
    rbAll->setChecked(true);
    edCardNo = digitsEdit(filters, "edCardNo", 6);
    edStaff = new QLineEdit(filters);
    edStaff->setObjectName(QStringLiteral("edStaff"));
    qz::holdToCharacters(edStaff, 16);
    btnHolderNo = new QPushButton(QStringLiteral("..."), filters);
    btnHolderNo->setObjectName(QStringLiteral("btnHolderNo"));
    edHolder = new QLineEdit(filters);
    edHolder->setObjectName(QStringLiteral("edHolder"));
    qz::holdToCharacters(edHolder, 20);
    btnHolderName = new QPushButton(QStringLiteral("..."), filters);
    btnHolderName->setObjectName(QStringLiteral("btnHolderName"));
    for (QPushButton* pick : {btnHolderNo, btnHolderName}) {
        pick->setAutoDefault(false);
        pick->setMaximumWidth(32);
    }
    connect(btnHolderNo, &QPushButton::clicked, this, &TfrmAttendanceIODataView::btnHolderNoClick);
    connect(btnHolderName, &QPushButton::clicked, this, &TfrmAttendanceIODataView::btnHolderNameClick);
    edDepartment = new QComboBox(filters);
    edDepartment->setObjectName(QStringLiteral("edDepartment"));
    edDevice = new QComboBox(filters);
    edDevice->setObjectName(QStringLiteral("edDevice"));
    cmbReason = new QComboBox(filters);
    cmbReason->setObjectName(QStringLiteral("cmbReason"));
    for (QComboBox* box : {edDepartment, edDevice, cmbReason})
        box->setMinimumContentsLength(20);
    // One table keeps each filter button in the same grid row as its inputs: the button in column
    // 0, the inputs from column 1 on. A filter without inputs still takes up a row.
    const std::pair<QRadioButton*, std::vector<QWidget*>> rows[] = {
        {rbAll, {}},
        {rbCardNo, {edCardNo}},
        {rbStaff, {edStaff, btnHolderNo}},
        {rbHolder, {edHolder, btnHolderName}},
        {rbDepartment, {edDepartment}},
        {rbDevice, {edDevice}},
        {rbReason, {cmbReason}},
    };
    int row = 0;
    for (const auto& [button, inputs] : rows) {
        filterLayout->addWidget(button, row, 0);
        int column = 1;
        for (QWidget* input : inputs)
            filterLayout->addWidget(input, row, column++);
        ++row;
    }
    filterLayout->setColumnStretch(1, 1);
    outer->addWidget(filters);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnView = new QPushButton(tr("View"), this);
    btnView->setObjectName(QStringLiteral("btnView"));
    auto* closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("btnCloseNew"));
    buttons->addWidget(btnView);
    buttons->addWidget(closeButton);
    outer->addLayout(buttons);
    connect(btnView, &QPushButton::clicked, this, &TfrmAttendanceIODataView::btnViewClick);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    // The lists are filled before the first filterChosen, so a combo box already has its entries
    // when it is first shown.
    fillLists();
    const QDate today = QDate::currentDate();
    dtStart->setDate(today);
    dtEnd->setDate(today);
    // The ticks set above emitted no clicked signal, so the fields are brought into line here: the
    // time fields empty and locked, the filter inputs hidden while rbAll is chosen.
    setTimeWindow(false);
    filterChosen();
}

void TfrmAttendanceIODataView::fillLists()
{
    // Every device, the user's departments, and the user-defined reasons.
    const auto fill = [this](QComboBox* box, const QString& sql, bool emptyFirst) {
        box->clear();
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        // A failed query leaves the box empty without a message. Its current text is then empty,
        // and btnViewClick stops on an empty filter value.
        if (!query.exec(sql))
            return;
        QStringList items;
        while (query.next())
            items << query.value(0).toString().trimmed();
        // The blank entry comes first and is selected, so the user has to pick a reason before a
        // view by reason runs. An empty list gets no blank entry.
        if (emptyFirst && !items.isEmpty())
            items.prepend(QString());
        box->addItems(items);
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    };
    fill(edDevice, QStringLiteral("SELECT DeviceName FROM DeviceUnit ORDER BY DeviceNo"), false);
    edDepartment->clear();
    // When the departments cannot be loaded the box stays empty, so a view by department is not
    // started.
    if (const std::optional<pickers::PermittedDepartments> permitted =
            pickers::loadLoginUserDepartments(m_db, kAttendanceSection))
        for (const pickers::DepartmentEntry& department : permitted->departments)
            edDepartment->addItem(department.name);
    edDepartment->setCurrentIndex(edDepartment->count() > 0 ? 0 : -1);
    fill(cmbReason, QStringLiteral("SELECT StringName FROM DefineString ORDER BY StringKey"), true);
}

// Hides the inputs of every filter first and then shows those of the chosen one, so a switch
// leaves nothing of the previous filter visible. With rbAll no input is shown.
void TfrmAttendanceIODataView::filterChosen()
{
    for (QWidget* input : std::initializer_list<QWidget*>{edCardNo, edStaff, edHolder, edDepartment, edDevice,
                                                          btnHolderNo, btnHolderName, cmbReason})
        input->hide();
    // Text inputs are emptied each time their filter is chosen, while the combo boxes keep their
    // selection. The input is shown before it takes the focus.
    const auto showAndFocus = [](QWidget* input, QLineEdit* emptied = nullptr) {
        input->show();
        if (emptied)
            emptied->clear();
        input->setFocus();
    };
    if (rbCardNo->isChecked()) {
        showAndFocus(edCardNo, edCardNo);
    } else if (rbStaff->isChecked()) {
        btnHolderNo->show();
        showAndFocus(edStaff, edStaff);
    } else if (rbHolder->isChecked()) {
        btnHolderName->show();
        showAndFocus(edHolder, edHolder);
    } else if (rbDepartment->isChecked()) {
        showAndFocus(edDepartment);
    } else if (rbDevice->isChecked()) {
        showAndFocus(edDevice);
    } else if (rbReason->isChecked()) {
        showAndFocus(cmbReason);
    }
}

void TfrmAttendanceIODataView::btn1Click(int month)
{
    setMonthRange(dtStart, dtEnd, month);
}

// Switching on starts at 00:00 to 23:59, the whole day; switching off empties the fields, so times
// entered earlier are not kept.
void TfrmAttendanceIODataView::setTimeWindow(bool on)
{
    const char* initial[] = {"00", "00", "23", "59"};
    // Moving the bars emits valueChanged; the flag keeps timeScrolled from answering while bars
    // and texts are set together.
    m_timeTyping = true;
    for (int i = 0; i < 4; ++i) {
        TimeEdit& time = m_times[i];
        time.edit->setReadOnly(!on);
        records::paintEditable(time.edit, on);
        time.bar->setVisible(on);
        time.bar->setValue(on ? QByteArray(initial[i]).toInt() : 0);
        time.edit->setText(on ? QLatin1String(initial[i]) : QString());
    }
    m_timeTyping = false;
}

void TfrmAttendanceIODataView::timeTyped(int index)
{
    TimeEdit& time = m_times[index];
    const QString text = time.edit->text();
    bool ok = false;
    const int value = text.toInt(&ok);
    // Without the flag, typing the 1 of 17 would move the bar to 1, and timeScrolled would rewrite
    // the field as 01 before the second digit could be typed.
    m_timeTyping = true;
    // An empty field or a value such as 75 minutes leaves the bar where it was. The typed text
    // stays, and its validity is settled by clockOf when the user asks for the view.
    if (ok && value <= time.highest)
        time.bar->setValue(value);
    m_timeTyping = false;
    // Two digits complete a field, so the focus moves on by itself, whatever the value; after one
    // digit the Enter key does it.
    if (text.size() == 2)
        focusAfter(index);
}

void TfrmAttendanceIODataView::timeScrolled(int index)
{
    // Changes made by timeTyped and setTimeWindow are ignored here, as are changes while the time
    // filter is off.
    if (m_timeTyping || !chkTime->isChecked())
        return;
    TimeEdit& time = m_times[index];
    int value = time.bar->value();
    // The bars wrap around: past the last hour or minute to 0, below 0 to the last.
    if (value > time.highest)
        value = 0;
    else if (value < 0)
        value = time.highest;
    // An hour bar moved to 24 is set back to 0, and one moved to -1 is set to 23. The flag
    // prevents this correction from entering the method a second time.
    if (value != time.bar->value()) {
        m_timeTyping = true;
        time.bar->setValue(value);
        m_timeTyping = false;
    }
    // Padding to two digits makes 7 appear as 07, the same form as the initial texts.
    time.edit->setText(QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')));
}

// The steps run through the four fields in index order, and the last one leads on to the first
// filter button.
void TfrmAttendanceIODataView::focusAfter(int index)
{
    if (index < 3)
        m_times[index + 1].edit->setFocus();
    else
        rbAll->setFocus();
}

// The buttons exclude each other, so the order of the tests does not matter; All is the answer
// when none of the others is checked.
PunchFilter TfrmAttendanceIODataView::chosenFilter() const
{
    if (rbCardNo->isChecked())
        return PunchFilter::CardNo;
    if (rbStaff->isChecked())
        return PunchFilter::Staff;
    if (rbHolder->isChecked())
        return PunchFilter::Holder;
    if (rbDepartment->isChecked())
        return PunchFilter::Department;
    if (rbDevice->isChecked())
        return PunchFilter::Device;
    if (rbReason->isChecked())
        return PunchFilter::Reason;
    return PunchFilter::All;
}

QString TfrmAttendanceIODataView::statusText(int code) const
{
    // A code without a text of its own shows as its number.
    const char* key = punchStatusKey(code);
    return key ? messageText(key) : QString::number(code);
}

// Ends a view that cannot go on. A null key gives the error sound without a message box. The View
// button is enabled again here, so a caller can leave with a single return.
void TfrmAttendanceIODataView::fail(const char* key)
{
    playSound(qz::PlaySoundError);
    if (key)
        messageBox(key, 16);
    btnView->setEnabled(true);
}

void TfrmAttendanceIODataView::btnViewClick()
{
    // Disabled for the whole run, so that a second click cannot start another view on the same
    // data file. Each way out of this method has to enable it again, through fail or directly.
    btnView->setEnabled(false);
    // Removed before anything is checked, so a view that is refused or finds nothing leaves no
    // earlier data behind.
    m_dataFile->remove();
    playSound(qz::PlaySoundClick);

    PunchViewRequest request;
    request.from = dtStart->date();
    request.to = dtEnd->date();
    // The texts of the time fields count only while the filter is on. If either end gives no clock
    // time the view stops before the database is read.
    if (chkTime->isChecked()) {
        const std::optional<QString> from = clockOf(m_times[0].edit->text(), m_times[1].edit->text());
        const std::optional<QString> to = clockOf(m_times[2].edit->text(), m_times[3].edit->text());
        if (!from || !to)
            return fail("InvalidTimeWindow");
        request.timeWindow = true;
        request.timeFrom = *from;
        request.timeTo = *to;
    }
    request.filter = chosenFilter();
    // The trimmed text is put back into the field, so the user sees the value that is searched
    // for; an entry of spaces becomes empty and is caught below.
    const auto trimmedBack = [](QLineEdit* edit) {
        edit->setText(edit->text().trimmed());
        return edit->text();
    };
    switch (request.filter) {
    case PunchFilter::All: break;
    case PunchFilter::CardNo: request.value = trimmedBack(edCardNo); break;
    case PunchFilter::Staff: request.value = trimmedBack(edStaff); break;
    case PunchFilter::Holder: request.value = trimmedBack(edHolder); break;
    case PunchFilter::Department: request.value = edDepartment->currentText().trimmed(); break;
    case PunchFilter::Device: request.value = edDevice->currentText().trimmed(); break;
    case PunchFilter::Reason: request.value = cmbReason->currentText().trimmed(); break;
    }
    // This also catches the blank reason and an empty combo box. Only the error sound is given,
    // and no query runs.
    if (request.filter != PunchFilter::All && request.value.isEmpty())
        return fail(nullptr);
    // The punches of the user's departments as they are now; a holder chosen by number outside
    // them is refused by name.
    if (request.filter == PunchFilter::Staff && !holderYours(m_db, request.value)) {
        // Left without fail, so no error sound or second message follows the refusal.
        btnView->setEnabled(true);
        return;
    }
    // Read anew for each click and carried in the request, so it goes along with every filter,
    // including those without a check of their own above.
    request.restriction = pickers::loginUserRestriction(m_db);

    QString error;
    const std::optional<std::vector<PunchViewRow>> punches = readPunchView(m_db, request, &error);
    // No result means that the read failed, while an empty list means that it worked and nothing
    // matched; the user gets a different message for each.
    if (!punches)
        return fail("ReadError");
    if (punches->empty())
        return fail("ReportNoData");

    // Both boxes can be ticked at once, since the earliest one starts ticked and neither clears
    // the other. "Earliest and latest" then wins; with both off each punch is kept.
    const PunchReduction reduction = chkShowTwo->isChecked()   ? PunchReduction::EarliestAndLatest
                                     : chkEarliest->isChecked() ? PunchReduction::EarliestOnly
                                                                : PunchReduction::Every;
    // Set only after the last refusal and restored before the result of the save is tested, so the
    // failing path gets its normal cursor back as well.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The value 0 stands for no progress box, which is also the result when the function is not
    // set; the later progress calls are then skipped. The total is the number of punches read,
    // before the reduction.
    const int progress = qz::ShowProcessFormNoCancel
                             ? qz::ShowProcessFormNoCancel(1, int(punches->size()),
                                                           messageText("DataProcessing").toUtf8().constData())
                             : 0;
    const reportdata::RecordSet records = punchReportRecords(
        reducePunches(*punches, reduction),
        [](const QDate& date) { return records::dateText(date); },
        [this](int code) { return statusText(code); });
    // The records are built in one go, so the position jumps to the end in a single step instead
    // of following each row.
    if (progress && qz::IncProcessFormPosition)
        qz::IncProcessFormPosition(progress, int(punches->size()));
    const bool saved = m_dataFile->save(records, &error);
    if (progress && qz::CloseProcessForm)
        qz::CloseProcessForm(progress);
    QApplication::restoreOverrideCursor();
    // The progress box is already closed here, so it does not stay open beside the error message.
    if (!saved) {
        btnView->setEnabled(true);
        return showError("ReportFileError", error);
    }

    // The report language is chosen before the report opens. Both functions are called only when
    // they are set; without the second one the file is written but no report appears.
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kAttendanceSection);
    // The records carry the status texts in either case; the tick only decides which template is
    // used. The data file stays in place after the call, until the next view or the close of the
    // window.
    if (qz::ShowCustomReport)
        qz::ShowCustomReport(chkShowStatus->isChecked() ? kStatusTemplate : kNoStatusTemplate,
                             m_dataFile->fileName().toUtf8().constData());
    btnView->setEnabled(true);
}

// A selection that returns nothing, or a missing selection function, leaves the number already
// entered unchanged.
void TfrmAttendanceIODataView::btnHolderNoClick()
{
    const QString chosen = qz::SelectHolder ? QString::fromUtf8(qz::SelectHolder()).trimmed() : QString();
    if (!chosen.isEmpty())
        edStaff->setText(chosen);
}

void TfrmAttendanceIODataView::btnHolderNameClick()
{
    const QString chosen = qz::SelectHolder ? QString::fromUtf8(qz::SelectHolder()).trimmed() : QString();
    if (chosen.isEmpty())
        return;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT HolderName FROM HolderData WHERE HolderNo = ?"));
    query.addBindValue(chosen);
    // The selection returns a number, but this filter works on the name, so the name is looked up.
    // If the query fails or finds no row the field is emptied, and btnViewClick then refuses the
    // empty value. A selection that returns nothing keeps the old name.
    edHolder->setText(query.exec() && query.next() ? query.value(0).toString().trimmed() : QString());
}

void TfrmAttendanceIODataView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    firstShow(this, m_shown);
}

void TfrmAttendanceIODataView::closeEvent(QCloseEvent* event)
{
    // The data file does not outlive the window. It is removed while the object still exists,
    // since accepting the close leads to its deletion.
    m_dataFile->remove();
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

} // namespace qz::attendance
