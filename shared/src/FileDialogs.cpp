#include "qz/FileDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace qz {

namespace {

QMimeType typeBySuffix(const QFileInfo& info)
{
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
}

// File types named and drawn by their suffix alone. The dialog owns it as a child made after its
// folder model, so it is deleted after the model that uses it.
class SuffixIconProvider : public QObject, public QFileIconProvider {
public:
    explicit SuffixIconProvider(QObject* dialog) : QObject(dialog) {}

    QString type(const QFileInfo& info) const override
    {
        return info.isDir() ? QFileIconProvider::type(info) : typeBySuffix(info).comment();
    }

    // Desktop themes draw a file by the type its contents tell; here the suffix tells it.
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(info);
        const QMimeType mime = typeBySuffix(info);
        const QIcon themed = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        return themed.isNull() ? QFileIconProvider::icon(QAbstractFileIconProvider::File) : themed;
    }
    using QFileIconProvider::icon;
};

// The folder of the last file exported, kept on the application object: the program and every
// library it loads share it.
constexpr char kLastSaveFolder[] = "qzLastSaveFolder";

} // namespace

void listBySuffix(QFileDialog& dialog)
{
    // Qt's own dialog, whose folder model exists from here on.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(new SuffixIconProvider(&dialog));
}

QString askOpenFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    QFileDialog dialog(parent, caption, dir, filter);
    listBySuffix(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString askSaveFile(QWidget* parent, const QString& caption, const QString& proposedPath, const QStringList& filters,
                    const QString& defaultSuffix)
{
    QFileDialog dialog(parent, caption);
    dialog.setObjectName(QStringLiteral("svdExport"));
    listBySuffix(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setNameFilters(filters);
    const QFileInfo proposed(proposedPath);
    dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst().trimmed();
}

void rememberSaveFolder(const QString& savedFile)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->setProperty(kLastSaveFolder, QFileInfo(savedFile).absolutePath());
}

QString proposedSavePath(const QString& fileName)
{
    QString folder;
    if (const QCoreApplication* application = QCoreApplication::instance())
        folder = application->property(kLastSaveFolder).toString();
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(fileName);
}

} // namespace qz
