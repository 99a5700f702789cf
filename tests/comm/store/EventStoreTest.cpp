// The event store on the template database (and on MariaDB): events read from simulated
// controllers end in their tables, unknown channels get one row, holders come from the cards,
// anti-passback commands for the group, offline and online records, and a database that fails
// in the middle of a batch: nothing acknowledged that is not stored, nothing stored twice.
#include "EventStore.h"
#include "EventStoreWorker.h"
#include "SimController.h"

#include "FileSizeLimit.h"
#include "TwoWorkstations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qz::com;
using qz::devsim::SimController;
using qz::devsim::SimTime;

namespace {

// A step that this process's fdatasync runs before it syncs the given file (see below).
std::mutex g_syncStepMutex;
QString g_syncStepFile;
std::function<void()> g_syncStep;

// Sets the step the next sync of the file runs first, once: another program acting while lines
// are on their way to the disk.
void beforeNextSyncOf(const QString& file, std::function<void()> step)
{
    const std::lock_guard lock(g_syncStepMutex);
    g_syncStepFile = file;
    g_syncStep = std::move(step);
}

// Where a child process ends itself among its writes into the files of a folder (the export
// folder), once armed: nowhere (its writes there are only counted), at its next write there,
// halfway through that write (a kill stops a write between two pages of the file), or before its
// next sync there.
enum class KillStep { None, Count, Write, HalfWrite, Sync };
std::atomic<KillStep> g_killStep{KillStep::None};
std::string g_killFolder; // its canonical path with a "/", set before the step is armed
std::atomic<int> g_writesInKillFolder{0};

// Arms the step in this process for the files under the folder; nothing when there is no such
// folder (the test then sees the process end on its own).
void killAt(KillStep step, const QString& folder)
{
    const QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        return;
    g_killFolder = QFile::encodeName(path + QLatin1Char('/')).toStdString();
    g_writesInKillFolder = 0;
    g_killStep = step;
}

// Whether the descriptor is open on a file under the armed folder.
bool inKillFolder(int fd)
{
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
    return n > 0 && std::string_view(path, std::size_t(n)).starts_with(g_killFolder);
}

} // namespace

// The system's fdatasync as the code under test calls it, with the step set for the file the
// descriptor is open on run first, and the process killed when that is its armed step.
extern "C" int fdatasync(int fd)
{
    static const auto systemSync = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fdatasync"));
    if (g_killStep == KillStep::Sync && inKillFolder(fd))
        ::kill(::getpid(), SIGKILL);
    std::function<void()> step;
    {
        const std::lock_guard lock(g_syncStepMutex);
        struct stat opened {};
        struct stat named {};
        if (g_syncStep && ::fstat(fd, &opened) == 0 && ::stat(QFile::encodeName(g_syncStepFile).constData(), &named) == 0
            && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            step = std::exchange(g_syncStep, nullptr);
    }
    if (step)
        step();
    return systemSync(fd);
}

// The system's write as the code under test calls it, the process killed at its armed step.
extern "C" ssize_t write(int fd, const void* bytes, size_t size)
{
    static const auto systemWrite = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(::dlsym(RTLD_NEXT, "write"));
    const KillStep step = g_killStep;
    if (step != KillStep::None && inKillFolder(fd)) {
        ++g_writesInKillFolder;
        if (step == KillStep::HalfWrite)
            systemWrite(fd, bytes, size / 2);
        if (step == KillStep::Write || step == KillStep::HalfWrite)
            ::kill(::getpid(), SIGKILL);
    }
    return systemWrite(fd, bytes, size);
}

namespace {

const QDateTime kNow(QDate(2024, 3, 5), QTime(8, 31, 0));
const SimTime kWhen{2024, 3, 5, 8, 30, 15};
using Rows = std::vector<std::string>;

class EventStoreTest : public qztest::TwoWorkstations {
protected:
    EventStoreTest()
        : TwoWorkstations("devstore", {"DeviceUnit", "DoorUnit", "DIUnit", "CardData", "KM490Door", "IOData", "DIDOData",
                                       "AlarmData", "CommunicationError", "DeviceEventMark", "IODataExportLine", "LeaveData",
                                       "HolderData", "DepartmentData"})
    {
    }

    void SetUp() override
    {
        TwoWorkstations::SetUp();
        if (IsSkipped())
            return;
        exec(db, QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, MapNo, DeviceID, DeviceTypeNo) "
                                "VALUES (5, 'Gate', 3, 12, 3)"));
        exec(db, QStringLiteral("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'Main', 5, 1)"));
        exec(db, QStringLiteral("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (2, 'Side', 5, 2)"));
        exec(db, QStringLiteral("INSERT INTO CardData (CardNo, HolderNo) VALUES (12345, 'A001 ')"));
        openStore();
    }

    void TearDown() override
    {
        store.reset();
        TwoWorkstations::TearDown();
    }

    // The database refuses every punch of card 666 ("disk gone"), as a failing disk would.
    void failPunchesOfCard666()
    {
#ifdef QZ_TEST_MARIADB
        exec(db, QStringLiteral("CREATE TRIGGER devstore_fail BEFORE INSERT ON IOData FOR EACH ROW BEGIN IF NEW.CardNo = 666 "
                                "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'disk gone'; END IF; END"));
#else
        exec(db, QStringLiteral("CREATE TRIGGER devstore_fail BEFORE INSERT ON IOData WHEN NEW.CardNo = 666 "
                                "BEGIN SELECT RAISE(ABORT, 'disk gone'); END"));
#endif
    }

    void openStore(std::function<QString()> user = {})
    {
        store.reset();
        EventStoreOptions options;
        options.retryWaitMs = 0;
        options.quarantineFile = journal();
        options.now = [] { return kNow; };
        options.loginUserId = std::move(user);
        store = std::make_unique<EventStore>(db.connectionName(), QStringLiteral("devstore_worker"), options);
        ASSERT_TRUE(store->isOpen());
    }

    QString journal() const { return m_dir.filePath(QStringLiteral("quarantine.jsonl")); }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    // A worker on the test's database, its quarantine journal and its program folder.
    EventStoreWorker::Settings workerSettings() const
    {
        EventStoreWorker::Settings settings;
        settings.sourceConnection = db.connectionName();
        settings.connectionName = QStringLiteral("devstore_worker");
        settings.store.quarantineFile = journal();
        settings.programIni = folder() + QStringLiteral("QZMain.ini");
        settings.programFolder = folder();
        return settings;
    }

    // Switches the IO data export file on, into the folder IOData of the program folder.
    void writeExportIni(const QString& more = {}) const
    {
        QFile ini(folder() + QStringLiteral("QZMain.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[IODataExport]\nAutoExport=1\nExportPath=%1IOData/\n").arg(folder()).toUtf8() + more.toUtf8());
    }

    // No punch stored, no export line pending, no export file written, and the export switched
    // on: the start of each case of the export tests.
    void startExportAfresh()
    {
        for (const char* table : {"IOData", "DeviceEventMark", "IODataExportLine"})
            exec(db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        QDir(folder() + QStringLiteral("IOData")).removeRecursively();
        writeExportIni();
    }

    // A file where the folder of March 2024 of the export should be, so that its lines wait; its
    // path.
    QString blockMonthFolder() const
    {
        const QString month = folder() + QStringLiteral("IOData/202403");
        QDir().mkpath(folder() + QStringLiteral("IOData"));
        QFile blocker(month);
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly)) << month.toStdString();
        return month;
    }

    // The export file of 5 March 2024, the day of the punches here.
    QString dayFile() const { return folder() + QStringLiteral("IOData/202403/05.txt"); }

    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Card 12345 of holder A001 punching in at door channel 1 of controller 5 (ID 12).
    static CollectedEvent punchAt(int hour, int minute, int second)
    {
        CollectedEvent e = event(5, 3, 11, 1, 12345);
        e.record.hour = hour;
        e.record.minute = minute;
        e.record.second = second;
        return e;
    }

    // Its line under the defaults, with its line end.
    static QByteArray lineAt(const char* time)
    {
        return QStringLiteral(",0005,,,0012,,,0001,,,012345,,,,,,A001,,,2024/03/05,,,%1,,,11,,,,,,,\r\n")
            .arg(QLatin1String(time))
            .toUtf8();
    }

    // A punch as the notices of the export file name it, and the same of a line of it under the
    // defaults: its controller and time.
    static QString punchKey(int deviceNo, const QString& time) { return QStringLiteral("%1 %2").arg(deviceNo).arg(time); }
    static QString keyOfLine(const QByteArray& line)
    {
        const QStringList fields = QString::fromUtf8(line).split(QStringLiteral(",,,"));
        return fields.size() > 7 ? punchKey(fields.at(0).mid(1).toInt(), fields.at(7)) : QString::fromUtf8(line);
    }
    // The punches the notices name, by key, each as often as it is named, in the notices that
    // contain the text.
    static std::map<QString, int> namedIn(const QStringList& notices, const QString& text)
    {
        static const QRegularExpression punch(QStringLiteral("controller (\\d+), card \\d+, \\S+ (\\S+), code"));
        std::map<QString, int> named;
        for (const QString& notice : notices.filter(text))
            for (auto match = punch.globalMatch(notice); match.hasNext();) {
                const QRegularExpressionMatch m = match.next();
                ++named[punchKey(m.captured(1).toInt(), m.captured(2))];
            }
        return named;
    }

    // A worker's handler that adds its notices to the file, one a line, as they come (a child
    // process may be killed at any moment).
    static EventStoreWorker::Handler noticesInto(const QString& file)
    {
        return [file](const std::vector<CollectedEvent>&, const StoreOutcome&, const QStringList& notices) {
            QFile out(file);
            if (!notices.isEmpty() && out.open(QIODevice::WriteOnly | QIODevice::Append))
                out.write((notices.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        };
    }
    QStringList noticesIn(const QString& file) const
    {
        return QString::fromUtf8(contents(file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Stores the punch with its line noted, as the worker does, and stops before the line is
    // written: the program ended right after the commit.
    void storeWithoutWritingItsLine(const CollectedEvent& punch)
    {
        IoDataExport exporter(folder() + QStringLiteral("QZMain.ini"), folder(), *store);
        const StoreOutcome outcome = store->store({punch}, [&](const std::vector<StoredPunch>& punches,
                                                               ExportLineChanges& changes) { exporter.plan(punches, changes); });
        ASSERT_TRUE(outcome.mayAcknowledge);
    }

    // Runs body in a child process, which ends with body's result unless body ends it otherwise;
    // the wait status. The body reports by its result: the test's checks live in this process.
    static int inChildProcess(const std::function<int()>& body)
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(body());
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }

    int journalLines() const
    {
        QFile file(journal());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }

    QVariant scalar(const QString& sql)
    {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(sql) && query.next()) << sql.toStdString();
        return query.value(0);
    }

    // The rows of a query, each as its fields joined by "|".
    std::vector<std::string> rows(const QString& sql)
    {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        std::vector<std::string> result;
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < query.record().count(); ++i) {
                const QVariant value = query.value(i);
                // Card numbers are whole numbers in floating columns.
                fields << (value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'f', 0) : value.toString());
            }
            result.push_back(fields.join(QLatin1Char('|')).toStdString());
        }
        return result;
    }

    // One poll of each controller as the engine makes it: the oldest record of each that has
    // one, read without removing it.
    static std::vector<CollectedEvent> poll(const std::vector<std::pair<int, SimController*>>& controllers)
    {
        std::vector<CollectedEvent> batch;
        for (const auto& [deviceNo, sim] : controllers) {
            const std::string body = sim->replyBody("IA");
            if (body.empty())
                continue;
            const qz::device::DeviceProfile profile{sim->deviceTypeNo(), 0, false};
            const auto record = qz::device::decodeEvent(profile, qz::device::EventRead::Remove, body);
            EXPECT_TRUE(record.has_value()) << body;
            if (record)
                batch.push_back({deviceNo, sim->deviceTypeNo(), *record, {}});
        }
        return batch;
    }

    // The records of a stored batch are removed from their controllers.
    static void acknowledge(const std::vector<CollectedEvent>& batch,
                            const std::vector<std::pair<int, SimController*>>& controllers)
    {
        for (const CollectedEvent& event : batch)
            for (const auto& [deviceNo, sim] : controllers)
                if (deviceNo == event.deviceNo)
                    sim->replyBody("IB");
    }

    // Polls and stores until the controllers are empty or a batch is not stored.
    StoreOutcome collect(const std::vector<std::pair<int, SimController*>>& controllers)
    {
        StoreOutcome last;
        for (std::vector<CollectedEvent> batch = poll(controllers); !batch.empty(); batch = poll(controllers)) {
            last = store->store(batch);
            if (!last.mayAcknowledge)
                break;
            acknowledge(batch, controllers);
        }
        return last;
    }

    static CollectedEvent event(int deviceNo, int deviceTypeNo, int code, int unit, std::uint32_t card = 0, int extra = 0)
    {
        CollectedEvent e;
        e.deviceNo = deviceNo;
        e.deviceTypeNo = deviceTypeNo;
        e.record.door = unit;
        e.record.card = card;
        e.record.year = 2024;
        e.record.month = 3;
        e.record.day = 5;
        e.record.hour = 8;
        e.record.minute = 30;
        e.record.second = 15;
        e.record.event = code;
        e.record.extra = extra;
        return e;
    }

    std::unique_ptr<EventStore> store;

private:
    QTemporaryDir m_dir;
};

TEST_F(EventStoreTest, EventsOfEveryCodeFromTheSimulatorEndInTheirTables)
{
    SimController sim(3, 12);
    // Punches: a known card, a card unknown to the site above 2^31, an invalid card (no holder
    // lookup), a new door channel 7 twice; door and input states; alarms on a new input 2;
    // messages that are acknowledged only.
    const struct {
        int door;
        std::uint32_t card;
        int code;
    } records[] = {{1, 12345, 11}, {2, 3000000000u, 12}, {1, 12345, 22}, {7, 12345, 13}, {7, 12345, 14},
                   {1, 0, 31},     {7, 0, 32},           {2, 0, 33},      {2, 0, 34},      {2, 0, 40},
                   {2, 0, 53},     {1, 0, 65}};
    for (const auto& r : records)
        sim.addEvent(qz::devsim::family3Record(r.door, kWhen, r.card, r.code, 0));

    const StoreOutcome last = collect({{5, &sim}});
    EXPECT_TRUE(last.mayAcknowledge) << last.error.toStdString();
    EXPECT_TRUE(sim.events().empty());

    EXPECT_EQ(rows(QStringLiteral("SELECT HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, No1, No2, No3, No4, "
                                  "ManualCard FROM IOData ORDER BY DataNo")),
              Rows({"A001|12345|2024-03-05|08:30:15|5|1|11|0|0|0|0|0",
                           "|3000000000|2024-03-05|08:30:15|5|2|12|0|0|0|0|0",
                           "|12345|2024-03-05|08:30:15|5|1|22|0|0|0|0|0",
                           "A001|12345|2024-03-05|08:30:15|5|3|13|0|0|0|0|0",
                           "A001|12345|2024-03-05|08:30:15|5|3|14|0|0|0|0|0"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT DeviceNo, DoorNo, DINo, DONo, IODate, IOTime, IOStatus FROM DIDOData ORDER BY DataNo")),
              Rows({"5|1|0|0|2024-03-05|08:30:15|1", "5|3|0|0|2024-03-05|08:30:15|2",
                           "5|0|1|0|2024-03-05|08:30:15|1", "5|0|1|0|2024-03-05|08:30:15|2"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT DeviceNo, UserID, DoorNo, No1, No2, No3, No4, IODate, IOTime, IOStatus FROM AlarmData "
                                  "ORDER BY DataNo")),
              Rows({"5||1|0|0|0|0|2024-03-05|08:30:15|0", "5||1|0|0|0|0|2024-03-05|08:30:15|13"}));
    // One row for each new channel, with the smallest free number.
    EXPECT_EQ(rows(QStringLiteral("SELECT DoorNo, DoorName, MapNo, DeviceNo, DoorChannel, EmergencyGroup IS NULL, Activate, "
                                  "OnImage, OffImage, ShowLeft, ShowTop, AttendanceSelect FROM DoorUnit WHERE DoorNo = 3")),
              Rows({"3|Gate-DOOR#12-7|3|5|7|1|0|4|3|105|200|1"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT DINo, DIName, MapNo, DeviceNo, DIChannel, Activate, OnImage, OffImage, ShowLeft, "
                                  "ShowTop FROM DIUnit")),
              Rows({"1|Gate-DI#12-2|3|5|2|0|1|1|35|120"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DoorUnit")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CommunicationError")).toInt(), 0);
}

TEST_F(EventStoreTest, StoredPunchesAreReportedForTheExportFile)
{
    const StoreOutcome outcome = store->store(
        {event(5, 3, 11, 1, 12345), event(5, 3, 31, 1), event(5, 2, 103, 1), event(5, 3, 27, 2, 777)});
    ASSERT_TRUE(outcome.mayAcknowledge);
    ASSERT_EQ(outcome.punches.size(), 2u);
    EXPECT_EQ(outcome.punches[0].holderNo, QStringLiteral("A001"));
    EXPECT_EQ(outcome.punches[0].doorNo, 1);
    EXPECT_EQ(outcome.punches[0].timeText, QStringLiteral("08:30:15"));
    EXPECT_EQ(outcome.punches[1].code, 27);
    EXPECT_EQ(outcome.punches[1].doorNo, 2);
    EXPECT_EQ(outcome.punches[1].card, 777u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IOData")).toInt(), 2);
}

// The holder text a type-2 controller reports for an invalid card is stored as it stands.
TEST_F(EventStoreTest, TheHolderAType2ControllerReportsIsStoredAsItStands)
{
    CollectedEvent invalid = event(5, 2, 22, 1, 12);
    invalid.reportedHolder = QStringLiteral("O'Brien' --");
    ASSERT_TRUE(store->store({invalid}).mayAcknowledge);
    EXPECT_EQ(rows(QStringLiteral("SELECT HolderNo, CardNo FROM IOData")), Rows({"O'Brien' --|12"}));
}

TEST_F(EventStoreTest, ANewChannelTakesTheSmallestFreeNumberWithinTheTables)
{
    const struct {
        const char* name;
        std::vector<int> used; // door numbers in use besides the two of the fixture
        bool full;             // 1..9999 all in use
        int expected;          // number of the new row; 0: none added
        std::vector<int> carried = {}; // numbers of removed doors that stored punches still carry
    } cases[] = {
        {"gap", {3, 5}, false, 4},
        {"after the last", {3, 4}, false, 5},
        {"tables full", {}, true, 0},
        {"a number a stored punch carries", {3}, false, 5, {4}},
        {"gaps that stored punches carry", {5}, false, 6, {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(db, QStringLiteral("DELETE FROM DoorUnit WHERE DoorNo > 2"));
        exec(db, QStringLiteral("DELETE FROM IOData"));
        {
            QSqlQuery insert(db);
            ASSERT_TRUE(db.transaction());
            insert.prepare(QStringLiteral("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (?, 9, ?)"));
            std::vector<int> numbers = c.used;
            for (int n = 3; c.full && n <= kHighestUnitNo; ++n)
                numbers.push_back(n);
            for (int n : numbers) {
                insert.bindValue(0, n);
                insert.bindValue(1, n);
                ASSERT_TRUE(insert.exec());
            }
            ASSERT_TRUE(db.commit());
        }
        for (int n : c.carried)
            exec(db, QStringLiteral("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
                                    "VALUES ('OLD', '2024-03-01', '08:00:00', 5, %1, 11)")
                         .arg(n));
        const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM DoorUnit")).toInt();
        const StoreOutcome outcome = store->store({event(5, 3, 11, 8, 12345), event(5, 3, 12, 8, 12345)});
        ASSERT_TRUE(outcome.mayAcknowledge) << outcome.error.toStdString();
        const int added = scalar(QStringLiteral("SELECT COUNT(*) FROM DoorUnit")).toInt() - before;
        EXPECT_EQ(added, c.expected ? 1 : 0);
        // The events are stored all the same, with door 1 when no row could be added.
        EXPECT_EQ(rows(QStringLiteral("SELECT DoorNo FROM IOData WHERE HolderNo <> 'OLD'")),
                  Rows(2, std::to_string(c.expected ? c.expected : 1)));
        EXPECT_EQ(outcome.notices.size(), c.expected ? 0 : 1);
    }
}

TEST_F(EventStoreTest, AntiPassbackCommandsGoToTheOtherControllersOfTheGroup)
{
    // Controller 5 (type 2) and 6, 7 in group 4 take part; 8 of group 4 has no anti-passback
    // door; 9 takes no part; 10 is of group 3.
    exec(db, QStringLiteral("UPDATE DeviceUnit SET DeviceTypeNo = 2, APBGroupNo = 4, APBEvenMove = 1 WHERE DeviceNo = 5"));
    for (const char* row : {"6, 4, 1", "7, 4, 1", "8, 4, 1", "9, 4, 0", "10, 3, 1"})
        exec(db, QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, APBGroupNo, APBEvenMove, DeviceTypeNo) VALUES (%1, 2)")
                     .arg(QLatin1String(row)));
    for (const char* row : {"5, 1, 2", "6, 60, 1", "7, 70, 3", "7, 71, 1", "8, 80, 4", "9, 90, 1", "10, 100, 1"})
        exec(db, QStringLiteral("INSERT INTO KM490Door (DeviceNo, DoorNo, APBLevel) VALUES (%1)").arg(QLatin1String(row)));
    exec(db, QStringLiteral("UPDATE CardData SET ExecAPB = '1' WHERE CardNo = 12345"));
    exec(db, QStringLiteral("INSERT INTO CardData (CardNo, HolderNo, ExecAPB) VALUES (123, 'A002', '1')"));
    exec(db, QStringLiteral("INSERT INTO CardData (CardNo, HolderNo, ExecAPB) VALUES (124, 'A003', '0')"));

    const struct {
        const char* name;
        CollectedEvent event;
        std::vector<std::pair<int, std::string>> expected;
    } cases[] = {
        {"seven digits", event(5, 2, 11, 1, 12345, 1), {{6, "HH00123451"}, {7, "HH00123451"}}},
        {"four digits", event(5, 2, 12, 1, 123, 0), {{6, "HH01230"}, {7, "HH01230"}}},
        {"card without anti-passback", event(5, 2, 11, 1, 124, 1), {}},
        {"door without anti-passback", event(5, 2, 11, 2, 12345, 1), {}},
        {"not an entry or exit", event(5, 2, 13, 1, 12345, 1), {}},
        {"not a type-2 controller", event(5, 3, 11, 1, 12345, 1), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StoreOutcome outcome = store->store({c.event});
        ASSERT_TRUE(outcome.mayAcknowledge) << outcome.error.toStdString();
        std::vector<std::pair<int, std::string>> sent;
        for (const AntiPassbackCommand& command : outcome.antiPassback)
            sent.emplace_back(command.deviceNo, command.body);
        EXPECT_EQ(sent, c.expected);
    }
    // An event more than three whole minutes old propagates nothing.
    CollectedEvent old = event(5, 2, 11, 1, 12345, 1);
    old.record.minute = 27;
    old.record.second = 0;
    EXPECT_TRUE(store->store({old}).antiPassback.empty());
}

TEST_F(EventStoreTest, OfflineAndOnlineRecordsNameTheLoggedInUserOrTheFallback)
{
    const struct {
        const char* name;
        std::function<QString()> user;
        const char* expected;
    } cases[] = {{"logged in", [] { return QStringLiteral("ADMIN"); }, "ADMIN"}, {"nobody", {}, kFallbackUserId}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(db, QStringLiteral("DELETE FROM CommunicationError"));
        openStore(c.user);
        ASSERT_TRUE(store->store({event(5, 3, 91, 0), event(5, 3, 92, 0)}).mayAcknowledge);
        EXPECT_EQ(rows(QStringLiteral("SELECT DeviceNo, ModuleNo, UserID, No1, No2, CommunicationDate, CommunicationTime, "
                                      "CommunicationErrorStatus FROM CommunicationError ORDER BY DataNo")),
                  Rows({"5|0|" + std::string(c.expected) + "|0|0|2024-03-05|08:30:15|1",
                        "5|0|" + std::string(c.expected) + "|0|0|2024-03-05|08:30:15|2"}));
    }
}

// The database fails in the middle of a batch from three controllers: nothing is stored and
// nothing acknowledged, the batch is journalled once; when the database works again, the
// controllers' records are collected once each.
TEST_F(EventStoreTest, AFailingDatabaseMidBatchAcknowledgesNothingAndLosesNothing)
{
    exec(db, QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID, DeviceTypeNo) VALUES (6, 'Hall', 13, 3)"));
    exec(db, QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID, DeviceTypeNo) VALUES (7, 'Yard', 14, 3)"));
    failPunchesOfCard666();
    SimController gate(3, 12), hall(3, 13), yard(3, 14);
    gate.addEvent(qz::devsim::family3Record(9, kWhen, 12345, 11, 0)); // a new channel
    gate.addEvent(qz::devsim::family3Record(1, kWhen, 12345, 12, 0));
    hall.addEvent(qz::devsim::family3Record(1, kWhen, 666, 11, 0));
    yard.addEvent(qz::devsim::family3Record(1, kWhen, 12345, 33, 0));
    const std::vector<std::pair<int, SimController*>> controllers{{5, &gate}, {6, &hall}, {7, &yard}};

    for (int poll = 0; poll < 2; ++poll) {
        const StoreOutcome failed = collect(controllers);
        EXPECT_FALSE(failed.mayAcknowledge);
        EXPECT_TRUE(failed.quarantined);
        EXPECT_FALSE(failed.notices.isEmpty());
    }
    EXPECT_EQ(gate.events().size(), 2u);
    EXPECT_EQ(hall.events().size(), 1u);
    EXPECT_EQ(yard.events().size(), 1u);
    for (const char* table : {"IOData", "DIDOData"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 0) << table;
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DoorUnit")).toInt(), 2);
    EXPECT_EQ(journalLines(), 3); // the first batch, once

    exec(db, QStringLiteral("DROP TRIGGER devstore_fail"));
    const StoreOutcome stored = collect(controllers);
    EXPECT_TRUE(stored.mayAcknowledge) << stored.error.toStdString();
    EXPECT_TRUE(gate.events().empty() && hall.events().empty() && yard.events().empty());
    EXPECT_EQ(rows(QStringLiteral("SELECT DeviceNo, DoorNo, CardNo, IOStatus FROM IOData ORDER BY DeviceNo, IOStatus")),
              Rows({"5|3|12345|11", "5|1|12345|12", "6|4|666|11"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DIDOData")).toInt(), 1);
    // One row for each new channel: controller 5's channel 9 and controller 6's channel 1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DoorUnit")).toInt(), 4);
}

#ifdef QZ_TEST_MARIADB
// The server drops the worker's connection between two batches: the next batch is stored on a
// connection opened again.
TEST_F(EventStoreTest, ABatchAfterALostConnectionIsStoredOnANewOne)
{
    ASSERT_TRUE(store->store({event(5, 3, 11, 1, 12345)}).mayAcknowledge);
    QSqlQuery id(store->database());
    ASSERT_TRUE(id.exec(QStringLiteral("SELECT CONNECTION_ID()")) && id.next());
    const qlonglong connection = id.value(0).toLongLong();
    id.finish();
    exec(db, QStringLiteral("KILL CONNECTION %1").arg(connection));
    const StoreOutcome outcome = store->store({event(5, 3, 12, 1, 12345)});
    EXPECT_TRUE(outcome.mayAcknowledge) << outcome.error.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IOData")).toInt(), 2);
}
#endif

// A record its controller delivers again (its acknowledgement lost, or the program stopped
// between storing and acknowledging it) is acknowledged without a second row or export line.
TEST_F(EventStoreTest, ARecordDeliveredAgainIsAcknowledgedButNotStoredTwice)
{
    CollectedEvent sequenced = event(6, 2, 11, 1, 12345);
    sequenced.record.sequence = "S000001";
    CollectedEvent nextSequence = sequenced; // the same fields, yet another record
    nextSequence.record.sequence = "S000002";
    CollectedEvent alarm = event(8, 3, 40, 2);
    CollectedEvent offline = event(9, 1, 91, 0);
    offline.linkEvent = true; // made by the library from the link state, not read again
    const struct {
        const char* name;
        CollectedEvent first;
        CollectedEvent again;
        int rowsAfter;
    } cases[] = {
        {"family 3 punch", event(5, 3, 11, 1, 12345), event(5, 3, 11, 1, 12345), 1},
        {"family 1 punch", event(7, 1, 12, 1, 2345), event(7, 1, 12, 1, 2345), 1},
        {"type-2 record by its sequence", sequenced, sequenced, 1},
        {"type-2 record with a new sequence", sequenced, nextSequence, 2},
        {"a punch on another door", event(5, 3, 11, 1, 12345), event(5, 3, 11, 2, 12345), 2},
        {"alarm", alarm, alarm, 1},
        {"offline event of the link state", offline, offline, 2},
    };
    for (const auto& c : cases) {
        for (const char* table : {"IOData", "AlarmData", "CommunicationError", "DeviceEventMark"})
            exec(db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        const StoreOutcome first = store->store({c.first});
        ASSERT_TRUE(first.mayAcknowledge) << c.name;
        const StoreOutcome again = store->store({c.again});
        EXPECT_TRUE(again.mayAcknowledge) << c.name << ": acknowledged as stored";
        EXPECT_EQ(again.alreadyStored, 2 - c.rowsAfter) << c.name;
        EXPECT_EQ(again.punches.size(), c.rowsAfter == 2 && c.first.record.event < 40 ? 1u : 0u)
            << c.name << ": the export line is written once";
        EXPECT_EQ(scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM IOData) + (SELECT COUNT(*) FROM AlarmData) + "
                                        "(SELECT COUNT(*) FROM CommunicationError)"))
                      .toInt(),
                  c.rowsAfter)
            << c.name;
    }
}

// Within one batch the last stored record of a controller is the one stored just before: a
// record that comes twice in a batch is stored once, and each controller's last record is
// saved with the batch.
TEST_F(EventStoreTest, ARecordTwiceInOneBatchIsStoredOnce)
{
    exec(db, QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID, DeviceTypeNo) VALUES (6, 'Hall', 13, 3)"));
    const CollectedEvent punch = event(5, 3, 11, 1, 12345);
    const StoreOutcome outcome = store->store({punch, punch, event(6, 3, 12, 1, 12345), event(5, 3, 31, 2)});
    ASSERT_TRUE(outcome.mayAcknowledge) << outcome.error.toStdString();
    EXPECT_EQ(outcome.alreadyStored, 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT DeviceNo, DoorNo, IOStatus FROM IOData ORDER BY DataNo")), Rows({"5|1|11", "6|3|12"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT DeviceNo, EventKey FROM DeviceEventMark ORDER BY DeviceNo")),
              Rows({"5|0|2024-03-05|08:30:15|2|31", "6|12345|2024-03-05|08:30:15|1|12"}));
}

// A record that could not be stored is journalled; once it is stored its line goes, and the
// lines of the records still not stored stay.
TEST_F(EventStoreTest, TheJournalDropsWhatIsStoredLater)
{
    failPunchesOfCard666();
    EXPECT_FALSE(store->store({event(5, 3, 11, 1, 12345), event(6, 3, 11, 1, 666)}).mayAcknowledge);
    EXPECT_FALSE(store->store({event(7, 3, 12, 1, 666)}).mayAcknowledge);
    EXPECT_EQ(journalLines(), 3);
    EXPECT_TRUE(store->store({event(5, 3, 11, 1, 12345)}).mayAcknowledge);
    EXPECT_EQ(journalLines(), 2);
    QFile file(journal());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("12345")) << "the stored punch's line is gone";
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// A journal the disk cannot hold more of keeps its lines whole: the batch is neither journalled
// nor acknowledged, and the file holds what it held; once there is room the batch goes in.
TEST_F(EventStoreTest, AJournalTheDiskCannotHoldMoreOfKeepsItsLinesWhole)
{
    failPunchesOfCard666();
    EXPECT_FALSE(store->store({event(6, 3, 11, 1, 666)}).mayAcknowledge);
    ASSERT_EQ(journalLines(), 1);
    const QByteArray before = contents(journal());
    StoreOutcome outcome;
    {
        qztest::FileSizeLimit limit(before.size() + 20);
        ASSERT_TRUE(limit.active());
        outcome = store->store({event(7, 3, 12, 1, 666)});
    }
    EXPECT_FALSE(outcome.mayAcknowledge);
    EXPECT_FALSE(outcome.quarantined);
    EXPECT_TRUE(outcome.notices.join(QLatin1Char('\n')).contains(QStringLiteral("File too large")))
        << outcome.notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(contents(journal()), before);

    EXPECT_TRUE(store->store({event(7, 3, 12, 1, 666)}).quarantined);
    EXPECT_EQ(journalLines(), 2);
}

// A record that can never be stored as an event (it could not be decoded, or names a day or a
// time of day that does not exist) does not hold up its batch: it is journalled with its text as
// it came, reported once in CommunicationError under its controller, and may then be removed from
// the controller; its journal line stays when later batches are stored.
TEST_F(EventStoreTest, ARecordThatCannotBeReadIsJournalledWithItsTextAndReportedOnceUnderItsController)
{
    CollectedEvent undecoded;
    undecoded.deviceNo = 5;
    undecoded.deviceTypeNo = 3;
    undecoded.undecoded = true;
    undecoded.rawRecord = std::string("0120240305\0", 11);
    CollectedEvent impossible = event(5, 3, 11, 1, 12345);
    impossible.record.month = 2;
    impossible.record.day = 30;
    impossible.rawRecord = qz::devsim::family3Record(1, {2024, 2, 30, 8, 30, 15}, 12345, 11, 0);
    // Times of day that cannot exist, in a record whose day does.
    const auto atTime = [&](int hour, int minute, int second) {
        CollectedEvent bad = event(5, 3, 11, 1, 12345);
        bad.record.hour = hour;
        bad.record.minute = minute;
        bad.record.second = second;
        bad.rawRecord = qz::devsim::family3Record(1, {2024, 3, 5, hour, minute, second}, 12345, 11, 0);
        return bad;
    };
    const struct {
        const char* name;
        CollectedEvent bad;
    } cases[] = {{"a record of a length its type does not report", undecoded},
                 {"a day that does not exist", impossible},
                 {"hour 25", atTime(25, 0, 0)},
                 {"minute 60", atTime(8, 60, 0)},
                 {"second 60", atTime(23, 59, 60)}};
    for (const auto& c : cases) {
        for (const char* table : {"IOData", "CommunicationError", "DeviceEventMark"})
            exec(db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        QFile::remove(journal());
        openStore();

        const StoreOutcome outcome = store->store({event(5, 3, 12, 1, 12345), c.bad});
        ASSERT_TRUE(outcome.mayAcknowledge) << c.name << ": " << outcome.error.toStdString();
        EXPECT_FALSE(outcome.quarantined) << c.name;
        EXPECT_EQ(outcome.unreadable, 1) << c.name;
        EXPECT_EQ(rows(QStringLiteral("SELECT DeviceNo, IOStatus FROM IOData")), Rows({"5|12"})) << c.name;
        const Rows reported{"5|0|QZCOM|" + std::to_string(c.bad.rawRecord.size()) + "|0|2024-03-05|08:31:00|3"};
        const QString logged = QStringLiteral("SELECT DeviceNo, ModuleNo, UserID, No1, No2, CommunicationDate, "
                                              "CommunicationTime, CommunicationErrorStatus FROM CommunicationError");
        EXPECT_EQ(rows(logged), reported) << c.name;
        EXPECT_TRUE(outcome.notices.join(QLatin1Char('\n')).contains(QStringLiteral("Controller 5 delivered")))
            << c.name << ": " << outcome.notices.join(QLatin1Char('\n')).toStdString();

        QFile file(journal());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        const QList<QByteArray> lines = file.readAll().split('\n');
        ASSERT_EQ(lines.size(), 2) << c.name << ": one line, ending in a line feed";
        const QJsonObject line = QJsonDocument::fromJson(lines.at(0)).object();
        EXPECT_EQ(line.value(QStringLiteral("deviceNo")).toInt(), 5) << c.name;
        EXPECT_EQ(QByteArray::fromHex(line.value(QStringLiteral("recordHex")).toString().toLatin1()).toStdString(),
                  c.bad.rawRecord)
            << c.name << ": byte for byte";
        file.close();

        // Delivered again (its acknowledgement lost), then the next batch: reported once, kept.
        const StoreOutcome again = store->store({c.bad});
        EXPECT_TRUE(again.mayAcknowledge) << c.name;
        EXPECT_EQ(again.alreadyStored, 1) << c.name;
        EXPECT_TRUE(store->store({event(5, 3, 11, 1, 12345)}).mayAcknowledge) << c.name;
        EXPECT_EQ(rows(logged), reported) << c.name;
        EXPECT_EQ(journalLines(), 1) << c.name;
    }
}

// Poll threads of several controllers hand their records to the database worker and remove
// each from its controller only when the worker answers that it is stored; every punch also
// reaches the export file. A record the worker cannot store is answered false and stays.
// A line of the export file that could not be written is written again by the worker on its
// own, without waiting for the next punch, and the monitor hears of the failure and of the
// recovery.
TEST_F(EventStoreTest, TheWorkerWritesAWaitingExportLineAgainWhenNoPunchComes)
{
    store.reset(); // the worker opens its own connection
    writeExportIni();
    {
        QFile blocker(folder() + QStringLiteral("IOData")); // a file where the folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    std::mutex mutex;
    QStringList notices;
    EventStoreWorker::Settings settings = workerSettings();
    settings.exportRetryMs = 20;
    EventStoreWorker worker(settings, [&](const std::vector<CollectedEvent>&, const StoreOutcome&, const QStringList& n) {
        const std::lock_guard lock(mutex);
        notices << n;
    });
    ASSERT_TRUE(worker.submit({event(5, 3, 11, 1, 12345)}).get()) << "the punch is stored all the same";
    ASSERT_TRUE(QFile::remove(folder() + QStringLiteral("IOData")));

    QFile exported(folder() + QStringLiteral("IOData/202403/05.txt"));
    for (int look = 0; look < 1000 && !exported.exists(); ++look)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    worker.stop();
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll().count('\n'), 1);
    ASSERT_EQ(notices.size(), 2) << notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notices.at(0).contains(QStringLiteral("cannot be written"))) << notices.at(0).toStdString();
    EXPECT_TRUE(notices.at(1).contains(QStringLiteral("written again"))) << notices.at(1).toStdString();
}

// The program stopped after a punch was committed, before its export line was written: the
// next start writes the line, and a line written just before the stop is not written again.
TEST_F(EventStoreTest, APunchStoredJustBeforeAStopGetsItsExportLineOnce)
{
    writeExportIni();
    storeWithoutWritingItsLine(event(5, 3, 11, 1, 12345));
    store.reset(); // the worker opens its own connection
    EventStoreWorker::Settings settings = workerSettings();
    for (int start = 0; start < 2; ++start) {
        EventStoreWorker worker(settings, {});
        // The controller had not heard the acknowledgement and delivers the record again.
        EXPECT_TRUE(worker.submit({event(5, 3, 11, 1, 12345)}).get());
        worker.stop();
        EXPECT_EQ(contents(dayFile()), lineAt("08:30:15")) << "start " << start;
        // Stopped again after the line was written, before that was settled in the database.
        QSqlQuery noted(db);
        ASSERT_TRUE(noted.prepare(QStringLiteral("INSERT INTO IODataExportLine (DataNo, ExportFile, ExportOffset, ExportLine) "
                                                 "SELECT MAX(DataNo), ?, 0, ? FROM IOData")));
        noted.addBindValue(dayFile());
        noted.addBindValue(QString::fromUtf8(lineAt("08:30:15").chopped(2)));
        ASSERT_TRUE(noted.exec()) << noted.lastError().text().toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IOData")).toInt(), 1);
}

TEST_F(EventStoreTest, TheWorkerStoresWhatThePollThreadsHandInBeforeTheyAcknowledge)
{
    store.reset(); // the worker opens its own connection
    constexpr int kControllers = 6;
    constexpr int kRecords = 15;
    for (int d = 6; d < 6 + kControllers - 1; ++d)
        exec(db, QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID, DeviceTypeNo) VALUES (%1, 'D', %1, 3)").arg(d));
    writeExportIni();
    std::atomic<int> handled{0};
    EventStoreWorker::Settings settings = workerSettings();
    settings.store.retryWaitMs = 0;
    EventStoreWorker worker(settings, [&](const std::vector<CollectedEvent>& batch, const StoreOutcome& outcome, const QStringList&) {
        if (outcome.mayAcknowledge)
            handled += int(batch.size());
    });

    std::vector<std::unique_ptr<SimController>> sims;
    std::vector<std::thread> polls;
    for (int c = 0; c < kControllers; ++c) {
        sims.push_back(std::make_unique<SimController>(3, c + 1));
        for (int n = 0; n < kRecords; ++n)
            sims.back()->addEvent(qz::devsim::family3Record(1, {2024, 3, 5, 8, n, c}, 12345, 11, 0));
    }
    for (int c = 0; c < kControllers; ++c)
        polls.emplace_back([&, c] {
            SimController& sim = *sims[std::size_t(c)];
            for (std::string body = sim.replyBody("IA"); !body.empty(); body = sim.replyBody("IA")) {
                const auto record = qz::device::decodeEvent({3, 0, false}, qz::device::EventRead::Remove, body);
                if (!record || !worker.submit({{c + 5, 3, *record, {}}}).get())
                    return;
                sim.replyBody("IB");
            }
        });
    for (std::thread& poll : polls)
        poll.join();
    for (const auto& sim : sims)
        EXPECT_TRUE(sim->events().empty());

    failPunchesOfCard666();
    EXPECT_FALSE(worker.submit({event(5, 3, 11, 1, 666)}).get());
    worker.stop();
    EXPECT_FALSE(worker.submit({event(5, 3, 11, 1, 12345)}).get());

    EXPECT_EQ(handled.load(), kControllers * kRecords);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IOData")).toInt(), kControllers * kRecords);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IODataExportLine")).toInt(), 0)
        << "every line is written, and that is saved before the worker answers";
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT IOTime) FROM IOData")).toInt(), kControllers * kRecords);
    QFile exported(folder() + QStringLiteral("IOData/202403/05.txt"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll().count('\n'), kControllers * kRecords);
}

// A full disk, made by a file-size limit in a child process: the day's file has room for one
// line and 22 bytes of the next. The part that went in is cut off again, so the other program
// only ever reads whole lines; once there is room, the line that waited comes, then the next
// punch's, each once.
TEST_F(EventStoreTest, AFullDiskLeavesOnlyWholeLinesAndEveryPunchComesOnce)
{
    store.reset(); // the worker opens its own connection
    writeExportIni();
    // Earlier lines fill the file far beyond the database's own files (on SQLite they are in
    // the same process), so that only the export file meets the limit.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(dayFile()).absolutePath()));
    const QByteArray earlier = lineAt("07:00:00");
    {
        QFile file(dayFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write(earlier.repeated(100000)) > 0);
    }
    const QByteArray before = contents(dayFile());
    ASSERT_LT(QFileInfo(folder() + QStringLiteral("KELMAR.db")).size() * 4, before.size());
    const rlim_t limit = rlim_t(before.size() + lineAt("08:30:15").size() + 22);
    const QString noticeFile = folder() + QStringLiteral("notices.txt");

    const int status = inChildProcess([&] {
        std::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit fails instead of ending the process
        rlimit room{};
        ::getrlimit(RLIMIT_FSIZE, &room);
        const rlimit full{limit, room.rlim_max};
        if (::setrlimit(RLIMIT_FSIZE, &full) != 0)
            return 2;
        std::mutex mutex;
        QStringList notices;
        int result = 0;
        {
            EventStoreWorker::Settings settings = workerSettings();
            settings.exportRetryMs = 20;
            EventStoreWorker worker(settings, [&](const std::vector<CollectedEvent>&, const StoreOutcome&, const QStringList& n) {
                const std::lock_guard lock(mutex);
                notices << n;
            });
            if (!worker.submit({punchAt(8, 30, 15)}).get() || !worker.submit({punchAt(8, 31, 15)}).get())
                return 3;
            // What the other program reads while the disk is full.
            if (contents(dayFile()) != before + lineAt("08:30:15"))
                result = 4;
            ::setrlimit(RLIMIT_FSIZE, &room);
            if (!worker.submit({punchAt(8, 32, 15)}).get())
                return 5;
            worker.stop();
        }
        QFile file(noticeFile);
        if (!file.open(QIODevice::WriteOnly))
            return 6;
        file.write(notices.join(QLatin1Char('\n')).toUtf8());
        return result;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "4: the file held a part of a line while the disk was full";
    EXPECT_EQ(contents(dayFile()), before + lineAt("08:30:15") + lineAt("08:31:15") + lineAt("08:32:15"));
    const QStringList notices = QString::fromUtf8(contents(noticeFile)).split(QLatin1Char('\n'));
    ASSERT_EQ(notices.size(), 2) << notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notices.at(0).contains(QStringLiteral("File too large"))) << notices.at(0).toStdString();
    EXPECT_TRUE(notices.at(0).endsWith(QStringLiteral("1 line(s) wait."))) << notices.at(0).toStdString();
    EXPECT_TRUE(notices.at(1).contains(QStringLiteral("1 line(s) that waited are in it now"))) << notices.at(1).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IODataExportLine")).toInt(), 0);
}

// The month's folder cannot be made (a file has its name): the monitor hears why and how many
// lines wait, also when the program stops with them waiting; after the folder is mended they
// are written at the next start, in order.
TEST_F(EventStoreTest, LinesWaitingForABlockedFolderAreWrittenAfterARestart)
{
    store.reset(); // the worker opens its own connection
    writeExportIni();
    const QString month = blockMonthFolder();
    std::mutex mutex;
    QStringList notices;
    const auto handler = [&](const std::vector<CollectedEvent>&, const StoreOutcome&, const QStringList& n) {
        const std::lock_guard lock(mutex);
        notices << n;
    };
    {
        EventStoreWorker worker(workerSettings(), handler);
        ASSERT_TRUE(worker.submit({punchAt(8, 30, 15)}).get());
        ASSERT_TRUE(worker.submit({punchAt(8, 31, 15)}).get());
        worker.stop();
    }
    const QString blocked = QStringLiteral("%1 is a file, where the folder should be").arg(month);
    EXPECT_EQ(notices, QStringList({QStringLiteral("The IO data export file cannot be written (%1); 1 line(s) wait.").arg(blocked),
                                    QStringLiteral("The IO data export file cannot be written (%1); 2 line(s) wait.").arg(blocked),
                                    QStringLiteral("2 line(s) of the IO data export file wait at the stop (%1); they are "
                                                   "written when the program starts again.")
                                        .arg(blocked)}));

    ASSERT_TRUE(QFile::remove(month));
    notices.clear();
    {
        EventStoreWorker worker(workerSettings(), handler);
        worker.stop();
    }
    EXPECT_EQ(contents(dayFile()), lineAt("08:30:15") + lineAt("08:31:15"));
    EXPECT_EQ(notices, QStringList(QStringLiteral("2 line(s) of punches stored before the program ended are written into the "
                                                  "IO data export file now.")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IODataExportLine")).toInt(), 0);
}

// Lines wait for folder A, whose month a file blocks. The administrator points the export at
// folder B and marks the settings changed: the next write, for the next punch or the retry when
// none comes, puts every line that waited and the new punch's into B, in order and once, and the
// monitor hears that they are in B's file; A gets nothing, also once it could be made again.
TEST_F(EventStoreTest, LinesWaitingForABlockedFolderAreWrittenIntoTheFolderTheChangedSettingsName)
{
    store.reset(); // the worker opens its own connection
    const struct {
        const char* name;
        bool nextPunch; // else the worker's retry writes them
    } cases[] = {{"the next punch", true}, {"the retry", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startExportAfresh();
        QDir(folder() + QStringLiteral("B")).removeRecursively();
        const QString blockedMonth = blockMonthFolder();
        std::mutex mutex;
        QStringList notices;
        EventStoreWorker::Settings settings = workerSettings();
        settings.exportRetryMs = c.nextPunch ? 60000 : 20;
        EventStoreWorker worker(settings, [&](const std::vector<CollectedEvent>&, const StoreOutcome&, const QStringList& n) {
            const std::lock_guard lock(mutex);
            notices << n;
        });
        ASSERT_TRUE(worker.submit({punchAt(8, 30, 15)}).get());
        ASSERT_TRUE(worker.submit({punchAt(8, 31, 15)}).get());

        writeExportIni(); // AutoExport and the rest as before
        QFile ini(folder() + QStringLiteral("QZMain.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[IODataExport]\nAutoExport=1\nExportPath=%1B/\nIODataExportChang=1\n").arg(folder()).toUtf8());
        ini.close();
        const QString inB = folder() + QStringLiteral("B/202403/05.txt");
        QByteArray expected = lineAt("08:30:15") + lineAt("08:31:15");
        if (c.nextPunch) {
            ASSERT_TRUE(worker.submit({punchAt(8, 32, 15)}).get());
            expected += lineAt("08:32:15");
        } else {
            for (int look = 0; look < 500 && contents(inB) != expected; ++look)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(contents(inB), expected);
        ASSERT_TRUE(QFile::remove(blockedMonth));
        if (c.nextPunch) {
            ASSERT_TRUE(worker.submit({punchAt(8, 33, 15)}).get());
        }
        worker.stop();
        EXPECT_EQ(contents(inB), expected + (c.nextPunch ? lineAt("08:33:15") : QByteArray()));
        EXPECT_FALSE(QFileInfo::exists(blockedMonth)) << "nothing went into the folder given up";
        const QStringList told = notices.filter(QStringLiteral("2 line(s) that waited are in it now"));
        ASSERT_EQ(told.size(), 1) << notices.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(told.at(0).contains(inB)) << told.at(0).toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IODataExportLine")).toInt(), 0);
    }
}

// The program is killed after three punches reached the day's file. Before the next start the
// other program moves the file away, or the settings leave the seconds out: the next start
// writes none of the three again, in either layout; the file holds the next punch after them.
TEST_F(EventStoreTest, AfterAKillTheNextStartWritesNoPunchAgain)
{
    store.reset(); // the worker opens its own connection
    const QByteArray three = lineAt("08:30:15") + lineAt("08:31:15") + lineAt("08:32:15");
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        QByteArray file; // the day's file after the next punch
    } cases[] = {
        {"the file collected",
         [this] { ASSERT_TRUE(QFile::rename(dayFile(), folder() + QStringLiteral("collected.txt"))); }, lineAt("08:33:15")},
        {"seconds left out since", [this] { writeExportIni(QStringLiteral("Second=0\nIODataExportChang=1\n")); },
         three + lineAt("08:33")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startExportAfresh();
        const int status = inChildProcess([&] {
            EventStoreWorker worker(workerSettings(), {});
            for (int minute : {30, 31, 32})
                if (!worker.submit({punchAt(8, minute, 15)}).get())
                    return 3;
            ::kill(::getpid(), SIGKILL); // no stop, no destructor
            return 4;
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ASSERT_EQ(contents(dayFile()), three);
        c.meanwhile();

        {
            EventStoreWorker worker(workerSettings(), {});
            ASSERT_TRUE(worker.submit({punchAt(8, 33, 15)}).get());
            worker.stop();
        }
        EXPECT_EQ(contents(dayFile()), c.file);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IOData")).toInt(), 4);
    }
}

// Without seconds in the line, two punches of one minute give the same line. The first is
// written; the program ends after the second is stored, before its line: the next start writes
// the second as well.
TEST_F(EventStoreTest, TwoPunchesOfOneMinuteWithoutSecondsBothReachTheFile)
{
    store.reset(); // the worker opens its own connection
    writeExportIni(QStringLiteral("Second=0\n"));
    {
        EventStoreWorker worker(workerSettings(), {});
        ASSERT_TRUE(worker.submit({punchAt(8, 30, 5)}).get());
        worker.stop();
    }
    openStore();
    storeWithoutWritingItsLine(punchAt(8, 30, 40));
    store.reset();
    {
        EventStoreWorker worker(workerSettings(), {});
        worker.stop();
    }
    EXPECT_EQ(contents(dayFile()), lineAt("08:30").repeated(2));
}

// What the next start makes of a line whose write had begun when the program ended (the
// database refused to settle it, as a kill right after the write leaves it): it is looked for
// where it was to go, never by its text.
TEST_F(EventStoreTest, ALineWrittenBeforeAnAbruptEndIsSettledByWhatItsFileHoldsWhereItWent)
{
    store.reset(); // the worker opens its own connection
    const QByteArray line = lineAt("08:30:15");
    const struct {
        const char* name;
        std::function<void(const QString& file)> meanwhile;
        QByteArray file; // what the day's file holds after the next start
        bool named;      // a notice names the punch
    } cases[] = {
        {"the file as it was", [](const QString&) {}, line, false},
        {"the file moved away", [](const QString& file) { QFile::remove(file); }, QByteArray(), true},
        {"seconds left out since", [this](const QString&) { writeExportIni(QStringLiteral("Second=0\nIODataExportChang=1\n")); },
         line, false},
        {"the line cut short", [](const QString& file) { QFile::resize(file, 30); }, line, false},
        {"the line not written yet", [](const QString& file) { QFile::resize(file, 0); }, line, false},
    };
#ifdef QZ_TEST_MARIADB
    const QString refuse = QStringLiteral("CREATE TRIGGER devstore_settle BEFORE DELETE ON IODataExportLine FOR EACH ROW "
                                          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'disk gone'");
#else
    const QString refuse = QStringLiteral("CREATE TRIGGER devstore_settle BEFORE DELETE ON IODataExportLine "
                                          "BEGIN SELECT RAISE(ABORT, 'disk gone'); END");
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startExportAfresh();
        exec(db, refuse);
        {
            EventStoreWorker worker(workerSettings(), {});
            ASSERT_TRUE(worker.submit({punchAt(8, 30, 15)}).get());
            worker.stop();
        }
        exec(db, QStringLiteral("DROP TRIGGER devstore_settle"));
        ASSERT_EQ(contents(dayFile()), line);
        ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IODataExportLine")).toInt(), 1);
        c.meanwhile(dayFile());

        QStringList notices;
        {
            EventStoreWorker worker(workerSettings(), [&](const std::vector<CollectedEvent>&, const StoreOutcome&,
                                                          const QStringList& n) { notices << n; });
            worker.stop();
        }
        EXPECT_EQ(contents(dayFile()), c.file);
        const bool named = notices.filter(QStringLiteral("controller 5, card 12345, 2024-03-05 08:30:15, code 11")).size() == 1;
        EXPECT_EQ(named, c.named) << notices.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IODataExportLine")).toInt(), 0);
    }
}

// The other program moved the day's file away while a punch's line was planned into it, and the
// kill cut the line's write short in the file made anew, far from the place noted for it (a kill
// stops a write between two pages of the file). The next start names the punch and cuts off the
// part of its line, so that the next punch's line is whole, not run into that part.
TEST_F(EventStoreTest, APartOfALineLeftInAFileMadeAnewIsCutOffAtTheNextStart)
{
    writeExportIni();
    store.reset(); // the worker opens its own connection
    {
        EventStoreWorker worker(workerSettings(), {});
        ASSERT_TRUE(worker.submit({punchAt(8, 30, 15)}).get());
        worker.stop();
    }
    openStore();
    storeWithoutWritingItsLine(punchAt(8, 31, 15)); // noted after the first line
    store.reset();
    ASSERT_TRUE(QFile::rename(dayFile(), folder() + QStringLiteral("taken.txt")));
    QFile anew(dayFile());
    ASSERT_TRUE(anew.open(QIODevice::WriteOnly));
    anew.write(lineAt("08:31:15").left(20));
    anew.close();

    QStringList notices;
    {
        EventStoreWorker worker(workerSettings(), [&](const std::vector<CollectedEvent>&, const StoreOutcome&,
                                                      const QStringList& n) { notices << n; });
        ASSERT_TRUE(worker.submit({punchAt(8, 32, 15)}).get());
        worker.stop();
    }
    EXPECT_EQ(contents(dayFile()), lineAt("08:32:15"));
    const std::map<QString, int> named{{punchKey(5, QStringLiteral("08:31:15")), 1}};
    EXPECT_EQ(namedIn(notices, QStringLiteral("when the program ended")), named) << notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IODataExportLine")).toInt(), 0);
}

// The program is killed twice right after a transaction of punches, before the worker goes on:
// first after the third punch, once the other program took the day's file (read and emptied it,
// or moved it away), then after the first punch of the start that followed. The rows of the lines
// written before went with the next transaction, so each start judges by its place only the line
// of the last punch, and saves what it decided before the next punch: the other program gets
// every line once (the third one's at most once: on a server it is written after the answer,
// and the kill came first), the third punch is named once, and the start after names nothing.
TEST_F(EventStoreTest, AfterAKillOnlyTheLastTransactionsLinesAreJudgedAndWhatAStartDecidesIsSavedAtOnce)
{
    store.reset(); // the worker opens its own connection
    const QString taken = folder() + QStringLiteral("taken.txt");
    const QString noticeFile = folder() + QStringLiteral("notices.txt");
    const struct {
        const char* name;
        std::function<bool()> take; // the other program takes the day's file into taken
    } cases[] = {
        {"read and emptied", [&] { return QFile::copy(dayFile(), taken) && QFile::resize(dayFile(), 0); }},
        {"moved away", [&] { return QFile::rename(dayFile(), taken); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startExportAfresh();
        QFile::remove(taken);
        QFile::remove(noticeFile);
        // Runs a worker in a child process that is killed right after the transaction of its
        // last punch, the step run first; what the notices said goes into noticeFile.
        const auto killedAfter = [&](const std::vector<int>& minutes, const std::function<bool()>& step) {
            return inChildProcess([&] {
                const EventStoreWorker::Handler tell = noticesInto(noticeFile);
                EventStoreWorker worker(workerSettings(), [&](const std::vector<CollectedEvent>& batch,
                                                              const StoreOutcome& outcome, const QStringList& notices) {
                    tell(batch, outcome, notices);
                    if (!batch.empty() && batch.back().record.minute == minutes.back() && step())
                        ::kill(::getpid(), SIGKILL);
                });
                for (const int minute : minutes)
                    worker.submit({punchAt(8, minute, 15)}).get();
                return 3;
            });
        };
        const int first = killedAfter({30, 31, 32}, c.take);
        ASSERT_TRUE(WIFSIGNALED(first) && WTERMSIG(first) == SIGKILL) << first;
        const int second = killedAfter({33}, [] { return true; });
        ASSERT_TRUE(WIFSIGNALED(second) && WTERMSIG(second) == SIGKILL) << second;
        const QStringList atFirstStart = noticesIn(noticeFile);
        QStringList atNextStart;
        {
            EventStoreWorker worker(workerSettings(), [&](const std::vector<CollectedEvent>&, const StoreOutcome&,
                                                          const QStringList& n) { atNextStart << n; });
            worker.stop();
        }

        std::map<QString, int> received;
        for (const QByteArray& line : (contents(taken) + contents(dayFile())).split('\n'))
            if (!line.isEmpty())
                ++received[keyOfLine(line)];
        for (const char* time : {"08:30:15", "08:31:15", "08:33:15"})
            EXPECT_EQ(received[punchKey(5, QLatin1String(time))], 1) << time;
        EXPECT_LE(received[punchKey(5, QStringLiteral("08:32:15"))], 1);
        const std::map<QString, int> third{{punchKey(5, QStringLiteral("08:32:15")), 1}};
        EXPECT_EQ(namedIn(atFirstStart, QStringLiteral("when the program ended")), third)
            << atFirstStart.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(namedIn(atFirstStart + atNextStart, QStringLiteral("controller")), third)
            << atNextStart.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IOData")).toInt(), 4);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IODataExportLine")).toInt(), 0);
    }
}

// The program is killed while the lines of its last batch, a punch of 5 March and one of 6 March
// (two files), are on their way: before they are written, halfway through their write, or before
// their sync (on a database server the handler of the batch runs before the write, on SQLite
// after the sync: no other state). The other program then reads and empties the day's file of 5
// March, or moves it away. The next start is killed at each step of its recovery:
// in the handler of its first notices, right after it saved its decision (before its first
// write), halfway through its write, or in the handler after its writes; a start after it ends as
// it should. Every stored punch reaches the other program or is named by a notice, whichever
// start told it; only the last batch's lines reach it twice or are named; no line is broken; and
// a further start has nothing left to tell.
TEST_F(EventStoreTest, AStartKilledAtAnyStepOfItsRecoveryLeavesNoPunchUnnamed)
{
    store.reset(); // the worker opens its own connection
    const QString noticeFile = folder() + QStringLiteral("notices.txt");
    const QString takenFolder = folder() + QStringLiteral("taken/");
    const QString nextDayFile = folder() + QStringLiteral("IOData/202403/06.txt");
    enum class Moment { InHandler, BeforeWrite, HalfWrite, BeforeSync, InHandlerAfterWrite };
    struct Kill {
        const char* name;
        Moment moment;
    };
    const Kill firstKills[] = {
        {"killed before the last batch's lines are written", Moment::BeforeWrite},
        {"killed halfway through their write", Moment::HalfWrite},
        {"killed before their sync", Moment::BeforeSync},
    };
    const Kill startKills[] = {
        {"the start killed in the handler of its first notices", Moment::InHandler},
        {"the start killed right after its decision's commit", Moment::BeforeWrite},
        {"the start killed halfway through its write", Moment::HalfWrite},
        {"the start killed in the handler after its writes", Moment::InHandlerAfterWrite},
    };
    CollectedEvent nextDay = punchAt(8, 33, 15);
    nextDay.record.day = 6;
    const std::vector<CollectedEvent> before{punchAt(8, 30, 15), punchAt(8, 31, 15)};
    const std::vector<CollectedEvent> lastBatch{punchAt(8, 32, 15), nextDay};

    // Runs a worker in a child process that kills itself at the moment, armed from its start or
    // once the punches before have been answered; the last batch is handed in as one. What the
    // notices said goes into noticeFile.
    const auto killedAt = [&](Moment moment, bool fromStart, const std::vector<CollectedEvent>& punches,
                              const std::vector<CollectedEvent>& last) {
        return inChildProcess([&] {
            std::atomic<bool> armed = false;
            const auto arm = [&] {
                const KillStep step = moment == Moment::BeforeWrite ? KillStep::Write
                    : moment == Moment::HalfWrite                   ? KillStep::HalfWrite
                    : moment == Moment::BeforeSync                  ? KillStep::Sync
                                                                    : KillStep::Count;
                killAt(step, folder() + QStringLiteral("IOData"));
                armed = true;
            };
            if (fromStart)
                arm();
            const EventStoreWorker::Handler tell = noticesInto(noticeFile);
            EventStoreWorker worker(workerSettings(), [&](const std::vector<CollectedEvent>& batch,
                                                          const StoreOutcome& outcome, const QStringList& notices) {
                if (armed
                    && (moment == Moment::InHandler || (moment == Moment::InHandlerAfterWrite && g_writesInKillFolder > 0)))
                    ::kill(::getpid(), SIGKILL);
                tell(batch, outcome, notices);
            });
            for (const CollectedEvent& punch : punches)
                if (!worker.submit({punch}).get())
                    return 3;
            if (!fromStart)
                arm();
            if (!last.empty() && !worker.submit(last).get())
                return 3;
            worker.stop();
            return 4;
        });
    };

    int scenarios = 0;
    QStringList losing;
    std::map<std::string, int> startsKilled;
    for (const Kill& firstKill : firstKills)
        for (const bool move : {false, true})
            for (const Kill& startKill : startKills) {
                const std::string scenario = std::string(firstKill.name) + ", the day's file "
                    + (move ? "moved away" : "read and emptied") + ", " + startKill.name;
                SCOPED_TRACE(scenario);
                startExportAfresh();
                QFile::remove(noticeFile);
                QDir(takenFolder).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(takenFolder));
                // What the other program reads: the whole lines of each take.
                std::map<QString, int> received;
                const auto receive = [&](const QByteArray& bytes) {
                    for (const QByteArray& line : bytes.left(bytes.lastIndexOf('\n') + 1).split('\n'))
                        if (!line.isEmpty())
                            ++received[keyOfLine(line)];
                };
                int takes = 0;
                const auto take = [&](const QString& file) {
                    if (!QFileInfo::exists(file))
                        return;
                    const QString to = takenFolder + QString::number(takes++);
                    if (move) {
                        ASSERT_TRUE(QFile::rename(file, to));
                    } else {
                        ASSERT_TRUE(QFile::copy(file, to));
                        ASSERT_TRUE(QFile::resize(file, 0));
                    }
                    receive(contents(to));
                };

                const int first = killedAt(firstKill.moment, false, before, lastBatch);
                ASSERT_TRUE(WIFSIGNALED(first) && WTERMSIG(first) == SIGKILL) << first;
                take(dayFile());
                const int start = killedAt(startKill.moment, true, {}, {});
                ASSERT_TRUE((WIFSIGNALED(start) && WTERMSIG(start) == SIGKILL) || (WIFEXITED(start) && WEXITSTATUS(start) == 4))
                    << start;
                if (WIFSIGNALED(start))
                    ++startsKilled[startKill.name];
                QStringList notices = noticesIn(noticeFile);
                {
                    EventStoreWorker worker(workerSettings(), [&](const std::vector<CollectedEvent>&, const StoreOutcome&,
                                                                  const QStringList& n) { notices << n; });
                    worker.stop();
                }
                for (const QString& file : {dayFile(), nextDayFile}) {
                    const QByteArray bytes = contents(file);
                    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n")) << file.toStdString() << " ends in a part of a line";
                    receive(bytes);
                }
                QStringList again;
                {
                    EventStoreWorker worker(workerSettings(), [&](const std::vector<CollectedEvent>&, const StoreOutcome&,
                                                                  const QStringList& n) { again << n; });
                    worker.stop();
                }
                EXPECT_EQ(again, QStringList());
                EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IODataExportLine")).toInt(), 0);

                const std::map<QString, int> named = namedIn(notices, QStringLiteral("controller"));
                QStringList lost;
                int doubledOrNamed = 0;
                for (const std::string& row : rows(QStringLiteral("SELECT DeviceNo, IOTime FROM IOData"))) {
                    const QStringList fields = QString::fromStdString(row).split(QLatin1Char('|'));
                    const QString key = punchKey(fields.at(0).toInt(), fields.at(1));
                    const int times = received[key];
                    const int namings = named.count(key) ? named.at(key) : 0;
                    if (times == 0 && namings == 0)
                        lost << key;
                    if (fields.at(1) < QLatin1String("08:32")) { // before the last batch
                        EXPECT_EQ(times, 1) << key.toStdString();
                        EXPECT_EQ(namings, 0) << key.toStdString();
                    }
                    EXPECT_LE(namings, 2) << key.toStdString() << " is named by more than the two starts";
                    doubledOrNamed += std::max(0, times - 1) + (namings > 0 ? 1 : 0);
                    received.erase(key);
                }
                EXPECT_TRUE(lost.isEmpty()) << "neither received nor named: " << lost.join(QStringLiteral(", ")).toStdString()
                                            << "; the notices:\n" << notices.join(QLatin1Char('\n')).toStdString();
                EXPECT_LE(doubledOrNamed, int(lastBatch.size()));
                EXPECT_TRUE(received.empty()) << received.size() << " lines of punches not stored, the first "
                                              << received.begin()->first.toStdString();
                EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IOData")).toInt(), 4);
                ++scenarios;
                if (!lost.isEmpty())
                    losing << QString::fromStdString(scenario);
            }
    // Every step of the start is reached in some scenarios.
    for (const Kill& startKill : startKills)
        EXPECT_GT(startsKilled[startKill.name], 0) << startKill.name;
    std::printf("%d of %d scenarios lose a punch unnamed\n", int(losing.size()), scenarios);
}

// Poll threads of four controllers hand punches to the worker in a child process that is killed
// at a random moment, again and again, and started anew each time. Meanwhile the other program
// takes the day's file at random moments of the worker's work (the child is stopped for it): it
// reads and empties the file, or moves it away and reads the file moved. Every stored punch's
// line reaches the other program or the punch is named in a notice, also when a start that was
// killed before it answered judged it; at most the last batch's lines (four) reach it twice or are
// named after each kill; only a punch such a start judged is named by more than one start; and a
// start after the last names nothing and writes nothing.
TEST_F(EventStoreTest, KillsAtRandomMomentsWhileAnotherProgramTakesTheDaysFileLoseNoLineAndDoubleAtMostTheLastBatch)
{
    store.reset(); // the worker opens its own connection
    constexpr int kControllers = 4; // a batch holds one punch of each at most: each waits for its answer
    constexpr int kKills = 15;
    constexpr int kPunchesARun = 3000; // of a controller at most, each second of the day once
    for (int d = 6; d < 5 + kControllers; ++d)
        exec(db, QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID, DeviceTypeNo) VALUES (%1, 'D', %1, 3)").arg(d));
    const QString noticeFile = folder() + QStringLiteral("notices.txt");
    const QString takenFolder = folder() + QStringLiteral("taken/");
    // In the child process: a poll thread per controller hands in one punch after the other
    // until the process is killed; the first answer is told through the pipe.
    const auto punchUntilKilled = [&](int run, int answered) {
        EventStoreWorker worker(workerSettings(), noticesInto(noticeFile));
        std::vector<std::thread> polls;
        for (int c = 0; c < kControllers; ++c)
            polls.emplace_back([&, c] {
                for (int k = 0; k < kPunchesARun; ++k) {
                    const int second = run * kPunchesARun + k;
                    CollectedEvent punch = punchAt(second / 3600, second / 60 % 60, second % 60);
                    punch.deviceNo = 5 + c;
                    if (!worker.submit({punch}).get())
                        return;
                    if (c == 0 && k == 0 && ::write(answered, "!", 1) != 1)
                        return;
                }
            });
        for (std::thread& poll : polls)
            poll.join();
        return 3;
    };
    for (const bool move : {false, true}) {
        const unsigned seed = std::random_device{}();
        SCOPED_TRACE(testing::Message() << (move ? "moved away" : "read and emptied") << ", seed " << seed);
        std::mt19937 random(seed);
        const auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        startExportAfresh();
        QFile::remove(noticeFile);
        QDir(takenFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(takenFolder));
        // The lines the other program read, and the files it moved with how much of each it read.
        // It reads each take's whole lines: one a kill cut short (a kill stops a write between
        // two pages of the file) ends a take without its line end when the take comes before the
        // next start cuts it off, and is not received; that start names its punch or writes its
        // line again. Read together with the next take, it would run into that take's first line.
        std::map<QString, int> received;
        int partLines = 0;
        const auto receive = [&](const QByteArray& bytes) {
            const qsizetype whole = bytes.lastIndexOf('\n') + 1;
            for (const QByteArray& line : bytes.left(whole).split('\n'))
                if (!line.isEmpty())
                    ++received[keyOfLine(line)];
            partLines += whole < bytes.size() ? 1 : 0;
        };
        std::vector<std::pair<QString, qsizetype>> moved;
        const auto take = [&] {
            if (!QFileInfo::exists(dayFile()))
                return;
            if (!move) {
                receive(contents(dayFile()));
                ASSERT_TRUE(QFile::resize(dayFile(), 0));
                return;
            }
            const QString to = takenFolder + QString::number(moved.size());
            ASSERT_TRUE(QFile::rename(dayFile(), to));
            const QByteArray bytes = contents(to);
            receive(bytes);
            moved.emplace_back(to, bytes.size());
        };
        // The punches whose lines a start had to judge that was killed before its first answer,
        // perhaps while it recovered: the next start judges them again and may name them again.
        std::set<QString> judgedByAKilledStart;
        for (int run = 0; run < kKills; ++run) {
            std::set<QString> judged;
            for (const std::string& row : rows(QStringLiteral("SELECT I.DeviceNo, I.IOTime FROM IODataExportLine L, IOData I "
                                                              "WHERE I.DataNo = L.DataNo"))) {
                const QStringList fields = QString::fromStdString(row).split(QLatin1Char('|'));
                judged.insert(punchKey(fields.at(0).toInt(), fields.at(1)));
            }
            int answered[2];
            ASSERT_EQ(::pipe(answered), 0);
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(punchUntilKilled(run, answered[1]));
            ::close(answered[1]);
            // Mostly the moments are counted from the first answer, so that the worker is at
            // work on any machine; else from its start.
            char told = 0;
            const bool fromAnswer = between(0, 3) > 0;
            if (fromAnswer) {
                ASSERT_EQ(::read(answered[0], &told, 1), 1);
            }
            int status = 0;
            for (int takes = between(1, 6); takes > 0; --takes) {
                std::this_thread::sleep_for(std::chrono::milliseconds(between(1, 30)));
                ::kill(child, SIGSTOP);
                ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
                ASSERT_TRUE(WIFSTOPPED(status)) << status;
                take();
                ::kill(child, SIGCONT);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(between(0, 30)));
            ::kill(child, SIGKILL);
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            // The child's end of the pipe is closed: its answer, or nothing when none came.
            if (!fromAnswer && ::read(answered[0], &told, 1) != 1)
                judgedByAKilledStart.insert(judged.begin(), judged.end());
            ::close(answered[0]);
        }
        // A start that ends as it should, whose lines the other program takes; then one more.
        {
            EventStoreWorker worker(workerSettings(), noticesInto(noticeFile));
            worker.stop();
        }
        take();
        QStringList again;
        {
            EventStoreWorker worker(workerSettings(), [&](const std::vector<CollectedEvent>&, const StoreOutcome&,
                                                          const QStringList& n) { again << n; });
            worker.stop();
        }
        EXPECT_EQ(again, QStringList());
        EXPECT_EQ(contents(dayFile()), QByteArray());
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IODataExportLine")).toInt(), 0);

        const QStringList notices = noticesIn(noticeFile);
        const std::map<QString, int> namedAtStart = namedIn(notices, QStringLiteral("when the program ended"));
        const std::map<QString, int> namedMoved = namedIn(notices, QStringLiteral("was moved away while lines were"));
        qsizetype late = 0; // bytes that went into a moved file after the other program read it
        for (const auto& [file, size] : moved)
            late += contents(file).size() - size;
        int stored = 0;
        int doubled = 0;
        int named = 0;        // punches named at a start
        int namedTwice = 0;   // of them, named at more than one start
        int judged = 0;       // punches judged by a start killed before its first answer
        int judgedNamed = 0;  // of them, named at a start
        int judgedLost = 0;   // of them, neither received nor named
        QStringList namedAgain; // at more than one start, though no start killed before its answer judged it
        QStringList lost;
        for (const std::string& row : rows(QStringLiteral("SELECT DeviceNo, IOTime FROM IOData"))) {
            const QStringList fields = QString::fromStdString(row).split(QLatin1Char('|'));
            const QString key = punchKey(fields.at(0).toInt(), fields.at(1));
            ++stored;
            const int times = received[key];
            const int atStart = namedAtStart.count(key) ? namedAtStart.at(key) : 0;
            const bool judgedByKilled = judgedByAKilledStart.count(key) > 0;
            if (atStart > 1) {
                ++namedTwice;
                if (!judgedByKilled)
                    namedAgain << key;
            }
            doubled += std::max(0, times - 1);
            named += atStart > 0 ? 1 : 0;
            judged += judgedByKilled ? 1 : 0;
            judgedNamed += judgedByKilled && atStart > 0 ? 1 : 0;
            if (times == 0 && atStart == 0 && !namedMoved.count(key)) {
                lost << key;
                judgedLost += judgedByKilled ? 1 : 0;
            }
            received.erase(key);
        }
        EXPECT_GT(stored, kKills);
        EXPECT_TRUE(namedAgain.isEmpty()) << "named at more than one start: " << namedAgain.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(lost.isEmpty()) << "lines neither received nor named (" << judgedLost
                                    << " of them judged by a start killed before its first answer): "
                                    << lost.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(received.empty()) << received.size() << " lines of punches not stored, the first "
                                      << received.begin()->first.toStdString();
        EXPECT_LE(doubled + named, kKills * kControllers) << doubled << " doubled, " << named << " named at a start";
        std::printf("%s: %d punches stored over %d kills, %d lost, %d lines doubled, %d named at a start (%d at two "
                    "starts or more), %d judged by a start killed before its first answer (%d of them named at a start, "
                    "%d lost), %d named as gone into a moved file, %lld bytes late in moved files, %d parts of lines read\n",
                    move ? "moved away" : "read and emptied", stored, kKills, int(lost.size()), doubled, named, namedTwice,
                    judged, judgedNamed, judgedLost, int(namedMoved.size()), static_cast<long long>(late), partLines);
    }
}

// The other program moves the day's file away while a line is on its way into it. Moved while the
// transaction of the punch runs, before the line is written: the line goes into the file the name
// gives when it is written, a new one. Moved while the line is written, before it is on the disk:
// the notice names the punch whose line went into the moved file.
TEST_F(EventStoreTest, ALineGoesIntoTheFileItsNameGivesWhenWrittenAndOneThatWentIntoAMovedFileIsNamed)
{
    const QString taken = folder() + QStringLiteral("taken.txt");
    const struct {
        const char* name;
        bool whileWritten; // else while the transaction runs
        QByteArray moved;  // what the moved file holds
        QByteArray left;   // what the day's file holds
    } cases[] = {
        {"moved while the punch is stored", false, lineAt("08:30:15"), lineAt("08:31:15")},
        {"moved while its line is written", true, lineAt("08:30:15") + lineAt("08:31:15"), QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startExportAfresh();
        QFile::remove(taken);
        IoDataExport exporter(folder() + QStringLiteral("QZMain.ini"), folder(), *store);
        const auto storeAndWrite = [&](const CollectedEvent& punch, const std::function<void()>& meanwhile) {
            const StoreOutcome outcome = store->store({punch}, [&](const std::vector<StoredPunch>& punches, ExportLineChanges& changes) {
                exporter.plan(punches, changes);
                if (meanwhile && !c.whileWritten)
                    meanwhile();
            });
            EXPECT_TRUE(outcome.mayAcknowledge);
            if (meanwhile && c.whileWritten)
                beforeNextSyncOf(dayFile(), meanwhile);
            return exporter.finish(outcome.mayAcknowledge);
        };
        ASSERT_TRUE(storeAndWrite(punchAt(8, 30, 15), {}).notices.isEmpty());
        const ExportResult result = storeAndWrite(punchAt(8, 31, 15), [&] { ASSERT_TRUE(QFile::rename(dayFile(), taken)); });
        EXPECT_EQ(contents(taken), c.moved);
        EXPECT_EQ(contents(dayFile()), c.left);
        std::map<QString, int> named;
        if (c.whileWritten)
            named[punchKey(5, QStringLiteral("08:31:15"))] = 1;
        EXPECT_EQ(namedIn(result.notices, QStringLiteral("controller")), named)
            << result.notices.join(QLatin1Char('\n')).toStdString();
        if (c.whileWritten) {
            ASSERT_EQ(result.notices.size(), 1);
            EXPECT_TRUE(result.notices.at(0).startsWith(QStringLiteral("The IO data export file %1 was moved away").arg(dayFile())))
                << result.notices.at(0).toStdString();
        }
    }
}

// The other program moves the day's file away while a punch's line is written, and the program is
// killed right after the next punch's transaction, before it goes on: the notice that names the
// first punch was told before that transaction removed its row (on a database server, where the
// lines are written while the next batch is stored, and on SQLite).
TEST_F(EventStoreTest, ALineThatWentIntoAMovedFileIsNamedBeforeItsRowGoes)
{
    writeExportIni();
    store.reset(); // the worker opens its own connection
    const QString taken = folder() + QStringLiteral("taken.txt");
    const QString noticeFile = folder() + QStringLiteral("notices.txt");
    QFile::remove(noticeFile);
    const int status = inChildProcess([&] {
        const EventStoreWorker::Handler tell = noticesInto(noticeFile);
        std::atomic<EventStoreWorker*> self = nullptr;
        std::optional<EventStoreWorker::Receipt> next;
        EventStoreWorker worker(workerSettings(), [&](const std::vector<CollectedEvent>& batch, const StoreOutcome& outcome,
                                                      const QStringList& notices) {
            const int minute = batch.empty() ? -1 : batch.back().record.minute;
            if (minute == 31)
                ::kill(::getpid(), SIGKILL); // right after the commit, before its notices are told
            tell(batch, outcome, notices);
            if (minute == 30)
                next.emplace(self.load()->submit({punchAt(8, 31, 15)})); // queued before the worker goes on
        });
        self = &worker;
        beforeNextSyncOf(dayFile(), [&] { QFile::rename(dayFile(), taken); });
        if (!worker.submit({punchAt(8, 30, 15)}).get())
            return 3;
        std::this_thread::sleep_for(std::chrono::seconds(20));
        return 4;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_EQ(contents(taken), lineAt("08:30:15"));
    QStringList notices = noticesIn(noticeFile);
    {
        EventStoreWorker worker(workerSettings(), [&](const std::vector<CollectedEvent>&, const StoreOutcome&,
                                                      const QStringList& n) { notices << n; });
        worker.stop();
    }
    const std::map<QString, int> named{{punchKey(5, QStringLiteral("08:30:15")), 1}};
    EXPECT_EQ(namedIn(notices, QStringLiteral("controller")), named) << notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(contents(dayFile()), lineAt("08:31:15"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IODataExportLine")).toInt(), 0);
}

// The program ended after a punch was stored and before its line was written; the next start
// writes the line, and the other program moves the day's file away before the line is on the
// disk: the start's notice names the punch whose line went into the moved file.
TEST_F(EventStoreTest, ALineTheNextStartWritesIntoAFileMovedMeanwhileIsNamed)
{
    writeExportIni();
    storeWithoutWritingItsLine(punchAt(8, 30, 15));
    store.reset(); // the worker opens its own connection
    const QString taken = folder() + QStringLiteral("taken.txt");
    beforeNextSyncOf(dayFile(), [&] { ASSERT_TRUE(QFile::rename(dayFile(), taken)); });
    QStringList notices;
    {
        EventStoreWorker worker(workerSettings(), [&](const std::vector<CollectedEvent>&, const StoreOutcome&,
                                                      const QStringList& n) { notices << n; });
        worker.stop();
    }
    EXPECT_EQ(contents(taken), lineAt("08:30:15"));
    EXPECT_EQ(contents(dayFile()), QByteArray());
    const std::map<QString, int> named{{punchKey(5, QStringLiteral("08:30:15")), 1}};
    EXPECT_EQ(namedIn(notices, QStringLiteral("was moved away while lines were")), named)
        << notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IODataExportLine")).toInt(), 0);
}

// The other program reads and empties the day's file while the next punch is stored, and then the
// disk has room for a part of its line only: the part is cut off at the length the file had when
// the line was written, so the file holds no broken line; the line waits and comes once there is
// room.
TEST_F(EventStoreTest, APartOfALineIsCutOffAtTheLengthTheFileHadWhenTheLineWasWritten)
{
    writeExportIni();
    IoDataExport exporter(folder() + QStringLiteral("QZMain.ini"), folder(), *store);
    const auto storeMeanwhile = [&](const CollectedEvent& punch, const std::function<void()>& meanwhile) {
        const StoreOutcome outcome = store->store({punch}, [&](const std::vector<StoredPunch>& punches, ExportLineChanges& changes) {
            exporter.plan(punches, changes);
            meanwhile();
        });
        EXPECT_TRUE(outcome.mayAcknowledge);
    };
    storeMeanwhile(punchAt(8, 30, 15), [] {});
    ASSERT_TRUE(exporter.finish(true).written);
    ASSERT_EQ(contents(dayFile()), lineAt("08:30:15"));
    storeMeanwhile(punchAt(8, 31, 15), [this] { ASSERT_TRUE(QFile::resize(dayFile(), 0)); });
    {
        const qztest::FileSizeLimit limit(20);
        ASSERT_TRUE(limit.active());
        const ExportResult result = exporter.finish(true);
        EXPECT_EQ(result.pending, 1);
    }
    EXPECT_EQ(contents(dayFile()), QByteArray());
    EXPECT_TRUE(exporter.writePending().written);
    EXPECT_EQ(contents(dayFile()), lineAt("08:31:15"));
}

} // namespace
