#pragma once
// The search service behind SetFilterField and ShowSearchDataForm.
#include <QString>
#include <QStringList>

class QSqlQueryModel;

namespace qz::utility {

class DataSearch {
public:
    static DataSearch& instance();

    // Comma-separated fields that the next search leaves out (keys, pictures, flags); the list
    // serves that one search only.
    void setExcludedFields(const QString& names);

    // Opens the search dialog over the data set's fields. OK runs the base statement narrowed by
    // the conditions on the main connection and opens the data set on the result; Cancel or a
    // database error leaves the data set as it was.
    void show(QSqlQueryModel* dataSet, const QString& baseSelect);

private:
    QStringList m_excluded;
};

} // namespace qz::utility
