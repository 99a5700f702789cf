// The report calls through the library's exports, in the headless mode: what a report was
// filled with (rows, variables, parameters, the texts of its pages) and its PDF.
#include "ProgressBox.h"
#include "ReportEnvironment.h"

#include "qz/Binders.h"
#include "qz/reportdata/ReportDataFile.h"
#include "qz/reportdata/ReportParameters.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>

using namespace reportstest;

namespace {

// A list grouped by department with a count and a sum per group and in total.
const QByteArray kListTemplate = R"({
  "title": "List",
  "groups": ["Dept"],
  "bands": [
    {"type": "title", "height": 10, "items": [{"type": "text", "width": 100, "height": 8, "text": "T:[$Title]"}]},
    {"type": "groupHeader", "height": 6, "items": [{"type": "text", "width": 100, "height": 6, "text": "G:[Dept]"}]},
    {"type": "detail", "height": 6, "items": [{"type": "text", "width": 100, "height": 6, "text": "D:[Name]|[Minutes]"}]},
    {"type": "groupFooter", "height": 6, "items": [
      {"type": "text", "width": 100, "height": 6, "text": "F:[Dept] [count] [sum:Minutes]"}]},
    {"type": "summary", "height": 6, "items": [
      {"type": "text", "width": 100, "height": 6, "text": "S:[count] [sum:Minutes/60]"}]}
  ]
})";

// The library stays loaded between tests and keeps its variables, so SetUp sets Title, the
// language section and the template again for each test. The output member is built before SetUp
// runs, so the output folder is already in place for every report.
class ReportExportsTest : public ReportTest {
protected:
    void SetUp() override
    {
        writeTemplate("List.frf", kListTemplate);
        utility().SelectReportLanguage("QZTimeAttendance");
        utility().AddReportVariable("Title", "Quarter");
    }

    ReportOutput output;
};

TEST_F(ReportExportsTest, SelectFillsTheReportWithBoundParametersTakenByThatReport)
{
    const char* select = "SELECT Name, Dept, Minutes FROM Staff WHERE Name = :name OR Name = :Other ORDER BY Id";
    // Parameters are given without the colon and match their placeholders whatever the letter
    // case: "other" fills :Other.
    ASSERT_EQ(utility().AddReportParameter("name", "O'Brien", 0), 1);
    // Pasted into the statement, this value would make the condition true for every row. Bound as
    // a value it is only a name that nobody has, so O'Brien alone is found.
    ASSERT_EQ(utility().AddReportParameter("other", "x' OR '1'='1", 0), 1);
    utility().ShowReport("List.frf", select);

    EXPECT_TRUE(messages.shown().empty());
    const QJsonObject dump = output.dump("List");
    EXPECT_EQ(dump.value("rows").toArray(), QJsonArray({QJsonArray({"O'Brien", "D1", 75})}));
    EXPECT_EQ(dump.value("parameters").toObject().value("name").toString(), "O'Brien");
    EXPECT_EQ(dump.value("section").toString(), "QZTimeAttendance");
    // One row gives a group count of 1 and a sum of 75; the summary divides each value by 60,
    // hence 1.25.
    EXPECT_EQ(output.pageTexts("List"),
              QStringList({"T:Quarter", "G:D1", "D:O'Brien|75", "F:D1 1 75", "S:1 1.25"}));
    EXPECT_TRUE(output.hasPdf("List"));

    // The parameters went with that report: the same statement again lacks them.
    QFile::remove(output.folder() + "/List.json");
    utility().ShowReport("List.frf", select);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].flags, 16);
    EXPECT_TRUE(messages.shown()[0].messageText.contains(":name")) << messages.shown()[0].messageText.toStdString();
    EXPECT_FALSE(output.hasDump("List"));
}

TEST_F(ReportExportsTest, InvalidParametersAreRefused)
{
    struct Case {
        const char* name;
        const char* value;
        int kind;
    };
    // Names must be plain words without blank or colon. 30 February is no calendar day, 5.3.2024
    // is not in year-month-day order, 12a is no whole number, an empty text is refused for kind 3,
    // and kind 4 is refused whatever the value.
    const Case cases[] = {{"two words", "x", 0}, {":name", "x", 0}, {"", "x", 0}, {"day", "2024-02-30", 1},
                          {"day", "5.3.2024", 1},  {"count", "12a", 2}, {"rate", "", 3}, {"name", "x", 4}};
    for (const Case& c : cases)
        EXPECT_EQ(utility().AddReportParameter(c.name, c.value, c.kind), 0) << c.name << " " << c.value;
    // 2024 is a leap year, so this day exists, unlike the 30th above; the next line shows that
    // blanks around a number are accepted.
    EXPECT_EQ(utility().AddReportParameter("day", "2024-02-29", 1), 1);
    EXPECT_EQ(utility().AddReportParameter("count", " 12 ", 2), 1);
    // Accepted parameters wait for the next report. Left waiting, these two would go into the
    // first report of a later test, since the library is not reloaded.
    utility().ShowReport("List.frf", ""); // takes them
}

TEST_F(ReportExportsTest, ParameterHelperHandsTypedValuesToTheLibrary)
{
    using qz::reportdata::addReportParameter;
    EXPECT_FALSE(addReportParameter("dept", QStringLiteral("D1"))); // the library is not bound yet
    // The helper finds the library through this global handle. It is cleared again after the
    // report, because the first check of this test needs it unset and later tests share the
    // process.
    qz::g_modules.utility = utilityHandle();
    EXPECT_TRUE(addReportParameter("from", QDate(2024, 1, 1)));
    EXPECT_TRUE(addReportParameter("least", qint64(100)));
    EXPECT_TRUE(addReportParameter("dept", QStringLiteral("D1")));
    EXPECT_FALSE(addReportParameter("bad name", QStringLiteral("x")));
    // A null date has no text to hand over, so it is refused like the bad name, and neither
    // reaches the report below.
    EXPECT_FALSE(addReportParameter("day", QDate()));
    // Each bound value excludes someone: O'Brien's 75 minutes are below 100, Dee was hired on
    // 2023-12-31, before the range, and Cho is in D2. Only Ann passes all three conditions.
    utility().ShowReport("List.frf", "SELECT Name, Dept, Minutes FROM Staff "
                                     "WHERE Hired >= :from AND Minutes >= :least AND Dept = :dept ORDER BY Id");
    qz::g_modules.utility = nullptr;

    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(output.dump("List").value("rows").toArray(), QJsonArray({QJsonArray({"Ann", "D1", 480})}));
}

TEST_F(ReportExportsTest, DateReportBindsItsRangeInclusively)
{
    // The two days are bound as :date1 and :date2. O'Brien was hired on the last day itself and
    // must be found; Cho, a day later, and Dee, a day before the first, must not.
    const QDate range[2] = {QDate(2024, 1, 1), QDate(2024, 1, 31)};
    utility().ShowDateReport("List.frf",
                             "SELECT Name, Dept, Minutes FROM Staff WHERE Hired >= :date1 AND Hired <= :date2 "
                             "ORDER BY Id",
                             range);
    EXPECT_TRUE(messages.shown().empty());
    const QJsonObject dump = output.dump("List");
    EXPECT_EQ(dump.value("rows").toArray(),
              QJsonArray({QJsonArray({"Ann", "D1", 480}), QJsonArray({"O'Brien", "D1", 75})}));
    EXPECT_EQ(dump.value("parameters").toObject().value("date1").toString(), "2024-01-01");
}

TEST_F(ReportExportsTest, GroupsCarryTheirCountsAndSums)
{
    // Ordering by Dept first keeps the rows of a group together, so each department has one header
    // and one footer.
    utility().ShowReport("List.frf", "SELECT Name, Dept, Minutes FROM Staff ORDER BY Dept, Id");
    EXPECT_TRUE(messages.shown().empty());
    // The sums start anew with each group: 480 + 75 = 555 for D1 and 30 + 120 = 150 for D2. The
    // summary covers all four rows: 705 / 60 = 11.75.
    EXPECT_EQ(output.pageTexts("List"),
              QStringList({"T:Quarter", "G:D1", "D:Ann|480", "D:O'Brien|75", "F:D1 2 555", "G:D2", "D:Cho|30",
                           "D:Dee|120", "F:D2 2 150", "S:4 11.75"}));
}

TEST_F(ReportExportsTest, DataFileFillsTheReport)
{
    qz::reportdata::RecordSet records;
    ASSERT_TRUE(records.addField("Name", 10));
    ASSERT_TRUE(records.addField("Dept", 4));
    ASSERT_TRUE(records.addField("Minutes", 6));
    records.append({QString::fromUtf8("Zoë"), "D9", "90"});
    records.append({"Yan", "D9", "15"});
    // The object deletes its file when it goes, so it must live until both report calls below are
    // done.
    qz::reportdata::ReportDataFile file(programFolder() + "Report", "List");
    ASSERT_TRUE(file.save(records));

    // Only the bare file name is passed; the library looks for it in the Report folder, where the
    // file was saved.
    utility().ShowCustomReport("List.frf", file.fileName().toUtf8().constData());
    EXPECT_TRUE(messages.shown().empty());
    // The values in a data file are texts, yet they add up as numbers: 90 + 15 = 105, and 105 / 60
    // = 1.75.
    EXPECT_EQ(output.pageTexts("List"), QStringList({"T:Quarter", "G:D9", QString::fromUtf8("D:Zoë|90"), "D:Yan|15",
                                                     "F:D9 2 105", "S:2 1.75"}));
    EXPECT_EQ(output.dump("List").value("dataFile").toString(), file.fileName());

    // Removing the first dump makes sure that the mode and rows checked next come from the design
    // call.
    QFile::remove(output.folder() + "/List.json");
    // In the headless mode the designer call writes a dump as well, marked with the mode "design"
    // and filled with the same rows.
    utility().DesignCustomReport("List.frf", file.fileName().toUtf8().constData());
    EXPECT_EQ(output.dump("List").value("mode").toString(), "design");
    EXPECT_EQ(output.dump("List").value("rows").toArray().size(), 2);
}

TEST_F(ReportExportsTest, VariablesAreReplacedByNameAndKeptForLaterReports)
{
    // Names match in any letter case, so both calls overwrite the Title of SetUp and the last
    // value, Month, is the one shown.
    utility().AddReportVariable("title", "Year");
    utility().AddReportVariable("TITLE", "Month");
    utility().ShowReport("List.frf", "");
    // An empty statement gives a report without rows: no group or detail bands, only the title and
    // a summary with zeros.
    EXPECT_EQ(output.pageTexts("List"), QStringList({"T:Month", "S:0 0"}));

    QFile::remove(output.folder() + "/List.json");
    writeTemplate("Vars.frf", R"({"bands": [{"type": "title", "height": 8, "items": [
        {"type": "text", "width": 50, "height": 8, "text": "[Title]/[$title]/[Unknown]"}]}]})");
    utility().ShowReport("Vars.frf", "");
    // With no field of that name, [Title] falls back to the variable just as [$title] does; an
    // unknown name becomes empty text, which leaves the closing slash.
    EXPECT_EQ(output.pageTexts("Vars"), QStringList({"Month/Month/"}));
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(ReportExportsTest, EmptyResultShowsAnEmptyReportWithoutError)
{
    utility().ShowReport("List.frf", "SELECT Name, Dept, Minutes FROM Staff WHERE 1 = 0");
    EXPECT_TRUE(messages.shown().empty());
    const QJsonObject dump = output.dump("List");
    // The field names come from the statement itself, so they are known even when no row is
    // returned.
    EXPECT_EQ(dump.value("fields").toArray(), QJsonArray({"Name", "Dept", "Minutes"}));
    EXPECT_TRUE(dump.value("rows").toArray().isEmpty());
    EXPECT_EQ(dump.value("pages").toArray().size(), 1);
    EXPECT_EQ(output.pageTexts("List"), QStringList({"T:Quarter", "S:0 0"}));
    EXPECT_TRUE(output.hasPdf("List"));
}

TEST_F(ReportExportsTest, FailuresShowTheEngineErrorBox)
{
    // The text breaks off inside a band, so it cannot be parsed, and the message has to give the
    // line. Band.frf is valid JSON with a band type that the engine does not know.
    writeTemplate("Broken.frf", R"({"bands": [{"type": "detail", "height": 5,)");
    writeTemplate("Band.frf", R"({"bands": [{"type": "footnote", "height": 5}]})");
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* inText;
    };
    // The cases cover templates that cannot be used, names that lead out of the Report folder,
    // statements that are not one reading SELECT, and data files that are missing or elsewhere. A
    // WITH clause may open a reading statement, so those two have to be judged by what follows it.
    const Case cases[] = {
        {"broken JSON", [] { utility().ShowReport("Broken.frf", ""); }, "line 1"},
        {"unknown band", [] { utility().ShowReport("Band.frf", ""); }, "footnote"},
        {"missing template", [] { utility().ShowReport("Nothing.frf", ""); }, "Nothing.frf"},
        {"folder in name", [] { utility().ShowReport("../List.frf", ""); }, "folder"},
        {"designer with folder", [] { utility().DesignReport("/tmp/List.frf", ""); }, "folder"},
        {"failing SELECT", [] { utility().ShowReport("List.frf", "SELECT * FROM NoSuchTable"); }, "NoSuchTable"},
        {"not a SELECT", [] { utility().ShowReport("List.frf", "DELETE FROM Staff"); }, "SELECT"},
        {"two statements", [] { utility().ShowReport("List.frf", "SELECT 1; DELETE FROM Staff"); }, "SELECT"},
        {"DELETE behind a WITH",
         [] { utility().ShowReport("List.frf", "WITH x AS (SELECT 1) DELETE FROM Staff"); }, "writes nothing"},
        {"UPDATE behind a WITH",
         [] { utility().ShowReport("List.frf", "WITH x AS (SELECT 1) UPDATE Staff SET Minutes = 0"); }, "writes nothing"},
        {"missing data file", [] { utility().ShowCustomReport("List.frf", "Gone.xml"); }, "Gone.xml"},
        {"data file elsewhere", [] { utility().ShowCustomReport("List.frf", "../KELMAR.db"); }, "KELMAR"},
    };
    for (const Case& c : cases) {
        // The messages of all cases collect in one list, so each case is measured from the count
        // before it: exactly one box more, neither none nor two.
        const size_t before = messages.shown().size();
        c.call();
        const auto shown = messages.shown();
        ASSERT_EQ(shown.size(), before + 1) << c.what;
        EXPECT_EQ(shown.back().flags, 16) << c.what;
        EXPECT_TRUE(shown.back().messageText.contains(c.inText)) << c.what << ": " << shown.back().messageText.toStdString();
        EXPECT_FALSE(output.hasDump("List")) << c.what;
    }
    // Still four rows and 480 + 75 + 30 + 120 = 705 minutes: neither the DELETE nor the UPDATE
    // statements above have touched the table.
    QSqlQuery count(database());
    ASSERT_TRUE(count.exec("SELECT COUNT(*), SUM(Minutes) FROM Staff") && count.next());
    EXPECT_EQ(count.value(0).toInt(), 4);
    EXPECT_EQ(count.value(1).toInt(), 705);
}

TEST_F(ReportExportsTest, HeadlessOutputIntoAMissingFolderIsReported)
{
    const QString missing = output.folder() + "/missing";
    // Each test has its own output folder while the library stays loaded, so the variable takes
    // effect for each report and can be changed between calls.
    qputenv("QZ_REPORT_OUTPUT", QFile::encodeName(missing));
    utility().ShowReport("List.frf", "");
    qputenv("QZ_REPORT_OUTPUT", QFile::encodeName(output.folder()));

    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].flags, 16);
    EXPECT_TRUE(messages.shown()[0].messageText.contains(missing)) << messages.shown()[0].messageText.toStdString();
    // The output folder is not created on demand; a wrong path has to show as an error.
    EXPECT_FALSE(QFile::exists(missing));
}

// A long report shows the library's progress box while its pages are laid out and while they
// are painted into its PDF; a short one shows none.
TEST_F(ReportExportsTest, ALongReportShowsProgressWhileItsPagesAreLaidOutAndPainted)
{
    // Builds a data set of any length in which only the hour and the holder number vary: row 25
    // gets 01:00:00 and H25.
    const auto punches = [](int rows) {
        qz::reportdata::RecordSet records;
        for (const char* field : {"IOTime", "HolderNo", "HolderName", "DeviceName", "IOStatus", "DepartmentName"})
            EXPECT_TRUE(records.addField(field, 30));
        for (int row = 0; row < rows; ++row)
            records.append({QStringLiteral("2024-03-01    %1:00:00").arg(row % 24, 2, 10, QLatin1Char('0')),
                            QStringLiteral("H%1").arg(row), "Ann", "Gate", "Start Work", "Sales"});
        return records;
    };
    const struct {
        int rows;
        QStringList boxes;
    } cases[] = {
        {1200, {"Laying out the report pages...", "Painting the report pages..."}},
        {40, {}},
    };
    for (const auto& [rows, boxes] : cases) {
        // A new data file for each case, deleted at the end of the round before the next one is
        // written.
        qz::reportdata::ReportDataFile file(programFolder() + "Report", "InOut");
        ASSERT_TRUE(file.save(punches(rows)));
        // The helper runs the report and returns the texts of the progress boxes seen meanwhile;
        // an empty list means that none appeared.
        const QStringList shown = qztest::progressMessagesDuring([&] {
            utility().ShowCustomReport("AttendanceIOData.frf", file.fileName().toUtf8().constData());
        });
        // Joining the texts compares their number and order at once and prints readable lines on a
        // failure.
        EXPECT_EQ(shown.join(" | ").toStdString(), boxes.join(" | ").toStdString()) << rows << " rows";
        EXPECT_TRUE(messages.shown().empty());
        EXPECT_TRUE(output.hasPdf("AttendanceIOData"));
        EXPECT_EQ(output.dump("AttendanceIOData").value("rows").toArray().size(), rows);
    }
}

TEST_F(ReportExportsTest, ShippedTemplatesRenderToPdf)
{
    qz::reportdata::RecordSet month;
    for (const char* field : {"DepartmentName", "DepartmentNo", "HolderNo", "HolderName"})
        ASSERT_TRUE(month.addField(field, 20));
    // The month has one field per day, Day1 to Day31, each four characters wide, after the four
    // holder fields.
    for (int day = 1; day <= 31; ++day)
        ASSERT_TRUE(month.addField(QStringLiteral("Day%1").arg(day), 4));
    QStringList row = {"Sales", "D1", "H01", "Ann"};
    // Days 7, 14, 21 and 28 get AL, so the page check below has a value that differs from the
    // usual OK.
    for (int day = 1; day <= 31; ++day)
        row << (day % 7 == 0 ? "AL" : "OK");
    month.append(row);
    qz::reportdata::ReportDataFile file(programFolder() + "Report", "AttendanceMonth");
    ASSERT_TRUE(file.save(month));
    for (int day = 1; day <= 31; ++day) {
        const QByteArray d = QByteArray::number(day);
        utility().AddReportVariable("lab" + d, d);
        // Days 6, 7, 13, 14, 20, 21, 27 and 28 get the value 2 and the others 0, so both values
        // occur in the one report.
        utility().AddReportVariable("labDay" + d, day % 7 == 6 || day % 7 == 0 ? "2" : "0");
    }
    // The trailing blank is part of the value and must survive to the page, where the heading is
    // compared with it.
    utility().AddReportVariable("labYYMM", "2024/3 ");
    utility().ShowCustomReport("AttendanceMonth.frf", file.fileName().toUtf8().constData());
    utility().ShowReport("HolderData.frf", "SELECT * FROM HolderData");
    // The aliases give the Staff columns other field names for this template. Photo is NULL in all
    // four rows, so the report has to render without any picture.
    utility().ShowReport("HolderCardLabelV.frf", "SELECT Name AS HolderName, Photo AS GBPhoto FROM Staff");

    EXPECT_TRUE(messages.shown().empty());
    for (const char* base : {"AttendanceMonth", "HolderData", "HolderCardLabelV"})
        EXPECT_TRUE(output.hasPdf(base)) << base;
    const QStringList texts = output.pageTexts("AttendanceMonth");
    EXPECT_TRUE(texts.contains("Monthly Attendance 2024/3 "));
    EXPECT_TRUE(texts.contains("AL"));
    // A single holder row has to fit on one page with all its 31 days.
    EXPECT_TRUE(texts.contains("1 / 1"));
}

} // namespace
