#pragma once
// The statement of the search dialog: the caller's base SELECT narrowed by the user's
// conditions, with every value bound. A field name is accepted only when it belongs to the
// data set's own record, and is quoted by the connection's driver.
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

class QSqlDriver;

namespace qz::utility {

enum class SearchOperator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, Contains, StartsWith };
enum class SearchJoin { And, Or };

// One row of the dialog. The join links it to the rows before it (ignored on the first row).
struct SearchCondition {
    SearchJoin join = SearchJoin::And;
    QString field;
    SearchOperator op = SearchOperator::Equal;
    QString value;
};

struct SearchStatement {
    QString sql;
    QVariantList values; // one per "?" placeholder, in order
};

// The operator's code as the dialog stores it ("=", "<>", ..., "contains", "startswith").
QString operatorCode(SearchOperator op);
std::optional<SearchOperator> operatorFromCode(const QString& code);

// The fields a search offers: those of the record, without the excluded names (compared
// case-insensitively) and without binary fields, which cannot be searched by typed text.
QSqlRecord searchableFields(const QSqlRecord& record, const QStringList& excluded);

// Builds "SELECT * FROM (<base>) Q WHERE ..." for the conditions over the data set's record. A
// trailing ORDER BY of the base whose terms are plain fields of the record moves outside, because
// a derived table need not keep its order (MariaDB drops it, SQL Server refuses it). Values are
// bound with the field's type when they parse as it (numbers, dates), else as text. Returns
// nullopt and sets error when a condition names a field that is not in the record.
std::optional<SearchStatement> buildSearchStatement(const QString& base, const QSqlRecord& record,
                                                    const std::vector<SearchCondition>& conditions,
                                                    const QSqlDriver& driver, QString& error);

} // namespace qz::utility
