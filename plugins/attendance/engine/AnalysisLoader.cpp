#include "engine/AnalysisLoader.h"

#include "engine/Passages.h"
#include "engine/PunchDays.h"

#include "qz/SqlDialect.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlRecord>

#include <algorithm>
#include <optional>
#include <tuple>

namespace qz::attendance {

namespace {

QString dayColumns(const QString& alias, int first = 1, int last = 31)
{
    QStringList cols;
    for (int d = first; d <= last; ++d)
        cols << alias + QStringLiteral(".Day") + QString::number(d);
    return cols.join(u", ");
}

// A key text (holder, department, user) as compared: trimmed and case-insensitive, since an
// import may store keys with blanks around them.
QString key(const QString& expression)
{
    return QStringLiteral("UPPER(TRIM(") + expression + QStringLiteral("))");
}

// Leave or overtime rows in the order the analysis applies them: by the holder's key (however a
// row spells it), date and start, and rows of one start in the order they were entered, which
// every database then gives alike.
template <typename Row>
void sortByHolderDay(std::vector<Row>& rows)
{
    struct Entry {
        QString key;
        QDate date;
        QString from;
        qint64 dataNo;
        size_t row;
    };
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        entries.push_back({foldedKey(rows[i].holderNo), rows[i].date, rows[i].fromTime.trimmed(), rows[i].dataNo, i});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.key, a.date, a.from, a.dataNo) < std::tie(b.key, b.date, b.from, b.dataNo);
    });
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (const Entry& e : entries)
        sorted.push_back(std::move(rows[e.row]));
    rows = std::move(sorted);
}

// The index of a time text in the input's punchTimes, added there the first time it is met.
int timeIndexOf(AnalysisInput& in, QHash<QString, int>& timeIndex, const QString& time)
{
    auto known = timeIndex.constFind(time);
    if (known == timeIndex.constEnd()) {
        known = timeIndex.insert(time, int(in.punchTimes.size()));
        in.punchTimes.push_back(time);
    }
    return *known;
}

QDate dateOf(const QVariant& v)
{
    if (v.isNull())
        return QDate();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

AnalysisLoader::AnalysisLoader(SqlSession& session, const AnalysisScope& scope, const QDate& from, const QDate& to,
                               const AnalysisLoader* run)
    : m_session(session), m_scope(scope), m_from(from), m_to(to)
{
    if (m_scope.kind == AnalysisScope::AllDepartments) {
        QSqlQuery q = m_session.run(QStringLiteral("SELECT COUNT(*) FROM UserRightDept WHERE ") + key("UserID")
                                        + QStringLiteral(" = UPPER(?)"),
                                    {m_scope.userId.trimmed()});
        m_restricted = q.next() && q.value(0).toInt() > 0;
    } else if (m_scope.kind == AnalysisScope::Department) {
        m_departmentSpellings = storedSpellings(QStringLiteral("SELECT DISTINCT DepartmentNo FROM HolderData WHERE ")
                                                    + key("DepartmentNo") + QStringLiteral(" = UPPER(?)"),
                                                m_scope.departmentNo);
    } else {
        m_holderSpellings = storedSpellings(QStringLiteral("SELECT HolderNo FROM HolderData WHERE ") + key("HolderNo")
                                                + QStringLiteral(" = UPPER(?)"),
                                            m_scope.holderNo);
    }
    if (run) {
        m_paddedKeys = run->m_paddedKeys;
        m_paddedList = run->m_paddedList;
    } else {
        findPaddedKeys();
    }
}

void AnalysisLoader::findPaddedKeys()
{
    if (qz::SqlDialect::of(m_session.db()).ignoresTrailingBlanks())
        return;
    // The tables whose rows the run selects by holder. A key padded with blanks lies on the
    // table's key index just after the trimmed key and before the key followed by " !": one
    // short range per holder and table, empty where no key is padded. Its first and last
    // spelling name the only spelling of nearly every padded key. The analysed holders' keys
    // are read once for all tables.
    static const QString tables[] = {QStringLiteral("AttendResult"), QStringLiteral("ArrangeData"),
                                     QStringLiteral("IOData"),       QStringLiteral("LeaveData"),
                                     QStringLiteral("OverTimeData"), QStringLiteral("AttendRule"),
                                     QStringLiteral("AbsentData"),   QStringLiteral("ReAnalyseData")};
    QStringList ranges;
    for (int t = 0; t < int(std::size(tables)); ++t)
        ranges << QStringLiteral("SELECT %1, X.B, X.F, (SELECT MAX(P.HolderNo) FROM %2 P WHERE P.HolderNo > X.B AND"
                                 " P.HolderNo < X.E) FROM (SELECT W.B, W.E, (SELECT MIN(P.HolderNo) FROM %2 P WHERE"
                                 " P.HolderNo > W.B AND P.HolderNo < W.E) AS F FROM W) X WHERE X.F IS NOT NULL")
                      .arg(t)
                      .arg(tables[t]);
    const ScopeFilter holders = scopeHolders();
    QSqlQuery q = m_session.run(QStringLiteral("WITH W AS (SELECT TRIM(SH.HolderNo) AS B, TRIM(SH.HolderNo) || ' !' AS E ")
                                    + holders.sql + QStringLiteral(") ") + ranges.join(QStringLiteral(" UNION ALL ")),
                                holders.values);
    struct Found {
        QString key;          // trimmed, as HolderData stores it
        QString first, last;  // the range's first and last spelling
        QString table;        // the table whose range holds further spellings between them
    };
    std::vector<Found> found;
    while (q.next()) {
        const QString first = q.value(2).toString();
        const QString last = q.value(3).toString();
        found.push_back({q.value(1).toString(), first, last, last != first ? tables[q.value(0).toInt()] : QString()});
    }
    q.finish();
    for (const Found& f : found) {
        QStringList spellings{f.first};
        if (!f.table.isEmpty()) {
            QSqlQuery more = m_session.run(QStringLiteral("SELECT DISTINCT P.HolderNo FROM ") + f.table
                                               + QStringLiteral(" P WHERE P.HolderNo > ? AND P.HolderNo <= ?"),
                                           {f.first, f.last});
            while (more.next())
                spellings << more.value(0).toString();
        }
        // Only blanks after the key: "H1 X" lies in the same range and is another holder's key.
        QStringList& padded = m_paddedKeys[foldedKey(f.key)];
        for (const QString& spelling : std::as_const(spellings))
            if (foldedKey(spelling) == foldedKey(f.key) && !padded.contains(spelling))
                padded << spelling;
    }
    QStringList spellings;
    for (const QStringList& padded : std::as_const(m_paddedKeys))
        spellings += padded;
    if (!spellings.isEmpty())
        m_paddedList = m_session.storeKeys(spellings);
}

QStringList AnalysisLoader::storedSpellings(const QString& sql, const QString& asked)
{
    QStringList spellings{asked.trimmed()};
    QSqlQuery q = m_session.run(sql, {asked.trimmed()});
    while (q.next())
        spellings << q.value(0).toString() << q.value(0).toString().trimmed();
    spellings.removeDuplicates();
    return spellings;
}

QStringList AnalysisLoader::spellingsOf(const QString& stored) const
{
    QStringList spellings{stored, stored.trimmed()};
    spellings += m_paddedKeys.value(foldedKey(stored));
    return spellings;
}

ScopeFilter AnalysisLoader::inList(const QString& column, const QStringList& spellings)
{
    QStringList marks;
    QVariantList values;
    for (const QString& spelling : spellings) {
        marks << QStringLiteral("?");
        values << spelling;
    }
    return {column + QStringLiteral(" IN (") + marks.join(u", ") + u')', values};
}

void AnalysisLoader::restrictTo(const QStringList& holderNos)
{
    m_onlyHolders = true;
    m_onlyAnalysed.clear();
    m_onlyKeys = {};
    if (holderNos.isEmpty())
        return;
    // The holders' keys as HolderData stores them, read once and bound as a list (boundKeys()):
    // each statement of the run then finds their rows through the key indexes instead of reading
    // HolderData again. The database takes both sides to upper case, as it compares keys in the
    // other statements (SQLite the letters A-Z only), so a key finds its own holder and no other.
    QStringList trimmed;
    for (const QString& holderNo : holderNos)
        trimmed << holderNo.trimmed();
    ScopeFilter only = boundKeys(trimmed, true);
    only.sql = key(QStringLiteral("SH.HolderNo")) + QStringLiteral(" IN (") + only.sql + u')';
    const ScopeFilter analysed = scopeHolders();
    QSqlQuery q = m_session.run(QStringLiteral("SELECT SH.HolderNo ") + analysed.sql + QStringLiteral(" AND ") + only.sql,
                                analysed.values + only.values);
    while (q.next())
        m_onlyAnalysed << spellingsOf(q.value(0).toString());
    q.finish();
    m_onlyAnalysed.removeDuplicates();
    if (!m_onlyAnalysed.isEmpty())
        m_onlyKeys = boundKeys(m_onlyAnalysed, false);
}

ScopeFilter AnalysisLoader::inOnlyKeys(const QString& column) const
{
    if (m_onlyKeys.sql.isEmpty())
        return {QStringLiteral("1 = 0"), {}};
    return {column + QStringLiteral(" IN (") + m_onlyKeys.sql + u')', m_onlyKeys.values};
}

ScopeFilter AnalysisLoader::scopeCondition() const
{
    ScopeFilter condition;
    switch (m_scope.kind) {
    case AnalysisScope::AllDepartments:
        if (m_restricted)
            condition = {QStringLiteral(" AND ") + key("SH.DepartmentNo") + QStringLiteral(" IN (SELECT ")
                             + key("SR.DepartmentNo") + QStringLiteral(" FROM UserRightDept SR WHERE ")
                             + key("SR.UserID") + QStringLiteral(" = UPPER(?))"),
                         {m_scope.userId.trimmed()}};
        break;
    case AnalysisScope::Department:
        condition = inList(QStringLiteral("SH.DepartmentNo"), m_departmentSpellings);
        condition.sql.prepend(QStringLiteral(" AND "));
        break;
    case AnalysisScope::Holder:
        condition = inList(QStringLiteral("SH.HolderNo"), m_holderSpellings);
        condition.sql.prepend(QStringLiteral(" AND "));
        break;
    }
    return {QStringLiteral("SH.PunchCard = 1 AND ") + key("SH.DepartmentNo") + QStringLiteral(" IN (SELECT ")
                + key("SD.DepartmentNo") + QStringLiteral(" FROM DepartmentData SD)") + condition.sql,
            condition.values};
}

ScopeFilter AnalysisLoader::scopeHolders() const
{
    ScopeFilter holders = scopeCondition();
    holders.sql.prepend(QStringLiteral("FROM HolderData SH WHERE "));
    return holders;
}

ScopeFilter AnalysisLoader::keySpellings() const
{
    // The trimmed key is a second spelling only where the stored one has blanks around it, and
    // the padded spellings found are bound as they are: the holders' rows are read once for each.
    const ScopeFilter scope = scopeCondition();
    ScopeFilter spellings{QStringLiteral("(SELECT SH.HolderNo AS K, ") + key("SH.HolderNo")
                              + QStringLiteral(" AS T FROM HolderData SH WHERE ") + scope.sql
                              + QStringLiteral(" UNION ALL SELECT TRIM(SH.HolderNo), ") + key("SH.HolderNo")
                              + QStringLiteral(" FROM HolderData SH WHERE SH.HolderNo <> TRIM(SH.HolderNo) AND ")
                              + scope.sql,
                          scope.values + scope.values};
    if (m_paddedList != -1) {
        spellings.sql += QStringLiteral(" UNION ALL ") + m_session.keyList(QStringLiteral("L.K, UPPER(TRIM(L.K))"));
        spellings.values << m_paddedList;
    }
    spellings.sql += u')';
    return spellings;
}

ScopeFilter AnalysisLoader::analysedHolders(const QString& holderColumn) const
{
    if (m_onlyHolders)
        return inOnlyKeys(holderColumn);
    const ScopeFilter spellings = keySpellings();
    return {holderColumn + QStringLiteral(" IN (SELECT V.K FROM ") + spellings.sql + QStringLiteral(" V)"),
            spellings.values};
}

ScopeFilter boundKeys(SqlSession& session, const QStringList& keys, bool upper)
{
    if (qz::SqlDialect::of(session.db()).kind() == qz::SqlDialect::SQLite)
        return {upper ? QStringLiteral("SELECT UPPER(J.value) FROM json_each(?) J") : QStringLiteral("SELECT J.value FROM json_each(?) J"),
                {QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact))}};
    return {session.keyList(upper ? QStringLiteral("UPPER(L.K)") : QStringLiteral("L.K")), {session.storeKeys(keys)}};
}

ScopeFilter AnalysisLoader::analysedHoldersAmong(const QString& holderColumn, const QStringList& holderNos) const
{
    if (m_onlyHolders) {
        QSet<QString> among;
        for (const QString& holderNo : holderNos)
            among.insert(foldedKey(holderNo));
        QStringList spellings;
        for (const QString& spelling : m_onlyAnalysed)
            if (among.contains(foldedKey(spelling)))
                spellings << spelling;
        if (spellings.isEmpty())
            return {QStringLiteral("1 = 0"), {}};
        const ScopeFilter keys = boundKeys(spellings, false);
        return {holderColumn + QStringLiteral(" IN (") + keys.sql + u')', keys.values};
    }
    // The database takes both sides to upper case, as restrictTo() compares them.
    QStringList trimmed;
    for (const QString& holderNo : holderNos)
        trimmed << holderNo.trimmed();
    ScopeFilter filter = keySpellings();
    const ScopeFilter keys = boundKeys(trimmed, true);
    filter.sql = holderColumn + QStringLiteral(" IN (SELECT V.K FROM ") + filter.sql + QStringLiteral(" V WHERE V.T IN (")
        + keys.sql + QStringLiteral("))");
    filter.values += keys.values;
    return filter;
}

void AnalysisLoader::createMissingResultRows()
{
    // One row per holder key: holder numbers that differ only in blanks or case are one holder.
    // A row is found under the key as stored or trimmed, each an equality on the unique
    // (HolderNo, YearNo, MonthNo) index: an IN list over two expressions of the outer row makes
    // MariaDB read the whole month per holder instead.
    QString sql = QStringLiteral(
        "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo) SELECT MIN(TRIM(H.HolderNo)), ?, ? FROM HolderData H"
        " WHERE H.PunchCard = 1 AND NOT EXISTS (SELECT 1 FROM AttendResult A WHERE A.HolderNo = H.HolderNo"
        " AND A.YearNo = ? AND A.MonthNo = ?) AND NOT EXISTS (SELECT 1 FROM AttendResult A WHERE"
        " A.HolderNo = TRIM(H.HolderNo) AND A.YearNo = ? AND A.MonthNo = ?)");
    QVariantList values{m_from.year(), m_from.month(), m_from.year(), m_from.month(), m_from.year(), m_from.month()};
    // Nor under the trimmed key with blanks after it, which SQLite tells apart from the key (a
    // server's collation pads): such a key lies on the index just after the trimmed key and
    // before the key followed by " !" (hence the SQLite operator).
    if (!qz::SqlDialect::of(m_session.db()).ignoresTrailingBlanks()) {
        sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM AttendResult A WHERE A.HolderNo > TRIM(H.HolderNo)"
                              " AND A.HolderNo < TRIM(H.HolderNo) || ' !' AND A.YearNo = ? AND A.MonthNo = ?"
                              " AND RTRIM(A.HolderNo) = TRIM(H.HolderNo) COLLATE NOCASE)");
        values += QVariantList{m_from.year(), m_from.month()};
    }
    if (m_scope.kind == AnalysisScope::Holder) {
        const ScopeFilter holder = inList(QStringLiteral("H.HolderNo"), m_holderSpellings);
        sql += QStringLiteral(" AND ") + holder.sql;
        values += holder.values;
    }
    m_session.run(sql + QStringLiteral(" GROUP BY ") + key("H.HolderNo"), values);
}

qsizetype AnalysisLoader::countRows(const QString& fromWhere, const QVariantList& values)
{
    QSqlQuery count = m_session.run(QStringLiteral("SELECT COUNT(*) ") + fromWhere, values);
    return count.next() ? qsizetype(qMax<qlonglong>(0, count.value(0).toLongLong())) : 0;
}

AnalysisInput AnalysisLoader::load()
{
    AnalysisInput in;
    in.from = m_from;
    in.to = m_to;
    in.reanalysis = m_scope.kind == AnalysisScope::Holder;
    loadShifts(in);
    loadTypes(in);
    loadHolderRows(in);
    return in;
}

AnalysisInput AnalysisLoader::load(const AnalysisInput& earlier, const std::vector<ArrangeCellWrite>& written)
{
    AnalysisInput in;
    in.from = m_from;
    in.to = m_to;
    in.reanalysis = m_scope.kind == AnalysisScope::Holder;
    in.shifts = earlier.shifts;
    in.shiftIndex = earlier.shiftIndex;
    in.types = earlier.types;
    const bool sameMonth = earlier.from.year() == m_from.year() && earlier.from.month() == m_from.month();
    loadHolderRows(in, sameMonth ? &earlier : nullptr, written, &earlier);
    return in;
}

void AnalysisLoader::loadHolderRows(AnalysisInput& in, const AnalysisInput* arranged,
                                    const std::vector<ArrangeCellWrite>& written, const AnalysisInput* earlier)
{
    loadHolders(in);
    if (!arranged || !takeArrangements(in, *arranged, written))
        loadArrangements(in);
    loadNeighbourDays(in);
    loadPunches(in, earlier);
    loadLeave(in);
    loadOvertime(in);
}

void AnalysisLoader::loadShifts(AnalysisInput& in)
{
    readShiftTypes(m_session, in.shifts, in.shiftIndex);
}

void readShiftTypes(SqlSession& session, std::vector<ShiftDef>& shifts, QHash<QString, int>& index)
{
    QSqlQuery q = session.run(QStringLiteral("SELECT * FROM ShiftType ORDER BY ShiftNo"));
    const QSqlRecord rec = q.record();
    auto col = [&](const QString& name) { return rec.indexOf(name); };
    struct Cols {
        int start, end, effStart, effEnd, late, absent, early, earlyAbs, startCheck, endCheck;
    };
    std::array<Cols, 7> cols{};
    for (int k = 1; k <= 6; ++k) {
        const QString n = QString::number(k);
        cols[size_t(k)] = {col("StartTime" + n), col("EndTime" + n), col("EffectiveStartTime" + n),
                           col("EffectiveEndTime" + n), col("LaterLate" + n), col("LaterAbsent" + n),
                           col("AdvanceEarly" + n), col("AdvanceAbsent" + n), col("StartCheck" + n),
                           col("EndCheck" + n)};
    }
    const int cNo = col("ShiftNo"), cName = col("ShiftName"), cFlex = col("FlexibleShift"),
              cFlexTime = col("FlexibleTime"), cTotal = col("TotalTime"), cOtEar = col("OtEar"),
              cOtLast = col("OtLast"), cOtEarTime = col("OtEarTime"), cOtLastTime = col("OtLastTime"),
              cOtEarType = col("OtEarType"), cOtLastType = col("OtLastType"), cAuto = col("AutoLeave"),
              cAutoType = col("AutoLeaveType");
    // An empty time is stored "  :  " (or not at all).
    const auto blank = [&q](int column) {
        const QString text = q.value(column).toString().trimmed();
        return text.isEmpty() || text == QLatin1String(":");
    };
    while (q.next()) {
        ShiftDef s;
        s.shiftNo = q.value(cNo).toString().trimmed();
        s.shiftName = q.value(cName).toString().trimmed();
        s.sectionCount = 6;
        for (int k = 1; k <= 6; ++k) {
            const Cols& c = cols[size_t(k)];
            if (blank(c.start)) {
                s.sectionCount = k - 1;
                break;
            }
            ShiftSection& sec = s.sections[size_t(k)];
            sec.start = parseClock(q.value(c.start).toString());
            sec.end = parseClock(q.value(c.end).toString());
            sec.effectiveStart = parseClock(q.value(c.effStart).toString());
            sec.effectiveEnd = parseClock(q.value(c.effEnd).toString());
            sec.laterLate = parseClock(q.value(c.late).toString());
            sec.laterAbsent = parseClock(q.value(c.absent).toString());
            sec.advanceEarly = parseClock(q.value(c.early).toString());
            sec.advanceAbsent = parseClock(q.value(c.earlyAbs).toString());
            sec.startCheck = q.value(c.startCheck).toInt() != 0;
            sec.endCheck = q.value(c.endCheck).toInt() != 0;
            sec.blank = {blank(c.effStart), blank(c.effEnd), blank(c.late),
                         blank(c.absent),   blank(c.early),  blank(c.earlyAbs)};
            for (const ClockTime& t : {sec.start, sec.end, sec.effectiveStart, sec.effectiveEnd, sec.laterLate,
                                       sec.laterAbsent, sec.advanceEarly, sec.advanceAbsent})
                s.clockValid = s.clockValid && t.valid();
        }
        s.flexibleShift = q.value(cFlex).toInt();
        s.flexibleTime = q.value(cFlexTime).toInt();
        s.totalTime = q.value(cTotal).toInt();
        s.otEar = q.value(cOtEar).toInt() != 0;
        s.otLast = q.value(cOtLast).toInt() != 0;
        s.otEarTime = q.value(cOtEarTime).toInt();
        s.otLastTime = q.value(cOtLastTime).toInt();
        s.otEarType = q.value(cOtEarType).toString();
        s.otLastType = q.value(cOtLastType).toString();
        s.autoLeave = q.value(cAuto).toInt();
        s.autoLeaveType = q.value(cAutoType).toString();
        if (!index.contains(foldedKey(s.shiftNo)))
            index.insert(foldedKey(s.shiftNo), int(shifts.size()));
        shifts.push_back(std::move(s));
    }
}

void AnalysisLoader::loadTypes(AnalysisInput& in)
{
    QSqlQuery q = m_session.run(QStringLiteral(
        "SELECT AttendNo, AttendUnit, CountRatio, AttendGroup FROM AttendType ORDER BY AttendIndex, AttendNo"));
    std::vector<AttendTypeInfo> types;
    while (q.next()) {
        AttendTypeInfo t;
        t.attendNo = q.value(0).toString();
        t.unit = q.value(1).toInt() > 0 ? q.value(1).toInt() : 1;
        const double ratio = q.value(2).toDouble();
        t.countRatio = float(ratio) > 0 ? ratio : 1.0;
        t.group = int(q.value(3).toDouble());
        types.push_back(std::move(t));
    }
    in.types = AttendTypes(std::move(types));
}

void AnalysisLoader::loadHolders(AnalysisInput& in)
{
    const ScopeFilter scope = analysedHolders(QStringLiteral("A.HolderNo"));
    // The compared keys of the holders whose rule switches days without a shift on, the rule
    // found under either spelling of the key: for chosen holders by their keys as stored, on the
    // rule's key index, instead of through every holder of the scope.
    ScopeFilter rules;
    if (m_onlyHolders) {
        const ScopeFilter keys = inOnlyKeys(QStringLiteral("R.HolderNo"));
        rules = {QStringLiteral("SELECT ") + key(QStringLiteral("R.HolderNo"))
                     + QStringLiteral(" FROM AttendRule R WHERE R.OtNoArrange = 1 AND ") + keys.sql,
                 keys.values};
    } else {
        const ScopeFilter spellings = keySpellings();
        rules = {QStringLiteral("SELECT V.T FROM ") + spellings.sql
                     + QStringLiteral(" V INNER JOIN AttendRule R ON R.HolderNo = V.K WHERE R.OtNoArrange = 1"),
                 spellings.values};
    }
    // The list is allocated once for at most as many holders as it gets: the chosen holders are at
    // most their keys' spellings, and all holders of an unrestricted run at most the month's
    // rows, which the month index counts without selecting the holders.
    const bool everyHolder = m_scope.kind == AnalysisScope::AllDepartments && !m_restricted;
    const qsizetype rows = m_onlyHolders ? m_onlyAnalysed.size()
        : everyHolder ? countRows(QStringLiteral("FROM AttendResult A WHERE A.YearNo = ? AND A.MonthNo = ?"),
                                  {m_from.year(), m_from.month()})
                      : countRows(QStringLiteral("FROM AttendResult A WHERE A.YearNo = ? AND A.MonthNo = ? AND ")
                                      + scope.sql,
                                  QVariantList{m_from.year(), m_from.month()} + scope.values);
    in.holders.reserve(size_t(rows));
    in.holderIndex.reserve(rows);
    QSqlQuery q = m_session.run(
        QStringLiteral("SELECT A.HolderNo, CASE WHEN ") + key("A.HolderNo") + QStringLiteral(" IN (") + rules.sql
            + QStringLiteral(") THEN 1 ELSE 0 END, ") + dayColumns(QStringLiteral("A"), m_from.day(), m_to.day())
            + QStringLiteral(" FROM AttendResult A WHERE A.YearNo = ? AND A.MonthNo = ? AND ")
            + scope.sql + QStringLiteral(" ORDER BY A.HolderNo"),
        rules.values + QVariantList{m_from.year(), m_from.month()} + scope.values);
    while (q.next()) {
        HolderMonth h;
        h.resultNo = q.value(0).toString();
        h.holderNo = h.resultNo.trimmed();
        h.otNoArrange = q.value(1).toInt() == 1;
        h.storedDays.resize(size_t(m_to.day()) + 1);
        for (int d = m_from.day(); d <= m_to.day(); ++d)
            h.storedDays[size_t(d)] = q.value(2 + d - m_from.day()).toString();
        if (in.holderIndex.contains(foldedKey(h.holderNo)))
            continue;
        in.holderIndex.insert(foldedKey(h.holderNo), int(in.holders.size()));
        in.holders.push_back(std::move(h));
    }
}

void AnalysisLoader::loadArrangements(AnalysisInput& in)
{
    const ScopeFilter scope = analysedHolders(QStringLiteral("A.HolderNo"));
    QSqlQuery q = m_session.run(QStringLiteral("SELECT A.HolderNo, ") + dayColumns(QStringLiteral("A"))
                                    + QStringLiteral(" FROM ArrangeData A WHERE A.YearNo = ? AND A.MonthNo = ? AND ")
                                    + scope.sql,
                                QVariantList{m_from.year(), m_from.month()} + scope.values);
    while (q.next()) {
        const int h = in.holderOf(q.value(0).toString());
        if (h == -1 || in.holders[size_t(h)].hasArrangeRow)
            continue;
        HolderMonth& holder = in.holders[size_t(h)];
        holder.hasArrangeRow = true;
        holder.arrangeNo = q.value(0).toString();
        for (int d = 1; d <= 31; ++d)
            holder.arrange[size_t(d)] = q.value(d).toString().trimmed();
    }
}

bool AnalysisLoader::readsNextMonth(const AnalysisInput& in)
{
    return in.to.addDays(1).month() != in.to.month();
}

bool AnalysisLoader::takeArrangements(AnalysisInput& in, const AnalysisInput& arranged,
                                      const std::vector<ArrangeCellWrite>& written)
{
    // The day after a month of fewer than 31 days shares its index with the month's unused Day
    // column; where the next month's first day was read into it, the columns are read again.
    if (readsNextMonth(arranged))
        return false;
    std::vector<int> source;
    source.reserve(in.holders.size());
    for (const HolderMonth& holder : in.holders) {
        source.push_back(arranged.holderOf(holder.holderNo));
        if (source.back() == -1)
            return false;
    }
    for (size_t h = 0; h < in.holders.size(); ++h) {
        const HolderMonth& from = arranged.holders[size_t(source[h])];
        HolderMonth& holder = in.holders[h];
        holder.hasArrangeRow = from.hasArrangeRow;
        holder.arrangeNo = from.arrangeNo;
        std::copy(from.arrange.begin() + 1, from.arrange.begin() + 32, holder.arrange.begin() + 1);
    }
    // The cells as the writer stored them, each in the row it updated or added: an added row is
    // keyed by the trimmed holder number the cell names.
    for (const ArrangeCellWrite& cell : written) {
        const int h = in.holderOf(cell.holderNo);
        if (h == -1 || cell.year != in.from.year() || cell.month != in.from.month() || cell.day < 1 || cell.day > 31)
            continue;
        HolderMonth& holder = in.holders[size_t(h)];
        if (!holder.hasArrangeRow) {
            holder.hasArrangeRow = true;
            holder.arrangeNo = cell.holderNo;
        }
        holder.arrange[size_t(cell.day)] = cell.shiftNo.trimmed();
    }
    return true;
}

void AnalysisLoader::loadNeighbourDays(AnalysisInput& in)
{
    const QDate previous = QDate(m_from.year(), m_from.month(), 1).addDays(-1);
    const QDate next = m_to.addDays(1);
    const bool readPrevious = m_from.day() <= 3;
    const bool readNext = readsNextMonth(in);
    const ScopeFilter scope = analysedHolders(QStringLiteral("X.HolderNo"));
    // The arrangement of the previous month's last day and of the next month's first day: the
    // range's first morning may end the night before it, the evening before the range may open
    // its first day, the next morning may end the range's last night, and where the range begins
    // on one of the month's first three days, the previous month's last day is one of the days
    // before it that the day of a punch reads (PunchDays.h).
    QStringList parts;
    QVariantList values;
    if (readPrevious) {
        parts << QStringLiteral("SELECT X.HolderNo, X.Day") + QString::number(previous.day())
                + QStringLiteral(", 0 FROM ArrangeData X WHERE X.YearNo = ? AND X.MonthNo = ? AND ") + scope.sql;
        values += QVariantList{previous.year(), previous.month()} + scope.values;
    }
    if (readNext) {
        parts << QStringLiteral("SELECT X.HolderNo, X.Day1, 1 FROM ArrangeData X WHERE X.YearNo = ? AND X.MonthNo = ? AND ")
                + scope.sql;
        values += QVariantList{next.year(), next.month()} + scope.values;
    }
    if (!parts.isEmpty()) {
        QSqlQuery q = m_session.run(parts.join(QStringLiteral(" UNION ALL ")), values);
        const size_t nextIndex = size_t(m_to.daysInMonth() + 1);
        while (q.next()) {
            const int h = in.holderOf(q.value(0).toString());
            if (h == -1)
                continue;
            QString& cell = in.holders[size_t(h)].arrange[q.value(2).toInt() == 0 ? 0 : nextIndex];
            if (cell.isEmpty())
                cell = q.value(1).toString().trimmed();
        }
    }
}

AnalysisLoader::NeighbourReach AnalysisLoader::neighbourReach(const AnalysisInput& in) const
{
    std::vector<std::optional<ShiftFrame>> frames;
    frames.reserve(in.shifts.size());
    for (const ShiftDef& shift : in.shifts)
        frames.push_back(ShiftFrame::of(shift));
    // The frame of a holder's day by its index in HolderMonth::arrange; nullptr for a day without a
    // shift, and for a day whose arrangement is not read, as the analysis takes it.
    const auto frameAt = [&](const HolderMonth& holder, int index) -> const ShiftFrame* {
        if (index < 0 || index >= int(holder.arrange.size()))
            return nullptr;
        const int shift = in.shiftOf(holder.arrange[size_t(index)]);
        return shift == -1 || !frames[size_t(shift)] ? nullptr : &*frames[size_t(shift)];
    };
    const int first = m_from.day(), last = m_to.day();
    NeighbourReach reach;
    reach.before.assign(in.holders.size(), 0);
    reach.after.assign(in.holders.size(), -1);
    for (size_t h = 0; h < in.holders.size(); ++h) {
        const HolderMonth& holder = in.holders[h];
        reach.before[h] = punchesReadBefore([&](int day) { return frameAt(holder, first + day); });
        reach.after[h] = punchesReadAfter([&](int day) { return frameAt(holder, last + day); });
    }
    return reach;
}

void AnalysisLoader::loadPunches(AnalysisInput& in, const AnalysisInput* earlier)
{
    const ScopeFilter scope = analysedHolders(QStringLiteral("I.HolderNo"));
    const QString select = QStringLiteral("SELECT I.HolderNo, I.IODate, I.IOTime FROM IOData I INNER JOIN DoorUnit U"
                                          " ON U.DoorNo = I.DoorNo WHERE U.AttendanceSelect = 1 AND ");
    const QString order = QStringLiteral(" ORDER BY I.HolderNo, I.IODate, I.IOTime");
    // The range's punches, and of each holder the punches of the days around it that decide which
    // of them belong to the range's first and last days (neighbourReach()): where the shifts
    // around reach no further than their own days, none.
    const NeighbourReach reach = neighbourReach(in);
    const size_t holders = in.holders.size();
    // A date and the time from which (to which) a read reaches, minutes from the first day's
    // (the day after's) midnight.
    const auto dayOf = [](const QDate& day, int minutes) { return day.addDays(minutes >= 0 ? minutes / 1440 : (minutes - 1439) / 1440); };
    const auto timeFrom = [](int minutes) {
        minutes = (minutes % 1440 + 1440) % 1440;
        return clockText(minutes / 60, minutes % 60);
    };
    // Each holder's span: the range and his reach around it. Seconds are ignored: a punch in the
    // last minute still lies within it.
    in.punchSpans.resize(holders);
    for (size_t h = 0; h < holders; ++h) {
        const int from = reach.before[h], to = reach.after[h];
        in.punchSpans[h] = {from < 0 ? PunchBound{dayOf(m_from, from), timeFrom(from)} : PunchBound{m_from, {}},
                            to >= 0 ? PunchBound{dayOf(m_to.addDays(1), to), timeFrom(to) + QStringLiteral(":59")}
                                    : PunchBound{m_to, {}}};
    }
    // The holders whose punches of the range's days an earlier input of the run holds (a day
    // analysed again within the run of a range): they take from it what it holds of their span
    // and read only the rest (heldOf: such a holder by the index of the earlier input's holder).
    std::vector<int> heldOf(earlier ? earlier->holders.size() : 0, -1);
    std::vector<bool> held(holders, false);
    if (earlier) {
        for (size_t h = 0; h < holders; ++h) {
            const int e = earlier->holderOf(in.holders[h].holderNo);
            if (e != -1 && size_t(e) < earlier->punchSpans.size()
                && !earlier->punchSpans[size_t(e)].first.after({m_from, {}})
                && !earlier->punchSpans[size_t(e)].second.before({m_to, {}})) {
                heldOf[size_t(e)] = int(h);
                held[h] = true;
            }
        }
    }
    // The read of each holder on either side: none, the evening before (the next morning), or the
    // days before (after) further out.
    enum Read : quint8 { None, Near, Far };
    std::vector<Read> readBefore(holders, None), readAfter(holders, None);
    QStringList evening, earlierDays, morning, later, ofRange; // the holders of each read
    int eveningFrom = 0, earlierFrom = 0, morningTo = -1, laterTo = -1;
    for (size_t h = 0; h < holders; ++h) {
        if (held[h])
            continue;
        ofRange << in.holders[h].holderNo;
        const int from = reach.before[h];
        if (from < -1440) {
            earlierDays << in.holders[h].holderNo;
            earlierFrom = std::min(earlierFrom, from);
            readBefore[h] = Far;
        } else if (from < 0) {
            evening << in.holders[h].holderNo;
            eveningFrom = std::min(eveningFrom, from);
            readBefore[h] = Near;
        }
        if (reach.after[h] >= 1439) {
            later << in.holders[h].holderNo;
            laterTo = std::max(laterTo, reach.after[h]);
            readAfter[h] = Far;
        } else if (reach.after[h] >= 0) {
            morning << in.holders[h].holderNo;
            morningTo = std::max(morningTo, reach.after[h]);
            readAfter[h] = Near;
        }
    }
    // A read serves several holders at once, from the earliest (to the latest) minute any of them
    // needs, and where nine in ten need it, every holder (among() below): of what it gives, each
    // holder keeps only the punches of his own read within his own span, as a read of his alone
    // would give them, so that what a run reads for one holder never changes another's day (his
    // punches read twice, by his own read and another's, would be a double tap).
    const auto keepOwn = [&](std::vector<PunchRow>& rows, size_t first, Read read) {
        const auto notOwn = [&](const PunchRow& p) {
            const size_t h = size_t(p.holder);
            if (held[h])
                return true;
            if (p.date < m_from)
                return readBefore[h] != read || in.punchSpans[h].first.after(p.date, in.timeOf(p));
            if (p.date > m_to)
                return readAfter[h] != read || in.punchSpans[h].second.before(p.date, in.timeOf(p));
            return false;
        };
        rows.erase(std::remove_if(rows.begin() + qsizetype(first), rows.end(), notOwn), rows.end());
    };
    const QString morningUntil = morningTo < 0 ? QString() : timeFrom(morningTo) + QStringLiteral(":59");
    const qsizetype everyHolder = qsizetype(holders);
    // Where nine in ten loaded holders or more need a read, the range's filter selects every one
    // of them (a punch of a holder not loaded is passed over) without listing their keys: the few
    // others' punches read beside cost less than the list, and each holder keeps his own only
    // (keepOwn()).
    const auto among = [&](const QStringList& holders) {
        return holders.size() * 10 >= everyHolder * 9 ? scope : analysedHoldersAmong(QStringLiteral("I.HolderNo"), holders);
    };
    QHash<QString, int> timeIndex; // of the texts in punchTimes
    const auto byHolderDateTime = [&in](const PunchRow& a, const PunchRow& b) {
        return std::tie(a.holder, a.date, in.timeOf(a)) < std::tie(b.holder, b.date, in.timeOf(b));
    };
    // MariaDB's planner may read a range of a few days by scanning the whole table instead of the
    // date index (it did where the table held a month, of which three days are a tenth): there
    // each part below is read apart, by its own dates.
    const bool holderIndexServes = qz::SqlDialect::of(m_session.db()).kind() == qz::SqlDialect::SQLite;
    if (holderIndexServes && earlierDays.isEmpty() && later.isEmpty() && evening.size() == everyHolder
        && morning.size() == everyHolder) {
        // Every loaded holder needs the evening before and the next morning: his punches from
        // that evening to that morning are one range on the holder, date and time index, read
        // with one seek for each holder instead of three, already in the order the run needs.
        const QDate before = dayOf(m_from, eveningFrom), after = m_to.addDays(1);
        const bool split = readPunches(
            in,
            select
                + QStringLiteral("I.IODate >= ? AND I.IODate <= ? AND (I.IODate > ? OR I.IOTime >= ?)"
                                 " AND (I.IODate < ? OR I.IOTime <= ?) AND ")
                + scope.sql + order,
            QVariantList{before, after, before, timeFrom(eveningFrom), after, morningUntil} + scope.values, timeIndex,
            in.punches);
        keepOwn(in.punches, 0, Near);
        if (split)
            std::stable_sort(in.punches.begin(), in.punches.end(), byHolderDateTime);
        return;
    }
    std::vector<PunchRow> before, range, after;
    bool split = false;
    if (!earlierDays.isEmpty()) {
        const ScopeFilter ofThem = among(earlierDays);
        const QDate from = dayOf(m_from, earlierFrom);
        split = readPunches(in,
                            select + QStringLiteral("I.IODate >= ? AND I.IODate <= ? AND (I.IODate > ? OR I.IOTime >= ?) AND ")
                                + ofThem.sql + order,
                            QVariantList{from, m_from.addDays(-1), from, timeFrom(earlierFrom)} + ofThem.values,
                            timeIndex, before);
        keepOwn(before, 0, Far);
    }
    if (!evening.isEmpty()) {
        const ScopeFilter ofThem = among(evening);
        const size_t first = before.size();
        split = readPunches(in, select + QStringLiteral("I.IODate = ? AND I.IOTime >= ? AND ") + ofThem.sql + order,
                            QVariantList{m_from.addDays(-1), timeFrom(eveningFrom)} + ofThem.values, timeIndex,
                            before)
            || split;
        keepOwn(before, first, Near);
    }
    if (ofRange.size() == everyHolder) {
        split = readPunches(in, select + QStringLiteral("I.IODate >= ? AND I.IODate <= ? AND ") + scope.sql + order,
                            QVariantList{m_from, m_to} + scope.values, timeIndex, range)
            || split;
    } else if (!ofRange.isEmpty()) {
        const ScopeFilter ofThem = among(ofRange);
        split = readPunches(in, select + QStringLiteral("I.IODate >= ? AND I.IODate <= ? AND ") + ofThem.sql + order,
                            QVariantList{m_from, m_to} + ofThem.values, timeIndex, range)
            || split;
        keepOwn(range, 0, None);
    }
    if (!morning.isEmpty()) {
        const ScopeFilter ofThem = among(morning);
        split = readPunches(in, select + QStringLiteral("I.IODate = ? AND I.IOTime <= ? AND ") + ofThem.sql + order,
                            QVariantList{m_to.addDays(1), morningUntil} + ofThem.values, timeIndex, after)
            || split;
        keepOwn(after, 0, Near);
    }
    if (!later.isEmpty()) {
        const ScopeFilter ofThem = among(later);
        const QDate to = m_to.addDays(1 + laterTo / 1440);
        const size_t first = after.size();
        split = readPunches(in,
                            select
                                + QStringLiteral("I.IODate >= ? AND I.IODate <= ? AND (I.IODate < ? OR I.IOTime <= ?) AND ")
                                + ofThem.sql + order,
                            QVariantList{m_to.addDays(1), to, to, timeFrom(laterTo) + QStringLiteral(":59")}
                                + ofThem.values,
                            timeIndex, after)
            || split;
        keepOwn(after, first, Far);
    }
    std::vector<PunchRow> fromEarlier;
    if (earlier && ofRange.size() < everyHolder)
        split = takeHeldPunches(in, *earlier, heldOf, timeIndex, fromEarlier, before, after) || split;
    if (before.empty() && after.empty() && fromEarlier.empty()) {
        in.punches = std::move(range);
        if (split)
            std::stable_sort(in.punches.begin(), in.punches.end(), byHolderDateTime);
        return;
    }
    // Each holder's punches before the range go in front of the holder's punches of the range and
    // those after it behind them: the reads in turn, each in holder, date and time order, sorted
    // by holder alone keep that order within each holder, as do the punches a holder takes from
    // an earlier input, who reads none of the range. A holder read in two runs (split) is sorted
    // whole.
    std::stable_sort(before.begin(), before.end(), byHolderDateTime);
    std::stable_sort(after.begin(), after.end(), byHolderDateTime);
    in.punches.reserve(before.size() + range.size() + fromEarlier.size() + after.size());
    for (const std::vector<PunchRow>* rows : {&before, &range, &fromEarlier, &after})
        in.punches.insert(in.punches.end(), rows->begin(), rows->end());
    if (split)
        std::stable_sort(in.punches.begin(), in.punches.end(), byHolderDateTime);
    else
        std::stable_sort(in.punches.begin(), in.punches.end(),
                         [](const PunchRow& a, const PunchRow& b) { return a.holder < b.holder; });
}

bool AnalysisLoader::takeHeldPunches(AnalysisInput& in, const AnalysisInput& earlier, const std::vector<int>& heldOf,
                                     QHash<QString, int>& timeIndex, std::vector<PunchRow>& held,
                                     std::vector<PunchRow>& before, std::vector<PunchRow>& after)
{
    // What the earlier input holds of each held holder's span, in its order (each holder's
    // punches in date and time order).
    for (const PunchRow& p : earlier.punches) {
        const int h = p.holder >= 0 && size_t(p.holder) < heldOf.size() ? heldOf[size_t(p.holder)] : -1;
        if (h == -1)
            continue;
        const QString& time = earlier.timeOf(p);
        const auto& [from, to] = in.punchSpans[size_t(h)];
        if (!from.after(p.date, time) && !to.before(p.date, time))
            held.push_back({h, timeIndexOf(in, timeIndex, time), p.date});
    }
    // The rest of their spans, before and after what the earlier input holds: a read on each side
    // from the earliest (to the latest) bound any of them needs, of which each keeps his own part.
    QStringList needBefore, needAfter;
    PunchBound beforeFrom, afterTo;
    QDate beforeTo, afterFrom;
    for (size_t e = 0; e < heldOf.size(); ++e) {
        if (heldOf[e] == -1)
            continue;
        const auto& [from, to] = in.punchSpans[size_t(heldOf[e])];
        const auto& [heldFrom, heldTo] = earlier.punchSpans[e];
        if (heldFrom.after(from)) {
            needBefore << in.holders[size_t(heldOf[e])].holderNo;
            if (beforeFrom.date.isNull() || beforeFrom.after(from))
                beforeFrom = from;
            beforeTo = std::max(beforeTo, heldFrom.date);
        }
        if (heldTo.before(to)) {
            needAfter << in.holders[size_t(heldOf[e])].holderNo;
            if (afterTo.date.isNull() || afterTo.before(to))
                afterTo = to;
            afterFrom = afterFrom.isNull() ? heldTo.date : std::min(afterFrom, heldTo.date);
        }
    }
    std::vector<int> earlierOf(in.holders.size(), -1);
    for (size_t e = 0; e < heldOf.size(); ++e)
        if (heldOf[e] != -1)
            earlierOf[size_t(heldOf[e])] = int(e);
    const ScopeFilter scope = analysedHolders(QStringLiteral("I.HolderNo"));
    const auto among = [&](const QStringList& holders) {
        return holders.size() * 10 >= qsizetype(in.holders.size()) * 9
            ? scope
            : analysedHoldersAmong(QStringLiteral("I.HolderNo"), holders);
    };
    const QString select = QStringLiteral("SELECT I.HolderNo, I.IODate, I.IOTime FROM IOData I INNER JOIN DoorUnit U"
                                          " ON U.DoorNo = I.DoorNo WHERE U.AttendanceSelect = 1 AND I.IODate >= ? AND"
                                          " I.IODate <= ? AND ");
    const QString order = QStringLiteral(" ORDER BY I.HolderNo, I.IODate, I.IOTime");
    bool split = false;
    if (!needBefore.isEmpty()) {
        const ScopeFilter ofThem = among(needBefore);
        QString sql = select;
        QVariantList values{beforeFrom.date, beforeTo};
        if (!beforeFrom.time.isNull()) {
            sql += QStringLiteral("(I.IODate > ? OR I.IOTime >= ?) AND ");
            values << beforeFrom.date << beforeFrom.time;
        }
        const size_t first = before.size();
        split = readPunches(in, sql + ofThem.sql + order, values + ofThem.values, timeIndex, before);
        before.erase(std::remove_if(before.begin() + qsizetype(first), before.end(),
                                    [&](const PunchRow& p) {
                                        const int e = earlierOf[size_t(p.holder)];
                                        const QString& time = in.timeOf(p);
                                        return e == -1 || in.punchSpans[size_t(p.holder)].first.after(p.date, time)
                                            || !earlier.punchSpans[size_t(e)].first.after(p.date, time);
                                    }),
                     before.end());
    }
    if (!needAfter.isEmpty()) {
        const ScopeFilter ofThem = among(needAfter);
        QString sql = select;
        QVariantList values{afterFrom, afterTo.date};
        if (!afterTo.time.isNull()) {
            sql += QStringLiteral("(I.IODate < ? OR I.IOTime <= ?) AND ");
            values << afterTo.date << afterTo.time;
        }
        const size_t first = after.size();
        split = readPunches(in, sql + ofThem.sql + order, values + ofThem.values, timeIndex, after) || split;
        after.erase(std::remove_if(after.begin() + qsizetype(first), after.end(),
                                   [&](const PunchRow& p) {
                                       const int e = earlierOf[size_t(p.holder)];
                                       const QString& time = in.timeOf(p);
                                       return e == -1 || in.punchSpans[size_t(p.holder)].second.before(p.date, time)
                                           || !earlier.punchSpans[size_t(e)].second.before(p.date, time);
                                   }),
                    after.end());
    }
    return split;
}

bool AnalysisLoader::readPunches(AnalysisInput& in, const QString& sql, const QVariantList& values,
                                 QHash<QString, int>& timeIndex, std::vector<PunchRow>& rows)
{
    QSqlQuery q = m_session.run(sql, values);
    int lastIndex = -1;
    std::vector<bool> passed(in.holders.size(), false); // holders whose run of punches has ended
    bool split = false;
    // The rows come in holder and date order: a holder's key is looked up and a date converted
    // once per run of equal values, not per punch.
    QVariant lastHolder, lastDateValue;
    QDate lastDate;
    while (q.next()) {
        const QVariant holderNo = q.value(0);
        if (holderNo != lastHolder) {
            lastHolder = holderNo;
            const int index = in.holderOf(holderNo.toString());
            split = split || (index != -1 && (index == lastIndex || passed[size_t(index)]));
            if (lastIndex != -1)
                passed[size_t(lastIndex)] = true;
            lastIndex = index;
        }
        if (lastIndex == -1)
            continue;
        const QVariant date = q.value(1);
        if (date != lastDateValue) {
            lastDateValue = date;
            lastDate = dateOf(date);
        }
        rows.push_back({lastIndex, timeIndexOf(in, timeIndex, q.value(2).toString()), lastDate});
    }
    return split;
}

ScopeFilter AnalysisLoader::rangeHolders(const QString& holderColumn) const
{
    if (!m_onlyHolders && m_scope.kind == AnalysisScope::AllDepartments && !m_restricted)
        return {QStringLiteral("1 = 1"), {}};
    return analysedHolders(holderColumn);
}

// The automatic, unconfirmed rows that the run replaces are not read: what the run finds now
// is written afresh instead of being kept out as a twin of an earlier result. The rows of the day
// before the range and of the day after it are read too, into the rows beside the range: a
// night's rows run into the day after their date, so they may hold minutes of the range's
// automatic records, and the range's records minutes of theirs.
void AnalysisLoader::loadLeave(AnalysisInput& in)
{
    const ScopeFilter scope = rangeHolders(QStringLiteral("L.HolderNo"));
    // Whether an analysed holder punched (any door) on the day of a confirmed "AH" leave.
    const ScopeFilter spellings = keySpellings();
    QSqlQuery q = m_session.run(
        QStringLiteral("SELECT L.HolderNo, L.LeaveDate, L.AttendNo, L.FromTime, L.ToTime, L.TotalTime, L.Reason, L.Confirm,"
                       " L.DataNo, CASE WHEN L.Confirm = 1 AND TRIM(L.AttendNo) = 'AH' AND EXISTS (SELECT 1 FROM ")
            + spellings.sql + QStringLiteral(" V INNER JOIN IOData P ON P.HolderNo = V.K AND P.IODate = L.LeaveDate WHERE V.T = ")
            + key("L.HolderNo")
            + QStringLiteral(") THEN 1 ELSE 0 END FROM LeaveData L WHERE L.LeaveDate >= ? AND L.LeaveDate <= ?"
                             " AND NOT (L.AutoMark = 1 AND L.Confirm = 0) AND ")
            + scope.sql,
        spellings.values + QVariantList{m_from.addDays(-1), m_to.addDays(1)} + scope.values);
    while (q.next()) {
        LeaveRow r;
        r.holderNo = q.value(0).toString();
        r.date = dateOf(q.value(1));
        r.attendNo = q.value(2).toString();
        r.fromTime = q.value(3).toString();
        r.toTime = q.value(4).toString();
        r.totalTime = q.value(5).toInt();
        r.reason = q.value(6).toString();
        r.confirmed = q.value(7).toInt() == 1;
        r.dataNo = q.value(8).toLongLong();
        r.dayHasPunch = q.value(9).toInt() == 1;
        if (r.date.isValid() && in.holderOf(r.holderNo) != -1)
            (r.date >= m_from && r.date <= m_to ? in.leave : in.leaveBeside).push_back(std::move(r));
    }
    sortByHolderDay(in.leave);
}

void AnalysisLoader::loadOvertime(AnalysisInput& in)
{
    const ScopeFilter scope = rangeHolders(QStringLiteral("O.HolderNo"));
    QSqlQuery q = m_session.run(
        QStringLiteral("SELECT O.HolderNo, O.OverTimeDate, O.AttendNo, O.FromTime, O.ToTime, O.Confirm, O.DataNo"
                       " FROM OverTimeData O WHERE O.OverTimeDate >= ? AND O.OverTimeDate <= ?"
                       " AND NOT (O.AutoMark = 1 AND O.Confirm = 0) AND ")
            + scope.sql,
        QVariantList{m_from.addDays(-1), m_to.addDays(1)} + scope.values);
    while (q.next()) {
        OverTimeRow r;
        r.holderNo = q.value(0).toString();
        r.date = dateOf(q.value(1));
        r.attendNo = q.value(2).toString();
        r.fromTime = q.value(3).toString();
        r.toTime = q.value(4).toString();
        r.confirmed = q.value(5).toInt() == 1;
        r.dataNo = q.value(6).toLongLong();
        if (r.date.isValid() && in.holderOf(r.holderNo) != -1)
            (r.date >= m_from && r.date <= m_to ? in.overtime : in.overtimeBeside).push_back(std::move(r));
    }
    sortByHolderDay(in.overtime);
}

} // namespace qz::attendance
