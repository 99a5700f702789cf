#pragma once
// The report calls as the plug-ins make them: QZUtility loaded from a temporary program folder
// (with QZCommon, QZLanguage, the shipped Report folder and a copy of the template database),
// bound and lent a connection. Loaded once for the whole test program.
#include "MessageScript.h"

#include "qz/ExportTypes.h"

#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace reportstest {

struct ReportExports {
#define X(name, result, params) qz::types::name##_t name = nullptr;
#include "qz/exports/UtilityExports.def"
#undef X
    // The library's own export beyond the bound list.
    int (*AddReportParameter)(const char* name, const char* value, int kind) = nullptr;
};

const ReportExports& utility();
// Holds Staff(Id, Name, Dept, Minutes, Hired, Photo) with four rows.
QSqlDatabase database();
// The handle of the loaded QZUtility.so.
void* utilityHandle();
// The program folder, ending with "/".
QString programFolder();
// Writes a template into the program folder's Report folder.
void writeTemplate(const QString& name, const QByteArray& text);

// Turns on the headless mode for the test: reports are written to a folder of the test.
class ReportOutput {
public:
    ReportOutput();
    ~ReportOutput();
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    QString folder() const { return m_dir.path(); }
    bool hasDump(const QString& base) const;
    QJsonObject dump(const QString& base) const;
    // The texts of a page of the dump, in the order they were placed.
    QStringList pageTexts(const QString& base, int page = 0) const;
    // True when <base>.pdf exists and starts like a PDF file.
    bool hasPdf(const QString& base) const;

private:
    QTemporaryDir m_dir;
};

class ReportTest : public ::testing::Test {
protected:
    qztest::MessageScript messages;
};

} // namespace reportstest
