#pragma once
// The suite's file dialogs: Qt's own dialog (never the desktop's), which names and draws each
// file's type by the suffix of its name alone. Qt's default reads the first bytes of every file
// of a listed folder to tell its type, and a file whose read never returns there (/proc/kmsg, a
// stalled network file) blocks the window for good.
#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace qz {

// Makes a dialog a window builds itself list folders that way; called before it shows a folder.
void listBySuffix(QFileDialog& dialog);

// As QFileDialog::getOpenFileName: the existing file chosen, or empty when the user cancelled.
QString askOpenFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);

// The save dialog "svdExport" proposing proposedPath, with the name filters given (a default
// suffix when not empty); the chosen path, trimmed, or empty when the user cancelled.
QString askSaveFile(QWidget* parent, const QString& caption, const QString& proposedPath, const QStringList& filters,
                    const QString& defaultSuffix);

// Where a save dialog proposes a file of this name: in the folder of the program's last export
// (rememberSaveFolder), else in the user's documents, else in the home folder.
QString proposedSavePath(const QString& fileName);
// Notes the folder of a file just written (a workbook, a report's PDF) for proposedSavePath.
void rememberSaveFolder(const QString& savedFile);

} // namespace qz
