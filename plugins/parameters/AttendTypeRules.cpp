/*
 * Builds the statements and checks behind the AttendType table. ensureBasicTypes first inserts the
 * two types it can create, then marks the codes of requiredAttendTypes in the same transaction;
 * isBasicType later reads that mark for a single code. The functions keep no state besides the
 * constant code list, and they report trouble through their results: a message key, an empty
 * optional, or false with the text in error.
 */
#include "AttendTypeRules.h"

#include "qz/SqlDialect.h"
#include "qz/WriteTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace qz::parameters {

records::Statement attendGroupStatement(AttendGroup group)
{
    // Visible sorts by its value, not just as shown or hidden: a type with 3 comes before one with
    // 1, whatever their AttendIndex, and those with 0 come last.
    return {QStringLiteral("SELECT * FROM AttendType WHERE AttendGroup = ? ORDER BY Visible DESC, AttendIndex, AttendNo"),
            {int(group)}};
}

const QStringList& requiredAttendTypes()
{
    static const QStringList codes = {
        // leave kinds with their own balance or meaning
        QStringLiteral("AH"), QStringLiteral("SH"), QStringLiteral("BX"), QStringLiteral("FP"), QStringLiteral("WP"),
        // overtime kinds
        QStringLiteral("AJ"), QStringLiteral("JJ"),
        // day statuses of the analysis
        QStringLiteral("NC"), QStringLiteral("LA"), QStringLiteral("EA"), QStringLiteral("LW"), QStringLiteral("XX"),
        QStringLiteral("CS"), QStringLiteral("RM"), QStringLiteral("VV")};
    return codes;
}

const char* attendNoProblem(const QString& typed)
{
    // Only this copy is trimmed. " A1 " passes, but the caller still holds the blanks and has to
    // trim before it stores the code.
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return "PleaseInputAttendNo";
    if (code.size() != 2)
        return "PleaseInputFullLength";
    // isLetterOrNumber also accepts letters and digits of other scripts, so the bound of 127 is
    // what limits the code to ASCII.
    for (const QChar c : code)
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return "AttendNoLettersDigits";
    return nullptr;
}

bool ensureBasicTypes(QSqlDatabase& db, const QString& dayOffName, const QString& overtimeName, QString* error)
{
    struct BasicType {
        QString code;
        QString name;
        int index;
        int group;
    };
    const BasicType created[] = {
        {QStringLiteral("AH"), dayOffName, 11, int(AttendGroup::Leave)},
        {QStringLiteral("AJ"), overtimeName, 21, int(AttendGroup::OverTime)},
    };
    WriteTransaction transaction(db);
    if (!transaction.isOpen()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    // A type that exists (added meanwhile by another workstation too) is left as it is.
    const QString insertSql = SqlDialect::of(db).insertOrIgnore(
        QStringLiteral("AttendType"),
        {QStringLiteral("AttendNo"), QStringLiteral("AttendName"), QStringLiteral("AttendIndex"),
         QStringLiteral("AttendGroup"), QStringLiteral("Visible"), QStringLiteral("AbsenceVisible"),
         QStringLiteral("AttendUnit"), QStringLiteral("CountRatio"), QStringLiteral("Remarks"),
         QStringLiteral("CheckMark")},
        {QStringLiteral("AttendNo")});
    for (const BasicType& type : created) {
        // The values follow the column list of insertSql one by one, so a column added there needs
        // its value at the same place here. A type without a given name gets its code as name.
        const records::Statement insert{insertSql,
                                        {type.code, type.name.isEmpty() ? type.code : type.name, type.index,
                                         type.group, 3, 0, 30, 1.0, QString(QLatin1String("")), 1}};
        if (!records::execStatement(db, insert, error))
            return false;
    }
    QVariantList codes;
    for (const QString& code : requiredAttendTypes())
        codes << code;
    // In SQL a NULL CheckMark is neither equal nor unequal to 1, hence the separate IS NULL test.
    // Rows already marked are not written again.
    const records::Statement mark{
        QStringLiteral("UPDATE AttendType SET CheckMark = 1 WHERE AttendNo IN (%1) AND (CheckMark IS NULL OR CheckMark <> 1)")
            .arg(records::placeholders(int(codes.size()))),
        codes};
    if (!records::execStatement(db, mark, error))
        return false;
    if (!transaction.commit()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    return true;
}

std::optional<bool> isBasicType(QSqlDatabase& db, const QString& attendNo)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT CheckMark FROM AttendType WHERE AttendNo = ?"));
    query.addBindValue(attendNo.trimmed());
    if (!query.exec())
        return std::nullopt;
    // An unknown code and a NULL CheckMark both give false; the empty optional is kept for a query
    // that failed.
    return query.next() && query.value(0).toInt() == 1;
}

int visibleValue(bool ticked, int stored)
{
    // Unticking drops the stored kind: after a saved 0, ticking again gives 1 even where 3 stood
    // before.
    if (!ticked)
        return 0;
    return stored >= 1 && stored <= 3 ? stored : 1;
}

} // namespace qz::parameters
