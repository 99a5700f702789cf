// Which failed statements mean a lost server connection or a conflict with another workstation.
#include "qz/DatabaseFailure.h"

#include <gtest/gtest.h>

namespace {

TEST(DatabaseFailure, ErrorsAreToldByTheirCodes)
{
    using qz::DatabaseFailure;
    const struct {
        const char* code;
        QSqlError::ErrorType type;
        DatabaseFailure kind;
    } cases[] = {
        {"2006", QSqlError::StatementError, DatabaseFailure::ConnectionLost}, // server has gone away
        {"2013", QSqlError::StatementError, DatabaseFailure::ConnectionLost}, // lost during a query
        {"2055", QSqlError::StatementError, DatabaseFailure::ConnectionLost},
        {"2002", QSqlError::ConnectionError, DatabaseFailure::ConnectionLost}, // cannot connect
        {"1927", QSqlError::StatementError, DatabaseFailure::ConnectionLost}, // connection killed
        {"", QSqlError::ConnectionError, DatabaseFailure::ConnectionLost},     // the driver's own
        {"1213", QSqlError::StatementError, DatabaseFailure::Conflict},        // deadlock
        {"1205", QSqlError::StatementError, DatabaseFailure::Conflict},        // lock wait time-out
        {"1467", QSqlError::StatementError, DatabaseFailure::Conflict},        // auto-increment value
        {"1062", QSqlError::StatementError, DatabaseFailure::Other},           // duplicate key
        {"5", QSqlError::StatementError, DatabaseFailure::Other},              // SQLite: locked
    };
    for (const auto& c : cases)
        EXPECT_EQ(qz::classifyFailure(QSqlError("driver", "database", c.type, c.code)), c.kind) << c.code;
    EXPECT_EQ(qz::classifyFailure(QSqlError()), DatabaseFailure::None);
}

} // namespace
