/*
 * Replaces a model's column titles by captions from the language library. Its functions are
 * pointers that may be unset: without GetTableNameString nothing changes, and SelectLanguage comes
 * first so the lookups use the section.
 */
#include "ColumnCaptions.h"

#include "qz/Binders.h"

#include <QAbstractItemModel>

namespace qz::basic {

void captionColumns(QAbstractItemModel& model, const char* section)
{
    if (!qz::GetTableNameString)
        return;
    if (qz::SelectLanguage)
        qz::SelectLanguage(section);
    for (int column = 0; column < model.columnCount(); ++column) {
        const QString name = model.headerData(column, Qt::Horizontal).toString();
        const QString caption = QString::fromUtf8(qz::GetTableNameString(name.toUtf8().constData()));
        if (!caption.isEmpty() && caption != name)
            model.setHeaderData(column, Qt::Horizontal, caption);
    }
}

} // namespace qz::basic
