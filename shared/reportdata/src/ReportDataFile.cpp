/*
 * Gives a record set a data packet file that lasts as long as the object: the constructor only
 * settles the path, save writes the file and the destructor removes it.
 */
#include "qz/reportdata/ReportDataFile.h"

#include "qz/Binders.h"
#include "qz/reportdata/DataPacket.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace qz::reportdata {

// The random UUID keeps files of the same base name apart. m_path is built from m_fileName, which
// must therefore be declared before it.
ReportDataFile::ReportDataFile(const QString& folder, const QString& baseName, QObject* owner)
    : QObject(owner)
    , m_fileName(baseName + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128)
                 + QStringLiteral(".xml"))
    , m_path(QDir(folder).filePath(m_fileName))
{
}

ReportDataFile::~ReportDataFile()
{
    remove();
}

QString ReportDataFile::programReportFolder()
{
    if (!qz::GetProgramPath)
        return QString();
    QString folder = QString::fromUtf8(qz::GetProgramPath());
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(folder).filePath(QStringLiteral("Report"));
}

bool ReportDataFile::save(const RecordSet& records, QString* error)
{
    return writeDataPacket(records, m_path, error);
}

void ReportDataFile::remove()
{
    QFile::remove(m_path);
}

} // namespace qz::reportdata
