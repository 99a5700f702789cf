#include "AttendanceWidgets.h"

#include "AttendancePlugin.h"
#include "MonthViewQueries.h"

#include "qz/Binders.h"
#include "qz/Jpeg.h"

#include <QComboBox>
#include <QSqlQuery>

namespace qz::attendance {

std::optional<QStringList> loginUserDepartments(QSqlDatabase& db)
{
    const QString user = qz::GetLoginUserID ? QString::fromUtf8(qz::GetLoginUserID()) : QString();
    return records::userDepartments(db, user);
}

void fillCodeNameCombo(QComboBox* box, QStringList& codes, QSqlQuery& rows, int codeColumn, int nameColumn,
                       ComboItems items)
{
    while (rows.next()) {
        const QString code = rows.value(codeColumn).toString().trimmed();
        const QString name = rows.value(nameColumn).toString().trimmed();
        box->addItem(items == ComboItems::CodeAndName ? code + QStringLiteral(" : ") + name : name);
        codes << code;
    }
}

bool fillDepartmentBox(QComboBox* box, QStringList& codes, QSqlDatabase& db)
{
    box->clear();
    codes.clear();
    box->addItem(QStringLiteral("ALL : ") + messageText("All Department"));
    codes << QStringLiteral("All");
    const std::optional<QStringList> departments = loginUserDepartments(db);
    if (!departments)
        return false;
    const records::Statement statement = departmentsStatement(*departments);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = query.prepare(statement.sql);
    for (const QVariant& value : statement.values)
        query.addBindValue(value);
    ok = ok && query.exec();
    if (ok)
        fillCodeNameCombo(box, codes, query, 0, 1);
    box->setCurrentIndex(0);
    return ok;
}

QPixmap loadJpegFromBlob(const QByteArray& blob)
{
    if (blob.isEmpty())
        return {};
    QImage image = qz::decodeJpeg(blob);
    if (image.isNull())
        image = qz::decodePicture(blob);
    return QPixmap::fromImage(image);
}

} // namespace qz::attendance
