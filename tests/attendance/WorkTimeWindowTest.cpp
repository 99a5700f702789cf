// The working-time window through its export, driven by its controls: a year and a date range
// computed and printed (the engine's headless rows), the range check, the scope of one
// department, and the workbook of the stored rows read back in hours.
#include "AttendanceWindowFixture.h"
#include "FolderListing.h"
#include "ZipReader.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

using namespace attendancetest;
using qztest::mouseClick;
using qztest::typeOverAll;

namespace {

// The first sheet of a workbook, a row per line with its cells joined by "|" (texts resolved).
QStringList sheetRows(const QString& path)
{
    const std::optional<QByteArray> sheet = reportdatatest::readZipMember(path, "xl/worksheets/sheet1.xml");
    const std::optional<QByteArray> strings = reportdatatest::readZipMember(path, "xl/sharedStrings.xml");
    if (!sheet || !strings)
        return {};
    QStringList shared;
    for (QXmlStreamReader xml(*strings); !xml.atEnd();) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("t"))
            shared << xml.readElementText();
    }
    QStringList rows;
    QString type;
    for (QXmlStreamReader xml(*sheet); !xml.atEnd();) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            rows << QString();
        } else if (xml.name() == QLatin1String("c")) {
            type = xml.attributes().value("t").toString();
        } else if (xml.name() == QLatin1String("v")) {
            const QString value = xml.readElementText();
            QString& row = rows.last();
            row += (row.isEmpty() ? "" : "|") + (type == "s" ? shared.value(value.toInt()) : value);
        }
    }
    return rows;
}

class WorkTimeWindowTest : public AttendanceWindowTest {
protected:
    void SetUp() override
    {
        AttendanceWindowTest::SetUp();
        QString arrange = "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo";
        QString cells = ") VALUES ('H1', 2026, 3";
        for (int d = 1; d <= 31; ++d) {
            arrange += QStringLiteral(", Day%1").arg(d);
            cells += ", 'S1'";
        }
        const QByteArray arrangement = (arrange + cells + ")").toUtf8();
        ASSERT_NO_FATAL_FAILURE(seedOfficeAndPlant(
            {"INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D1', 1)",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H2', 'Bob', 'D2', 1)",
             "INSERT INTO DoorUnit (DoorNo, AttendanceSelect) VALUES (1, 1)",
             "INSERT INTO ShiftType (ShiftNo, TotalTime, FlexibleShift, StartTime1, EndTime1, StartTime2, EndTime2) "
             "VALUES ('S1', 510, 0, '08:00', '12:00', '13:00', '17:30')",
             arrangement.constData(),
             "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H1', '2026-03-02', '07:50:00', 1)",
             "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H1', '2026-03-02', '17:45:00', 1)",
             "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H1', '2026-04-01', '09:00:00', 1)",
             "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H1', '2026-04-01', '15:30:00', 1)",
             "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H2', '2026-04-01', '31:00:00', 1)"}));
    }

    QWidget* open()
    {
        EXPECT_EQ(run("ShowTimeAttendanceWorkingTimeR"), 1);
        QWidget* form = window("frmTimeAttendanceWorkingTime");
        EXPECT_NE(form, nullptr);
        return form;
    }

    static void choose(QWidget* form, const char* radio)
    {
        auto* button = form->findChild<QRadioButton*>(QLatin1String(radio));
        ASSERT_NE(button, nullptr) << radio;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        ASSERT_TRUE(button->isChecked()) << radio;
    }

    // The named fields of each report row, joined by "|".
    QStringList printed(const QString& templateBase, const QStringList& fields) const
    {
        static const QStringList head = {"DepartmentNo", "DepartmentName", "HolderNo", "HolderName", "YearNo",
                                         "SumArrangeTime", "SumActualTime"};
        const auto column = [](const QString& field) {
            if (head.contains(field))
                return int(head.indexOf(field));
            return field.startsWith("Arrange") ? 6 + field.mid(11).toInt() : 18 + field.mid(10).toInt();
        };
        QStringList lines;
        for (const QJsonValue& row : reportRows(templateBase)) {
            QStringList values;
            for (const QString& field : fields)
                values << row.toArray().at(column(field)).toString();
            lines << values.join(u'|');
        }
        return lines;
    }
};

} // namespace

TEST_F(WorkTimeWindowTest, AYearIsComputedAndPrintedForTheChosenScope)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(comboItems(form, "cmbDepartment"), QStringList({"Office", "Plant"}));
    typeOverAll(form, "cmbYear", "2026");
    click(form, "btnView");
    // The punch whose time is none is left out, and the window says so.
    ASSERT_EQ(shownMessages().size(), 1);
    EXPECT_EQ(script->shown()[0].messageText, "Punches left out because their time is no time of day: 1.");
    const QStringList fields = {"DepartmentNo", "HolderNo", "YearNo", "SumArrangeTime", "SumActualTime",
                                "ArrangeTime3", "ActualTime3", "ActualTime4"};
    EXPECT_EQ(printed("AttendanceWorkingTime", fields),
              QStringList({"D1|H1|2026|15810|900|15810|510|390", "D2|H2|2026|0|0|0|0|0"}));
    EXPECT_EQ(rows("SELECT HolderNo, ArrangeTime3, ActualTime3, ActualTime4, SumActualTime FROM WorkTimeData"),
              QStringList({"H1|15810|510|390|900", "H2|0|0|0|0"}));

    // One department: only its holders are computed and printed.
    ASSERT_TRUE(exec("UPDATE WorkTimeData SET ActualTime3 = 7"));
    choose(form, "rbDepartment");
    chooseItem(form, "cmbDepartment", 1);
    click(form, "btnView");
    EXPECT_EQ(printed("AttendanceWorkingTime", fields), QStringList({"D2|H2|2026|0|0|0|0|0"}));
    EXPECT_EQ(rows("SELECT HolderNo, ActualTime3, SumActualTime FROM WorkTimeData"),
              QStringList({"H1|7|397", "H2|0|0"}));
    closeWindow(form);
}

// A department taken from the user while the window is open is no choice any more, and a holder
// of it is refused by name: nothing is computed or printed for them.
TEST_F(WorkTimeWindowTest, ADepartmentTakenFromTheUserMeanwhileIsNoChoice)
{
    struct Case { const char* scope; bool holder; QString refusal; };
    const Case cases[] = {{"rbDepartment", false, "WorkTimeNoChoice"}, {"rabHolder", true, holderRefusal("H2")}};
    logInUser("clerk", {{"TimeAttendanceWorkingTimeR", 0x40}});
    for (const Case& c : cases) {
        ASSERT_TRUE(exec("DELETE FROM UserRightDept WHERE UserID = 'clerk'"));
        restrictUser("clerk", {"D1", "D2"});
        QWidget* form = open();
        ASSERT_NE(form, nullptr);
        typeOverAll(form, "cmbYear", "2026");
        choose(form, c.scope);
        chooseItem(form, "cmbDepartment", 1);
        if (c.holder) {
            chooseItem(form, "cmbHolder", 0);
            EXPECT_EQ(form->findChild<QComboBox*>("cmbHolder")->currentText().left(2), "H2");
        }
        ASSERT_TRUE(exec("DELETE FROM UserRightDept WHERE UserID = 'clerk' AND DepartmentNo = 'D2'"));
        click(form, "btnView");
        EXPECT_EQ(lastMessage(), c.refusal) << c.scope;
        EXPECT_FALSE(reportWritten("AttendanceWorkingTime")) << c.scope;
        EXPECT_EQ(rows("SELECT COUNT(*) FROM WorkTimeData"), QStringList({"0"})) << c.scope;
        closeWindow(form);
    }
}

TEST_F(WorkTimeWindowTest, ADateRangeEndingBeforeItsStartIsRefused)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    choose(form, "rbDate");
    setDate(form, "dtpStart", QDate(2026, 3, 10));
    setDate(form, "dtpEnd", QDate(2026, 3, 5));
    click(form, "btnView");
    EXPECT_EQ(shownMessages(), QStringList({"WorkTimeDateInvalid"}));
    EXPECT_EQ(form->findChild<QDateEdit*>("dtpEnd")->date(), QDate(2026, 3, 10));
    EXPECT_EQ(value("SELECT COUNT(*) FROM WorkTimeData"), "0");

    setDate(form, "dtpEnd", QDate(2026, 3, 31));
    click(form, "btnView");
    EXPECT_EQ(printed("AttendanceWorkingTimeByDate", {"HolderNo", "SumArrangeTime", "SumActualTime"}),
              QStringList({"H1|11220|0", "H2|0|0"}));
    closeWindow(form);
}

// The year and the end date typed as the latest the boxes take: the punches of the last day
// are read and counted.
TEST_F(WorkTimeWindowTest, APeriodEndingOnTheLatestDateTheBoxesTakeCountsItsLastDay)
{
    ASSERT_TRUE(exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H1', '9999-12-31', '09:00:00', 1), "
                     "('H1', '9999-12-31', '15:30:00', 1)"));
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    typeOverAll(form, "cmbYear", "9999");
    click(form, "btnView");
    EXPECT_EQ(printed("AttendanceWorkingTime", {"HolderNo", "YearNo", "ActualTime12", "SumActualTime"}),
              QStringList({"H1|9999|390|390", "H2|9999|0|0"}));
    choose(form, "rbDate");
    typeOverAll(form, "dtpStart", "9999-12-31");
    typeOverAll(form, "dtpEnd", "9999-12-31");
    ASSERT_EQ(form->findChild<QDateEdit*>("dtpEnd")->date(), QDate(9999, 12, 31));
    ASSERT_EQ(form->findChild<QDateEdit*>("dtpEnd")->maximumDate(), QDate(9999, 12, 31)) << "the last day the boxes take";
    click(form, "btnView");
    EXPECT_EQ(printed("AttendanceWorkingTimeByDate", {"HolderNo", "YearNo", "SumActualTime"}),
              QStringList({"H1|9999|390", "H2|9999|0"}));
    EXPECT_EQ(shownMessages(), QStringList());
    closeWindow(form);
}

TEST_F(WorkTimeWindowTest, TheExportWritesTheStoredRowsInHours)
{
    ASSERT_TRUE(exec("INSERT INTO WorkTimeData (HolderNo, YearNo, ArrangeTime1, ActualTime1, ActualTime12, "
                     "SumArrangeTime, SumActualTime) VALUES ('H1', 2026, 90, 100, 30, 90, 130)"));
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    typeOverAll(form, "cmbYear", "2026");
    QTemporaryDir dir;
    const auto exportTo = [&](const QString& path) {
        qztest::answerFileDialog(path);
        click(form, "btnExport");
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.xlsx"));
    exportTo(dir.filePath("taken.xlsx"));
    EXPECT_EQ(shownMessages(), QStringList({"ExportFailed"}));
    exportTo(dir.filePath("year.xlsx"));
    EXPECT_EQ(shownMessages(), QStringList({"ExportFailed", "DataExportOK"}));
    const QStringList sheet = sheetRows(dir.filePath("year.xlsx"));
    ASSERT_EQ(sheet.size(), 2);
    EXPECT_EQ(sheet[0].split(u'|').size(), 28);
    // Arranged before worked and the totals after month 12, as the printed report shows them.
    EXPECT_TRUE(sheet[0].startsWith("Holder No.|Holder Name|Arranged 1|Worked 1|Arranged 2"))
        << sheet[0].toStdString();
    EXPECT_TRUE(sheet[0].endsWith("|Arranged 12|Worked 12|Arranged Total|Worked Total")) << sheet[0].toStdString();
    // Months 2 to 11 hold no minutes.
    // The hours as the report prints them, with two decimals.
    EXPECT_EQ(sheet[1], "H1|Ann|1.5|1.67|" + QStringList(20, "0").join(u'|') + "|0|0.5|1.5|2.17");

    choose(form, "rbDate");
    exportTo(dir.filePath("range.xlsx"));
    EXPECT_EQ(sheetRows(dir.filePath("range.xlsx")),
              QStringList({"Holder No.|Holder Name|Year|Arranged Total|Worked Total", "H1|Ann|2026|1.5|2.17"}));
    closeWindow(form);
}

TEST_F(WorkTimeWindowTest, TheWorkbookHasThePrintedColumnsInThePrintedOrder)
{
    const struct {
        const char* mode;
        const char* templateBase;
    } cases[] = {
        {"rbYear", "AttendanceWorkingTime"},
        {"rbDate", "AttendanceWorkingTimeByDate"},
    };
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        choose(form, c.mode);
        if (QLatin1String(c.mode) == QLatin1String("rbYear")) {
            typeOverAll(form, "cmbYear", "2026");
        } else {
            setDate(form, "dtpStart", QDate(2026, 3, 1));
            setDate(form, "dtpEnd", QDate(2026, 4, 30));
        }
        mouseClick(form, "btnView");
        // The printed page: the title, the column titles, then Office's heading and its holder.
        QFile printed(QString::fromLocal8Bit(qgetenv("QZ_REPORT_OUTPUT")) + "/" + c.templateBase + ".json");
        ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
        const QStringList texts =
            QJsonDocument::fromJson(printed.readAll()).object().value("pages").toArray().at(0).toVariant().toStringList();
        const qsizetype office = texts.indexOf("D1  Office");
        ASSERT_GT(office, 1) << texts.join(u'|').toStdString();
        QStringList titles = texts.mid(1, office - 1);
        // A month's number stands above its two columns.
        titles.removeIf([](const QString& title) { return QRegularExpression("^\\d+$").match(title).hasMatch(); });
        const QStringList printedRow = texts.mid(office + 1, titles.size());

        const QString file = dir.filePath(QStringLiteral("%1.xlsx").arg(c.mode));
        qztest::answerFileDialog(file);
        mouseClick(form, "btnExport");
        ASSERT_EQ(lastMessage(), "DataExportOK");
        const QStringList sheet = sheetRows(file);
        ASSERT_GE(sheet.size(), 2);
        EXPECT_EQ(sheet[0].split(u'|'), titles);
        // Office's holder: the same values under the same titles (the sheet holds numbers).
        const QStringList exported = sheet[1].split(u'|');
        ASSERT_EQ(exported.size(), printedRow.size()) << sheet[1].toStdString();
        EXPECT_EQ(exported.mid(0, 2), printedRow.mid(0, 2));
        for (qsizetype i = 2; i < exported.size(); ++i)
            EXPECT_DOUBLE_EQ(exported[i].toDouble(), printedRow[i].toDouble()) << titles[i].toStdString();
    }
    closeWindow(form);
}

TEST_F(WorkTimeWindowTest, AnEmptyOrZeroYearIsRefusedByNameAndAnEmptyExportIsNoSuccess)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    // Nothing here gets as far as a file dialog; one that shows is cancelled and counted.
    int dialogs = 0;
    QTimer cancelDialogs;
    QObject::connect(&cancelDialogs, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            dialog->reject();
        }
    });
    cancelDialogs.start(5);
    for (const QString& year : {QString(), QStringLiteral("0")}) {
        const QString refused = QStringLiteral("The year \"%1\" is not a year. Choose a year from the list or type one, "
                                               "such as 2026.").arg(year);
        // The year box emptied, then typed into.
        auto* box = form->findChild<QComboBox*>("cmbYear");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, year);
        QTest::keyClick(box, Qt::Key_Tab);
        ASSERT_EQ(box->currentText(), year);
        click(form, "btnView");
        EXPECT_EQ(lastMessage(), refused);
        click(form, "btnExport");
        EXPECT_EQ(lastMessage(), refused);
    }
    EXPECT_EQ(shownMessages().size(), 4);
    // A year without stored rows has nothing to export: no workbook, no success.
    typeOverAll(form, "cmbYear", "2025");
    click(form, "btnExport");
    EXPECT_EQ(lastMessage(), "ReportNoData");
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM WorkTimeData"), "0");
    closeWindow(form);
}

TEST_F(WorkTimeWindowTest, ARangeAcrossTheYearEndPrintsEachRowWithItsYear)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    choose(form, "rbDepartment");
    chooseItem(form, "cmbDepartment", 0);
    choose(form, "rbDate");
    setDate(form, "dtpStart", QDate(2025, 12, 20));
    setDate(form, "dtpEnd", QDate(2026, 3, 31));
    click(form, "btnView");
    EXPECT_EQ(printed("AttendanceWorkingTimeByDate", {"HolderNo", "YearNo", "SumArrangeTime", "SumActualTime"}),
              QStringList({"H1|2025|0|0", "H1|2026|15810|510"}));
    // The printed rows say which year each is.
    QFile file(QString::fromLocal8Bit(qgetenv("QZ_REPORT_OUTPUT")) + "/AttendanceWorkingTimeByDate.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList texts;
    for (const QJsonValue& page : QJsonDocument::fromJson(file.readAll()).object().value("pages").toArray())
        for (const QJsonValue& text : page.toArray())
            texts << text.toString();
    const QString rowsPrinted = texts.join(u'|');
    EXPECT_TRUE(rowsPrinted.contains("H1|Ann|2025|0|0|H1|Ann|2026|263.50|8.50")) << rowsPrinted.toStdString();
    closeWindow(form);
}

TEST_F(WorkTimeWindowTest, TheSupervisorReportRecomputesOnlyItsHolderAndPrintsTheMonthsHours)
{
    ASSERT_TRUE(exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D3', 'Store')"));
    ASSERT_TRUE(exec("INSERT INTO WorkTimeData (HolderNo, YearNo, ArrangeTime1, ActualTime3, SumActualTime) VALUES "
                     "('H1', 2026, 99, 0, 0), ('H2', 2026, 0, 7, 0), ('H9', 2026, 0, 0, 0)"));
    ASSERT_TRUE(exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, TotalTime) VALUES "
                     "('H1', '2026-03-05', 'AJ', 90), ('H1', '2026-03-01', 'AJ', 600)"));
    ASSERT_TRUE(exec("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime) VALUES ('H1', '2026-03-10', 'SH', 60)"));
    EXPECT_EQ(run("ShowTimeAttendanceSupervisorR"), 1);
    QWidget* form = window("frmTimeAttendanceSupervisor");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(value("SELECT COUNT(*) FROM WorkTimeData WHERE HolderNo = 'H9'"), "0"); // its holder is gone
    EXPECT_EQ(comboItems(form, "cmbHolder"), QStringList({"H1=Ann"}));
    chooseItem(form, "cmbDepartment", 2);
    EXPECT_TRUE(form->findChild<QWidget*>("pnlMsgNoHolder")->isVisible());
    EXPECT_EQ(qztest::labelText(form, "pnlMsgNoHolder"), "No holder of this department is on service.");
    click(form, "btnView");
    chooseItem(form, "cmbDepartment", 0);
    setDate(form, "dtpStart", QDate(2026, 3, 2));
    setDate(form, "dtpEnd", QDate(2027, 4, 15));
    chooseItem(form, "cmbHolder", 0);
    click(form, "btnView");
    EXPECT_EQ(shownMessages(), QStringList({"WorkTimeNoChoice", "WorkTimeOneYear"}));
    EXPECT_EQ(form->findChild<QDateEdit*>("dtpEnd")->date(), QDate(2026, 3, 2));

    setDate(form, "dtpEnd", QDate(2026, 4, 15));
    click(form, "btnView");
    EXPECT_EQ(shownMessages().size(), 2);
    // The holder's whole months are computed anew; every other row keeps its months and gets
    // the sum of the chosen ones.
    EXPECT_EQ(rows("SELECT HolderNo, ArrangeTime1, ArrangeTime3, ActualTime3, ActualTime4, SumActualTime FROM WorkTimeData "
                   "ORDER BY HolderNo"),
              QStringList({"H1|0|15810|510|390|900", "H2|0|0|7|0|7"}));
    EXPECT_EQ(printed("AttendanceSupervisor", {"HolderNo", "ArrangeTime3", "ActualTime3", "ActualTime4"}),
              QStringList({"H1|15810|510|390"}));
    QFile file(QString::fromLocal8Bit(qgetenv("QZ_REPORT_OUTPUT")) + "/AttendanceSupervisor.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject variables = QJsonDocument::fromJson(file.readAll()).object().value("variables").toObject();
    QStringList shown;
    for (const char* name : {"ottotal2", "ottotal3", "ot3", "leave3_1", "leavetotal3_1", "leave3_2", "ottotal4", "ot4"})
        shown << QString::fromLatin1(name) + '=' + variables.value(name).toString();
    EXPECT_EQ(shown, QStringList({"ottotal2=", "ottotal3=1.5", "ot3=OverTime", "leave3_1=Annual Holiday", "leavetotal3_1=1",
                                  "leave3_2=", "ottotal4=0", "ot4="}));
    closeWindow(form);
}
