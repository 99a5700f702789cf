#include "HolderReportQueries.h"

#include "qz/pickers/BatchList.h"

namespace qz::personnel {

namespace {

bool allDepartments(const QString& departmentNo)
{
    return departmentNo.isEmpty() || departmentNo.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0;
}

// Appends " AND <column> IN (:prefix0, ...)" for a list of values (nothing for an empty one).
void appendInList(ReportQuery& query, const QString& column, const QStringList& values, const QString& prefix)
{
    if (values.isEmpty())
        return;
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
    ReportQuery query;
    query.sql = QStringLiteral(
        "SELECT T2.DepartmentName, T3.TitleName, T4.TypeName, T1.* "
        "FROM OccupationType T4, OccupationTitle T3, DepartmentData T2, HolderData T1 "
        "WHERE T1.DepartmentNo = T2.DepartmentNo AND T1.TitleNo = T3.TitleNo AND T1.TypeNo = T4.TypeNo");
    if (onServiceOnly)
        query.sql += QStringLiteral(" AND T1.PunchCard = 1");
    if (!allDepartments(departmentNo)) {
        query.sql += QStringLiteral(" AND T1.DepartmentNo = :dept");
        query.parameters.emplace_back(QStringLiteral("dept"), departmentNo);
    }
    appendInList(query, QStringLiteral("T1.DepartmentNo"), visibleDepartments, QStringLiteral("ud"));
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
    return holderQuery(departmentNo, onServiceOnly, visibleDepartments,
                       QStringLiteral(" ORDER BY T1.DepartmentNo, T1.HolderName, T1.HolderNo"));
}

namespace {

QString pictureColumn(LabelOrientation orientation)
{
    return orientation == LabelOrientation::Vertical ? QStringLiteral("PicNoV") : QStringLiteral("PicNoH");
}

// The holders of a card-label choice: on service, with department, title and type rows, whose
// type names an existing picture of the orientation (withPicture) or names none (!withPicture).
ReportQuery labelHolderQuery(const QString& selectList, LabelOrientation orientation, bool withPicture,
                             const std::optional<QStringList>& batch, const QString& departmentNo,
                             const QStringList& visibleDepartments)
{
    const QString picture = pictureColumn(orientation);
    ReportQuery query;
    query.sql = QStringLiteral("SELECT %1 FROM OccupationType, OccupationTitle, DepartmentData, HolderData%2 "
                               "WHERE HolderData.DepartmentNo = DepartmentData.DepartmentNo "
                               "AND HolderData.TitleNo = OccupationTitle.TitleNo AND %3 "
                               "AND HolderData.TypeNo = OccupationType.TypeNo AND HolderData.PunchCard = 1")
                    .arg(selectList, withPicture ? QStringLiteral(", CardPicture") : QString(),
                         (withPicture ? QStringLiteral("OccupationType.%1 = CardPicture.PicNo")
                                      : QStringLiteral("NOT EXISTS (SELECT 1 FROM CardPicture "
                                                       "WHERE CardPicture.PicNo = OccupationType.%1)"))
                             .arg(picture));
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
    return labelHolderQuery(QStringLiteral("DepartmentData.DepartmentName, OccupationTitle.TitleName, "
                                           "OccupationType.TypeName, OccupationType.%1, HolderData.*, "
                                           "CardPicture.GBPhoto, CardPicture.PicNo")
                                .arg(pictureColumn(orientation)),
                            orientation, true, batch, departmentNo, visibleDepartments);
}

ReportQuery labelPictureMissingQuery(LabelOrientation orientation, const std::optional<QStringList>& batch,
                                     const QString& departmentNo, const QStringList& visibleDepartments)
{
    return labelHolderQuery(QStringLiteral("HolderData.HolderNo, HolderData.HolderName"), orientation, false, batch,
                            departmentNo, visibleDepartments);
}

const char* cardLabelTemplate(LabelOrientation orientation)
{
    return orientation == LabelOrientation::Vertical ? "HolderCardLabelV.frf" : "HolderCardLabelH.frf";
}

} // namespace qz::personnel
