#include "WindowSupport.h"

#include "qz/Binders.h"

#include <QApplication>
#include <QPalette>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QWidget>

namespace qz::parameters {

namespace {

const QColor kSkyBlue(0xA6, 0xCA, 0xF0);

void selectSection()
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(kLanguageSection);
}

} // namespace

int showMessage(const char* key, int flags)
{
    selectSection();
    return qz::ShowMessageBox ? qz::ShowMessageBox(key, "SystemMessage", flags) : 0;
}

QString messageText(const char* key)
{
    selectSection();
    return qz::GetMessageString ? QString::fromUtf8(qz::GetMessageString(key)) : QString::fromUtf8(key);
}

QString functionText(const char* key)
{
    selectSection();
    return qz::GetFunctionString ? QString::fromUtf8(qz::GetFunctionString(key)) : QString::fromUtf8(key);
}

void playSound(void (*cue)())
{
    if (cue)
        cue();
}

void paintEditable(QWidget* control, bool editable)
{
    if (editable) {
        control->setPalette(QPalette());
        return;
    }
    // Edits paint their background with Base, combo boxes and spin buttons with Button; a
    // disabled control would take grey text from the Disabled group.
    QPalette palette = QApplication::palette(control);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, kSkyBlue);
        palette.setColor(group, QPalette::Button, kSkyBlue);
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
            palette.setColor(group, role, text);
    }
    control->setPalette(palette);
}

QString columnCaption(const QString& column)
{
    if (!qz::GetTableNameString)
        return column;
    selectSection();
    const QString caption = QString::fromUtf8(qz::GetTableNameString(column.toUtf8().constData()));
    return caption.trimmed().isEmpty() ? column : caption;
}

void captionColumns(QSqlQueryModel& model)
{
    const QSqlRecord columns = model.record();
    for (int i = 0; i < columns.count(); ++i)
        model.setHeaderData(i, Qt::Horizontal, columnCaption(columns.fieldName(i)));
}

} // namespace qz::parameters
