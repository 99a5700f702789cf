// The leave windows and a holder number stored with a blank after it by older data ("H5 "), its
// leave stored under "H5": the entry window lists the leave, the leave copy to the holder chosen
// by itself adds one under the number as the holder stores it, and the summary of the holder
// sums both. On SQLite and, built for it, on a MariaDB server.
#include "EitherDatabase.h"

#include <QComboBox>
#include <QDate>
#include <QJsonArray>
#include <QTime>

using namespace qztest;

namespace {

class PaddedHolderLeave : public EitherDatabaseTest {
protected:
    PaddedHolderLeave() : EitherDatabaseTest(QStringLiteral("QZTimeAttendanceInput.so")) {}

    void SetUp() override
    {
        EitherDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        put("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES ('D1', 'Works', '', '')");
        put("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
            "('H1', 'Ann', 'D1', 1), ('H5 ', 'Eve', 'D1', 1)");
        put("DELETE FROM AttendType WHERE AttendNo = 'SL'");
        put("INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, Visible, AttendUnit, CountRatio) "
            "VALUES ('SL', 'Sick Leave', 16, 3, 3, 30, 1)");
        for (const auto& [holder, start] : {std::pair{"H1", "08:00"}, std::pair{"H5", "13:00"}})
            put("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, Unit, CountRatio, TotalTime, "
                "Reason, Confirm, DelMark) VALUES (?, ?, 'SL', ?, ?, 30, 1, 240, '', 0, 0)",
                {QString::fromLatin1(holder), day(2), QString::fromLatin1(start),
                 QTime::fromString(QString::fromLatin1(start)).addSecs(4 * 3600).toString(QStringLiteral("HH:mm"))});
    }

    // Day d of the current month.
    static QDate day(int d)
    {
        const QDate today = QDate::currentDate();
        return QDate(today.year(), today.month(), d);
    }

    // Opens a window through its export and shows the current month with its month button.
    QWidget* openMonth(const char* entry, const char* objectName, const char* monthButton)
    {
        EXPECT_EQ(run(entry), 1);
        QWidget* form = window(objectName);
        EXPECT_NE(form, nullptr);
        if (form)
            click(form, QByteArray(monthButton).append(QByteArray::number(QDate::currentDate().month())).constData());
        return form;
    }
};

} // namespace

TEST_F(PaddedHolderLeave, IsListedCopiedToAndSummed)
{
    QWidget* entry = openMonth("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave", "btnMonth");
    ASSERT_NE(entry, nullptr);
    click(entry, "btnScan");
    EXPECT_EQ(gridColumn(entry, "dgLeaveData", QStringLiteral("HolderNo")), QStringList({"H1", "H5"}));

    click(entry, "btnFirst");
    click(entry, "btnCopy");
    QWidget* copy = window("frmTimeAttendanceLeaveCopy");
    ASSERT_NE(copy, nullptr);
    clickRow(copy, "dbgAttendRule", QStringLiteral("H5"), true);
    click(copy, "btnOk");
    EXPECT_EQ(window("frmTimeAttendanceLeaveCopy"), nullptr) << "the copy window closes after the copy";
    EXPECT_EQ(stored("SELECT HolderNo, FromTime FROM LeaveData ORDER BY FromTime, HolderNo"),
              QStringList({"H1|08:00", "H5 |08:00", "H5|13:00"}));
    closeWindow(entry);

    QWidget* summary = openMonth("ShowTimeAttendanceLeaveStatisticalRU", "frmSumAbsentR", "btn");
    ASSERT_NE(summary, nullptr);
    click(summary, "rbHolder");
    auto* holders = summary->findChild<QComboBox*>("cmbHolder");
    ASSERT_NE(holders, nullptr);
    holders->setCurrentIndex(holders->findText(QStringLiteral("H5="), Qt::MatchStartsWith));
    emit holders->activated(holders->currentIndex());
    click(summary, "btnView");
    // Each row: department name and number, holder number and name, then a cell per type.
    QStringList summed;
    for (const QJsonValue& value : reportRows("SumAbsent")) {
        const QJsonArray row = value.toArray();
        QString line = row[2].toString();
        for (qsizetype k = 4; k < row.size(); ++k)
            if (!row[k].toString().isEmpty())
                line += QLatin1Char(' ') + row[k].toString();
        summed << line;
    }
    EXPECT_EQ(summed, QStringList({"H5 8h/2x"}));
    // The one box: the entry window closed after the copy tells of the records added.
    EXPECT_EQ(shownMessages(), QStringList({"AddEditLeaveData"}));
    closeWindow(summary);
}
