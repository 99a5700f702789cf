#pragma once
// A small in-memory table of text fields: what a report window collects before it hands the
// rows to the report engine as a data file, or to a workbook.
#include <QString>
#include <QStringList>

#include <vector>

namespace qz::reportdata {

struct Field {
    QString name;
    int width = 0; // in characters
};

class RecordSet {
public:
    // Adds a field at the end. Names are XML names of letters, digits and underscores, not
    // starting with a digit, unique without regard to case; widths are above 0. False, with
    // the reason in error, otherwise.
    bool addField(const QString& name, int width, QString* error = nullptr);

    const std::vector<Field>& fields() const { return m_fields; }
    // Position of the field (case-insensitive), or -1.
    int fieldIndex(const QString& name) const;

    // Appends a row; missing values are empty, extra values are dropped and each value is cut
    // to its field's width in whole characters (qz/WholeCharacters.h).
    void append(const QStringList& values);
    // Sets one value of a row, cut to the field's width; an unknown row or field is ignored.
    void setValue(int row, const QString& field, const QString& value);

    int rowCount() const { return int(m_rows.size()); }
    const QStringList& row(int index) const { return m_rows.at(size_t(index)); }
    QString value(int row, const QString& field) const;

    // Stable sort by the named fields in turn, comparing texts case-insensitively; unknown
    // names are ignored.
    void sortBy(const QStringList& fieldNames);

    void clearRows() { m_rows.clear(); }

    // A valid field name of the data files.
    static bool isFieldName(const QString& name);

private:
    QString cut(int field, const QString& value) const;

    std::vector<Field> m_fields;
    std::vector<QStringList> m_rows;
};

} // namespace qz::reportdata
