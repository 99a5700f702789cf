// The holder text file without its window: the field order, writing and reading lines, dates,
// what a file's lines become, and the import into HolderData in one transaction.
#include "HolderDatabase.h"
#include "HolderTextFile.h"
#include "TwoWorkstations.h"

#include <QBuffer>
#include <QLocale>
#include <QSqlRecord>

#include <functional>

using namespace qz::personnel;

namespace {

using HolderTextFileTest = personneltest::HolderDatabaseTest;

// A holder file in memory and its reader.
struct MemoryFile {
    explicit MemoryFile(const QByteArray& content)
        : bytes(content), buffer(&bytes), reader((buffer.open(QIODevice::ReadOnly), buffer))
    {
    }
    // The lines ended as the export ends them.
    explicit MemoryFile(const QStringList& lines) : MemoryFile(lines.join("\r\n").toUtf8()) {}

    QByteArray bytes;
    QBuffer buffer;
    HolderFileReader reader;
};

// Plans and imports a file in one go.
std::optional<HolderImportResult> import(QSqlDatabase& db, MemoryFile& file, const QString& order, bool overwrite,
                                         const std::function<void(int)>& progress = {}, QString* error = nullptr,
                                         const HolderImportScope& scope = {})
{
    const std::optional<HolderImportPlan> plan = planHolderImport(file.reader, order, ',');
    EXPECT_TRUE(plan.has_value());
    return plan ? importHolders(db, file.reader, *plan, overwrite, scope, progress, error) : std::nullopt;
}

TEST(HolderFieldListTest, OrderStringFollowsPositionsAndInclusion)
{
    struct Case {
        const char* what;
        std::function<void(HolderFieldList&)> change;
        QString order;
    };
    const Case cases[] = {
        {"initial list", [](HolderFieldList&) {}, "123456789"},
        {"name up, e-mail out",
         [](HolderFieldList& l) {
             EXPECT_TRUE(l.moveUp(2));
             l.setIncluded(3, false);
         },
         "21456789"},
        {"number down twice",
         [](HolderFieldList& l) {
             l.moveDown(1);
             l.moveDown(1);
         },
         "231456789"},
        {"top cannot go up, bottom cannot go down",
         [](HolderFieldList& l) {
             EXPECT_FALSE(l.moveUp(1));
             EXPECT_FALSE(l.moveDown(9));
         },
         "123456789"},
        {"only name and number, name on top",
         [](HolderFieldList& l) {
             for (int code = 3; code <= 9; ++code)
                 l.setIncluded(code, false);
             l.moveDown(1);
         },
         "21"},
        {"nothing included",
         [](HolderFieldList& l) {
             for (int code = 1; code <= 9; ++code)
                 l.setIncluded(code, false);
         },
         ""},
    };
    for (const Case& c : cases) {
        HolderFieldList list;
        c.change(list);
        EXPECT_EQ(list.orderString(), c.order) << c.what;
    }
}

TEST(HolderLineTest, SplitsAsTheFileIsWritten)
{
    struct Case {
        QString line;
        QChar separator;
        QStringList parts;
    };
    const Case cases[] = {
        {"H1,Ann,a@b", ',', {"H1", "Ann", "a@b"}},
        {"H1, Ann ,a@b", ',', {"H1", "Ann", "a@b"}},
        {"H1,,x", ',', {"H1", "", "x"}},
        {"H1,Ann,", ',', {"H1", "Ann", ""}},
        {",Ann", ',', {"", "Ann"}},
        {"H1,Ann Lee", ',', {"H1", "Ann", "Lee"}},
        {"H1,\"Ann Lee\"", ',', {"H1", "Ann Lee"}},
        {"H1,\"Lee, \"\"Ann\"\"\",x", ',', {"H1", "Lee, \"Ann\"", "x"}},
        {"H1;Ann;x", ';', {"H1", "Ann", "x"}},
        {"H1,Ann,x", ';', {"H1,Ann,x"}},
        {"H1:Ann\tx", ':', {"H1", "Ann", "x"}},
        {"\"unclosed, rest", ',', {"unclosed, rest"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitHolderLine(c.line, c.separator), c.parts) << c.line.toStdString();
}

TEST(HolderLineTest, DatesReadIsoAndTheEmptyText)
{
    EXPECT_EQ(parseHolderDate("1950-02-28"), QDate(1950, 2, 28));
    EXPECT_EQ(parseHolderDate(" "), QDate());
    EXPECT_EQ(parseHolderDate("1899-12-30"), QDate()) << "the older program's empty date";
    EXPECT_EQ(parseHolderDate("1899-12-31"), QDate(1899, 12, 31));
    // Files of the older program: dates in the system's short format.
    QString shortFormat = QLocale::system().dateFormat(QLocale::ShortFormat);
    if (!shortFormat.contains("yyyy"))
        shortFormat.replace("yy", "yyyy");
    EXPECT_EQ(parseHolderDate(QLocale::system().toString(QDate(1990, 1, 2), shortFormat)), QDate(1990, 1, 2));
    for (const char* bad : {"1950-02-30", "yesterday", "1950-13-01", "12"})
        EXPECT_FALSE(parseHolderDate(bad).has_value()) << bad;
}

TEST(HolderLineTest, PlanRefusesLinesAndCountsBadDates)
{
    MemoryFile file({
        "H1,Ann,1990-01-02",            // 1: good
        "",                             // 2: passed over
        "H2,Bob",                       // 3: too few values
        ",Nobody,1990-01-02",           // 4: no holder number
        "H3,Cy,1990-02-31",             // 5: bad date: imported without it
        QString(21, 'N') + ",Long,",    // 6: number longer than its column
        "H4," + QString(41, 'x') + ",", // 7: name longer than its column
        "H5,Dee,",                      // 8: good, no birthday
    });
    const std::optional<HolderImportPlan> plan = planHolderImport(file.reader, "124", ',');
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->refusedLines, (std::vector<int>{3, 4, 6, 7}));
    EXPECT_EQ(plan->badValueLines, (std::vector<int>{5}));
    EXPECT_EQ(plan->holders, 3);

    EXPECT_EQ(readHolderLine("H1,Ann,1990-01-02", "124", ',').dates[4], QDate(1990, 1, 2));
    const HolderLine bad = readHolderLine("H3,Cy,1990-02-31", "124", ',');
    EXPECT_EQ(bad.kind, HolderLine::Kind::Holder);
    EXPECT_FALSE(bad.dates[4].has_value()) << "a bad date is not read as another value";
    EXPECT_EQ(readHolderLine("H5,Dee,", "124", ',').dates[4], QDate());
    EXPECT_EQ(readHolderLine("H5,Dee,", "12", ',').kind, HolderLine::Kind::Refused);
    EXPECT_EQ(readHolderLine(" ", "12", ',').kind, HolderLine::Kind::Empty);
}

TEST(HolderFileReaderTest, ReadsLinesBlockByBlock)
{
    // Line breaks of every kind, a carriage return and its line feed in two blocks, lines longer
    // than any holder line, a letter of two bytes cut by a block's end, a byte order mark.
    const qsizetype block = 64 * 1024;
    QByteArray bytes = "\xEF\xBB\xBF" "a\r\nb\rc\nd\n\n";
    bytes += "e" + QByteArray(block - bytes.size() - 2, 'x') + "\r";
    ASSERT_EQ(bytes.size(), block);
    bytes += "\n" + QByteArray(block - 4, 'y') + "\nz\xC3";
    ASSERT_EQ(bytes.size(), 2 * block);
    bytes += "\xA9\ng";
    MemoryFile file(bytes);
    QStringList lines;
    std::vector<int> numbers;
    while (const std::optional<QString> line = file.reader.readLine()) {
        lines << line->left(3) + QString::number(line->size());
        numbers.push_back(file.reader.lineNo());
    }
    EXPECT_FALSE(file.reader.failed());
    const QString longest = QString::number(kMaxHolderLineChars + 1);
    EXPECT_EQ(lines, QStringList({"a1", "b1", "c1", "d1", "0", "exx" + longest, "yyy" + longest,
                                  QString::fromUtf8("zé2"), "g1"}));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Read again from the start, as the import does after its check.
    ASSERT_TRUE(file.reader.rewind());
    EXPECT_EQ(file.reader.readLine(), "a");
    EXPECT_EQ(file.reader.lineNo(), 1);

    // A byte that is not UTF-8, even far into the file, makes the whole file Latin-1.
    MemoryFile latin1("H1,J\xfcrgen\n" + QByteArray(100000, ' ') + "\nH2,\xe9");
    EXPECT_EQ(latin1.reader.readLine(), QString::fromUtf8("H1,Jürgen"));
    latin1.reader.readLine();
    EXPECT_EQ(latin1.reader.readLine(), QString::fromUtf8("H2,é"));
}

TEST(HolderFileReaderTest, AQuotedValueKeepsItsLineBreaks)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList texts; // each with the number of its first line
    };
    QByteArray manyLines;
    for (int i = 2; i <= 45; ++i)
        manyLines += "H" + QByteArray::number(i) + "\r\n";
    QStringList manyTexts{"1:H1,\"open"};
    for (int i = 2; i <= 45; ++i)
        manyTexts << QStringLiteral("%1:H%1").arg(i);
    const Case cases[] = {
        {"every kind of line break", "H1,\"a\r\nb\rc\nd\",x\r\nH2,y", {"1:H1,\"a\r\nb\rc\nd\",x", "5:H2,y"}},
        {"an empty line and a separator inside", "H1,\"a\n\n,b\"\nH2", {"1:H1,\"a\n\n,b\"", "4:H2"}},
        {"a quote inside a value opens nothing", "H1,5\"\nH2,\"x\"", {"1:H1,5\"", "2:H2,\"x\""}},
        {"no closing quote before the end", "H1,\"open\nH2,b\n", {"1:H1,\"open", "2:H2,b"}},
        {"no closing quote within the widest value", "H1,\"open\r\n" + manyLines + "\"", manyTexts + QStringList{"46:\""}},
    };
    for (const Case& c : cases) {
        MemoryFile file(c.bytes);
        QStringList texts;
        while (const std::optional<QString> text = file.reader.readHolderText(','))
            texts << QString::number(file.reader.lineNo()) + ":" + *text;
        EXPECT_EQ(texts, c.texts) << c.what;
    }
}

// A value the file ends inside of, in quotes or in a character, is cut: its line is refused and
// named, as a line that lost values is, and nothing of it is written. A quote that a later line
// closes takes the lines between into one refused holder: each of them is named.
TEST_F(HolderTextFileTest, ACutOrUnclosedValueRefusesAndNamesEveryLineItTakes)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QString order;
        std::vector<int> refused;
        QStringList stored;
    };
    const Case cases[] = {
        {"the file ends inside quotes", "U1,Ann\r\nU2,\"quoted, wi", "12", {2}, {"U1|Ann"}},
        {"the file ends inside quotes in a character", "U1,\"Zo\xC3\xAB \xE6\x9D", "12", {1}, {}},
        {"the file ends inside a character", "U0,Ann\nU1,Zo\xC3\xAB\xE6\x9D", "12", {2}, {"U0|Ann"}},
        {"the file ends inside a character of the last value", "U1,Ann,Zo\xC3\xAB\xE6\x9D", "129", {1}, {}},
        {"only a cut character is left of the last line", "U1,Ann\r\n\xF0\x9F\x98", "12", {2}, {"U1|Ann"}},
        {"a quote that no line closes", "H1,\"open\nH2,b\n", "12", {1}, {"H2|b"}},
        {"a quote closed three lines on", "Q1,\"unclosed\r\nQ2,plain\r\nQ3,\"Q three\"\r\nQ4,four\r\n", "12", {1, 2, 3},
         {"Q4|four"}},
        {"a quote closed on the next line that is cut", "Q1,\"two\r\nlines\",x\r\nQ2,\"cu", "129", {3}, {"Q1|two\r\nlines|x"}},
        {"a whole file without a line break at its end", "U1,Zo\xC3\xAB\r\nU2,\"\xE6\x9D\x8E\"", "12", {},
         {"U1|Zoë", "U2|李"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM HolderData");
        MemoryFile file(c.bytes);
        const std::optional<HolderImportPlan> plan = planHolderImport(file.reader, c.order, ',');
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->refusedLines, c.refused);
        EXPECT_EQ(plan->holders, c.stored.size());
        QString error;
        const std::optional<HolderImportResult> result = importHolders(db, file.reader, *plan, false, {}, {}, &error);
        ASSERT_TRUE(result.has_value()) << error.toStdString();
        EXPECT_EQ(result->added, c.stored.size());
        const QString columns = c.order == "12" ? "HolderNo, HolderName" : "HolderNo, HolderName, Description";
        EXPECT_EQ(rows("SELECT " + columns + " FROM HolderData ORDER BY HolderNo"), c.stored);
    }
}

// The suite's own export cut at every byte of its last line: a cut inside a quoted value or
// inside a character refuses and names that line and writes nothing of it; the lines before it
// come in whole.
TEST_F(HolderTextFileTest, AnExportCutAtEveryByteOfItsLastLineNeverStoresACutQuotedValue)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, Description) VALUES ('A1', 'Ann Lee', 'first, of two'), "
         "('B2', 'Zoë 李', 'quoted, with comma \"x\" 😀')");
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec("SELECT * FROM HolderData ORDER BY HolderNo"));
    QStringList lines;
    while (query.next())
        lines << holderExportLine(query.record(), "129");
    const QByteArray whole = lines.join("\r\n").toUtf8();
    const qsizetype lastLine = whole.lastIndexOf('\n') + 1;
    // Whether the bytes before a cut leave a quote open, reckoned on the bytes themselves.
    const auto insideQuotes = [&](qsizetype cut) { return whole.left(cut).count('"') % 2 == 1; };
    const auto insideCharacter = [&](qsizetype cut) { return (uchar(whole.at(cut)) & 0xC0) == 0x80; };
    int insideCuts = 0;
    for (qsizetype cut = lastLine + 1; cut < whole.size(); ++cut) {
        if (!insideQuotes(cut) && !insideCharacter(cut))
            continue;
        ++insideCuts;
        SCOPED_TRACE(whole.mid(lastLine, cut - lastLine).toStdString());
        exec("DELETE FROM HolderData");
        MemoryFile file(whole.left(cut));
        const std::optional<HolderImportPlan> plan = planHolderImport(file.reader, "129", ',');
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->refusedLines, std::vector<int>{2});
        QString error;
        ASSERT_TRUE(importHolders(db, file.reader, *plan, false, {}, {}, &error).has_value()) << error.toStdString();
        EXPECT_EQ(rows("SELECT HolderNo, HolderName, Description FROM HolderData"),
                  QStringList{"A1|Ann Lee|first, of two"});
    }
    EXPECT_GT(insideCuts, 30);
}

TEST_F(HolderTextFileTest, ExportedLinesReadBackWhole)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, Email, Birthday, StartDate, ExpiredDate, Definable1, "
         "Definable2, Description) VALUES ('H1', 'Lee, \"Ann\" Marie', 'a;b@c', '1950-02-28', '2020-01-01', NULL, "
         "'x:y', '', 'Ünal Çelik 李')");
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec("SELECT * FROM HolderData") && query.next());
    const QString line = holderExportLine(query.record(), "123456789");
    EXPECT_EQ(line, "H1,\"Lee, \"\"Ann\"\" Marie\",\"a;b@c\",1950-02-28,2020-01-01,,\"x:y\",,\"Ünal Çelik 李\"");
    EXPECT_EQ(splitHolderLine(line, ','), QStringList({"H1", "Lee, \"Ann\" Marie", "a;b@c", "1950-02-28", "2020-01-01",
                                                       "", "x:y", "", "Ünal Çelik 李"}));
    EXPECT_EQ(holderExportLine(query.record(), "21"), "\"Lee, \"\"Ann\"\" Marie\",H1");
    EXPECT_EQ(holderExportLine(query.record(), ""), "");
}

TEST_F(HolderTextFileTest, ImportAddsAndOverwritesOnlyWhenAsked)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, Email, DepartmentNo, PunchCard, Birthday) "
         "VALUES ('H1', 'Old', 'old@x', 'D1', 1, '1960-06-06')");
    MemoryFile file(QStringList{"h1,New,1970-07-07", "H2,Second,", "H2,\"Second again\",1980-08-08"});

    int progressCalls = 0;
    std::optional<HolderImportResult> kept = import(db, file, "124", false, [&](int) { ++progressCalls; });
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->added, 1);
    EXPECT_EQ(kept->overwritten, 0);
    EXPECT_EQ(kept->skipped, 2) << "H1 exists; the second H2 line finds the first one's holder";
    EXPECT_EQ(progressCalls, 3);
    EXPECT_EQ(rows("SELECT HolderNo, HolderName, Email, DepartmentNo, PunchCard, Birthday FROM HolderData ORDER BY HolderNo"),
              QStringList({"H1|Old|old@x|D1|1|1960-06-06", "H2|Second|||0|NULL"}));

    QString error;
    const std::optional<HolderImportResult> covered = import(db, file, "124", true, {}, &error);
    ASSERT_TRUE(covered.has_value()) << error.toStdString();
    EXPECT_EQ(covered->added, 0);
    EXPECT_EQ(covered->overwritten, 3);
    // Columns the file does not carry (e-mail, department, on service) keep their values.
    EXPECT_EQ(rows("SELECT HolderNo, HolderName, Email, DepartmentNo, PunchCard, Birthday FROM HolderData ORDER BY HolderNo"),
              QStringList({"H1|New|old@x|D1|1|1970-07-07", "H2|Second again|||0|1980-08-08"}));
}

// Eve's number is É1. On a server whose collation takes é1, e1 and E1 for É1 those lines are
// refused and named, with and without overwriting, and Eve stays as she is; on SQLite they are
// other holders' numbers, and the lines add them. A number that differs only in ASCII case (h2
// for H2) is the same holder on both.
TEST_F(HolderTextFileTest, ANumberTheDatabaseTakesForAnotherHoldersIsRefusedAndNamed)
{
#ifdef QZ_TEST_MARIADB
    const bool server = true;
#else
    const bool server = false;
#endif
    // The line names Eve, whom it would have overwritten.
    const auto taken = [](int line, const char* number) {
        return HolderImportResult::TakenLine{line, QString::fromUtf8(number), QStringLiteral("É1"), QStringLiteral("Eve")};
    };
    const struct {
        const char* name;
        QStringList lines;
        bool eveStored;
        std::vector<HolderImportResult::TakenLine> takenOnServer;
        QStringList storedOnSqlite;
    } cases[] = {
        {"é1", {"é1,Other"}, true, {taken(1, "é1")}, {"É1|Eve", "é1|Other"}},
        {"e1", {"e1,Other"}, true, {taken(1, "e1")}, {"e1|Other", "É1|Eve"}},
        {"E1", {"E1,Other"}, true, {taken(1, "E1")}, {"E1|Other", "É1|Eve"}},
        {"É1 and é1 in one file", {"É1,Eve", "é1,Emma"}, false, {taken(2, "é1")}, {"É1|Eve", "é1|Emma"}},
    };
    for (const bool overwrite : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (overwrite ? ", overwriting" : ""));
            exec("DELETE FROM HolderData");
            if (c.eveStored)
                exec("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('É1', 'Eve')");
            MemoryFile file(c.lines + QStringList{"h2,Hal"});
            exec("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H2', 'Old')");
            QString error;
            const std::optional<HolderImportResult> result = import(db, file, "12", overwrite, {}, &error);
            ASSERT_TRUE(result.has_value()) << error.toStdString();
            const int added = c.eveStored ? 0 : 1;
            EXPECT_EQ(result->added, server ? added : added + 1);
            EXPECT_EQ(result->overwritten, overwrite ? 1 : 0) << "h2 is H2";
            EXPECT_EQ(result->skipped, overwrite ? 0 : 1);
            const std::vector<HolderImportResult::TakenLine> none;
            EXPECT_EQ(result->takenLines, server ? c.takenOnServer : none);
            QStringList stored = rows("SELECT HolderNo, HolderName FROM HolderData WHERE HolderNo <> 'H2'");
            stored.sort();
            EXPECT_EQ(stored, server ? QStringList{"É1|Eve"} : c.storedOnSqlite);
            EXPECT_EQ(rows("SELECT HolderNo, HolderName FROM HolderData WHERE HolderNo = 'H2'"),
                      QStringList{overwrite ? "H2|Hal" : "H2|Old"});
        }
    }
}

TEST_F(HolderTextFileTest, AScopeKeepsTheImportToItsDepartments)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo) VALUES ('H1', 'Old one', 'D1'), "
         "('H2', 'Old two', 'D2'), ('H3', 'Old three', NULL), ('H4', 'Old four', 'D3')");
    MemoryFile file(QStringList{"h1,Mine", "H2,Overwritten", "H3,Nobody", "H4,\"Also mine\"", "H9,Added", "H9,Again"});
    QString error;
    const std::optional<HolderImportResult> result =
        import(db, file, "12", true, {}, &error, HolderImportScope{{"D1", "D3"}, "D1"});
    ASSERT_TRUE(result.has_value()) << error.toStdString();
    EXPECT_EQ(result->added, 1);
    EXPECT_EQ(result->overwritten, 3) << "the second H9 line finds the holder the first one added";
    EXPECT_EQ(result->outsideLines, (std::vector<int>{2, 3}));
    EXPECT_EQ(rows("SELECT HolderNo, HolderName, DepartmentNo, PunchCard FROM HolderData ORDER BY HolderNo"),
              QStringList({"H1|Mine|D1|1", "H2|Old two|D2|1", "H3|Old three|NULL|1", "H4|Also mine|D3|1",
                           "H9|Again|D1|0"}));
}

TEST_F(HolderTextFileTest, AFileOfManyHoldersIsWrittenWholeAndAFileChangedMeanwhileNotAtAll)
{
    QStringList lines;
    for (int i = 0; i < 2500; ++i)
        lines << QStringLiteral("N%1,\"Name %1\"").arg(i, 4, 10, QLatin1Char('0'));
    MemoryFile file(lines);
    int lastProgress = 0;
    const std::optional<HolderImportResult> result = import(db, file, "12", false, [&](int done) { lastProgress = done; });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->added, 2500);
    EXPECT_EQ(lastProgress, 2500);
    EXPECT_EQ(rows("SELECT COUNT(*), MIN(HolderName), MAX(HolderName) FROM HolderData"),
              QStringList{"2500|Name 0000|Name 2499"});

    // A line added to the file after it was checked and before it is written.
    exec("DELETE FROM HolderData");
    const std::optional<HolderImportPlan> plan = planHolderImport(file.reader, "12", ',');
    ASSERT_TRUE(plan.has_value());
    file.bytes.append("\r\nEXTRA,Extra");
    QString error;
    EXPECT_FALSE(importHolders(db, file.reader, *plan, false, {}, {}, &error).has_value());
    EXPECT_TRUE(error.contains("changed")) << error.toStdString();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM HolderData"), QStringList{"0"});
}

#ifdef QZ_TEST_MARIADB
class HolderImportOnServer : public qztest::TwoWorkstations {
protected:
    HolderImportOnServer() : TwoWorkstations("holder_import", {"HolderData", "DepartmentData"}) {}
};

// A user limited to department D1 overwrites holders H1, H2 and H3 of D1. While the import runs,
// after the first line, another workstation moves H2 to D2: the update of H2's line changes no
// row, and the line is refused and named, not counted as overwritten. H3's line carries the
// values H3 holds already: its update changes no value, and it is an overwrite all the same.
TEST_F(HolderImportOnServer, ALineWhoseUpdateChangesNoRowIsRefusedAndNamed)
{
    exec(other, "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
                "('H1', 'Old one', 'D1', 1), ('H2', 'Old two', 'D1', 1), ('H3', 'Three', 'D1', 1)");
    MemoryFile file(QStringList{"H1,One", "H2,Two", "H3,Three"});
    const auto moveH2 = [this](int done) {
        if (done == 1)
            exec(other, "UPDATE HolderData SET DepartmentNo = 'D2' WHERE HolderNo = 'H2'");
    };
    QString error;
    const std::optional<HolderImportResult> result =
        import(db, file, "12", true, moveH2, &error, HolderImportScope{{"D1"}, "D1"});
    ASSERT_TRUE(result.has_value()) << error.toStdString();
    EXPECT_EQ(result->overwritten, 2);
    EXPECT_EQ(result->unwrittenLines, std::vector<int>{2});
    EXPECT_EQ(result->outsideLines, std::vector<int>{});
    QSqlQuery query(other);
    ASSERT_TRUE(query.exec("SELECT HolderNo, HolderName, DepartmentNo FROM HolderData ORDER BY HolderNo"));
    QStringList stored;
    while (query.next())
        stored << QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()}.join('|');
    EXPECT_EQ(stored, QStringList({"H1|One|D1", "H2|Old two|D2", "H3|Three|D1"}));
}
#endif

#ifndef QZ_TEST_MARIADB
TEST_F(HolderTextFileTest, AFailedWriteLeavesTheDatabaseAsItWas)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Old')");
    exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON HolderData WHEN NEW.HolderNo = 'BAD' "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    MemoryFile file(QStringList{"H1,Changed", "H2,New", "BAD,Bad"});
    QString error;
    EXPECT_FALSE(import(db, file, "12", true, {}, &error).has_value());
    EXPECT_TRUE(error.contains("refused by the test")) << error.toStdString();
    EXPECT_EQ(rows("SELECT HolderNo, HolderName FROM HolderData"), QStringList({"H1|Old"}));
}
#endif

} // namespace
