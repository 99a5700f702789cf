#pragma once
// The holder batch picker: the department/holder picker with a confirm button that stores the
// chosen holders as the holder batch list (see BatchList.h) under the key "BrowseHolder" of a
// section of QZMain.ini, where the batch reports and the card labels read it. It writes nothing
// into the database. Confirm takes the holders chosen one by one first, then every holder on
// service of each chosen department not listed yet; Cancel closes without writing, so the key
// keeps its value.
//
// The attendance reports and the personnel plug-in's holder window each open their own build:
//
//   pickers::HolderBatchPicker::open(db, pickers::attendanceBatchPicker(), reportWindow);
#include "qz/pickers/PickerWindow.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace qz::pickers {

struct BatchPickerSettings {
    QString objectName;      // the window's object name, the key of its language texts
    QString caption;         // title shown before the language texts apply
    QString iniSection;      // section of QZMain.ini that receives "BrowseHolder"
    QString layoutKey;       // the holder grid's stored layout
    QString languageSection; // message texts of the plug-in
    bool singleWindow = false; // reuse the open picker instead of opening another
};

// The build of the attendance reports' batch mode (section "TimeAttendanceAnalyze").
BatchPickerSettings attendanceBatchPicker();
// The build of the holder window's Batch Setting for the card labels (section "QZHolderLabel").
BatchPickerSettings holderLabelBatchPicker();

class HolderBatchPicker : public PickerWindow {
    Q_OBJECT
public:
    HolderBatchPicker(QSqlDatabase db, BatchPickerSettings settings, QWidget* parent = nullptr);

    // Opens a picker in front, centred; with singleWindow the open one of this build is brought
    // forward instead. The picker goes with opener when that window goes first.
    static HolderBatchPicker* open(QSqlDatabase db, const BatchPickerSettings& settings, QWidget* opener);

    void btnOkClick();

private:
    // The chosen holders, then the chosen departments' holders; nullopt when they cannot be read.
    std::optional<QStringList> chosenHolders(QString* error);

    BatchPickerSettings m_settings;
};

} // namespace qz::pickers
