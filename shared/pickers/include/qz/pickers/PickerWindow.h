#pragma once
// A window built around the department/holder picker: at the top, when asked for, the row of
// the holder whose data the window copies; the picker; under it a button that acts on the
// choice and one that closes the window. The window goes when it is closed. The first time it
// shows it takes its language texts and plays the open sound; when it closes it stores the
// picker's grid layout and plays the close sound. The copy windows, the parameter windows that
// change many holders and the holder batch picker are built on it:
//
//   RulesCopy::RulesCopy(QSqlDatabase db) : PickerWindow(std::move(db), setup)
//   {
//       connect(actionButton(), &QPushButton::clicked, this, &RulesCopy::btnOkClick);
//   }
#include "qz/pickers/DepartmentHolderPicker.h"
#include "qz/pickers/SourceHolderRow.h"
#include "qz/pickers/TargetRun.h"
#include "qz/records/CommandBar.h"

#include <QByteArray>
#include <QSize>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace qz::pickers {

struct PickerWindowSetup {
    QString objectName;      // the window's object name, the key of its language texts
    QString title;           // shown before the language texts apply
    QSize size;
    QString languageSection; // texts of the window, its picker and their messages
    QString sourceCaption;   // caption of the source holder's row; empty: the window has none
    HolderListStatement holders; // the picker's holder list
    QString layoutKey;       // the picker's stored grid layout
    records::CommandButton action;  // acts on the choice; the window connects it
    records::CommandButton dismiss; // closes the window
};

class PickerWindow : public QWidget {
    Q_OBJECT
public:
    DepartmentHolderPicker* picker() const { return m_picker; }

protected:
    PickerWindow(QSqlDatabase db, const PickerWindowSetup& setup, QWidget* parent = nullptr);

    // The window's column of rows, the picker and the buttons at its end.
    QVBoxLayout* body() const { return m_body; }
    // Puts a row of the window's own between the source holder's row and the picker.
    void addRowAbovePicker(QLayout* row);
    QPushButton* actionButton() const { return m_action; }
    // The source holder's number and name; null edits without a source row.
    const SourceHolderRow& sourceHolder() const { return m_sourceHolder; }

    // Runs write over the chosen holders on service in one transaction, a progress box
    // ("DataInitial") following a run over more than progressAbove of them. A cancelled or
    // failed run is reported here (the error sound with "RunCancelled", or with "CopyFailed"
    // and the database's message) and gives nullopt; else the number of rows written.
    std::optional<int> copyToChosen(int progressAbove, const RowWriter& write);
    // The box of a copy that failed: "CopyFailed" with the database's message.
    void showCopyFailure(const QString& error) const;
    // A message text, and a message box under "SystemMessage", of the window's language section.
    QString message(const char* key) const;
    int showMessage(const char* key, int flags) const;

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    QSqlDatabase m_db;

private:
    QByteArray m_section;
    bool m_shown = false;
    QVBoxLayout* m_body = nullptr;
    SourceHolderRow m_sourceHolder;
    DepartmentHolderPicker* m_picker = nullptr;
    QPushButton* m_action = nullptr;
};

} // namespace qz::pickers
