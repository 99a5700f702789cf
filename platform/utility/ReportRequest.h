#pragma once
// What the callers set up for their next report: the language section of its texts and its
// variables. Kept for the report engine; until it exists, showing a report only says so.
#include <QString>

#include <map>

namespace qz::utility {

class ReportRequest {
public:
    static ReportRequest& instance();

    void setLanguageSection(const QString& section) { m_section = section; }
    QString languageSection() const { return m_section; }

    // A second value for the same name (compared case-insensitively) replaces the first.
    void setVariable(const QString& name, const QString& value);
    const std::map<QString, QString>& variables() const { return m_variables; }

    // Tells the user that reports cannot be shown or designed in this version.
    static void showNotAvailable();

private:
    QString m_section;
    std::map<QString, QString> m_variables; // by lower-case name
};

} // namespace qz::utility
