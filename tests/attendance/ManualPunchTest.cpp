// The rules of hand-entered punches: typed status and time, saving, editing and deleting by
// DataNo with their queue rows, device punches left alone, the patch over a range and the
// workbook of the list read back cell by cell.
#include "EngineDatabase.h"
#include "ZipReader.h"

#include "ManualPunch.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>

using namespace qz::attendance;

namespace {

// Each row comes back as one string with "|" between its columns and "_" for blanks. A failed
// query also gives a test failure here, so a check for an empty list cannot pass on a broken
// statement.
QStringList rows(QSqlDatabase& db, const QString& sql)
{
    QString error;
    const QStringList result = qztest::queryRows(db, sql, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return result;
}

// Accepts a single statement without its terminator as well as a script of several lines. The
// assertion inside leaves only this helper: the calling test is marked failed but goes on.
void run(QSqlDatabase& db, const QString& script)
{
    QString error;
    // Every statement of a script ends with ";" at the end of its line.
    const QString terminated = script.trimmed().endsWith(u';') ? script : script.trimmed() + QStringLiteral(";\n");
    ASSERT_TRUE(qztest::runScript(db, terminated, &error)) << error.toStdString();
}

// The framework builds a new fixture object for each test, so each starts with its own database
// holding just H1 and H2, both in department D1.
class ManualPunchTest : public ::testing::Test {
protected:
    // A fatal failure in here keeps the test's body from running.
    void SetUp() override
    {
        ASSERT_TRUE(site.open());
        run(db(), "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D1', 1);\n"
                  "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H2', 'Bob', 'D1', 1);\n");
    }
    QSqlDatabase& db() { return site.db(); }
    // Sorted by all four columns, so the comparisons don't depend on the order in which days were
    // queued. A row reads "H1|2026|3|2", without leading zeros.
    QStringList queue() { return rows(db(), "SELECT HolderNo, YearNo, MonthNo, DayNo FROM ReAnalyseData ORDER BY 1, 2, 3, 4"); }

    // Leaves dataNo at its default, which makes saveManualPunch store a new punch and fill the
    // number in. Saving the same object again is therefore an edit of that row. The status also
    // keeps its default.
    ManualPunch punch(const QString& holder, const QDate& date, const QString& time)
    {
        ManualPunch p;
        p.holderNo = holder;
        p.date = date;
        p.time = time;
        p.deviceNo = 1;
        p.doorNo = 1;
        return p;
    }

    qztest::EngineDatabase site;
};

// Blanks around the number are ignored and so is everything after "=". The part before it must be
// a number as a whole: "1x=a" gives no status rather than 1.
TEST(ManualPunchText, StatusIsTheNumberBeforeTheEqualsSign)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"11=Start Work", 11}, {" 13 ", 13}, {"12=whatever", 12}, {"16", 16},
        {"=Start", std::nullopt}, {"Start Work", std::nullopt}, {"", std::nullopt}, {"1x=a", std::nullopt}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parsePunchStatus(QString::fromUtf8(text)), expected) << text;
}

// Missing seconds become 00 and a one-digit hour gets its zero, so one time has one stored
// spelling. The limits are 23, 59 and 59; 24:00:00 is refused and not turned into midnight.
TEST(ManualPunchText, TimesAreCompletedAndChecked)
{
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"08:30:00", QStringLiteral("08:30:00")}, {" 8:30:15", QStringLiteral("08:30:15")},
        {"08:30", QStringLiteral("08:30:00")},    {"23:59:59", QStringLiteral("23:59:59")},
        {"24:00:00", std::nullopt},               {"12:60:00", std::nullopt},
        {"12:00:60", std::nullopt},               {"  :  :  ", std::nullopt},
        {"", std::nullopt},                       {"8.30", std::nullopt}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(normalisePunchTime(QString::fromUtf8(text)), expected) << text;
}

// The steps build on each other: the first save fills first.dataNo, and the edit and both deletes
// then address that row by it.
TEST_F(ManualPunchTest, AddEditAndDeleteEachQueueTheirHolderDayOnce)
{
    // The blanks around the holder are dropped before storing. The second punch is typed without
    // them and must still be recognised as the same one.
    ManualPunch first = punch(" H1 ", QDate(2026, 3, 2), "08:00:00");
    QString error;
    ASSERT_TRUE(saveManualPunch(db(), first, &error)) << error.toStdString();
    EXPECT_GT(first.dataNo, 0);
    ManualPunch second = punch("H1", QDate(2026, 3, 2), "08:00:00");
    // A refused save returns false for a duplicate as for any other failure; this flag tells the
    // duplicate apart.
    bool present = false;
    EXPECT_FALSE(saveManualPunch(db(), second, &error, &present)); // the same punch again is not stored
    EXPECT_TRUE(present);
    EXPECT_EQ(rows(db(), "SELECT HolderNo, IODate, IOTime, ManualCard FROM IOData"),
              QStringList{"H1|2026-03-02|08:00:00|1"});
    EXPECT_EQ(queue(), QStringList{"H1|2026|3|2"});

    // Moving the punch to another day queues the day it left and the day it went to.
    first.date = QDate(2026, 3, 3);
    first.status = 12;
    ASSERT_TRUE(saveManualPunch(db(), first, &error)) << error.toStdString();
    // Day 2 has been in the queue since the punch was added, so the move must leave one row for
    // it, not two.
    EXPECT_EQ(queue(), (QStringList{"H1|2026|3|2", "H1|2026|3|3"}));

    // With the queue emptied, the next check sees only what the delete adds: day 3, where the
    // punch is now, and not day 2, where it was first entered.
    run(db(), "DELETE FROM ReAnalyseData");
    // The result has three states: no value means the delete failed, false means there was no such
    // manual punch, true means the row is gone.
    const std::optional<bool> deleted = deleteManualPunch(db(), first.dataNo, &error);
    ASSERT_TRUE(deleted.has_value()) << error.toStdString();
    EXPECT_TRUE(*deleted);
    EXPECT_EQ(queue(), QStringList{"H1|2026|3|3"});
    // Deleting it again (another user was faster) deletes and queues nothing.
    run(db(), "DELETE FROM ReAnalyseData");
    EXPECT_EQ(deleteManualPunch(db(), first.dataNo, &error), std::optional<bool>(false));
    EXPECT_TRUE(queue().isEmpty());
}

// The second punch is there to show that an edit of the first leaves other rows alone.
TEST_F(ManualPunchTest, AnEditWritesThePunchOfItsDataNoOnly)
{
    ManualPunch a = punch("H1", QDate(2026, 3, 2), "08:00:00");
    ManualPunch b = punch("H2", QDate(2026, 3, 2), "09:00:00");
    ASSERT_TRUE(saveManualPunch(db(), a));
    ASSERT_TRUE(saveManualPunch(db(), b));
    // The edit goes through the same completion as a new punch, so "07:45" is stored as 07:45:00.
    // The reason loses its outer blanks; the "_" in the expected row is the inner blank as
    // queryRows writes it.
    a.time = "07:45";
    a.reason = "  forgot card ";
    a.holderNo = "H2"; // the holder of a punch never changes by an edit
    ASSERT_TRUE(saveManualPunch(db(), a));
    EXPECT_EQ(rows(db(), "SELECT HolderNo, IOTime, Reason FROM IOData ORDER BY DataNo"),
              (QStringList{"H1|07:45:00|forgot_card", "H2|09:00:00|"}));
}

// ManualCard 0 marks the punch as a device's. Its number exists, so the refusals here come from
// that mark and not from a missing row.
TEST_F(ManualPunchTest, DevicePunchesAreNeverEditedOrDeleted)
{
    run(db(), "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) "
              "VALUES ('H1', '2026-03-02', '08:00:00', 1, 1, 11, 0)");
    const qint64 device = rows(db(), "SELECT DataNo FROM IOData").value(0).toLongLong();
    ManualPunch edit = punch("H1", QDate(2026, 3, 4), "10:00:00");
    edit.dataNo = device;
    QString error;
    EXPECT_FALSE(saveManualPunch(db(), edit, &error));
    EXPECT_FALSE(error.isEmpty());
    // An edit of a device punch is an error with a message, while a delete answers false, the same
    // as for a number that is already gone.
    EXPECT_EQ(deleteManualPunch(db(), device, &error), std::optional<bool>(false));
    EXPECT_EQ(rows(db(), "SELECT IODate, IOTime, ManualCard FROM IOData"), QStringList{"2026-03-02|08:00:00|0"});
    EXPECT_TRUE(queue().isEmpty());
}

TEST_F(ManualPunchTest, BadInputStoresNothing)
{
    const std::pair<ManualPunch, const char*> cases[] = {
        {punch("H1", QDate(2026, 3, 2), "25:00:00"), "hour above 23"},
        {punch("H1", QDate(2026, 3, 2), "  :  :  "), "empty mask"},
        {punch("  ", QDate(2026, 3, 2), "08:00:00"), "no holder"},
        {punch("H1", QDate(), "08:00:00"), "no date"}};
    // Copies each pair, because saveManualPunch takes a punch it can change and the table is
    // const.
    for (auto [p, what] : cases) {
        QString error;
        EXPECT_FALSE(saveManualPunch(db(), p, &error)) << what;
        EXPECT_FALSE(error.isEmpty()) << what;
    }
    // Checked after the loop, so a row left by one of the four cases would show here.
    EXPECT_TRUE(rows(db(), "SELECT * FROM IOData").isEmpty());
    EXPECT_TRUE(queue().isEmpty());
}

// Inherits the database and both holders, and adds a patch for H1 whose fields are all filled.
class PunchPatchTest : public ManualPunchTest {
protected:
    PunchPatch patch(const QDate& from, const QDate& to, const QString& time = "08:00:00")
    {
        PunchPatch p;
        p.holderNo = "H1";
        p.time = time;
        p.status = 11;
        p.cardNo = 4711.0;
        p.deviceNo = 1;
        // Differs from deviceNo, so exchanged columns would show in the stored row
        // "11|patched|4711|1|2|1".
        p.doorNo = 2;
        p.reason = "patched";
        p.from = from;
        p.to = to;
        return p;
    }
    // Lists H1's days with a punch at 08:00:00 whoever made it, so a device punch that was there
    // before the patch counts too.
    QStringList patchedDays()
    {
        return rows(db(), "SELECT IODate FROM IOData WHERE HolderNo = 'H1' AND IOTime = '08:00:00' ORDER BY IODate");
    }
};

// A day is taken when the same holder has a punch at the same time, even from another device, door
// or status, as on 1 February. H1's 08:30 on the 2nd and H2's 08:00 on the 3rd take nothing. A
// leave mark fills its cell like a shift does, and a month without an arrangement row skips no
// day.
TEST_F(PunchPatchTest, SkipsEmptyCellsAndTakenDaysAcrossAMonthBoundary)
{
    // January: day 29 arranged, 30 empty, 31 a leave mark; February has no arrangement row.
    run(db(), "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day29, Day30, Day31) VALUES ('H1', 2026, 1, 'A', '', '**');\n"
              "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) VALUES ('H1', '2026-02-01', '08:00:00', 9, 9, 12, 0);\n"
              "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) VALUES ('H1', '2026-02-02', '08:30:00', 1, 1, 11, 1);\n"
              "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) VALUES ('H2', '2026-02-03', '08:00:00', 1, 1, 11, 1);\n");
    QString error;
    const std::optional<int> written = patchPunches(db(), patch(QDate(2026, 1, 29), QDate(2026, 2, 3)), &error);
    ASSERT_TRUE(written) << error.toStdString();
    EXPECT_EQ(*written, 4); // 29 Jan, 31 Jan, 2 Feb, 3 Feb; 30 Jan empty, 1 Feb taken
    // Five days against four written: 1 February is the device punch that was already there.
    EXPECT_EQ(patchedDays(), (QStringList{"2026-01-29", "2026-01-31", "2026-02-01", "2026-02-02", "2026-02-03"}));
    EXPECT_EQ(rows(db(), "SELECT IOStatus, Reason, CardNo, DeviceNo, DoorNo, ManualCard FROM IOData "
                         "WHERE HolderNo = 'H1' AND IODate = '2026-02-03'"),
              QStringList{"11|patched|4711|1|2|1"});
    // Only the days that got a punch are queued; the empty 30 January and the taken 1 February are
    // not.
    EXPECT_EQ(queue(), (QStringList{"H1|2026|1|29", "H1|2026|1|31", "H1|2026|2|2", "H1|2026|2|3"}));

    // The same patch again finds every day taken.
    EXPECT_EQ(patchPunches(db(), patch(QDate(2026, 1, 29), QDate(2026, 2, 3))), std::optional<int>(0));
    EXPECT_EQ(patchedDays().size(), 5);
}

TEST_F(PunchPatchTest, AStartAfterTheEndOrABadTimeWritesNothing)
{
    const std::pair<PunchPatch, const char*> cases[] = {
        {patch(QDate(2026, 2, 3), QDate(2026, 2, 1)), "start after end"},
        {patch(QDate(2026, 2, 1), QDate(2026, 2, 3), "99:00:00"), "bad time"}};
    for (const auto& [p, what] : cases) {
        QString error;
        // An optional holding 0 would be true here, so this tells a refused patch from one that
        // merely found nothing to write.
        EXPECT_FALSE(patchPunches(db(), p, &error)) << what;
        EXPECT_FALSE(error.isEmpty()) << what;
    }
    EXPECT_TRUE(rows(db(), "SELECT * FROM IOData").isEmpty());
    EXPECT_TRUE(queue().isEmpty());
}

// February 2026 has 28 days, so the range is 27 and 28 February and 1 and 2 March, four punches.
TEST_F(PunchPatchTest, AHolderWithoutArrangementGetsEveryDay)
{
    const std::optional<int> written = patchPunches(db(), patch(QDate(2026, 2, 27), QDate(2026, 3, 2)));
    EXPECT_EQ(written, std::optional<int>(4));
}

TEST_F(ManualPunchTest, ListQueryFiltersByDepartmentHolderAndPeriod)
{
    run(db(), "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'One');\n"
              "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D2', 'Two');\n"
              "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cid', 'D2', 1);\n"
              "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');\n"
              "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo) VALUES (1, 'Main', 1);\n");
    // Pairs of holder and day in March. H1's second punch is on the 31st, where the end of the
    // period can be tested.
    const std::pair<const char*, int> punches[] = {{"H1", 2}, {"H2", 2}, {"H3", 2}, {"H1", 31}};
    for (const auto& [holder, day] : punches) {
        ManualPunch p = punch(holder, QDate(2026, 3, day), "08:00:00");
        ASSERT_TRUE(saveManualPunch(db(), p));
    }
    // A device punch inside the period. It must stay out of the list, so H1 appears only once for
    // 2 March below.
    run(db(), "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, ManualCard) VALUES ('H1', '2026-03-02', '07:00:00', 1, 1, 0)");
    // An empty department, holder or list of allowed departments sets no limit. The period starts
    // on 1 March, and its last day varies by call.
    const auto list = [&](const QString& dept, const QString& holder, const QStringList& allowed, int lastDay) {
        QSqlQuery query(db());
        QString error;
        EXPECT_TRUE(openPunchList(query, punchListQuery(dept, holder, allowed), QDate(2026, 3, 1),
                                  QDate(2026, 3, lastDay), &error))
            << error.toStdString();
        QStringList result;
        while (query.next())
            result << query.value("HolderNo").toString() + "/" + query.value("IODate").toString();
        return result;
    };
    EXPECT_EQ(list("", "", {}, 31), (QStringList{"H1/2026-03-02", "H1/2026-03-31", "H2/2026-03-02", "H3/2026-03-02"}));
    // The last day belongs to the period: ending on the 30th drops H1's punch of the 31st, which
    // the call before includes.
    EXPECT_EQ(list("", "", {}, 30), (QStringList{"H1/2026-03-02", "H2/2026-03-02", "H3/2026-03-02"}));
    EXPECT_EQ(list("D1", "H2", {}, 31), QStringList{"H2/2026-03-02"});
    // The allowed departments limit the list even when no department is chosen, leaving only H3.
    EXPECT_EQ(list("", "", {"D2"}, 31), QStringList{"H3/2026-03-02"});
    // Upper and lower case and a trailing blank make no difference to the filters.
    EXPECT_EQ(list("d1", "h2 ", {}, 31), QStringList{"H2/2026-03-02"});
}

TEST_F(ManualPunchTest, ListSortsByOneOfItsColumnsAndRefusesOtherTexts)
{
    run(db(), "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'One');\n"
              "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');\n"
              "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo) VALUES (1, 'Main', 1);\n");
    // Stored in the order 09:00, 07:00, 08:00, which is neither ascending nor descending, so the
    // order of entry cannot pass for a sorted list.
    for (const auto& [holder, time] : {std::pair{"H1", "09:00:00"}, {"H2", "07:00:00"}, {"H1", "08:00:00"}}) {
        ManualPunch p = punch(holder, QDate(2026, 3, 2), time);
        ASSERT_TRUE(saveManualPunch(db(), p));
    }
    const auto list = [&](const PunchListQuery& sorted) {
        QSqlQuery query(db());
        QString error;
        EXPECT_TRUE(openPunchList(query, sorted, QDate(2026, 3, 1), QDate(2026, 3, 31), &error)) << error.toStdString();
        QStringList result;
        while (query.next())
            result << query.value("HolderNo").toString() + "/" + query.value("IOTime").toString();
        return result;
    };
    PunchListQuery byTime = punchListQuery("", "");
    ASSERT_TRUE(sortPunchList(byTime, "IOTime DESC"));
    EXPECT_EQ(list(byTime), (QStringList{"H1/09:00:00", "H1/08:00:00", "H2/07:00:00"}));
    // Sorts the query that is already sorted descending: the new order replaces the old one and is
    // not added behind it.
    ASSERT_TRUE(sortPunchList(byTime, "IOTime"));
    EXPECT_EQ(list(byTime), (QStringList{"H2/07:00:00", "H1/08:00:00", "H1/09:00:00"}));
    // HolderNo is a column of IOData and of HolderData: the order still names one of them.
    PunchListQuery byHolder = punchListQuery("", "");
    ASSERT_TRUE(sortPunchList(byHolder, "HolderNo DESC"));
    // H2 has a single punch, so the first row is settled by the holder alone, whatever the order
    // within a holder.
    EXPECT_EQ(list(byHolder).first(), "H2/07:00:00");

    const PunchListQuery plain = punchListQuery("", "");
    // The order must be a column of the list, alone or followed by DESC in capitals. A refusal
    // leaves the SQL exactly as it was, so the caller can still run the query.
    for (const char* refused : {"", "IOTime; DROP TABLE IOData", "Nothing", "IOTime ASC DESC", "IOTime desc"}) {
        PunchListQuery kept = plain;
        EXPECT_FALSE(sortPunchList(kept, refused)) << refused;
        EXPECT_EQ(kept.sql, plain.sql) << refused;
    }
}

// A cell of a worksheet as a reader sees it: its type attribute, style and value.
struct Cell {
    // In a worksheet "s" means that the value is an index into the shared strings; a number has no
    // type attribute, which reads as an empty string here.
    QString type;
    QString style;
    QString value;
};

// One pass over the XML: a "c" element opens a cell under its reference, such as "A1", and the "v"
// inside it fills that cell's value. A cell without a "v" keeps an empty value.
std::map<QString, Cell> readCells(const QByteArray& sheet)
{
    std::map<QString, Cell> cells;
    QXmlStreamReader xml(sheet);
    QString ref;
    // The reader also reports its end after a syntax error, so damaged XML ends the loop with the
    // cells read so far.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value("r").toString();
            cells[ref] = {xml.attributes().value("t").toString(), xml.attributes().value("s").toString(), {}};
        } else if (xml.isStartElement() && xml.name() == QLatin1String("v")) {
            cells[ref].value = xml.readElementText();
        }
    }
    return cells;
}

// Takes every "t" element as one string. The positions match the cells' indexes as long as each
// shared string has a single "t", as unformatted text does.
QStringList readSharedStrings(const QByteArray& strings)
{
    QStringList result;
    QXmlStreamReader xml(strings);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("t"))
            result << xml.readElementText();
    }
    return result;
}

TEST(ManualPunchWorkbook, CellsReadBackAsDatesTextsAndNumbers)
{
    // An empty record with the list's columns, copied for each row. The order of kPunchListColumns
    // also decides the sheet's columns: HolderNo comes out in A and IOStatus in I.
    QSqlRecord record;
    for (const QString& name : kPunchListColumns)
        record.append(QSqlField(name));
    QList<QSqlRecord> list;
    const auto add = [&](const QString& holder, const QDate& day, const QString& time, int status, const QVariant& card) {
        QSqlRecord r = record;
        r.setValue("HolderNo", holder);
        r.setValue("HolderName", "Ann");
        r.setValue("IODate", day);
        r.setValue("IOTime", time);
        r.setValue("Reason", "late bus");
        r.setValue("CardNo", card);
        r.setValue("DeviceNo", 3);
        r.setValue("DoorNo", 4);
        r.setValue("IOStatus", status);
        list << r;
    };
    // The card number is 2^32 - 1, too large for a signed 32-bit integer, so it shows that the
    // number is written in full.
    add("0012", QDate(2026, 3, 2), "08:05:00", 13, 4294967295.0);
    add("H2", QDate(2026, 2, 28), "17:00:00", 0, QVariant());

    qz::reportdata::Workbook book;
    // The brackets show that headings pass through the first function. The second returns a text
    // for any code, 0 included, so the plain 0 expected in I3 comes from how the writer treats
    // that code.
    writePunchWorkbook(book, list, [](const QString& key) { return "<" + key + ">"; },
                       [](int code) { return QStringLiteral("status %1").arg(code); });
    QTemporaryDir dir;
    const QString path = dir.filePath("punches.xlsx");
    QString error;
    ASSERT_TRUE(book.save(path, &error)) << error.toStdString();

    // An xlsx file is a ZIP archive; the cells, their texts and their formats are in three
    // separate members.
    const std::optional<QByteArray> sheet = reportdatatest::readZipMember(path, "xl/worksheets/sheet1.xml");
    const std::optional<QByteArray> strings = reportdatatest::readZipMember(path, "xl/sharedStrings.xml");
    const std::optional<QByteArray> styles = reportdatatest::readZipMember(path, "xl/styles.xml");
    ASSERT_TRUE(sheet && strings && styles);
    const std::map<QString, Cell> cells = readCells(*sheet);
    const QStringList shared = readSharedStrings(*strings);
    // Follows a text cell's index into the shared strings. A missing cell or one of another type
    // gives a marker, which then shows in the failed comparison.
    const auto text = [&](const char* ref) {
        const auto cell = cells.find(ref);
        if (cell == cells.end() || cell->second.type != "s")
            return QStringLiteral("<not text>");
        return shared.value(cell->second.value.toInt());
    };
    // Returns the number as it is spelt in the file, so a card number written with an exponent
    // would not match.
    const auto number = [&](const char* ref) {
        const auto cell = cells.find(ref);
        return cell != cells.end() && cell->second.type.isEmpty() ? cell->second.value : QStringLiteral("<not number>");
    };
    EXPECT_EQ(text("A1"), "<HolderNo>");
    EXPECT_EQ(text("I1"), "<IOStatus>");
    EXPECT_EQ(text("A2"), "0012"); // a holder number that looks like a number stays text
    EXPECT_EQ(text("D2"), "08:05:00");
    EXPECT_EQ(text("E2"), "late bus");
    EXPECT_EQ(number("F2"), "4294967295");
    EXPECT_EQ(number("G2"), "3");
    EXPECT_EQ(number("H2"), "4");
    EXPECT_EQ(text("I2"), "status 13");
    EXPECT_EQ(number("I3"), "0"); // a status without a name stays its number
    EXPECT_EQ(cells.count("F3"), 0u); // no card: an empty cell
    // Dates are serial day numbers with a date format.
    const qint64 serial = QDate(1899, 12, 30).daysTo(QDate(2026, 3, 2));
    EXPECT_EQ(number("C2"), QString::number(serial));
    // The style is an index into the styles member, where the date format itself is looked for
    // next. Without a style the cell would show the bare day number.
    EXPECT_FALSE(cells.at("C2").style.isEmpty());
    EXPECT_TRUE(styles->contains("formatCode=\"yyyy-mm-dd\""));
}

TEST(ManualPunchWorkbook, AnEmptyListGivesTheHeaderRowOnly)
{
    qz::reportdata::Workbook book;
    writePunchWorkbook(book, {}, [](const QString& key) { return key; }, [](int) { return QString(); });
    QTemporaryDir dir;
    ASSERT_TRUE(book.save(dir.filePath("empty.xlsx")));
    const std::optional<QByteArray> sheet = reportdatatest::readZipMember(dir.filePath("empty.xlsx"), "xl/worksheets/sheet1.xml");
    ASSERT_TRUE(sheet);
    const std::map<QString, Cell> cells = readCells(*sheet);
    // Nine columns give the cells A1 to I1 and nothing below them.
    EXPECT_EQ(cells.size(), 9u);
    EXPECT_EQ(cells.count("A2"), 0u);
}

} // namespace
