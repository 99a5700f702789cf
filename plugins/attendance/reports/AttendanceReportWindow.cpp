/*
 * Runs the shared part of an attendance report window, from the choice of holders to the opening
 * of the report. A derived class calls buildFrame from its constructor, and the department list is
 * filled through showEvent. View turns the radio buttons into a ReportSelection, passes it to the
 * derived class's readRecords, saves the records to the data file, sets the variables and then
 * calls the report engine through function pointers that may be null. The wait cursor set at the
 * start of View is taken off on each way out, through fail or directly.
 */
#include "AttendanceReportWindow.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/pickers/BatchList.h"
#include "qz/pickers/HolderBatchPicker.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/reportdata/ReportDataFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qz::attendance {

void addReportVariable(const QString& name, const QString& value)
{
    // The hook may be null; the variable is then dropped without a message. The UTF-8 temporaries
    // live only until the call returns.
    if (qz::AddReportVariable)
        qz::AddReportVariable(name.toUtf8().constData(), value.toUtf8().constData());
}

bool addLegendVariable(QSqlDatabase& db, const char* name, QString* error)
{
    const auto types = readLegendTypes(db, error);
    if (!types)
        return false;
    addReportVariable(QString::fromLatin1(name), attendTypeLegend(*types));
    return true;
}

AttendanceReportWindow::AttendanceReportWindow(QSqlDatabase db, const QString& dataName, QWidget* parent)
    : QWidget(parent), m_db(std::move(db)), m_dataName(dataName)
{
    // Closing deletes the window, so it must be created with new, and pointers to it are dead
    // after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    m_dataFile = new reportdata::ReportDataFile(reportdata::ReportDataFile::programReportFolder(), dataName, this);
}

// Runs once per window, since a widget takes only one top layout. The outer layout takes over
// periodRow, and the radio buttons exclude one another because they share the group box as parent.
void AttendanceReportWindow::buildFrame(QBoxLayout* periodRow, const char* closeName)
{
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(periodRow);

    auto* choice = new QGroupBox(this);
    choice->setObjectName(QStringLiteral("gbSelect"));
    auto* choiceLayout = new QGridLayout(choice);
    rbAll = new QRadioButton(tr("ALL Department"), choice);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbAll->setChecked(true);
    rbDepartment = new QRadioButton(tr("By Department"), choice);
    rbDepartment->setObjectName(QStringLiteral("rbDepartment"));
    rabBatch = new QRadioButton(tr("By Batch"), choice);
    rabBatch->setObjectName(QStringLiteral("rabBatch"));
    edDepartment = new QComboBox(choice);
    edDepartment->setObjectName(QStringLiteral("edDepartment"));
    btnBatchSelect = new QPushButton(tr("Batch Select"), choice);
    btnBatchSelect->setObjectName(QStringLiteral("btnBatchSelect"));
    choiceLayout->addWidget(rbAll, 0, 0);
    choiceLayout->addWidget(rbDepartment, 1, 0);
    choiceLayout->addWidget(edDepartment, 1, 1);
    choiceLayout->addWidget(rabBatch, 2, 0);
    choiceLayout->addWidget(btnBatchSelect, 2, 1);
    choiceLayout->setColumnStretch(1, 1);
    outer->addWidget(choice);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnView = new QPushButton(tr("View(&V)"), this);
    btnView->setObjectName(QStringLiteral("btnView"));
    auto* closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QLatin1String(closeName));
    buttons->addWidget(btnView);
    buttons->addWidget(closeButton);
    outer->addLayout(buttons);

    // The clicked signal does not come from setChecked, so code that checks a button calls the
    // handler itself, as the last line here and btnBatchSelectClick do.
    connect(rbAll, &QRadioButton::clicked, this, &AttendanceReportWindow::rbAllClick);
    connect(rbDepartment, &QRadioButton::clicked, this, &AttendanceReportWindow::rbDepartmentClick);
    connect(rabBatch, &QRadioButton::clicked, this, &AttendanceReportWindow::rbDepartmentClick);
    connect(btnBatchSelect, &QPushButton::clicked, this, &AttendanceReportWindow::btnBatchSelectClick);
    connect(btnView, &QPushButton::clicked, this, &AttendanceReportWindow::btnViewClick);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    rbAllClick();
}

void AttendanceReportWindow::fillDepartments()
{
    // Entry i of the box is m_departments[i]; selection() relies on that, so both are refilled
    // together. A failed read leaves both empty without a box, and View reads the rights again.
    const auto permitted = pickers::loadLoginUserDepartments(m_db, kAttendanceSection);
    m_departments = permitted ? permitted->departments : std::vector<pickers::DepartmentEntry>{};
    edDepartment->clear();
    for (const pickers::DepartmentEntry& department : m_departments)
        edDepartment->addItem(department.name);
    edDepartment->setCurrentIndex(edDepartment->count() > 0 ? 0 : -1);
}

void AttendanceReportWindow::rbAllClick()
{
    // The department list is sky blue while every department is chosen.
    records::paintEditable(edDepartment, false);
}

void AttendanceReportWindow::rbDepartmentClick()
{
    if (!rbAll->isChecked())
        records::paintEditable(edDepartment, true);
}

void AttendanceReportWindow::btnBatchSelectClick()
{
    rabBatch->setChecked(true);
    rbDepartmentClick();
    pickers::HolderBatchPicker::open(m_db, pickers::attendanceBatchPicker(), this);
}

std::optional<ReportSelection> AttendanceReportWindow::selection()
{
    ReportSelection chosen;
    // The user's departments are read anew: rights changed meanwhile apply at once, to all
    // departments, to the department chosen and to a batch alike.
    const auto permitted = pickers::loadLoginUserDepartments(m_db, kAttendanceSection);
    // Each nullopt return in this method goes through fail first, which takes off the wait cursor,
    // so btnViewClick can simply return. The null key means that fail shows no box.
    if (!permitted) {
        fail(nullptr, 0);
        return std::nullopt;
    }
    chosen.restriction = permitted->restriction;
    if (rbDepartment->isChecked()) {
        const int index = edDepartment->currentIndex();
        // An empty list gives index -1, which is tested before the cast to size_t would turn it
        // into a huge number.
        if (index < 0 || size_t(index) >= m_departments.size()) {
            fail("ReportNoData", noDataFlags());
            return std::nullopt;
        }
        chosen.kind = ReportSelection::Kind::Department;
        chosen.departmentNo = m_departments[size_t(index)].number;
        return chosen;
    }
    if (rabBatch->isChecked()) {
        // The holders the batch picker stored last; none chosen yet is an empty batch.
        const QString stored = qz::IniFile::read(programIni(), QStringLiteral("TimeAttendanceAnalyze"),
                                                 QStringLiteral("BrowseHolder"));
        const std::optional<QStringList> holders = pickers::parseBatchList(stored);
        if (!holders) {
            fail("BatchListInvalid", 16);
            return std::nullopt;
        }
        chosen.kind = ReportSelection::Kind::Batch;
        chosen.holderNos = *holders;
    }
    return chosen;
}

void AttendanceReportWindow::fail(const char* key, int flags)
{
    // The cursor goes back before the box opens, so the user does not answer it under the wait
    // cursor. Override cursors stack, so each set needs exactly one restore.
    QApplication::restoreOverrideCursor();
    if (key)
        messageBox(key, flags);
}

void AttendanceReportWindow::btnViewClick()
{
    // The last run's file goes first, so a run that stops early leaves no old records behind.
    m_dataFile->remove();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<ReportSelection> chosen = selection();
    if (!chosen)
        return;
    QString error;
    const std::optional<reportdata::RecordSet> records = readRecords(*chosen, &error);
    if (!records)
        return fail("ReadError", 16);
    // An empty set stops here, before anything is saved or the engine is called.
    if (records->rowCount() == 0)
        return fail("ReportNoData", noDataFlags());
    if (!m_dataFile->save(*records, &error)) {
        QApplication::restoreOverrideCursor();
        return showError("ReportFileError", error);
    }
    if (!addVariables(&error))
        return fail("ReadError", 16);
    QApplication::restoreOverrideCursor();
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kAttendanceSection);
    if (qz::ShowCustomReport)
        qz::ShowCustomReport((m_dataName + QStringLiteral(".frf")).toUtf8().constData(),
                             m_dataFile->fileName().toUtf8().constData());
}

void AttendanceReportWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    firstShow(this, m_shown, [this] { fillDepartments(); });
}

void AttendanceReportWindow::closeEvent(QCloseEvent* event)
{
    // WA_DeleteOnClose deletes the window after the close, so no later View would remove the last
    // data file.
    m_dataFile->remove();
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

} // namespace qz::attendance
