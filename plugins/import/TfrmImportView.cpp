/*
 * Shows a report of stored in and out records for a date range, an optional time window and one
 * filter. The radio buttons decide which input is visible; the view click turns the inputs into an
 * InOutRequest, reads the rows, writes them to a data file and passes that file with the template
 * to ShowCustomReport. A new view or a close removes the data file first, so old rows do not
 * outlast their request. SelectHolder, SelectReportLanguage and ShowCustomReport may be unset, so
 * each is tested before it is called.
 */
#include "TfrmImportView.h"

#include "qz/Binders.h"
#include "qz/CharacterLimit.h"
#include "qz/accessimport/InOutReport.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/DateBox.h"
#include "qz/reportdata/ReportDataFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace qz::accessimport {

namespace {

const char* const kTemplate = "InOut.frf";

// Shows the second selected column; the number in the first serves the sort order only. A failed
// query leaves the box empty without a message, and btnViewClick then refuses that filter because
// its value is empty.
void fillList(QComboBox* box, QSqlDatabase& db, const char* sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QLatin1String(sql)))
        while (q.next())
            box->addItem(q.value(1).toString().trimmed());
}

} // namespace

TfrmImportView::TfrmImportView(Build build, QSqlDatabase db, int rights, QWidget* parent)
    : QWidget(parent), m_texts(build), m_db(std::move(db))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmImportView"));
    setWindowTitle(tr("InOut Data Report"));
    m_dataFile = new reportdata::ReportDataFile(reportdata::ReportDataFile::programReportFolder(), QStringLiteral("InOut"), this);
    auto* layout = new QVBoxLayout(this);
    auto* dates = new QHBoxLayout;
    m_start = new QDateEdit(this);
    m_start->setObjectName(QStringLiteral("dtStart"));
    m_end = new QDateEdit(this);
    m_end->setObjectName(QStringLiteral("dtEnd"));
    for (QDateEdit* edit : {m_start, m_end})
        records::setupDateBox(edit);
    dates->addWidget(m_start);
    dates->addWidget(new QLabel(QStringLiteral("~"), this));
    dates->addWidget(m_end);
    dates->addStretch();
    layout->addLayout(dates);

    auto* times = new QHBoxLayout;
    m_time = new QCheckBox(tr("Time Filter"), this);
    m_time->setObjectName(QStringLiteral("chkTime"));
    times->addWidget(m_time);
    const char* const names[4] = {"edtSHH", "edtSMI", "edtEHH", "edtEMI"};
    for (int i = 0; i < 4; ++i) {
        m_times[i] = new QSpinBox(this);
        m_times[i]->setObjectName(QLatin1String(names[i]));
        // Even places are hours and odd ones minutes: i = 2 gives 0 to 23, i = 3 gives 0 to 59.
        m_times[i]->setRange(0, i % 2 == 0 ? 23 : 59);
        m_times[i]->setWrapping(true);
        m_times[i]->setEnabled(false);
        if (i == 2)
            times->addWidget(new QLabel(QStringLiteral("~"), this));
        times->addWidget(m_times[i]);
    }
    times->addStretch();
    layout->addLayout(times);
    connect(m_time, &QCheckBox::clicked, this, &TfrmImportView::chkTimeClick);

    auto* grid = new QGridLayout;
    m_all = addFilter(grid, 0, "rbAll", tr("All InOut"));
    m_cardNo = addFilter(grid, 1, "rbCardNo", tr("By Card No"));
    m_staff = addFilter(grid, 2, "rbStaff", tr("By Staff"));
    m_holder = addFilter(grid, 3, "rbHolder", tr("By Holder"));
    m_department = addFilter(grid, 4, "rbDepartment", tr("By Department"));
    m_device = addFilter(grid, 5, "rbDevice", tr("By Device"));
    m_cardNoBox = new QLineEdit(this);
    m_cardNoBox->setObjectName(QStringLiteral("edCardNo"));
    // Accepts up to ten digits and also an empty box, which btnViewClick catches later.
    m_cardNoBox->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_cardNoBox));
    m_staffBox = new QLineEdit(this);
    m_staffBox->setObjectName(QStringLiteral("edStaff"));
    qz::holdToCharacters(m_staffBox, 16);
    m_holderBox = new QLineEdit(this);
    m_holderBox->setObjectName(QStringLiteral("edHolder"));
    qz::holdToCharacters(m_holderBox, 20);
    m_departmentBox = new QComboBox(this);
    m_departmentBox->setObjectName(QStringLiteral("edDepartment"));
    m_deviceBox = new QComboBox(this);
    m_deviceBox->setObjectName(QStringLiteral("edDevice"));
    m_holderNoButton = new QPushButton(QStringLiteral("..."), this);
    m_holderNoButton->setObjectName(QStringLiteral("btnHolderNo"));
    m_holderNameButton = new QPushButton(QStringLiteral("..."), this);
    m_holderNameButton->setObjectName(QStringLiteral("btnHolderName"));
    grid->addWidget(m_cardNoBox, 1, 1);
    grid->addWidget(m_staffBox, 2, 1);
    grid->addWidget(m_holderNoButton, 2, 2);
    grid->addWidget(m_holderBox, 3, 1);
    grid->addWidget(m_holderNameButton, 3, 2);
    grid->addWidget(m_departmentBox, 4, 1);
    grid->addWidget(m_deviceBox, 5, 1);
    layout->addLayout(grid);
    connect(m_holderNoButton, &QPushButton::clicked, this, &TfrmImportView::btnHolderNoClick);
    connect(m_holderNameButton, &QPushButton::clicked, this, &TfrmImportView::btnHolderNameClick);

    auto* commands = new QHBoxLayout;
    auto* view = commandButton(this, "btnView", tr("View(&V)"));
    auto* close = commandButton(this, "btnClose", tr("Close"));
    commands->addStretch();
    commands->addWidget(view);
    commands->addWidget(close);
    layout->addLayout(commands);
    connect(view, &QPushButton::clicked, this, &TfrmImportView::btnViewClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    view->setEnabled(rights & kPrintRight);

    fillList(m_deviceBox, m_db, "SELECT DeviceNo, DeviceName FROM DeviceUnit ORDER BY DeviceNo");
    fillList(m_departmentBox, m_db, "SELECT DepartmentNo, DepartmentName FROM DepartmentData ORDER BY DepartmentNo");
    // setChecked does not emit clicked, so filterClick is called by hand to hide the inputs of the
    // other filters. It must come after all the boxes and buttons it touches exist.
    m_all->setChecked(true);
    filterClick();
    resize(425, 425);
}

// The buttons share this window as their parent, which makes Qt keep only one of them checked.
// Giving one another parent would break that.
QRadioButton* TfrmImportView::addFilter(QGridLayout* grid, int row, const char* name, const QString& caption)
{
    auto* button = new QRadioButton(caption, this);
    button->setObjectName(QLatin1String(name));
    grid->addWidget(button, row, 0);
    connect(button, &QRadioButton::clicked, this, &TfrmImportView::filterClick);
    return button;
}

void TfrmImportView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showFirstTime(this, m_shown, m_texts, [this] {
        m_start->setDate(QDate::currentDate());
        m_end->setDate(QDate::currentDate());
    });
}

void TfrmImportView::closeEvent(QCloseEvent* event)
{
    m_dataFile->remove();
    closeImportWindow(event);
}

void TfrmImportView::chkTimeClick()
{
    const bool on = m_time->isChecked();
    // Ticking the box sets the whole day, 00:00 to 23:59, and clearing it sets all four to 0.
    // Either click overwrites times entered before.
    const int values[4] = {0, 0, 23, 59};
    for (int i = 0; i < 4; ++i) {
        m_times[i]->setEnabled(on);
        m_times[i]->setValue(on ? values[i] : 0);
    }
}

void TfrmImportView::filterClick()
{
    m_cardNoBox->setVisible(m_cardNo->isChecked());
    m_staffBox->setVisible(m_staff->isChecked());
    m_holderNoButton->setVisible(m_staff->isChecked());
    m_holderBox->setVisible(m_holder->isChecked());
    m_holderNameButton->setVisible(m_holder->isChecked());
    m_departmentBox->setVisible(m_department->isChecked());
    m_deviceBox->setVisible(m_device->isChecked());
    // isVisible is false while the window itself is not shown, so the call from the constructor
    // clears and focuses nothing. Later, clicking a filter, even the one already chosen, empties
    // its text box; the two lists keep their selection.
    for (QLineEdit* box : {m_cardNoBox, m_staffBox, m_holderBox})
        if (box->isVisible()) {
            box->clear();
            box->setFocus();
        }
}

void TfrmImportView::btnHolderNoClick()
{
    // A missing hook or an empty answer gives an empty string, and the box then keeps its text.
    const QString chosen = SelectHolder ? QString::fromUtf8(SelectHolder()).trimmed() : QString();
    if (!chosen.isEmpty())
        m_staffBox->setText(chosen);
}

void TfrmImportView::btnHolderNameClick()
{
    const QString chosen = SelectHolder ? QString::fromUtf8(SelectHolder()).trimmed() : QString();
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT HolderName FROM HolderData WHERE HolderNo = ?"));
    q.addBindValue(chosen);
    // Unlike the number button, this one empties the box when nothing was chosen, the query fails
    // or no holder has that number. The tests run from left to right, so the query is not executed
    // for an empty number.
    m_holderBox->setText(!chosen.isEmpty() && q.exec() && q.next() ? q.value(0).toString().trimmed() : QString());
}

void TfrmImportView::btnViewClick()
{
    // Done before any check, so a refused or failed view leaves no earlier rows behind.
    m_dataFile->remove();
    plugin::playCue(PlaySoundClick);
    InOutRequest request;
    request.from = m_start->date();
    request.to = m_end->date();
    request.timeWindow = m_time->isChecked();
    // Pads to two digits, so 7 and 5 become 07:05. The times are filled in even with the time
    // filter off, when both read 00:00; timeWindow tells whether they count.
    const auto two = [](const QSpinBox* box) { return QStringLiteral("%1").arg(box->value(), 2, 10, QLatin1Char('0')); };
    request.startTime = two(m_times[0]) + QLatin1Char(':') + two(m_times[1]);
    request.endTime = two(m_times[2]) + QLatin1Char(':') + two(m_times[3]);
    // Writes the trimmed text back, so the box shows the value that is searched for. A box holding
    // only spaces ends up empty and is refused below.
    const auto trimmedBack = [](QLineEdit* box) {
        box->setText(box->text().trimmed());
        return box->text();
    };
    if (m_cardNo->isChecked()) {
        request.filter = InOutFilter::CardNo;
        request.value = trimmedBack(m_cardNoBox);
    } else if (m_staff->isChecked()) {
        request.filter = InOutFilter::Staff;
        request.value = trimmedBack(m_staffBox);
    } else if (m_holder->isChecked()) {
        request.filter = InOutFilter::Holder;
        request.value = trimmedBack(m_holderBox);
    } else if (m_department->isChecked()) {
        request.filter = InOutFilter::Department;
        request.value = m_departmentBox->currentText().trimmed();
    } else if (m_device->isChecked()) {
        request.filter = InOutFilter::Device;
        request.value = m_deviceBox->currentText().trimmed();
    }
    // Catches an empty text box and an empty list alike; the error sound is the only reply.
    if (request.filter != InOutFilter::All && request.value.isEmpty()) {
        plugin::playCue(PlaySoundError);
        return;
    }
    QString error;
    // No value means the read failed, while an empty vector means it worked but found nothing; the
    // two get different messages.
    const std::optional<std::vector<InOutRow>> rows = readInOut(m_db, request, &error);
    if (!rows) {
        m_texts.messageWithReason("ImportDatabaseError", error, 16);
        return;
    }
    if (rows->empty()) {
        m_texts.message("ReportNoData", 0);
        return;
    }
    reportdata::RecordSet records;
    // The order of these fields must match the values appended below, which carry no field names.
    for (const char* field : {"IOTime", "HolderName", "DeviceName", "IOStatus"})
        records.addField(QLatin1String(field), 20);
    for (const InOutRow& row : *rows) {
        // An empty key means the status has no text, and its number is shown instead. The key is
        // dereferenced, so it must not be null. The trim in the first value drops the trailing
        // space when a row has no time.
        const char* key = statusKey(row.status);
        records.append({(records::dateText(row.date) + QLatin1Char(' ') + row.time).trimmed(), row.holderName,
                        row.deviceName, *key ? m_texts.text(key) : QString::number(row.status)});
    }
    if (!m_dataFile->save(records, &error)) {
        m_texts.messageWithReason("ReportDataNotWritten", error, 16);
        return;
    }
    if (SelectReportLanguage)
        SelectReportLanguage(m_texts.section());
    // The UTF-8 name is a temporary that lives only until this call returns, so the pointer is not
    // valid after that.
    if (ShowCustomReport)
        ShowCustomReport(kTemplate, m_dataFile->fileName().toUtf8().constData());
}

} // namespace qz::accessimport
