// The absence view through its export, driven by its controls: the month of the chosen
// department with its total, the search by holder and type, the period check, the departments
// the user may see, the report in the order of the last title click, the Print right and the
// workbook export with its failure.
#include "AttendanceWindowFixture.h"

#include "qz/records/DateBox.h"
#include "FolderListing.h"
#include "HelpPages.h"
#include "ZipReader.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <map>

using namespace attendancetest;
using qztest::clickNode;
using qztest::clickTitle;
using qztest::labelText;
using qztest::treeTexts;

namespace {

class AbsenceViewWindowTest : public AttendanceWindowTest {
protected:
    // The window opens on the current month.
    const QDate first{QDate::currentDate().year(), QDate::currentDate().month(), 1};
    const QDate last = first.addMonths(1).addDays(-1);

    void SetUp() override
    {
        AttendanceWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(seedOfficeAndPlant(
            {"INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
             "('H1', 'Ann', 'D1', 1), ('H2', 'Bob', 'D2', 1), ('H3', 'Cy', 'D1', 0), ('H4', 'Dee', 'D1', 1)"}));
        // Listed: H1's LA and XX, H4's EA (Office), H2's SH (Plant); never: a normal day, a
        // type the view does not show, a holder off service.
        const struct { const char* holder; QDate day; const char* code; int minutes; } records[] = {
            {"H1", first, "LA", 30}, {"H1", last, "XX", 120}, {"H4", first.addDays(2), "EA", 15},
            {"H2", first.addDays(1), "SH", 480}, {"H1", first.addDays(3), "VV", 5}, {"H1", first.addDays(4), "CS", 5},
            {"H3", first, "LA", 10}};
        for (const auto& r : records)
            ASSERT_TRUE(exec("INSERT INTO AbsentData (HolderNo, ArrangeDate, AttendNo, TotalTime) VALUES (?, ?, ?, ?)",
                             {r.holder, r.day, r.code, r.minutes}));
    }

    QWidget* open()
    {
        EXPECT_EQ(run("ShowTimeAttendanceAbsenceViewR"), 1);
        QWidget* form = window("frmTimeAttendanceAbsenceView");
        EXPECT_NE(form, nullptr);
        return form;
    }

    static void choose(QWidget* form, const char* box, const QString& item)
    {
        auto* combo = form->findChild<QComboBox*>(QLatin1String(box));
        ASSERT_NE(combo, nullptr) << box;
        const int index = combo->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        chooseItem(form, box, index);
    }

    static QStringList listed(QWidget* form)
    {
        QStringList rows;
        const QStringList holders = gridColumn(form, "dgdAbsentData", "HolderNo");
        const QStringList codes = gridColumn(form, "dgdAbsentData", "AttendNo");
        for (int i = 0; i < holders.size(); ++i)
            rows << holders.at(i) + u'|' + codes.value(i);
        return rows;
    }

    static QStringList totals(QWidget* form) { return {labelText(form, "pnlHr"), labelText(form, "pnlMin")}; }

    // HolderNo|AttendNo|ArrangeDate|TotalTime of each record the grid shows.
    static QStringList shownRecords(QWidget* form)
    {
        const QStringList holders = gridColumn(form, "dgdAbsentData", "HolderNo");
        const QStringList codes = gridColumn(form, "dgdAbsentData", "AttendNo");
        const QStringList dates = gridColumn(form, "dgdAbsentData", "ArrangeDate");
        const QStringList minutes = gridColumn(form, "dgdAbsentData", "TotalTime");
        QStringList records;
        for (int i = 0; i < holders.size(); ++i)
            records << QStringList{holders.at(i), codes.value(i), dates.value(i), minutes.value(i)}.join(u'|');
        return records;
    }

    // What the report engine wrote for the last report of the view: its records and the texts
    // of its pages, as the PDF holds them.
    QJsonObject writtenReport() const
    {
        QFile written(QString::fromLocal8Bit(qgetenv("QZ_REPORT_OUTPUT")) + "/TimeAttendanceAbsenceView.json");
        return written.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(written.readAll()).object() : QJsonObject();
    }

    QStringList printedHolders() const
    {
        QStringList holders;
        for (const QJsonValue& row : reportRows("TimeAttendanceAbsenceView"))
            holders << row.toArray().at(0).toString() + u'|' + row.toArray().at(9).toString();
        return holders;
    }
};

} // namespace

TEST_F(AbsenceViewWindowTest, TheMonthOfTheChosenDepartmentIsListedWithItsTotal)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(treeTexts(form, "trvDepartment"), QStringList({"All Departments", "  Office", "  Plant"}));
    EXPECT_EQ(listed(form), QStringList({"H1|LA", "H1|XX", "H4|EA", "H2|SH"}));
    EXPECT_EQ(totals(form), QStringList({"10", "45"})); // 645 minutes

    clickNode(form, "trvDepartment", "Office");
    EXPECT_EQ(listed(form), QStringList({"H1|LA", "H1|XX", "H4|EA"}));
    EXPECT_EQ(comboItems(form, "cmbHolder"), QStringList({"", "H1 : Ann", "H4 : Dee"}));
    choose(form, "cmbHolder", "H1 : Ann");
    click(form, "btnScan");
    EXPECT_EQ(listed(form), QStringList({"H1|LA", "H1|XX"}));
    EXPECT_EQ(totals(form), QStringList({"2", "30"})); // 150 minutes

    // The holder stays chosen where the new list has it; the type narrows both lists.
    clickNode(form, "trvDepartment", "All Departments");
    choose(form, "cmbType", "XX : Absent");
    click(form, "btnScan");
    EXPECT_EQ(listed(form), QStringList({"H1|XX"}));
    clickNode(form, "trvDepartment", "Plant");
    EXPECT_EQ(form->findChild<QComboBox*>("cmbHolder")->currentText(), "");
    EXPECT_TRUE(listed(form).isEmpty());
    choose(form, "cmbType", "");
    click(form, "btnScan");
    EXPECT_EQ(listed(form), QStringList({"H2|SH"}));
    EXPECT_TRUE(shownMessages().isEmpty()) << "a department change says nothing";

    // A period without records, then an end before the start.
    setDate(form, "dtStart", last.addDays(1));
    setDate(form, "dtEnd", last.addDays(1));
    click(form, "btnScan");
    EXPECT_TRUE(listed(form).isEmpty());
    EXPECT_EQ(totals(form), QStringList({"0", "0"}));
    setDate(form, "dtEnd", last);
    click(form, "btnScan");
    EXPECT_EQ(form->findChild<QDateEdit*>("dtEnd")->date(), last.addDays(1));
    // The message names the date boxes as the window labels them.
    EXPECT_EQ(shownMessages(), QStringList({"NoMatchData", "The End Date lies before the Start Date. The End Date is "
                                                           "set to the Start Date; search again."}));
    EXPECT_TRUE(qztest::showsName(qztest::shownTexts(form), "Start Date"));
    EXPECT_TRUE(qztest::showsName(qztest::shownTexts(form), "End Date"));
    ASSERT_EQ(script->shown().size(), 2u);
    EXPECT_EQ(script->shown().at(0).flags, 64);
    EXPECT_EQ(script->shown().at(1).flags, 16);
    closeWindow(form);
}

TEST_F(AbsenceViewWindowTest, AUserSeesOnlyTheDepartmentsOfTheRights)
{
    logInUser("clerk", {{"TimeAttendanceAbsenceViewR", 0x40}});
    restrictUser("clerk", {"D2"});
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(treeTexts(form, "trvDepartment"), QStringList({"All Departments", "  Plant"}));
    EXPECT_EQ(listed(form), QStringList({"H2|SH"}));
    EXPECT_EQ(comboItems(form, "cmbHolder"), QStringList({"", "H2 : Bob"}));
    click(form, "btnScan");
    click(form, "btnOutput");
    EXPECT_EQ(printedHolders(), QStringList({"H2|SH"}));
    closeWindow(form);
}

// A department taken from the user while the view is open lists nothing at the next click on
// its node, and the root no more of its records.
TEST_F(AbsenceViewWindowTest, ADepartmentTakenFromTheUserMeanwhileListsNothing)
{
    logInUser("clerk", {{"TimeAttendanceAbsenceViewR", 0x40}});
    restrictUser("clerk", {"D1", "D2"});
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    clickNode(form, "trvDepartment", "Plant");
    ASSERT_EQ(listed(form), QStringList({"H2|SH"}));
    ASSERT_TRUE(exec("DELETE FROM UserRightDept WHERE UserID = 'clerk' AND DepartmentNo = 'D2'"));
    clickNode(form, "trvDepartment", "Office");
    clickNode(form, "trvDepartment", "Plant");
    EXPECT_EQ(listed(form), QStringList());
    EXPECT_EQ(comboItems(form, "cmbHolder"), QStringList({""}));
    clickNode(form, "trvDepartment", "All Departments");
    EXPECT_FALSE(listed(form).contains("H2|SH"));
    click(form, "btnRefresh");
    EXPECT_FALSE(treeTexts(form, "trvDepartment").contains("  Plant"));
    EXPECT_FALSE(listed(form).contains("H2|SH"));
    closeWindow(form);
}

TEST_F(AbsenceViewWindowTest, ThePrintFollowsTheLastTitleClickOnce)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    clickTitle(form, "dgdAbsentData", "HolderNo");
    EXPECT_EQ(gridColumn(form, "dgdAbsentData", "HolderNo"), QStringList({"H4", "H2", "H1", "H1"}));
    click(form, "btnOutput");
    EXPECT_EQ(printedHolders(), QStringList({"H4|EA", "H1|LA", "H1|XX", "H2|SH"}));
    QFile data(QString::fromLocal8Bit(qgetenv("QZ_REPORT_OUTPUT")) + "/TimeAttendanceAbsenceView.json");
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(data.readAll()).object();
    const QJsonObject variables = written.value("variables").toObject();
    EXPECT_TRUE(QJsonDocument(written.value("pages").toArray()).toJson().contains("Total: 10 h 45 min"));
    EXPECT_TRUE(QFile::exists(QString::fromLocal8Bit(qgetenv("QZ_REPORT_OUTPUT")) + "/TimeAttendanceAbsenceView.pdf"));
    EXPECT_EQ(variables.value("labyymmdd").toString(),
              qz::records::dateText(first) + " ~ " + qz::records::dateText(last) + " ");
    EXPECT_EQ(variables.value("stotalhour").toString(), "10");
    EXPECT_EQ(variables.value("stotalmin").toString(), "45");

    // Without a new click the report is in its own order again; the grid stays sorted.
    click(form, "btnOutput");
    EXPECT_EQ(printedHolders(), QStringList({"H1|LA", "H4|EA", "H1|XX", "H2|SH"}));
    EXPECT_EQ(gridColumn(form, "dgdAbsentData", "HolderNo"), QStringList({"H4", "H2", "H1", "H1"}));
    clickTitle(form, "dgdAbsentData", "ArrangeDate");
    EXPECT_EQ(gridColumn(form, "dgdAbsentData", "AttendNo"), QStringList({"LA", "SH", "EA", "XX"}));
    click(form, "btnOutput");
    EXPECT_EQ(printedHolders(), QStringList({"H1|LA", "H4|EA", "H1|XX", "H2|SH"}));
    closeWindow(form);
}

// The printout and the workbook of one screen hold the records the grid shows, whatever changed in
// the database since the search (a re-analysis on another workstation, say), and the printed
// total is the sum of the minutes printed.
TEST_F(AbsenceViewWindowTest, PrintAndExportHoldTheRecordsShownWhateverChangedSinceTheSearch)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    click(form, "btnScan");
    const QStringList shown = shownRecords(form);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(totals(form), QStringList({"10", "45"})); // 645 minutes

    // After the search: one record's minutes change, one goes, one comes.
    ASSERT_TRUE(exec("UPDATE AbsentData SET TotalTime = 600 WHERE HolderNo = 'H2'"));
    ASSERT_TRUE(exec("DELETE FROM AbsentData WHERE HolderNo = 'H4'"));
    ASSERT_TRUE(exec("INSERT INTO AbsentData (HolderNo, ArrangeDate, AttendNo, TotalTime) VALUES ('H1', ?, 'EA', 45)",
                     {first.addDays(5)}));

    click(form, "btnOutput");
    const QJsonObject report = writtenReport();
    const QJsonArray fields = report.value("fields").toArray();
    const auto at = [&fields](const char* field) {
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).toString() == QLatin1String(field))
                return i;
        return -1;
    };
    QStringList printed;
    int printedMinutes = 0;
    for (const QJsonValue& row : report.value("rows").toArray()) {
        const QJsonArray values = row.toArray();
        const auto text = [&values](int column) {
            const QJsonValue value = values.at(column);
            return value.isDouble() ? QString::number(value.toDouble()) : value.toString();
        };
        printed << QStringList{text(at("HolderNo")), text(at("AttendNo")), text(at("ArrangeDate")),
                               text(at("TotalTime"))}.join(u'|');
        printedMinutes += text(at("TotalTime")).toInt();
    }
    QStringList shownSorted = shown, printedSorted = printed;
    shownSorted.sort();
    printedSorted.sort();
    EXPECT_EQ(printedSorted, shownSorted) << "the report prints the records shown";
    EXPECT_EQ(printedMinutes, 645);
    // The pages: each department's count and minutes, and the total of both.
    QStringList texts;
    for (const QJsonValue& page : report.value("pages").toArray())
        for (const QJsonValue& text : page.toArray())
            texts << text.toString();
    EXPECT_TRUE(texts.contains("Office: 3   165")) << texts.join(" / ").toStdString();
    EXPECT_TRUE(texts.contains("Plant: 1   480")) << texts.join(" / ").toStdString();
    EXPECT_TRUE(texts.contains("Total: 10 h 45 min")) << texts.join(" / ").toStdString();
    EXPECT_TRUE(QFile::exists(QString::fromLocal8Bit(qgetenv("QZ_REPORT_OUTPUT")) + "/TimeAttendanceAbsenceView.pdf"));

    QTemporaryDir dir;
    const QString path = dir.filePath("absence.xlsx");
    qztest::answerFileDialog(path);
    click(form, "btnExport");
    ASSERT_EQ(lastMessage(), "DataExportOK");
    // The workbook's records: holder (column A), date (E) and minutes (I) below the header.
    const std::optional<QByteArray> sheet = reportdatatest::readZipMember(path, "xl/worksheets/sheet1.xml");
    const std::optional<QByteArray> strings = reportdatatest::readZipMember(path, "xl/sharedStrings.xml");
    ASSERT_TRUE(sheet && strings);
    QStringList shared;
    for (QXmlStreamReader xml(*strings); !xml.atEnd();)
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("t"))
            shared << xml.readElementText();
    std::map<int, QStringList> cells; // by row: A, E, I
    QString cell, kind;
    for (QXmlStreamReader xml(*sheet); !xml.atEnd();) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("c")) {
            cell = xml.attributes().value("r").toString();
            kind = xml.attributes().value("t").toString();
        } else if (xml.name() == QLatin1String("v")) {
            const QString value = xml.readElementText();
            const int row = cell.mid(1).toInt();
            if (row > 1 && QStringLiteral("AEI").contains(cell.at(0)))
                cells[row] << (kind == "s" ? shared.value(value.toInt()) : value);
        }
    }
    QStringList exported;
    for (const auto& [row, values] : cells)
        exported << values.join(u'|');
    QStringList expected;
    for (const QString& record : shown) {
        const QStringList parts = record.split(u'|');
        expected << QStringList{parts[0], parts[2], parts[3]}.join(u'|');
    }
    EXPECT_EQ(exported, expected) << "the workbook holds the records shown, in the grid's order";
    closeWindow(form);
}

TEST_F(AbsenceViewWindowTest, PrintingNeedsThePrintRightSearchAndExportDoNot)
{
    logInUser("clerk", {{"TimeAttendanceAbsenceViewR", 0x3F}});
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(enabled(form, "btnOutput"));
    EXPECT_TRUE(enabled(form, "btnScan"));
    EXPECT_TRUE(enabled(form, "btnExport"));
    closeWindow(form);
}

TEST_F(AbsenceViewWindowTest, TheExportSaysWhenTheWorkbookCannotBeWritten)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    QTemporaryDir dir;
    const auto exportTo = [&](const QString& path) {
        qztest::answerFileDialog(path, [](QFileDialog* dialog) {
            EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith("_Absence Data Export.xlsx"));
        });
        click(form, "btnExport");
    };
    // A folder holds the chosen name: the workbook cannot be written there.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.xlsx"));
    exportTo(dir.filePath("taken.xlsx"));
    EXPECT_EQ(shownMessages(), QStringList{"ExportFailed"});
    exportTo(dir.filePath("absence.xlsx"));
    EXPECT_EQ(shownMessages(), QStringList({"ExportFailed", "DataExportOK"}));
    QFile book(dir.filePath("absence.xlsx"));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    EXPECT_EQ(book.read(2), "PK");
    closeWindow(form);
}

TEST_F(AbsenceViewWindowTest, TheExportWritesTheMinutesAsNumbers)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath("absence.xlsx");
    qztest::answerFileDialog(path);
    click(form, "btnExport");
    ASSERT_EQ(lastMessage(), "DataExportOK");
    // The cells of the holder (column A) and of the minutes (column I) below the header: their
    // kind ("s" a text, "n" a number) and value.
    const std::optional<QByteArray> sheet = reportdatatest::readZipMember(path, "xl/worksheets/sheet1.xml");
    ASSERT_TRUE(sheet);
    QStringList holders, minutes;
    QString cell, kind;
    for (QXmlStreamReader xml(*sheet); !xml.atEnd();) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("c")) {
            cell = xml.attributes().value("r").toString();
            kind = xml.attributes().value("t").toString();
        } else if (xml.name() == QLatin1String("v") && cell.mid(1) != "1") {
            const QString value = xml.readElementText();
            if (cell.startsWith('A'))
                holders << (kind.isEmpty() ? "n" : kind);
            else if (cell.startsWith('I'))
                minutes << (kind.isEmpty() ? "n" : kind) + ':' + value;
        }
    }
    EXPECT_EQ(holders, QStringList({"s", "s", "s", "s"}));
    EXPECT_EQ(minutes, QStringList({"n:30", "n:120", "n:15", "n:480"}));
    closeWindow(form);
}
