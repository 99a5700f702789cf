#include "qz/pickers/HolderBatchPicker.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/pickers/BatchList.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/records/WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace qz::pickers {

namespace {

// More chosen holders than this follow a progress box while the list is written.
constexpr int kProgressAbove = 10;

// The open picker of each single-window build, by its object name.
QHash<QString, QPointer<HolderBatchPicker>>& singleWindows()
{
    static QHash<QString, QPointer<HolderBatchPicker>> windows;
    return windows;
}

bool listed(const QStringList& holders, const QString& number)
{
    return std::any_of(holders.begin(), holders.end(),
                       [&](const QString& holder) { return holder.compare(number, Qt::CaseInsensitive) == 0; });
}

} // namespace

records::Statement onServiceHolders(const QString& departmentNo, const QStringList& restriction)
{
    records::Statement statement;
    statement.sql = QStringLiteral("SELECT HolderData.HolderNo, HolderData.HolderName, HolderData.DepartmentNo FROM "
                                   "HolderData WHERE HolderData.PunchCard = 1");
    if (!departmentNo.isEmpty()) {
        statement.sql += QStringLiteral(" AND HolderData.DepartmentNo = ?");
        statement.values << departmentNo;
    }
    const records::Statement permitted = departmentCondition(QStringLiteral("HolderData.DepartmentNo"), restriction);
    statement.sql += permitted.sql + QStringLiteral(" ORDER BY HolderData.HolderNo");
    statement.values += permitted.values;
    return statement;
}

BatchPickerSettings attendanceBatchPicker()
{
    return {QStringLiteral("frmTimeAttendanceBatchShow"), QStringLiteral("TimeAttendance Batch Show"),
            QStringLiteral("TimeAttendanceAnalyze"), QStringLiteral("QZTimeAttendanceInputOfLeaveDataCopy"),
            QStringLiteral("QZTimeAttendance"), false};
}

BatchPickerSettings holderLabelBatchPicker()
{
    return {QStringLiteral("frmBatchShow"), QStringLiteral("Batch Setting"), QStringLiteral("QZHolderLabel"),
            QStringLiteral("QZBasiciBatchShow"), QStringLiteral("QZBasic"), true};
}

HolderBatchPicker::HolderBatchPicker(QSqlDatabase db, BatchPickerSettings settings, QWidget* parent)
    : QWidget(parent)
    , m_db(std::move(db))
    , m_settings(std::move(settings))
    , m_section(m_settings.languageSection.toUtf8())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(m_settings.objectName);
    setWindowTitle(m_settings.caption);
    resize(720, 480);
    auto* layout = new QVBoxLayout(this);
    m_picker = new DepartmentHolderPicker(m_db, &onServiceHolders, m_settings.layoutKey, m_settings.languageSection, this);
    layout->addWidget(m_picker, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* confirm = new QPushButton(tr("Copy"), this);
    confirm->setObjectName(QStringLiteral("btnOk"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancelNew"));
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(confirm, &QPushButton::clicked, this, &HolderBatchPicker::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

HolderBatchPicker* HolderBatchPicker::open(QSqlDatabase db, const BatchPickerSettings& settings, QWidget* opener)
{
    HolderBatchPicker* picker = nullptr;
    if (settings.singleWindow)
        picker = singleWindows().value(settings.objectName);
    if (!picker) {
        picker = new HolderBatchPicker(std::move(db), settings);
        if (settings.singleWindow)
            singleWindows().insert(settings.objectName, picker);
        // The picker's code lives in the opener's library; it must not outlive the opener.
        if (opener)
            connect(opener, &QObject::destroyed, picker, [picker] { delete picker; });
    }
    records::presentWindow(picker);
    return picker;
}

QString HolderBatchPicker::message(const char* key) const
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(m_section.constData());
    return qz::GetMessageString ? QString::fromUtf8(qz::GetMessageString(key)) : QString::fromLatin1(key);
}

void HolderBatchPicker::showBox(const char* key, int flags) const
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(m_section.constData());
    if (qz::ShowMessageBox)
        qz::ShowMessageBox(key, "SystemMessage", flags);
}

std::optional<QStringList> HolderBatchPicker::chosenHolders(QString* error)
{
    QStringList holders;
    for (const ChosenItem& holder : m_picker->choice().holders())
        holders << holder.number;
    const std::vector<ChosenItem>& departments = m_picker->choice().departments();
    if (departments.empty())
        return holders;
    // Only holders on service of the chosen departments, and only of departments the user may see.
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    const records::Statement permitted =
        departmentCondition(QStringLiteral("DepartmentNo"), m_picker->restriction());
    query.prepare(QStringLiteral("SELECT HolderNo FROM HolderData WHERE PunchCard = 1 AND DepartmentNo IN (%1)%2 "
                                 "ORDER BY HolderNo")
                      .arg(records::placeholders(int(departments.size())), permitted.sql));
    for (const ChosenItem& department : departments)
        query.addBindValue(department.number);
    for (const QVariant& value : permitted.values)
        query.addBindValue(value);
    if (!query.exec()) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    while (query.next()) {
        const QString number = query.value(0).toString().trimmed();
        if (!number.isEmpty() && !listed(holders, number))
            holders << number;
    }
    return holders;
}

void HolderBatchPicker::btnOkClick()
{
    QString error;
    const std::optional<QStringList> holders = chosenHolders(&error);
    if (!holders) {
        if (qz::PlaySoundError)
            qz::PlaySoundError();
        showBox("ReadError", 16);
        return;
    }
    // The progress box follows the list; a Cancel there only stops the bar, the list is whole.
    int progress = 0;
    bool cancelled = false;
    if (holders->size() > kProgressAbove && qz::ShowProcessForm)
        progress = qz::ShowProcessForm(0, int(holders->size()), message("DataInitial").toUtf8().constData());
    for (qsizetype i = 0; i < holders->size() && progress; ++i) {
        if (!cancelled && qz::CancelProcessForm && qz::CancelProcessForm(progress) != 0)
            cancelled = true;
        if (!cancelled && qz::IncProcessFormPosition)
            qz::IncProcessFormPosition(progress, 1);
    }
    const QString programFolder = qz::GetProgramPath ? QString::fromUtf8(qz::GetProgramPath()) : QString();
    const bool written = !programFolder.isEmpty()
                         && IniFile::write(programFolder + QStringLiteral("QZMain.ini"), m_settings.iniSection,
                                           QStringLiteral("BrowseHolder"), formatBatchList(*holders), &error);
    if (progress && !cancelled && qz::CloseProcessForm)
        qz::CloseProcessForm(progress);
    if (!written) {
        if (qz::PlaySoundError)
            qz::PlaySoundError();
        showBox("BatchNotWritten", 16);
        return;
    }
    close();
}

void HolderBatchPicker::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, m_section.constData());
    if (qz::PlaySoundOpen)
        qz::PlaySoundOpen();
}

void HolderBatchPicker::closeEvent(QCloseEvent* event)
{
    m_picker->saveLayout();
    if (qz::PlaySoundClose)
        qz::PlaySoundClose();
    QWidget::closeEvent(event);
}

} // namespace qz::pickers
