// The flexible working-time window through its export, driven by its controls: the daily stages
// and the period sums as the report engine receives them, with the total of the rows shown; the
// rows of another workstation untouched; Cancel leaving the earlier rows; the exports with the
// least period of the box and a failed save said as such; the Print right.
#include "AttendanceWindowFixture.h"
#include "FolderListing.h"
#include "ProgressBox.h"
#include "ZipReader.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace attendancetest;

namespace {

class FlexibleWindowTest : public AttendanceWindowTest {
protected:
    void SetUp() override
    {
        AttendanceWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(seedOfficeAndPlant(
            {"INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D1', 1)",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H2', 'Bob', 'D2', 1)",
             "INSERT INTO DoorUnit (DoorNo, DoorName, AttendanceSelect) VALUES (1, 'Main', 1)",
             "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H1', '2026-04-06', '08:00:00', 1), "
             "('H1', '2026-04-06', '08:30:00', 1), ('H1', '2026-04-06', '12:00:00', 1), ('H1', '2026-04-06', '13:00:00', 1), "
             "('H1', '2026-04-06', '17:30:00', 1), ('H1', '2026-04-07', '09:00:00', 1), ('H1', '2026-04-07', '12:00:00', 1), "
             "('H2', '2026-04-06', '08:00:00', 1), ('H2', '2026-04-06', '16:00:00', 1), ('X9', '2026-04-06', '08:00:00', 1), "
             "('X9', '2026-04-06', '18:00:00', 1), ('', '2026-04-06', '07:00:00', 1), ('', '2026-04-06', '19:00:00', 1)",
             // another workstation's rows
             "INSERT INTO FlexibleWT (HolderNo, FDate, SumTotal, SessionKey) VALUES ('H2', '2026-04-06', '09:00', 'other')",
             "INSERT INTO FlexibleWTSum (HolderNo, SumTotal, SessionKey) VALUES ('H2', '999', 'other')"}));
    }

    QWidget* open()
    {
        EXPECT_EQ(run("ShowTimeAttendanceFlexibleWorkingTimeR"), 1);
        QWidget* form = window("frmTimeAttendanceFlexibleWorkingTime");
        EXPECT_NE(form, nullptr);
        return form;
    }

    // April 2026 through the month button, with the stage mode and least period given.
    static void choose(QWidget* form, const char* radio)
    {
        auto* button = form->findChild<QRadioButton*>(QLatin1String(radio));
        ASSERT_NE(button, nullptr) << radio;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        ASSERT_TRUE(button->isChecked()) << radio;
    }

    static void chooseApril(QWidget* form, const char* stages, const QString& leastPeriod)
    {
        choose(form, "rbDate");
        setDate(form, "dtpStart", QDate(2026, 1, 1));
        click(form, "btn4");
        choose(form, stages);
        auto* period = form->findChild<QLineEdit*>("edtPeriod");
        ASSERT_NE(period, nullptr);
        period->selectAll();
        QTest::keyClicks(period, leastPeriod);
    }

    // Each report row's values from the first column on, joined by "|".
    QStringList printed(const QString& templateBase, int first, int count) const
    {
        QStringList lines;
        for (const QJsonValue& row : reportRows(templateBase)) {
            QStringList values;
            for (int i = first; i < first + count; ++i)
                values << row.toArray().at(i).toString();
            lines << values.join(u'|');
        }
        return lines;
    }

    QString variable(const QString& templateBase, const char* name) const
    {
        QFile file(QString::fromLocal8Bit(qgetenv("QZ_REPORT_OUTPUT")) + u'/' + templateBase + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<no report>");
        return QJsonDocument::fromJson(file.readAll()).object().value("variables").toObject().value(name).toString();
    }
};

} // namespace

TEST_F(FlexibleWindowTest, ViewAllAndViewSumPrintTheirOwnRowsWithTheTotalOfTheRowsShown)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    chooseApril(form, "rabThree", "60");
    click(form, "btnView");
    // HolderName, then the table's columns HolderNo, FDate, AMS .. SumTotal, DayOfAWeek.
    EXPECT_EQ(printed("AttendanceFlexibleWorkingTime", 2, 14),
              QStringList({"Ann|H1|2026-04-06|08:00|12:00|13:00|17:30|||04:00|04:30||08:30|Mon",
                           "Ann|H1|2026-04-07|09:00|12:00|||||03:00|||03:00|Tue",
                           "Bob|H2|2026-04-06|08:00|16:00|||||08:00|||08:00|Mon"}));
    EXPECT_EQ(variable("AttendanceFlexibleWorkingTime", "labfinaltotal"), "0d19h30min"); // 8:30 + 3:00 + 8:00

    click(form, "btnViewSum");
    EXPECT_EQ(printed("AttendanceSumFlexibleWT", 2, 7),
              QStringList({"Ann|H1|2026-04-01|2026-04-30|690|11|30", "Bob|H2|2026-04-01|2026-04-30|480|8|0"}));
    EXPECT_EQ(variable("AttendanceSumFlexibleWT", "labfinaltotal"), "0d19h30min");
    EXPECT_TRUE(shownMessages().isEmpty());

    // The other workstation's rows stay; closing the window removes this one's.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM FlexibleWT WHERE SessionKey <> 'other'"), QStringList({"4"})); // X9 is not shown
    closeWindow(form);
    EXPECT_EQ(rows("SELECT SessionKey, HolderNo, SumTotal FROM FlexibleWT"), QStringList({"other|H2|09:00"}));
    EXPECT_EQ(rows("SELECT SessionKey, HolderNo, SumTotal FROM FlexibleWTSum"), QStringList({"other|H2|999"}));
}

TEST_F(FlexibleWindowTest, CancelLeavesTheRowsOfTheRunBefore)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    chooseApril(form, "rabSix", "60");
    click(form, "btnView");
    const QStringList before = rows("SELECT HolderNo, FDate, SumTotal FROM FlexibleWTSix ORDER BY HolderNo, FDate");
    ASSERT_EQ(before.size(), 4);
    chooseApril(form, "rabSix", "0");
    EXPECT_TRUE(qztest::cancelProgressDuring([&] { click(form, "btnView"); }));
    EXPECT_EQ(shownMessages(), QStringList({"FlexibleCancelled"}));
    EXPECT_EQ(rows("SELECT HolderNo, FDate, SumTotal FROM FlexibleWTSix ORDER BY HolderNo, FDate"), before);
    EXPECT_TRUE(enabled(form, "btnView"));
    // The busy cursor ends with the cancelled run, the second one's too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(qztest::cancelProgressDuring([&] { click(form, "btnViewSum"); }));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    closeWindow(form);
}

TEST_F(FlexibleWindowTest, TheExportsUseTheLeastPeriodOfTheBoxAndSayWhenTheSaveFails)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    chooseApril(form, "rabThree", "30");
    click(form, "btnExportSum");
    EXPECT_EQ(shownMessages(), QStringList({"RunViewFirst"}));

    QTemporaryDir dir;
    // Each export proposes a name of its own, so the second does not ask to overwrite the first.
    const auto proposed = [](QString* name) {
        return [name](QFileDialog* dialog) { *name = dialog->findChild<QLineEdit*>("fileNameEdit")->text(); };
    };
    QString detailName;
    QString sumName;
    qztest::answerFileDialog(dir.filePath("all.xlsx"), proposed(&detailName));
    click(form, "btnExport");
    EXPECT_EQ(lastMessage(), "DataExportOK");
    const std::optional<QByteArray> strings = reportdatatest::readZipMember(dir.filePath("all.xlsx"), "xl/sharedStrings.xml");
    ASSERT_TRUE(strings);
    // With 30 minutes 08:30 ends the first stage (60 would pass it over).
    EXPECT_TRUE(strings->contains("<t>00:30</t>"));

    click(form, "btnViewSum");
    // A folder nobody may write to: the box says what failed.
    qztest::answerFileDialog(QStringLiteral("/sys/flexible-sum.xlsx"), proposed(&sumName));
    click(form, "btnExportSum");
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    EXPECT_EQ(detailName, today + "_Flexible Detail Export.xlsx");
    EXPECT_EQ(sumName, today + "_Flexible Sum Export.xlsx");
    EXPECT_TRUE(lastMessage().startsWith("The workbook could not be written, so nothing was exported: cannot save /sys/flexible-sum.xlsx: "))
        << lastMessage().toStdString();
    EXPECT_FALSE(QFile::exists(QStringLiteral("/sys/flexible-sum.xlsx")));
    // A second export of the sums needs another View Sum.
    click(form, "btnExportSum");
    EXPECT_EQ(lastMessage(), "RunViewFirst");
    closeWindow(form);
}

TEST_F(FlexibleWindowTest, ARangeEndingBeforeItsStartIsRefusedAndDatesShowInTheSuitesFormat)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QDateEdit*>("dtpStart")->displayFormat(), "yyyy-MM-dd");
    // The 20th to the 5th of one month: refused, the end set to the start, nothing computed.
    choose(form, "rbDate");
    setDate(form, "dtpStart", QDate(2026, 4, 20));
    setDate(form, "dtpEnd", QDate(2026, 4, 5));
    click(form, "btnView");
    EXPECT_EQ(shownMessages(), QStringList({"WorkTimeDateInvalid"}));
    EXPECT_EQ(form->findChild<QDateEdit*>("dtpEnd")->date(), QDate(2026, 4, 20));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM FlexibleWT WHERE SessionKey <> 'other'"), QStringList({"0"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    chooseApril(form, "rabThree", "60");
    click(form, "btnView");
    EXPECT_EQ(variable("AttendanceFlexibleWorkingTime", "labyy"), "2026-04-01 ~ 2026-04-30");
    closeWindow(form);
}

TEST_F(FlexibleWindowTest, APunchWithoutATimeIsLeftOutAndCountedWhileEveryoneElseIsShown)
{
    ASSERT_TRUE(exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H1', '2026-04-07', '', 1), "
                     "('H2', '2026-04-08', '7:55:00', 1), ('H2', '2026-04-08', '17:05:00', 1)"));
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    chooseApril(form, "rabThree", "60");
    click(form, "btnView");
    EXPECT_EQ(shownMessages(), QStringList({"Punches left out because their time is no time of day: 1."}));
    // H2's unpadded times pair in the order of the day.
    EXPECT_EQ(printed("AttendanceFlexibleWorkingTime", 2, 14),
              QStringList({"Ann|H1|2026-04-06|08:00|12:00|13:00|17:30|||04:00|04:30||08:30|Mon",
                           "Ann|H1|2026-04-07|09:00|12:00|||||03:00|||03:00|Tue",
                           "Bob|H2|2026-04-06|08:00|16:00|||||08:00|||08:00|Mon",
                           "Bob|H2|2026-04-08|07:55|17:05|||||09:10|||09:10|Wed"}));
    closeWindow(form);
}

TEST_F(FlexibleWindowTest, OpeningDeletesTheWorkingTimeRowsOfHoldersGone)
{
    ASSERT_TRUE(exec("INSERT INTO WorkTimeData (HolderNo, YearNo) VALUES ('H1', 2026), ('H9', 2026)"));
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(value("SELECT COUNT(*) FROM WorkTimeData WHERE HolderNo = 'H9'"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM WorkTimeData WHERE HolderNo = 'H1'"), "1");
}

TEST_F(FlexibleWindowTest, TheDailyStagesNeedThePrintRight)
{
    logInUser("clerk", {{"TimeAttendanceFlexibleWorkingTimeR", 0x3F}});
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(enabled(form, "btnView"));
    EXPECT_FALSE(enabled(form, "btnExport"));
    EXPECT_TRUE(enabled(form, "btnViewSum"));
    EXPECT_TRUE(enabled(form, "btnExportSum"));
    closeWindow(form);
}
