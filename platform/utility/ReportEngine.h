#pragma once
// The report calls of the library: loads a template of the Report folder, fills it from a
// SELECT over the main connection (with bound parameters), from a data file of the Report
// folder or from the variables alone, and shows it in a preview or opens it in the designer.
// With QZ_REPORT_OUTPUT set to a folder, a shown report is written there instead, as
// <template>.pdf and <template>.json (rows, variables, parameters and the texts of each page),
// so that windows can be tested headless.
#include "ReportFiller.h"

#include <QString>
#include <QVariant>

#include <map>
#include <optional>

namespace qz::utility {

struct ReportJob {
    enum class Source { Select, DataFile };

    QString templateName;              // a bare file name of the Report folder
    Source source = Source::Select;
    QString text;                      // the SELECT (may be empty) or the data file name
    std::map<QString, QVariant> parameters; // by lower-case name, without the colon
};

// The environment variable of the headless mode.
inline constexpr const char* kReportOutputVariable = "QZ_REPORT_OUTPUT";

// The Report folder of the program folder, ending with "/"; empty while the common library
// is not bound.
QString reportFolder();

// Reads the job's rows; nothing, with the reason in error, when the statement is not a SELECT,
// lacks a parameter value or fails, or when the data file cannot be read.
std::optional<ReportData> loadReportData(const ReportJob& job, QString* error);

// The variables and caption look-up of the current request.
FillContext currentFillContext();

// Shows the report (or writes it in the headless mode); every failure shows an error box.
void showReport(const ReportJob& job);
// Opens the designer over the template with the job's rows as data.
void designReport(const ReportJob& job);

} // namespace qz::utility
