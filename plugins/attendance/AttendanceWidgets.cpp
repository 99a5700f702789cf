#include "AttendanceWidgets.h"

#include "AttendancePlugin.h"
#include "MonthViewQueries.h"

#include "qz/Binders.h"
#include "qz/Jpeg.h"

#include <QComboBox>
#include <QSqlQuery>

namespace qz::attendance {

QStringList loginUserDepartments(QSqlDatabase& db)
{
    const QString user = qz::GetLoginUserID ? QString::fromUtf8(qz::GetLoginUserID()) : QString();
    // Rows that cannot be read leave the user with no department rather than every one.
    return records::userDepartments(db, user).value_or(QStringList{QStringLiteral("\x01")});
}

bool fillDepartmentBox(QComboBox* box, QStringList& codes, QSqlDatabase& db)
{
    box->clear();
    codes.clear();
    box->addItem(QStringLiteral("ALL : ") + messageText("All Department"));
    codes << QStringLiteral("All");
    const records::Statement statement = departmentsStatement(loginUserDepartments(db));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = query.prepare(statement.sql);
    for (const QVariant& value : statement.values)
        query.addBindValue(value);
    ok = ok && query.exec();
    while (ok && query.next()) {
        const QString code = query.value(0).toString().trimmed();
        box->addItem(code + QStringLiteral(" : ") + query.value(1).toString().trimmed());
        codes << code;
    }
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
