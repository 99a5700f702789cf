// The engine's SQL against a MariaDB server, when the test run provides one (tools/test.sh
// starts it and sets QZTEST_MYSQL_*): golden cases run there and give the expected rows.
#include "EngineDatabase.h"
#include "MariaDbFixture.h"

#include "engine/AttendanceAnalyzer.h"
#include "qz/TemplateSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace qz::attendance;

namespace {

const char* const kConnection = "qz_attendance_mariadb";

// The tables the engine reads and writes; other tests on the same server keep theirs.
const QStringList kEngineTables = {"AttendType", "AttendRule", "ShiftType", "ArrangeData", "AttendResult",
                                   "AbsentData", "ChangeShift", "ReAnalyseData", "LeaveData", "OverTimeData",
                                   "HolidayData", "DeviceUnit", "DoorUnit", "IOData", "HolderData",
                                   "DepartmentData", "UserRightDept"};

// One test that runs the cases in turn, so that no two of them share the server's tables at once.
class MariaDbAnalysis : public qztest::MariaDbFixture {
protected:
    MariaDbAnalysis() : MariaDbFixture(kConnection) {}

    // Fresh engine tables in the server's dialect, with the seed rows of AttendType.
    void recreateTables()
    {
        qztest::EngineDatabase templ;
        ASSERT_TRUE(templ.open());
        ASSERT_TRUE(MariaDbFixture::recreateTables(templ.db(), kEngineTables));
        QSqlQuery seeds(templ.db());
        ASSERT_TRUE(seeds.exec("SELECT AttendNo, AttendName, AttendIndex, AttendGroup, AttendUnit, CountRatio FROM AttendType"));
        while (seeds.next()) {
            QSqlQuery insert(db);
            insert.prepare("INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, AttendUnit, CountRatio)"
                           " VALUES (?, ?, ?, ?, ?, ?)");
            for (int i = 0; i < 6; ++i)
                insert.addBindValue(seeds.value(i));
            ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        }
    }

    void runCase(const QString& name);
};

void MariaDbAnalysis::runCase(const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    ASSERT_NO_FATAL_FAILURE(recreateTables());
    const QString dir = QStringLiteral(QZ_TEST_SOURCE_DIR "/tests/attendance/golden/") + name + u'/';
    QString error;
    ASSERT_TRUE(qztest::runScript(db, qztest::readTextFile(dir + "input.sql"), &error)) << error.toStdString();
    AttendanceAnalyzer analyzer(db);
    for (const QString& line : qztest::readTextFile(dir + "run.txt").split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'#'))
            continue;
        if (line.startsWith(QLatin1String("queue"))) {
            const QueueSummary s = analyzer.runQueue();
            ASSERT_TRUE(s.ok) << s.error.toStdString();
            continue;
        }
        AnalysisRequest request;
        for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) {
            if (word.startsWith("from="))
                request.from = QDate::fromString(word.mid(5), Qt::ISODate);
            else if (word.startsWith("to="))
                request.to = QDate::fromString(word.mid(3), Qt::ISODate);
            else if (word.startsWith("department="))
                request.departmentNo = word.mid(11);
            else if (word == "shiftchange=automatic")
                request.shiftChange = ShiftChangeMode::Automatic;
            else if (word == "shiftchange=proposals")
                request.shiftChange = ShiftChangeMode::Proposals;
        }
        const AnalysisSummary s = analyzer.analyse(request);
        ASSERT_TRUE(s.ok) << s.error.toStdString();
    }
    qztest::expectGoldenRows(db, dir + "expected.txt");
}

TEST_F(MariaDbAnalysis, GoldenCasesGiveTheExpectedRows)
{
    for (const char* name : {"day_statuses", "night_shift", "leave_and_overtime", "auto_overtime", "auto_change_shift",
                             "auto_change_shift_without_arrangement", "month_start", "month_start_open_day",
                             "reanalysis_queue", "auto_leave", "trimmed_holder_keys"})
        runCase(QString::fromLatin1(name));
}

} // namespace
