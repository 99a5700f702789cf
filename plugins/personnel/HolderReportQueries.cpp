/*
 * Builds the report statements by appending conditions to a fixed SELECT, adding the value of a
 * named placeholder in the same step as its text. Holder list and export share holderQuery and
 * differ in their order; card labels and the check for missing pictures share labelHolderQuery, so
 * both cover the same choice of holders. The limit to visible departments is added on top of the
 * chosen department or batch and never replaced by it. Column names and orders come from constants
 * in the code, not from the caller's values.
 */
#include "HolderReportQueries.h"

#include "qz/pickers/BatchList.h"

namespace qz::personnel {

namespace {

// Blank and "ALL" in any letter case both mean no department condition. The text is not trimmed
// here, so " ALL " would be taken as a department number.
bool allDepartments(const QString& departmentNo)
{
    return departmentNo.isEmpty() || departmentNo.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0;
}

// Appends " AND <column> IN (:prefix0, ...)" for a list of values (nothing for an empty one).
void appendInList(ReportQuery& query, const QString& column, const QStringList& values, const QString& prefix)
{
    if (values.isEmpty())
        return;
    // The values 10 and 20 with the prefix ud give "IN (:ud0, :ud1)" and the parameters ud0 and
    // ud1. The prefix must differ from the other names in the statement, here dept and batch, or
    // two values would share one placeholder.
    QStringList names;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString name = prefix + QString::number(i);
        names << QLatin1Char(':') + name;
        query.parameters.emplace_back(name, values[i]);
    }
    query.sql += QStringLiteral(" AND %1 IN (%2)").arg(column, names.join(QStringLiteral(", ")));
}

// The batch condition of the shared list format, its positional marks named for the engine.
void appendBatch(ReportQuery& query, const QString& column, const QStringList& holders)
{
    QString condition = pickers::batchCondition(column, holders.size());
    // Marks are replaced from left to right, the first by :batch0, the second by :batch1. The
    // search goes on from the replaced spot, which is enough because the new name holds no
    // question mark. The condition must not have more marks than there are holders, since next
    // indexes the list.
    qsizetype next = 0;
    for (qsizetype at = condition.indexOf(QLatin1Char('?')); at >= 0; at = condition.indexOf(QLatin1Char('?'), at)) {
        const QString name = QStringLiteral("batch%1").arg(next);
        condition.replace(at, 1, QLatin1Char(':') + name);
        query.parameters.emplace_back(name, holders[next]);
        ++next;
    }
    query.sql += QStringLiteral(" AND ") + condition;
}

} // namespace

namespace {

ReportQuery holderQuery(const QString& departmentNo, bool onServiceOnly, const QStringList& visibleDepartments,
                        const QString& orderBy)
{
    // Outer joins: a holder whose department, title or type is blank or names no row is listed
    // all the same, with that name empty.
    ReportQuery query;
    // "WHERE 1 = 1" lets each condition below start with AND, whichever of them apply.
    query.sql = QStringLiteral(
        "SELECT T2.DepartmentName, T3.TitleName, T4.TypeName, T1.* FROM HolderData T1 "
        "LEFT JOIN DepartmentData T2 ON T1.DepartmentNo = T2.DepartmentNo "
        "LEFT JOIN OccupationTitle T3 ON T1.TitleNo = T3.TitleNo "
        "LEFT JOIN OccupationType T4 ON T1.TypeNo = T4.TypeNo WHERE 1 = 1");
    if (onServiceOnly)
        query.sql += QStringLiteral(" AND T1.PunchCard = 1");
    if (!allDepartments(departmentNo)) {
        query.sql += QStringLiteral(" AND T1.DepartmentNo = :dept");
        query.parameters.emplace_back(QStringLiteral("dept"), departmentNo);
    }
    // Applies besides the chosen department: department 30 with 10 and 20 visible finds no holder.
    appendInList(query, QStringLiteral("T1.DepartmentNo"), visibleDepartments, QStringLiteral("ud"));
    // ORDER BY has to come after the last condition, and orderBy brings its own leading space.
    query.sql += orderBy;
    return query;
}

} // namespace

ReportQuery holderListQuery(const QString& departmentNo, bool onServiceOnly, const QStringList& visibleDepartments)
{
    return holderQuery(departmentNo, onServiceOnly, visibleDepartments,
                       QStringLiteral(" ORDER BY T1.DepartmentNo, T1.HolderNo, T1.HolderName"));
}

ReportQuery holderExportQuery(const QString& departmentNo, bool onServiceOnly, const QStringList& visibleDepartments)
{
    // The number comes last, so that holders of the same name within a department still have a
    // settled order.
    return holderQuery(departmentNo, onServiceOnly, visibleDepartments,
                       QStringLiteral(" ORDER BY T1.DepartmentNo, T1.HolderName, T1.HolderNo"));
}

namespace {

// Both the join to CardPicture and the select list of the labels take the column from here, so the
// picture number shown is the one the picture was joined by.
QString pictureColumn(LabelOrientation orientation)
{
    return orientation == LabelOrientation::Vertical ? QStringLiteral("PicNoV") : QStringLiteral("PicNoH");
}

// The holders of a card-label choice: every holder on service, the department, title and type
// names and the type's picture of the orientation joined where they exist (outer joins), and
// the further condition given.
ReportQuery labelHolderQuery(const QString& selectList, LabelOrientation orientation, const QString& condition,
                             const std::optional<QStringList>& batch, const QString& departmentNo,
                             const QStringList& visibleDepartments)
{
    ReportQuery query;
    // The further condition lands right behind "PunchCard = 1" and must therefore be empty or
    // start with " AND ".
    query.sql = QStringLiteral("SELECT %1 FROM HolderData "
                               "LEFT JOIN DepartmentData ON HolderData.DepartmentNo = DepartmentData.DepartmentNo "
                               "LEFT JOIN OccupationTitle ON HolderData.TitleNo = OccupationTitle.TitleNo "
                               "LEFT JOIN OccupationType ON HolderData.TypeNo = OccupationType.TypeNo "
                               "LEFT JOIN CardPicture ON OccupationType.%2 = CardPicture.PicNo "
                               "WHERE HolderData.PunchCard = 1%3")
                    .arg(selectList, pictureColumn(orientation), condition);
    // A batch that is present, even an empty one, takes the place of the department, whose number
    // is then ignored.
    if (batch) {
        appendBatch(query, QStringLiteral("HolderData.HolderNo"), *batch);
    } else if (!allDepartments(departmentNo)) {
        query.sql += QStringLiteral(" AND HolderData.DepartmentNo = :dept");
        query.parameters.emplace_back(QStringLiteral("dept"), departmentNo);
    }
    appendInList(query, QStringLiteral("HolderData.DepartmentNo"), visibleDepartments, QStringLiteral("ud"));
    query.sql += QStringLiteral(" ORDER BY HolderData.DepartmentNo, HolderData.HolderNo");
    return query;
}

} // namespace

ReportQuery cardLabelQuery(LabelOrientation orientation, const std::optional<QStringList>& batch,
                           const QString& departmentNo, const QStringList& visibleDepartments)
{
    // The picture column is filled in here, before labelHolderQuery puts the finished list into
    // its own statement.
    return labelHolderQuery(QStringLiteral("DepartmentData.DepartmentName, OccupationTitle.TitleName, "
                                           "OccupationType.TypeName, OccupationType.%1, HolderData.*, "
                                           "CardPicture.GBPhoto, CardPicture.PicNo")
                                .arg(pictureColumn(orientation)),
                            orientation, QString(), batch, departmentNo, visibleDepartments);
}

ReportQuery labelPictureMissingQuery(LabelOrientation orientation, const std::optional<QStringList>& batch,
                                     const QString& departmentNo, const QStringList& visibleDepartments)
{
    // The outer join leaves PicNo NULL when the type's picture number is blank or matches no
    // picture. A type whose PicNoV is 9, with no picture 9, puts its holders on the vertical list;
    // a holder without an existing type stays off it, because TypeNo is NULL there too.
    return labelHolderQuery(QStringLiteral("HolderData.HolderNo, HolderData.HolderName"), orientation,
                            QStringLiteral(" AND OccupationType.TypeNo IS NOT NULL AND CardPicture.PicNo IS NULL"), batch,
                            departmentNo, visibleDepartments);
}

const char* cardLabelTemplate(LabelOrientation orientation)
{
    return orientation == LabelOrientation::Vertical ? "HolderCardLabelV.frf" : "HolderCardLabelH.frf";
}

} // namespace qz::personnel
