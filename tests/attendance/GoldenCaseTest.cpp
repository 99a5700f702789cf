// Golden cases: each folder under golden/ holds input.sql (rows on top of the template
// database), run.txt (the runs, one a line; "sql <statement>" changes the data between runs) and
// expected.txt (queries, each followed by its expected rows; blanks are written "_"). Set
// QZ_GOLDEN_PRINT=1 to print the actual rows.
#include "EngineDatabase.h"

#include "engine/AttendanceAnalyzer.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace qz::attendance;

namespace {

// The folder comes from a macro set at build time, so the cases are found whatever directory the
// tests start in. The closing slash lets callers append a case's name directly.
QString goldenDir()
{
    return QStringLiteral(QZ_TEST_SOURCE_DIR) + QStringLiteral("/tests/attendance/golden/");
}

// Runs while the suite is being registered, before a test opens its database. A new folder becomes
// a case without a change here; plain files beside the folders are ignored.
std::vector<std::string> goldenCases()
{
    std::vector<std::string> names;
    for (const QString& name : QDir(goldenDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

// Keeps the words with a key before their first "=", so the command word drops out: "analyse
// from=2024-03-01 user=" gives from and an empty user. A value cannot hold a blank, and a repeated
// key keeps its last value.
QHash<QString, QString> options(const QString& line)
{
    QHash<QString, QString> result;
    for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = word.indexOf(u'=');
        if (eq > 0)
            result.insert(word.left(eq), word.mid(eq + 1));
    }
    return result;
}

// Runs one line of run.txt; false with a message when the run failed.
bool runLine(QSqlDatabase& db, const QString& line, QString* message)
{
    const QString command = line.section(u' ', 0, 0);
    const QHash<QString, QString> o = options(line);
    AttendanceAnalyzer analyzer(db);
    if (command == QLatin1String("analyse")) {
        AnalysisRequest r;
        r.from = QDate::fromString(o.value("from"), Qt::ISODate);
        r.to = QDate::fromString(o.value("to"), Qt::ISODate);
        r.departmentNo = o.value("department");
        r.userId = o.value("user");
        const QString mode = o.value("shiftchange");
        // An absent or misspelt mode falls through to None without an error.
        r.shiftChange = mode == QLatin1String("automatic") ? ShiftChangeMode::Automatic
                      : mode == QLatin1String("proposals") ? ShiftChangeMode::Proposals
                                                           : ShiftChangeMode::None;
        const AnalysisSummary s = analyzer.analyse(r);
        *message = s.error;
        return s.ok;
    }
    if (command == QLatin1String("reanalyse")) {
        const AnalysisSummary s =
            analyzer.reanalyseHolderDay(o.value("holder"), QDate::fromString(o.value("day"), Qt::ISODate));
        *message = s.error;
        return s.ok;
    }
    // Everything after the first blank is the statement, blanks included. The terminator is added
    // here, so run.txt gives the statement without one.
    if (command == QLatin1String("sql"))
        return qztest::runScript(db, line.section(u' ', 1) + QStringLiteral(";\n"), message);
    if (command == QLatin1String("queue")) {
        const QueueSummary s = analyzer.runQueue();
        *message = s.error;
        // The count defaults to 0, so a queue run that removes rows fails unless its line says how
        // many, as in "queue removed=2".
        const int removed = o.value("removed", "0").toInt();
        if (int(s.removed.size()) != removed)
            *message += QStringLiteral(" removed %1 rows, expected %2").arg(s.removed.size()).arg(removed);
        return s.ok && int(s.removed.size()) == removed;
    }
    *message = QStringLiteral("unknown command ") + command;
    return false;
}

class GoldenCase : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenCase, ProducesTheExpectedRows)
{
    const QString dir = goldenDir() + QString::fromStdString(GetParam()) + u'/';
    qztest::EngineDatabase database;
    ASSERT_TRUE(database.open());
    QSqlDatabase& db = database.db();
    QString error;
    ASSERT_TRUE(qztest::runScript(db, qztest::readTextFile(dir + "input.sql"), &error)) << error.toStdString();

    // The lines share one database and run in file order, each building on the rows the earlier
    // ones left. The first failure ends the case before the rows are compared.
    for (const QString& line : qztest::readTextFile(dir + "run.txt").split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'#'))
            continue;
        QString message;
        ASSERT_TRUE(runLine(db, line, &message)) << line.toStdString() << ": " << message.toStdString();
    }

    // Only the variable's presence counts: even an empty value turns printing on.
    qztest::expectGoldenRows(db, dir + "expected.txt", std::getenv("QZ_GOLDEN_PRINT") != nullptr);
}

// The folder name becomes the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Golden, GoldenCase, ::testing::ValuesIn(goldenCases()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
