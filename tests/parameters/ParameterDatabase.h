#pragma once
// A database for the parameter tests, laid out by the template as the start-up lays it out: a
// copy of QZSource.db, or (QZ_TEST_MARIADB) the test MariaDB database whose parameter and
// personnel tables are made anew from the template. Small helpers add departments, holders and
// rules and read rows back.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace parameterstest {

class ParameterDatabase {
public:
    explicit ParameterDatabase(QString connectionName);
    ~ParameterDatabase();
    ParameterDatabase(const ParameterDatabase&) = delete;
    ParameterDatabase& operator=(const ParameterDatabase&) = delete;

    // False (with the reason) when the database cannot be made.
    bool open(QString* error);
    QSqlDatabase& db() { return m_db; }
    QString file() const { return m_file; }

    bool exec(const QString& sql, const QVariantList& values = {});
    // Rows as "v1|v2|...", NULL as "NULL", dates as ISO text.
    QStringList rows(const QString& sql, const QVariantList& values = {});
    QString value(const QString& sql, const QVariantList& values = {});

    bool addDepartment(const QString& number, const QString& name);
    bool addHolder(const QString& number, const QString& name, const QString& department, int punchCard = 1,
                   const QDate& start = QDate(2020, 1, 1), const QDate& expired = QDate(),
                   const QString& email = QString());
    // A rule row with balances (minutes) and a week rule text to see that copies keep it.
    bool addRule(const QString& holder, int special = 0, int batch = 0, const QString& arrange1 = QString());

private:
    QString m_connection;
    QTemporaryDir m_dir;
    QString m_file;
    QSqlDatabase m_db;
};

} // namespace parameterstest
