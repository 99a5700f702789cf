#pragma once
// A call of the test's own after each row inserted into a table of an SQLite main database, made
// inside the statement that inserts it (so inside the write transaction of the import that
// writes it): a TEMP trigger of the connection calls an SQL function of the connection's own.
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>

namespace qztest {

class AfterInserts {
public:
    // call: the number of rows inserted so far, from 1.
    AfterInserts(QSqlDatabase db, const char* table, std::function<void(int inserted)> call)
        : m_db(std::move(db)), m_call(std::move(call))
    {
        const QVariant handle = m_db.driver()->handle();
        EXPECT_STREQ(handle.typeName(), "sqlite3*");
        sqlite3* const connection = *static_cast<sqlite3* const*>(handle.constData());
        EXPECT_EQ(sqlite3_create_function_v2(connection, "qztest_after_insert", 0, SQLITE_UTF8, this, &AfterInserts::step,
                                             nullptr, nullptr, nullptr),
                  SQLITE_OK);
        QSqlQuery q(m_db);
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TEMP TRIGGER qztest_after_insert AFTER INSERT ON main.%1 "
                                          "BEGIN SELECT qztest_after_insert(); END")
                               .arg(QLatin1String(table))))
            << q.lastError().text().toStdString();
    }
    ~AfterInserts()
    {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.qztest_after_insert"));
        const QVariant handle = m_db.driver()->handle();
        sqlite3_create_function_v2(*static_cast<sqlite3* const*>(handle.constData()), "qztest_after_insert", 0,
                                   SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    AfterInserts(const AfterInserts&) = delete;
    AfterInserts& operator=(const AfterInserts&) = delete;

private:
    static void step(sqlite3_context* context, int, sqlite3_value**)
    {
        auto* const self = static_cast<AfterInserts*>(sqlite3_user_data(context));
        self->m_call(++self->m_inserted);
        sqlite3_result_null(context);
    }

    QSqlDatabase m_db;
    std::function<void(int)> m_call;
    int m_inserted = 0;
};

} // namespace qztest
