// The communication monitor as a host and its user see it: QZCom loaded from a program folder,
// simulated controllers on a serial line (a pseudo-terminal), the TCP server port and a TCP
// client port; the window driven through its controls. With the host's common module lent, the
// event store's notices reach the window.
#include "ComLibraryFixture.h"
#include "CommunicationMonitor.h"
#include "Engine.h"
#include "SimLine.h"

#include "qz/ExportTypes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

using namespace qz;
using qz::devsim::SimController;
using qz::devsim::SimLine;
using qz::devsim::SimTime;

namespace {

using qztest::freePort;

// The window is found by object name among the application's top-level widgets, because the
// library hands out no pointer to it. Null means that no monitor exists, which is a different
// answer from an existing but hidden window, and the tests use both.
QWidget* monitorWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("frmCommunicationMonitor"))
            return widget;
    return nullptr;
}

using Lines = std::vector<std::string>;

// Reads the rows as the user would see them. A list that is not found gives no lines, the same as
// an empty list, so a renamed control shows up as a failed comparison and not as a crash. The
// window itself must not be null.
Lines linesOf(const QWidget* window, const char* list)
{
    Lines lines;
    const auto* widget = window->findChild<QListWidget*>(QString::fromLatin1(list));
    for (int i = 0; widget && i < widget->count(); ++i)
        lines.push_back(widget->item(i)->text().toStdString());
    return lines;
}

// An empty list gives an empty string, so callers can compare at once without checking the count
// first.
std::string firstLine(const QWidget* window, const char* list)
{
    const Lines lines = linesOf(window, list);
    return lines.empty() ? std::string() : lines.front();
}

// A label that is not found gives an empty text, which then fails the caller's comparison.
std::string textOf(const QWidget* window, const char* label)
{
    const auto* widget = window->findChild<QLabel*>(QString::fromLatin1(label));
    return widget ? widget->text().toStdString() : std::string();
}

// Whether a list holds one line that matches the pattern.
bool oneLineMatching(const Lines& lines, const std::string& pattern)
{
    // The count is checked first, so lines[0] is read only when it exists. The anchored pattern
    // has to cover the whole line: extra text before or after the counters is a mismatch.
    return lines.size() == 1
        && QRegularExpression(QRegularExpression::anchoredPattern(QString::fromStdString(pattern)))
               .match(QString::fromStdString(lines[0]))
               .hasMatch();
}

// Used for failure messages only. Each line ends with a bar, so an empty line still shows up: two
// lines, "a" and an empty one, give "a||".
std::string joined(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "|";
    return text;
}

// Puts the library, its settings file and the simulated lines together. A test first fills ini,
// sections and dials and adds its ports and devices, then calls open(), which writes the settings
// and starts the communication, and then uses sendRec() and show(). What is added to these members
// after open() has no effect until the next open().
class CommunicationMonitor : public qztest::ComLibraryFixture {
protected:
    void SetUp() override
    {
        ComLibraryFixture::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function. Without this check the
        // lines below would go on to call into a library that may not be loaded.
        if (HasFatalFailure())
            return;
        // Starts each test without a lent common module. The test of the export notices calls this
        // function again with a module handle.
        fn<types::SetGlobalFunction_t>("SetGlobalFunction")(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        fn<types::SetADOConnection_t>("SetADOConnection")(&db);
    }

    // Registers the controller on both sides: in the host's tables through the base fixture, and
    // on the simulated line. Type and address must be the same on both, or the simulated
    // controller would not be the one that the library asks for. The reference is to an object
    // that the line holds, so the line must outlive its use.
    SimController& addDevice(SimLine& line, int deviceNo, int type, int address, int portNo)
    {
        ComLibraryFixture::addDevice(deviceNo, type, address, portNo);
        return line.add(type, address);
    }

    // Opens the communication (again, so that it reads the settings) and the ports, with one
    // attempt per request, and waits until each device answers. The time-out outlasts a host
    // too busy to run the simulated controller for a while: the counters shown are the
    // controller's, not the host's.
    void open(std::initializer_list<int> devices)
    {
        // The file must be complete before OpenCommunication, which reads it. The ini lines follow
        // the [SerialPorts] header and so belong to that section; the text in sections comes last
        // and has to begin with a header of its own.
        folder.writeFile(QStringLiteral("QZMain.ini"),
                         "[System]\nCommunicationTimeout=1000\nCommunicationRetryCount=1\n[SerialPorts]\n" + ini + sections);
        ASSERT_EQ(fn<types::OpenCommunication_t>("OpenCommunication")(), 1);
        // The server port number is handed over before OpenDevicePort, which is the call that
        // opens the ports.
        fn<types::OpenNetCommunication_t>("OpenNetCommunication")(serverPort);
        ASSERT_EQ(fn<types::OpenDevicePort_t>("OpenDevicePort")(), 1);
        // The lines dial only now because a TCP connection needs a listening port at the other
        // end.
        for (SimLine* line : dials)
            ASSERT_TRUE(line->dialTcp("127.0.0.1", serverPort, 41)) << line->error();
        // A link may not be up at the first request, so each device gets up to 100 attempts and
        // the loop ends at the first status 1. The last request to each listed device is therefore
        // an answered one, and that is the state the counters start from. Devices whose port
        // cannot work must be left out of the list.
        for (int deviceNo : devices) {
            int status = 0;
            for (int attempt = 0; attempt < 100 && status != 1; ++attempt)
                status = sendRec(deviceNo, "AB");
            ASSERT_EQ(status, 1) << "device " << deviceNo << " does not answer";
        }
    }

    // Sends one request and returns only its status; the reply text is dropped. In these tests 1
    // stands for an answered request and 5 for one that got no answer.
    int sendRec(int deviceNo, const char* command)
    {
        std::array<char, 1025> reply{};
        return fn<types::DeviceSendRecData_t>("DeviceSendRecData")(deviceNo, command, reply.data());
    }

    void show() { fn<types::ShowCommunicationMonitor_t>("ShowCommunicationMonitor")(); }

    // Owned by the test object, so the module stays loaded through TearDown and goes only when the
    // test object is destroyed.
    std::unique_ptr<qztest::Library> common; // lent to the library by some tests
    // Lines for the [SerialPorts] section, each with its line end, that map a COM name to the path
    // of a pseudo-terminal, such as "COM3=" and the path.
    QByteArray ini;
    QByteArray sections; // more sections of QZMain.ini
    // The pointers are not owned. The lines are local to the test and must still exist when open()
    // dials.
    std::vector<SimLine*> dials; // lines that dial the TCP server port with link id 41
    // GoogleTest builds a new fixture object for each test, so the number is picked anew each time
    // and stays the same for the whole test.
    const int serverPort = freePort();
};

} // namespace

// Follows one window through its life: absent, created hidden, shown, hidden by its button, shown
// again, and gone with the communication. The status line of a controller that falls silent
// halfway tells whether the window was refreshed.
TEST_F(CommunicationMonitor, ExistsHiddenWhileTheCommunicationIsOpenAndRefreshesOnlyWhileShown)
{
    SimLine line;
    int port = 0;
    ASSERT_TRUE(line.listenTcp(port)) << line.error();
    addPort(1, 3, QStringLiteral("127.0.0.1:%1").arg(port));
    SimController& controller = addDevice(line, 1, 3, 1, 1);

    EXPECT_EQ(monitorWindow(), nullptr);
    // Opened here without ports, so that the window can be examined before anything has been shown
    // or sent. At this point the settings file of open() is not written yet.
    ASSERT_EQ(fn<types::OpenCommunication_t>("OpenCommunication")(), 1);
    QWidget* window = monitorWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Communication Monitor"));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint) << "the user cannot close it";
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    // This opens the communication a second time while the window exists. The pointer taken above
    // is used further on, so the second opening has to keep the same window.
    open({1});

    show();
    EXPECT_TRUE(window->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The distance is the horizontal plus the vertical offset of the two centres, so 25 and 15
    // pixels still pass. The slack leaves room for the window frame and for rounding.
    EXPECT_LE((window->frameGeometry().center() - screen.center()).manhattanLength(), 40) << "centred on the screen";
    // The first row after one answered request: no failed tries, status 1 and a reply of 15
    // characters.
    EXPECT_EQ(firstLine(window, "lstDeviceStatus"), "1(Try:0)(RX:1/15)");
    auto* timer = window->findChild<QTimer*>(QStringLiteral("tmrShow"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());

    // The button in the window is the user's way to put it away, as there is no close button. It
    // hides the window and stops the refresh timer; the window object stays.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("pnCtrl")), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(timer->isActive());
    {
        // The line works on the controller too, so its faults are changed only while the line's
        // mutex is held. The block releases the mutex before the next request; otherwise the line
        // could not handle it.
        std::lock_guard lock(line.mutex());
        controller.faults.silent = true;
    }
    EXPECT_EQ(sendRec(1, "AB"), 5);
    // The wait runs the event loop, so a timer that was still active would have the chance to
    // change the row. Without it the next check would pass whatever the timer did.
    QTest::qWait(200);
    EXPECT_EQ(firstLine(window, "lstDeviceStatus"), "1(Try:0)(RX:1/15)") << "a hidden monitor does not refresh";

    show();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(timer->isActive());
    // Read directly after show(), with no wait, so showing the window has to fill the lists
    // itself. The row now has the failure from the hidden time: one try, status 5, length 0.
    EXPECT_EQ(firstLine(window, "lstDeviceStatus"), "1(Try:1)(RX:5/0)");
    EXPECT_EQ(sendRec(1, "AB"), 5);
    // Here the window is visible and nobody calls show(), so only the timer can bring the second
    // failed try into the row.
    EXPECT_TRUE(QTest::qWaitFor([&] { return firstLine(window, "lstDeviceStatus") == "1(Try:2)(RX:5/0)"; }))
        << firstLine(window, "lstDeviceStatus");

    fn<types::CloseDevicePort_t>("CloseDevicePort")();
    fn<types::CloseCommunication_t>("CloseCommunication")();
    // From here on the old window pointer must not be used; the checks look the window up again.
    EXPECT_EQ(monitorWindow(), nullptr) << "the window goes with the communication";
    fn<types::OpenCommunication_t>("OpenCommunication")();
    ASSERT_NE(monitorWindow(), nullptr);
    EXPECT_FALSE(monitorWindow()->isVisible()) << "a new one, hidden again";
}

// Gives each transport one port and one controller, with gaps in the numbering, so that rows
// without a device or a port are covered too. One controller is then silenced to set its error
// counters apart from the others.
TEST_F(CommunicationMonitor, ShowsEachDeviceEachPortAndEachTransportWithItsCounters)
{
    SimLine serial;
    std::string path;
    ASSERT_TRUE(serial.openPty(path)) << serial.error();
    // The port value below names COM3, and this entry leads that name to the pseudo-terminal at
    // whose other end the simulated controller sits.
    ini = "COM3=" + QByteArray::fromStdString(path) + "\n";
    addPort(2, 1, QStringLiteral("COM3:9600,n,8,1"));
    addDevice(serial, 3, 1, 1, 2);
    SimLine server;
    // The part after the # is the link id. It has to be the 41 with which open() lets the line
    // dial, as that is how the incoming link is matched to this port.
    addPort(4, 2, QStringLiteral("127.0.0.1#41"));
    addDevice(server, 5, 3, 2, 4);
    dials.push_back(&server);
    SimLine client;
    int port = 0;
    ASSERT_TRUE(client.listenTcp(port)) << client.error();
    addPort(6, 3, QStringLiteral("127.0.0.1:%1").arg(port));
    SimController& silent = addDevice(client, 7, 3, 3, 6);
    open({3, 5, 7});
    // The counters below are those of the requests this test sends: no poll adds to them while
    // the second request to the silent controller waits for the answer it still owes.
    ASSERT_EQ(fn<types::SetDevicePoll_t>("SetDevicePoll")(0), 1);
    {
        std::lock_guard lock(client.mutex());
        silent.faults.silent = true;
    }
    // Two requests without an answer lead to the Try:2 and RX:5/0 of device 7 and to the Err:2 of
    // its TCP client further down.
    EXPECT_EQ(sendRec(7, "AB"), 5);
    EXPECT_EQ(sendRec(7, "AB"), 5);

    show();
    QWidget* window = monitorWindow();
    ASSERT_NE(window, nullptr);
    const std::string clientPort = std::to_string(port);
    EXPECT_EQ(linesOf(window, "lstDevice"), (Lines{"1", "2", "3 (0001)[COM3:9600,n,8,1]", "4",
                                                   "5 (0002)[127.0.0.1#41]", "6", "7 (0003)[127.0.0.1:" + clientPort + "]"}));
    const Lines states = linesOf(window, "lstDeviceStatus");
    // Row n - 1 belongs to device n. The size has to be certain before the rows are picked by
    // index, so this check ends the test when it fails.
    ASSERT_EQ(states.size(), 7u);
    EXPECT_EQ(states[0], "1(Try:0)(RX:0/0)") << "no device 1";
    EXPECT_EQ(states[2], "3(Try:0)(RX:1/15)");
    EXPECT_EQ(states[6], "7(Try:2)(RX:5/0)");
    EXPECT_EQ(linesOf(window, "lstDevicePort"),
              (Lines{"1", "2 [COM3:9600,n,8,1]", "3", "4 [127.0.0.1#41]", "5", "6 [127.0.0.1:" + clientPort + "]"}));

    // The run counters depend on how many polls ran before the pause, so the pattern takes any
    // digits there. Error count, last status and length are fixed and are compared exactly.
    EXPECT_TRUE(oneLineMatching(linesOf(window, "lstCOMPort"),
                                R"(02:COM03\(Run:\d+/\d+\)\(NoRun:0\)\(Err:0\)\(Ret:1\)\(Len:15\)\[9600,n,8,1\])"))
        << joined(linesOf(window, "lstCOMPort"));
    // Run:3 fits one answered request from open() and the two unanswered ones above, which are
    // also the Err:2.
    EXPECT_TRUE(oneLineMatching(linesOf(window, "lstTCPClient"),
                                R"(06:\(Run:3/\d+\)\(NoRun:0\)\(Err:2\)\(Ret:5\)\(Len:0\)\[127\.0\.0\.1\])"))
        << joined(linesOf(window, "lstTCPClient"));
    const std::string localPort = std::to_string(serverPort);
    EXPECT_EQ(textOf(window, "pnDevice"), "Socket Open. (" + localPort + ")");
    EXPECT_TRUE(oneLineMatching(linesOf(window, "lstTCPServer"),
                                R"(\(Run:\d+/\d+\)\(NoRun:0\)\(Err:0\)\(Ret:1\)\(Len:15\)\[)" + localPort + R"(\])"))
        << joined(linesOf(window, "lstTCPServer"));
    EXPECT_EQ(linesOf(window, "lstServer"), Lines{"On"});
    EXPECT_EQ(linesOf(window, "lstNetID"), Lines{"41"});
    EXPECT_EQ(linesOf(window, "lstNetAddr"), Lines{"127.0.0.1"});
    // The last reply on the link: status 1 and 15 digits, in agreement with the Len:15 of the
    // server row.
    EXPECT_TRUE(oneLineMatching(linesOf(window, "lstNetBuf"), R"(\(Ret:1\)\[\d{15}\])")) << joined(linesOf(window, "lstNetBuf"));
    // Only the form of the error total is checked, since its value is not fixed by this test.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Err  : \d+$)")).match(QString::fromStdString(textOf(window, "pnErr"))).hasMatch())
        << textOf(window, "pnErr");
    EXPECT_EQ(textOf(window, "pnTest"), "Test : 0");

    // The controller's side ends the link while the window is shown. Once the refresh shows "Off",
    // the link id and the buffer are read without another wait, so they have to change in the same
    // refresh; both rows then hold only the row number.
    server.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return linesOf(window, "lstServer") == Lines{"Off"}; })) << "a link that went away";
    EXPECT_EQ(linesOf(window, "lstNetID"), Lines{"1"});
    EXPECT_EQ(linesOf(window, "lstNetBuf"), Lines{"1"});
}

// Uses the event record left in the controller as the witness: a paused read must neither deliver
// it nor remove it.
TEST_F(CommunicationMonitor, PollPauseStopsTheEventRecordsUntilItIsUnticked)
{
    SimLine line;
    int port = 0;
    ASSERT_TRUE(line.listenTcp(port)) << line.error();
    addPort(1, 3, QStringLiteral("127.0.0.1:%1").arg(port));
    SimController& controller = addDevice(line, 1, 3, 1, 1);
    open({1});
    {
        std::lock_guard lock(line.mutex());
        controller.addEvent(devsim::family3Record(1, SimTime{2026, 12, 13, 8, 1, 2}, 1234, 11, 0));
    }
    show();
    QWidget* window = monitorWindow();
    ASSERT_NE(window, nullptr);
    auto* pause = window->findChild<QCheckBox*>(QStringLiteral("chkPause"));
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->text(), QStringLiteral("Poll Pause"));
    // The ten values are only needed as targets for the call. The return value tells the outcome:
    // 1 for a record, 0 for none.
    const auto readEvent = [&] {
        int v[10] = {};
        return fn<types::GetOneInoutData_t>("GetOneInoutData")(1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                                                                &v[7], &v[8], &v[9]);
    };

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_TRUE(pause->isChecked());
    EXPECT_EQ(readEvent(), 0) << "paused: no record is read";
    {
        // The record is still in the controller, so the 0 above did not come from a record that
        // was fetched and then dropped.
        std::lock_guard lock(line.mutex());
        EXPECT_EQ(controller.events().size(), 1u);
    }
    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_EQ(readEvent(), 1);

    // The other direction: the host changes the pause through the library, and the box follows
    // with a refresh, hence the waits.
    fn<types::SetDevicePoll_t>("SetDevicePoll")(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pause->isChecked(); })) << "the box follows a pause the host asks for";
    fn<types::SetDevicePoll_t>("SetDevicePoll")(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pause->isChecked(); }));
}

// Makes the export fail first and then work, with a single punch. The notices in the window, the
// database row and the export file are compared, to show that the punch is neither lost nor
// written twice.
TEST_F(CommunicationMonitor, ShowsTheEventStoresNoticesWhenTheExportFileFailsAndWorksAgain)
{
    // The common module's program ini (QZMain.ini of the program folder) switches the export
    // file on, into a folder that a file stands in the way of.
    folder.copyFromApp({QStringLiteral("QZCommon.so")});
    common = std::make_unique<qztest::Library>(folder.path() + "QZCommon.so");
    ASSERT_TRUE(common->loaded()) << common->error();
    // The module must know the program folder before it is lent, because it looks for its settings
    // there.
    common->symbol<void (*)(const char*)>("SetProgramPath")(folder.path().toUtf8().constData());
    fn<types::SetGlobalFunction_t>("SetGlobalFunction")(common->handle(), nullptr, nullptr, nullptr, nullptr, 0);
    // open() writes this text into the settings file, so it has to be set before that call.
    // SubDir=0 goes with the file lying directly in Export, as the last check expects.
    sections = "[IODataExport]\nAutoExport=1\nExportPath=Export/\nSubDir=0\n";
    folder.writeFile(QStringLiteral("Export"), "not a folder");
    SimLine line;
    std::string path;
    ASSERT_TRUE(line.openPty(path)) << line.error();
    ini = "COM3=" + QByteArray::fromStdString(path) + "\n";
    addPort(1, 1, QStringLiteral("COM3:9600,n,8,1"));
    SimController& controller = addDevice(line, 1, 3, 1, 1);
    {
        // The record waits in the controller before the ports open. Nothing in this test asks for
        // it, so it arrives through the library's own polling.
        std::lock_guard lock(line.mutex());
        controller.addEvent(devsim::family3Record(1, SimTime{2026, 12, 13, 8, 1, 2}, 1234, 11, 0));
    }
    open({1});
    show();
    QWidget* window = monitorWindow();
    ASSERT_NE(window, nullptr);
    // Looks for a part of the line, because each notice begins with its date and time.
    const auto shown = [&](const char* text) {
        for (const std::string& notice : linesOf(window, "lstNotice"))
            if (notice.find(text) != std::string::npos)
                return true;
        return false;
    };

    EXPECT_TRUE(QTest::qWaitFor([&] { return shown("The IO data export file cannot be written"); }, 20000))
        << joined(linesOf(window, "lstNotice"));
    // A query built from a text and a database runs at once, so next() can be called without
    // exec().
    QSqlQuery stored(QStringLiteral("SELECT COUNT(*) FROM IOData WHERE CardNo = 1234"), db);
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.value(0).toInt(), 1) << "the punch is stored all the same";

    // With the blocking file gone the folder can be made. No new event is added, so the library
    // has to try the waiting record again by itself.
    ASSERT_TRUE(QFile::remove(folder.path() + QStringLiteral("Export")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown("The IO data export file is written again"); }, 20000))
        << joined(linesOf(window, "lstNotice"));
    // The file name is the day of the punch, 2026-12-13, and not the day of the test run. One line
    // end means that the punch was written exactly once.
    EXPECT_EQ(folder.readFile(QStringLiteral("Export/20261213.txt")).count('\n'), 1);
}

// Ports that cannot be served: the UDP and the TCP port the library listens on are held by
// another program, and port values that name no address or no port number. The ports open all the
// same, a port that can be served serves as before, and the monitor names each port that is not
// served and why.
TEST_F(CommunicationMonitor, NamesEachPortThatCannotBeOpenedAndWhy)
{
    // Another program holds the local port, for datagrams and for links.
    std::vector<int> holders;
    // UDP and TCP port numbers are separate, so the same number has to be taken once for each
    // protocol.
    for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
        const int holder = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
        ASSERT_GE(holder, 0);
        holders.push_back(holder);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        // Bound to every local address, so the library cannot get the port on any single address
        // either.
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(std::uint16_t(serverPort));
        ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << "another program holds the port";
        // Only a stream socket can listen. For the datagram socket the first half of the condition
        // already settles the check.
        ASSERT_TRUE(type == SOCK_DGRAM || ::listen(holder, 4) == 0);
    }
    SimLine client;
    int clientPort = 0;
    ASSERT_TRUE(client.listenTcp(clientPort)) << client.error();
    SimLine udp;
    int udpPort = 0;
    ASSERT_TRUE(udp.listenUdp(udpPort)) << udp.error();
    const QString udpValue = QStringLiteral("127.0.0.1:%1").arg(udpPort);
    // Entry p - 1 describes port p. A null line means that no simulated controller stands behind
    // the port, because its value is unusable or because the server port it needs is taken.
    const struct {
        int type;
        QString value;
        SimLine* line;
    } ports[] = {
        {3, QStringLiteral("127.0.0.300:5002"), nullptr},
        {3, QStringLiteral("127.0.0.1:70000"), nullptr},
        {5, QStringLiteral("10.0.0.256:5002"), nullptr},
        {5, udpValue, &udp},
        {3, QStringLiteral("127.0.0.1:%1").arg(clientPort), &client},
        {2, QStringLiteral("127.0.0.1#7"), nullptr},
    };
    for (int p = 1; p <= 6; ++p) {
        const auto& port = ports[p - 1];
        addPort(p, port.type, port.value);
        // With a line, the device is registered and simulated. Without one, the call goes to the
        // base fixture and only registers it, since the fixture's own addDevice needs a line.
        // Device number, port number and address are all p.
        if (port.line)
            addDevice(*port.line, p, 3, p, p);
        else
            ComLibraryFixture::addDevice(p, 3, p, p);
    }
    // Only device 5 can answer, so open() must wait for no other. It also checks that
    // OpenDevicePort still reports 1 with the failing ports present.
    open({5});
    EXPECT_EQ(sendRec(4, "AB"), 5) << "no UDP transport";
    show();
    QWidget* window = monitorWindow();
    ASSERT_NE(window, nullptr);
    // Cuts the date and time, 20 characters with the blank behind them, off each notice, so that
    // the texts can be compared exactly. A notice shorter than that would make substr throw.
    const auto notices = [&] {
        Lines texts;
        for (const std::string& line : linesOf(window, "lstNotice"))
            texts.push_back(line.substr(std::string("yyyy-MM-dd HH:mm:ss ").size()));
        return texts;
    };
    const std::string localPort = std::to_string(serverPort);
    // The order counts: first the unusable values by port number, then the TCP server port, then
    // the UDP port. Port 5 must not appear.
    const Lines named = {
        "Port 1 [127.0.0.300:5002] is not served: 127.0.0.300 is no address",
        "Port 2 [127.0.0.1:70000] is not served: 70000 is no port number of 1 to 65535",
        "Port 3 [10.0.0.256:5002] is not served: 10.0.0.256 is no address",
        "The TCP server port " + localPort + " cannot be opened (Address already in use): port 6 is not served",
        "The UDP port " + localPort + " cannot be opened (Address already in use): port 4 is not served",
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices().size() >= named.size(); })) << joined(notices());
    EXPECT_EQ(notices(), named);
    // A single row, and it is port 5: ports 1 and 2 have the same type but get no client because
    // of their values.
    EXPECT_TRUE(oneLineMatching(linesOf(window, "lstTCPClient"), R"(05:.*)")) << "the only TCP client: "
                                                                               << joined(linesOf(window, "lstTCPClient"));
    EXPECT_EQ(sendRec(5, "AB"), 1);
    EXPECT_EQ(textOf(window, "pnDevice"), "Socket Port Error! (" + localPort + ")");

    // A local port that is no port number is not opened either.
    fn<types::CloseDevicePort_t>("CloseDevicePort")();
    fn<types::OpenNetCommunication_t>("OpenNetCommunication")(70000);
    ASSERT_EQ(fn<types::OpenDevicePort_t>("OpenDevicePort")(), 1);
    const Lines outOfRange = {
        "The TCP server port 70000 cannot be opened (no port number of 1 to 65535): port 6 is not served",
        "The UDP port 70000 cannot be opened (no port number of 1 to 65535): port 4 is not served",
    };
    // Opening again repeats the three notices about unusable values and adds the two about 70000.
    // With the first five that makes ten, which is why twice the first count is awaited. The
    // ASSERT also makes sure that the last two elements taken below exist.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices().size() >= 2 * named.size(); })) << joined(notices());
    const Lines all = notices();
    EXPECT_EQ(Lines(all.end() - 2, all.end()), outOfRange) << joined(all);
    // The sockets are held until here, so the port cannot become free in the middle of the checks.
    for (const int holder : holders)
        ::close(holder);
}

// Builds the engine and the window directly, without the library, its fixture or a port, so only
// the way from postNotice to the list is under test.
TEST(CommunicationMonitorNotices, APostedNoticeAppearsInTheListNewestLast)
{
    // Declared before the window, which is made from it, so the engine is destroyed last.
    qz::com::Engine engine(qz::com::systemClock(), QString());
    std::unique_ptr<TfrmCommunicationMonitor> window(TfrmCommunicationMonitor::create(engine));
    ASSERT_NE(window, nullptr);
    // Posted while the window is still hidden: a notice must wait until the window is shown and
    // not get lost.
    engine.postNotice("Doors 1..9999 are all in use");
    window->showMonitor();
    engine.postNotice("The export line was written");
    const auto* list = window->findChild<QListWidget*>(QStringLiteral("lstNotice"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->count() == 2; }));
    // Ends the test when the wait ran out, because item() gives null for a row that does not
    // exist.
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->text().endsWith(QStringLiteral("Doors 1..9999 are all in use")));
    EXPECT_TRUE(list->item(1)->text().endsWith(QStringLiteral("The export line was written")));
}
