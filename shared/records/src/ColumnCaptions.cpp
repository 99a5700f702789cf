#include "qz/records/ColumnCaptions.h"

#include "qz/Binders.h"

#include <QAbstractItemModel>

namespace qz::records {

QString fieldCaption(const char* section, const QString& column)
{
    if (!qz::GetTableNameString)
        return column;
    if (qz::SelectLanguage)
        qz::SelectLanguage(section);
    const QString caption = QString::fromUtf8(qz::GetTableNameString(column.toUtf8().constData()));
    return caption.trimmed().isEmpty() ? column : caption;
}

void captionColumns(QAbstractItemModel& model, const char* section)
{
    for (int column = 0; column < model.columnCount(); ++column) {
        const QString name = model.headerData(column, Qt::Horizontal).toString();
        model.setHeaderData(column, Qt::Horizontal, fieldCaption(section, name));
    }
}

} // namespace qz::records
