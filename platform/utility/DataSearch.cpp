/*
 * Runs a modal field search and puts its result into the caller's query model. show() uses up the
 * list of left-out fields, builds the dialog from the remaining ones and passes it runSearch as a
 * callback. The callback turns the conditions into a statement with bound values and replaces the
 * data set's query only once that statement has run. Left-out fields must therefore be set before
 * show() is called.
 */
#include "DataSearch.h"

#include "OpenForms.h"
#include "SearchDataForm.h"
#include "UtilityRuntime.h"

#include "qz/records/WindowPlacement.h"

#include <QApplication>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include <utility>
#include <vector>

namespace qz::utility {

namespace {

bool runSearch(QSqlQueryModel& dataSet, QSqlDatabase& db, const QString& base,
               const std::vector<SearchCondition>& conditions, QWidget* dialog)
{
    QString error;
    const std::optional<SearchStatement> statement =
        buildSearchStatement(base, dataSet.record(), conditions, *db.driver(), error);
    if (statement) {
        QSqlQuery query(db);
        bool ok = query.prepare(statement->sql);
        for (const QVariant& value : statement->values)
            query.addBindValue(value);
        if (ok && query.exec()) {
            // A grid over the data set keeps its column layout while the columns stay the same.
            dataSet.setQuery(std::move(query));
            return true;
        }
        error = query.lastError().text();
    }
    const QString text = messageText(dialog, "SearchFailed", QStringLiteral("The search could not be run."));
    showMessage(dialog, text + QStringLiteral("\n\n") + error, "SystemError", kErrorBox);
    return false;
}

} // namespace

DataSearch& DataSearch::instance()
{
    static DataSearch search;
    return search;
}

void DataSearch::setExcludedFields(const QString& names)
{
    m_excluded.clear();
    for (const QString& name : names.split(u',', Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            m_excluded << name.trimmed();
}

void DataSearch::show(QSqlQueryModel* dataSet, const QString& baseSelect)
{
    // Taken before the checks, so a call that returns early also uses the list up and the next
    // search starts without one.
    const QStringList excluded = std::exchange(m_excluded, {});
    QSqlDatabase* db = mainConnection();
    if (!dataSet || !db || baseSelect.trimmed().isEmpty() || !guiAvailable())
        return;
    const QSqlRecord fields = searchableFields(dataSet->record(), excluded);
    if (fields.isEmpty())
        return;

    // The callback holds form by reference and reads it during exec(), when it is already
    // assigned. The pointer turns null if the parent window destroys the dialog meanwhile, and the
    // delete below then does nothing.
    QPointer<SearchDataForm> form;
    form = new SearchDataForm(
        fields,
        [&](const std::vector<SearchCondition>& conditions) {
            return runSearch(*dataSet, *db, baseSelect, conditions, form);
        },
        QApplication::activeWindow());
    trackForm(form);
    qz::records::placeDialog(form);
    form->exec();
    delete form.data();
}

} // namespace qz::utility
