#pragma once
// What the callers set up for their reports: the language section of the captions, the text
// variables (kept for the whole process, a later value replacing an earlier one of the same
// name) and the bound parameters of the next report's SELECT (kept until a report ran).
#include <QString>
#include <QVariant>

#include <map>

namespace qz::utility {

// Kinds of the parameter values of AddReportParameter.
enum class ParameterKind { Text = 0, Date = 1, Integer = 2, Real = 3 };

class ReportRequest {
public:
    static ReportRequest& instance();

    void setLanguageSection(const QString& section) { m_section = section; }
    QString languageSection() const { return m_section; }

    // A second value for the same name (compared case-insensitively) replaces the first.
    void setVariable(const QString& name, const QString& value);
    const std::map<QString, QString>& variables() const { return m_variables; }

    // Stores the value of the named parameter (":name" in the SELECT; the name is given without
    // the colon) for the next report. False when the name is not a plain name or the value does
    // not read as its kind (an ISO date YYYY-MM-DD, a whole number, a number).
    bool setParameter(const QString& name, const QString& value, ParameterKind kind);
    // The parameters by lower-case name; the next report takes them, leaving none.
    std::map<QString, QVariant> takeParameters();

private:
    QString m_section;
    std::map<QString, QString> m_variables;  // by lower-case name
    std::map<QString, QVariant> m_parameters; // by lower-case name
};

} // namespace qz::utility
