// The order of analyses on SQLite: every sequence of analyses and re-analyses of a site with
// day and night workers ends with the tables of one analysis of its months, and the rows the
// analysis keeps stand in every run, no automatic record written over their minutes.
#include "EngineDatabase.h"
#include "KeptRows.h"
#include "NightSequences.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SqliteSequenceDatabase final : public qztest::nights::SequenceDatabase {
public:
    QSqlDatabase* fresh() override
    {
        m_database = std::make_unique<qztest::EngineDatabase>();
        if (!m_database->open()) {
            ADD_FAILURE() << "no copy of the template database";
            return nullptr;
        }
        // A throw-away file: its writes need not reach the disk before the next statement.
        QSqlQuery pragma(m_database->db());
        pragma.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        pragma.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
        return &m_database->db();
    }

private:
    std::unique_ptr<qztest::EngineDatabase> m_database;
};

TEST(NightSequences, EverySequenceOfAnalysesEndsAsOneAnalysisOfTheMonths)
{
    SqliteSequenceDatabase database;
    qztest::nights::expectEverySequenceEndsAsOneAnalysis(database);
}

TEST(KeptRows, StandInEveryRunAndNoAutomaticRecordIsWrittenOverTheirMinutes)
{
    SqliteSequenceDatabase database;
    qztest::keptrows::expectKeptRowsStandInEveryRun(database);
}

} // namespace
