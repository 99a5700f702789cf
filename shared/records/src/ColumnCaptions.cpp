/*
 * Turns field names into titles in the chosen language and writes them into a model's horizontal
 * header. The language section is selected before each lookup, because the lookup itself is given
 * only the field name.
 */
#include "qz/records/ColumnCaptions.h"

#include "qz/Binders.h"

#include <QAbstractItemModel>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace qz::records {

QString fieldCaption(const char* section, const QString& column)
{
    if (!qz::GetTableNameString)
        return column;
    if (qz::SelectLanguage)
        qz::SelectLanguage(section);
    const QString caption = QString::fromUtf8(qz::GetTableNameString(column.toUtf8().constData()));
    // A blank caption counts as no translation, so the column keeps its field name.
    return caption.trimmed().isEmpty() ? column : caption;
}

void captionColumns(QAbstractItemModel& model, const char* section)
{
    // A query model names its columns by field; other models by their current titles.
    const auto* query = qobject_cast<const QSqlQueryModel*>(&model);
    for (int column = 0; column < model.columnCount(); ++column) {
        const QString name = query ? query->record().fieldName(column)
                                   : model.headerData(column, Qt::Horizontal).toString();
        model.setHeaderData(column, Qt::Horizontal, fieldCaption(section, name));
    }
}

} // namespace qz::records
