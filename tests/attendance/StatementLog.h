#pragma once
// The statements SQLite runs on a connection while a log lives: their text with the bound values
// in place, the holder keys they name (also through the key lists they read, qz::KeyLists), and
// the most values one of them bound.
#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

namespace qztest {

class StatementLog {
public:
    explicit StatementLog(QSqlDatabase& db)
        : m_handle(*static_cast<sqlite3* const*>(db.driver()->handle().constData()))
    {
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &StatementLog::note, this);
    }
    ~StatementLog() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // The statements that bind the date (ISO text).
    QStringList binding(const QDate& day) const
    {
        return m_statements.filter(QLatin1Char('\'') + day.toString(Qt::ISODate) + QLatin1Char('\''));
    }

    // The holder keys that a statement names: those it binds as texts, those of the JSON lists it
    // binds ('["H1","H2"]'), and those of the key lists it reads ("L.ListNo = n"), as the run's
    // inserts into the key table gave them.
    QSet<QString> keysNamedBy(const QString& statement) const
    {
        static const QRegularExpression text(QStringLiteral("'(H[^']*)'"));
        static const QRegularExpression json(QStringLiteral("'\\[([^']*)\\]'"));
        static const QRegularExpression jsonKey(QStringLiteral("\"([^\"]*)\""));
        static const QRegularExpression list(QStringLiteral("L\\.ListNo = (\\d+)"));
        static const QRegularExpression row(QStringLiteral("\\((\\d+), '([^']*)'\\)"));
        QSet<QString> keys;
        for (const auto& m : text.globalMatch(statement))
            keys.insert(m.captured(1));
        for (const auto& array : json.globalMatch(statement))
            for (const auto& m : jsonKey.globalMatch(array.captured(1)))
                keys.insert(m.captured(1));
        for (const auto& named : list.globalMatch(statement))
            for (const QString& insert : m_statements.filter(QStringLiteral("INSERT INTO KeyList")))
                for (const auto& m : row.globalMatch(insert))
                    if (m.captured(1) == named.captured(1))
                        keys.insert(m.captured(2));
        return keys;
    }

    // The statements whose text begins so.
    QStringList starting(const QString& prefix) const
    {
        QStringList found;
        for (const QString& statement : m_statements)
            if (statement.startsWith(prefix))
                found << statement;
        return found;
    }

    // The most values one statement bound, and that statement.
    int mostValues() const { return m_mostValues; }
    QString statementOfMostValues() const { return m_statementOfMostValues; }

private:
    static int note(unsigned, void* context, void* statement, void*)
    {
        auto* log = static_cast<StatementLog*>(context);
        auto* prepared = static_cast<sqlite3_stmt*>(statement);
        char* sql = sqlite3_expanded_sql(prepared);
        log->m_statements << QString::fromUtf8(sql);
        sqlite3_free(sql);
        const int values = sqlite3_bind_parameter_count(prepared);
        if (values > log->m_mostValues) {
            log->m_mostValues = values;
            log->m_statementOfMostValues = QString::fromUtf8(sqlite3_sql(prepared)).left(300);
        }
        return 0;
    }

    sqlite3* m_handle;
    QStringList m_statements;
    int m_mostValues = 0;
    QString m_statementOfMostValues;
};

} // namespace qztest
