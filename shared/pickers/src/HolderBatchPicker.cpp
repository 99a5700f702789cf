/*
 * Turns a choice of holders and departments into one list of holder numbers and writes it to
 * QZMain.ini in the program folder. open creates a window or goes back to an existing one, as the
 * settings say. btnOkClick resolves the choice through chosenHolders, runs a progress box for
 * longer lists and then writes the file. The window closes only after a successful write; when
 * reading or writing fails it stays open with the choice as it was.
 */
#include "qz/pickers/HolderBatchPicker.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/KeyText.h"
#include "qz/pickers/BatchList.h"
#include "qz/pickers/OnServiceHolders.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/WindowPlacement.h"

#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

namespace qz::pickers {

namespace {

// More chosen holders than this follow a progress box while the list is written.
constexpr int kProgressAbove = 10;

// The open picker of each single-window build, by its object name.
QHash<QString, QPointer<HolderBatchPicker>>& singleWindows()
{
    // A QPointer turns null when its window is deleted, so the entry of a closed picker needs no
    // removal: open finds null and replaces it.
    static QHash<QString, QPointer<HolderBatchPicker>> windows;
    return windows;
}

} // namespace

// The false at the end lets open build a new window on each call.
BatchPickerSettings attendanceBatchPicker()
{
    return {QStringLiteral("frmTimeAttendanceBatchShow"), QStringLiteral("TimeAttendance Batch Show"),
            QStringLiteral("TimeAttendanceAnalyze"), QStringLiteral("QZTimeAttendanceInputOfLeaveDataCopy"),
            QStringLiteral("QZTimeAttendance"), false};
}

// The true at the end makes open reuse a picker of this object name that still exists.
BatchPickerSettings holderLabelBatchPicker()
{
    return {QStringLiteral("frmBatchShow"), QStringLiteral("Batch Setting"), QStringLiteral("QZHolderLabel"),
            QStringLiteral("QZBasiciBatchShow"), QStringLiteral("QZBasic"), true};
}

// Base classes are initialised before members, so PickerWindow has read the settings by the time
// m_settings takes them over by move.
HolderBatchPicker::HolderBatchPicker(QSqlDatabase db, BatchPickerSettings settings, QWidget* parent)
    : PickerWindow(std::move(db),
                   {settings.objectName, settings.caption, QSize(720, 480), settings.languageSection, QString(),
                    &onServiceHolders, settings.layoutKey, {"btnOk", tr("Copy")}, {"btnCancelNew", tr("Cancel")}},
                   parent)
    , m_settings(std::move(settings))
{
    // PickerWindow connects only its dismiss button; the action button is left to the derived
    // class.
    connect(actionButton(), &QPushButton::clicked, this, &HolderBatchPicker::btnOkClick);
}

HolderBatchPicker* HolderBatchPicker::open(QSqlDatabase db, const BatchPickerSettings& settings, QWidget* opener)
{
    HolderBatchPicker* picker = nullptr;
    // A reused window keeps the connection and the opener it was created with; those passed in
    // this call are then not used.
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

// Puts the holders chosen one by one first, in the order of choice, and then adds those of the
// chosen departments. With H7 and department D1 chosen, and D1 holding H7 and H9 on service, the
// result is H7, H9. Returns nullopt, with the error text set, only when the query fails.
std::optional<QStringList> HolderBatchPicker::chosenHolders(QString* error)
{
    QStringList holders;
    for (const ChosenItem& holder : picker()->choice().holders())
        holders << holder.number;
    const std::vector<ChosenItem>& departments = picker()->choice().departments();
    if (departments.empty())
        return holders;
    // Only holders on service of the chosen departments, and only of departments the user may see.
    TargetChoice chosenDepartments = picker()->choice();
    // With the holders cleared, onServiceTargets builds its condition from the departments alone.
    chosenDepartments.clearHolders();
    const records::Statement statement = onServiceTargets(picker()->restriction(), chosenDepartments);
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(statement.sql);
    for (const QVariant& value : statement.values)
        query.addBindValue(value);
    if (!query.exec()) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    while (query.next()) {
        const QString number = query.value(0).toString().trimmed();
        // A holder chosen directly may also belong to a chosen department; the key comparison
        // keeps that number from being listed twice.
        if (!number.isEmpty() && !containsKey(holders, number))
            holders << number;
    }
    return holders;
}

void HolderBatchPicker::btnOkClick()
{
    QString error;
    const std::optional<QStringList> holders = chosenHolders(&error);
    // Only nullopt is a read error. An empty list goes on to the write like any other.
    if (!holders) {
        plugin::playCue(qz::PlaySoundError);
        showMessage("ReadError", 16);
        return;
    }
    // The progress box follows the list; a Cancel there only stops the bar, the list is whole.
    int progress = 0;
    bool cancelled = false;
    // Ten holders are written without a box, eleven bring one up. The handle stays 0 without a
    // box, and the loop below then does not run.
    if (holders->size() > kProgressAbove && qz::ShowProcessForm)
        progress = qz::ShowProcessForm(0, int(holders->size()), message("DataInitial").toUtf8().constData());
    for (qsizetype i = 0; i < holders->size() && progress; ++i) {
        if (!cancelled && qz::CancelProcessForm && qz::CancelProcessForm(progress) != 0)
            cancelled = true;
        if (!cancelled && qz::IncProcessFormPosition)
            qz::IncProcessFormPosition(progress, 1);
    }
    // The file name is appended without a separator, so the folder has to end with one. If the
    // hook is missing or gives nothing, the write is not tried and written stays false.
    const QString programFolder = qz::GetProgramPath ? QString::fromUtf8(qz::GetProgramPath()) : QString();
    const bool written = !programFolder.isEmpty()
                         && IniFile::write(programFolder + QStringLiteral("QZMain.ini"), m_settings.iniSection,
                                           QStringLiteral("BrowseHolder"), formatBatchList(*holders), &error);
    if (progress && !cancelled && qz::CloseProcessForm)
        qz::CloseProcessForm(progress);
    if (!written) {
        plugin::playCue(qz::PlaySoundError);
        showMessage("BatchNotWritten", 16);
        return;
    }
    close();
}

} // namespace qz::pickers
