#pragma once
// The data file of one report window: a name in the Report folder that is unique for this run,
// so that two workstations sharing one program folder never overwrite each other's file, and
// that is deleted when its owner (the window that wrote it) goes away.
#include "qz/reportdata/RecordSet.h"

#include <QObject>
#include <QString>

namespace qz::reportdata {

class ReportDataFile : public QObject {
    Q_OBJECT
public:
    // folder: the Report folder (with or without a trailing separator); baseName: the name the
    // file starts with, such as "AttendanceMonth".
    ReportDataFile(const QString& folder, const QString& baseName, QObject* owner = nullptr);
    ~ReportDataFile() override;

    // The Report folder of the program folder the common library names, or empty when the
    // common library is not bound.
    static QString programReportFolder();

    // The bare file name to hand to ShowCustomReport, and the full path.
    QString fileName() const { return m_fileName; }
    QString path() const { return m_path; }

    // Writes the records over the previous contents; false with the reason in error.
    bool save(const RecordSet& records, QString* error = nullptr);
    // Deletes the file if it exists.
    void remove();

private:
    QString m_fileName;
    QString m_path;
};

} // namespace qz::reportdata
