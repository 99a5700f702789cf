/*
 * Builds one always-on-top window that mirrors the engine's communication state as lists of text
 * lines. Showing it starts a timer, and each tick reads the engine's tables, transports, server
 * links and notices and rewrites the lines in place; hiding stops the timer, so a hidden monitor
 * reads nothing. The helpers at the top make the widgets and format the counters, the constructor
 * arranges them, and the show methods fill them. Data flows from the engine to the window, except
 * for the pause box, which writes its state back.
 */
#include "CommunicationMonitor.h"

#include "Engine.h"
#include "PortValue.h"
#include "TcpServerTransport.h"
#include "Transport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace qz::com;

namespace {

constexpr int kRefreshMs = 50;

// A counter as plain decimal text, without a fraction it does not have.
QString plain(double value)
{
    // Fifteen significant digits keep a count such as 1234567 whole, where the default six would
    // give 1.23457e+06. From 10^15 on the text turns to exponent form.
    return QString::number(value, 'g', 15);
}

QString twoDigits(int value)
{
    // Two is the least width, not a limit: 7 gives "07" and 123 stays "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The counter groups of a transport: requests and seconds served, requests waiting, failures,
// status and length of the last request.
QString counters(const Transport& transport, std::int64_t nowMs)
{
    const TransportStats& stats = transport.stats();
    // The seconds come from an integer division, so 12999 ms of service show as 12. The counters
    // are read one after another, not as one snapshot.
    return QStringLiteral("(Run:%1/%2)(NoRun:%3)(Err:%4)(Ret:%5)(Len:%6)")
        .arg(plain(stats.requests))
        .arg((nowMs - transport.serviceStart()) / 1000)
        .arg(transport.waiting())
        .arg(plain(stats.failures))
        .arg(stats.lastStatus.load())
        .arg(stats.lastLength.load());
}

// Makes a list hold exactly these lines, touching only the lines that changed, so that its
// scroll position and selection stay while it refreshes.
void setLines(QListWidget* list, const QStringList& lines)
{
    // Surplus lines go from the end, so the rows that stay keep their index. takeItem hands the
    // item over to the caller, hence the delete.
    while (list->count() > lines.size())
        delete list->takeItem(list->count() - 1);
    for (int i = 0; i < lines.size(); ++i) {
        // After the trimming above, a missing row is the one right after the last, so addItem puts
        // line i at row i. A list of 2 given 4 lines compares rows 0 and 1 and appends 2 and 3.
        if (i < list->count()) {
            if (list->item(i)->text() != lines[i])
                list->item(i)->setText(lines[i]);
        } else {
            list->addItem(lines[i]);
        }
    }
}

QListWidget* navyList(const char* name)
{
    // Made without a parent: the window comes to own the list once the layout that holds it is
    // installed.
    auto* list = new QListWidget;
    list->setObjectName(QString::fromLatin1(name));
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, QColor(0, 0, 128));
    palette.setColor(QPalette::Text, Qt::white);
    list->setPalette(palette);
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list->setUniformItemSizes(true);
    // The window's layout shares the height out by the groups' stretch; every list keeps room
    // for a few lines.
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // The ignored vertical size hint would let a list shrink to nothing, so this sets the floor.
    // With 16 pixel lines and a 1 pixel frame it is 3 * 16 + 2 = 50 pixels.
    list->setMinimumHeight(3 * list->fontMetrics().lineSpacing() + 2 * list->frameWidth());
    return list;
}

QGroupBox* group(const char* name, const QString& caption, QLayout* content)
{
    auto* box = new QGroupBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    box->setLayout(content);
    return box;
}

// Widgets side by side, each with its stretch (1 when none is given).
QLayout* row(std::initializer_list<QWidget*> widgets, std::initializer_list<int> stretches = {})
{
    auto* layout = new QHBoxLayout;
    // Stretches are used up one per widget, and the widgets left over get 1: three widgets with
    // {2} get 2, 1, 1.
    auto stretch = stretches.begin();
    for (QWidget* widget : widgets)
        layout->addWidget(widget, stretch != stretches.end() ? *stretch++ : 1);
    return layout;
}

// Lists whose lines belong together scroll together.
void scrollTogether(std::initializer_list<QListWidget*> lists)
{
    // Each list drives every other one. This comes to rest because a scroll bar signals only when
    // its value really changes. A value beyond a bar's range is clamped and sent back, so lists
    // joined here need equal line counts, which the show methods give them.
    for (QListWidget* from : lists)
        for (QListWidget* to : lists)
            if (from != to)
                QObject::connect(from->verticalScrollBar(), &QScrollBar::valueChanged, to->verticalScrollBar(),
                                 &QScrollBar::setValue);
}

// A sunken panel wide enough for the longest text it shows.
QLabel* panel(const char* name, const QString& caption, const QString& longest)
{
    auto* label = new QLabel(caption);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMargin(3);
    // Sized by the longest text rather than the current one, so the neighbours do not shift when
    // the text changes. A text of 100 pixels gives 100 + 4 * 3 = 112, room for the margins on both
    // sides and the frame.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(longest) + 4 * label->margin());
    return label;
}

} // namespace

TfrmCommunicationMonitor* TfrmCommunicationMonitor::create(Engine& engine)
{
    // The cast gives null both without an application object and for a plain QCoreApplication,
    // which cannot carry widgets.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    // The window has no parent, so no other widget deletes it. It keeps a reference to the engine,
    // which therefore has to outlive it.
    return new TfrmCommunicationMonitor(engine);
}

// Builds everything but neither shows the window nor starts the timer; showMonitor does both.
// CustomizeWindowHint makes the title bar carry just the buttons listed, which is how the close
// box is left out.
TfrmCommunicationMonitor::TfrmCommunicationMonitor(Engine& engine)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                           | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint)
    , m_engine(engine)
    , lstDevice(navyList("lstDevice"))
    , lstDeviceStatus(navyList("lstDeviceStatus"))
    , lstDevicePort(navyList("lstDevicePort"))
    , lstCOMPort(navyList("lstCOMPort"))
    , pnDevice(panel("pnDevice", QStringLiteral("Device Socket"), QStringLiteral("Socket Port Error! (65535)")))
    , lstTCPServer(navyList("lstTCPServer"))
    , lstServer(navyList("lstServer"))
    , lstNetID(navyList("lstNetID"))
    , lstNetAddr(navyList("lstNetAddr"))
    , lstNetBuf(navyList("lstNetBuf"))
    , lstTCPClient(navyList("lstTCPClient"))
    , lstNotice(navyList("lstNotice"))
    , pnCtrl(new QPushButton(QStringLiteral("Close")))
    , chkPause(new QCheckBox(QStringLiteral("Poll Pause")))
    , pnTest(panel("pnTest", QStringLiteral("Test : 0"), QStringLiteral("Test : 0")))
    , pnErr(panel("pnErr", QStringLiteral("Err : 0"), QStringLiteral("Err  : 0000000000")))
    , tmrShow(new QTimer(this))
{
    setObjectName(QStringLiteral("frmCommunicationMonitor"));
    setWindowTitle(QStringLiteral("Communication Monitor"));
    // The monitor never ends the host's application, whatever windows are left.
    setAttribute(Qt::WA_QuitOnClose, false);
    pnCtrl->setObjectName(QStringLiteral("pnCtrl"));
    chkPause->setObjectName(QStringLiteral("chkPause"));
    tmrShow->setObjectName(QStringLiteral("tmrShow"));
    tmrShow->setInterval(kRefreshMs);
    // A row has to exist before its height can be measured, since sizeHintForRow gives -1 for a
    // missing one. showTransports later overwrites this same row.
    lstTCPServer->addItem(QStringLiteral("1"));
    lstTCPServer->setFixedHeight(lstTCPServer->sizeHintForRow(0) + 2 * lstTCPServer->frameWidth() + 4);
    lstTCPServer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstNotice->setWordWrap(true);
    // Undoes what navyList set: wrapped notices differ in height, and uniform sizes would give
    // them all the height of one row.
    lstNotice->setUniformItemSizes(false);

    auto* devices = row({lstDevice, lstDeviceStatus});
    auto* server = new QVBoxLayout;
    // Stretch 0 holds the label near its own width and leaves the rest of the row to the counters
    // line.
    server->addLayout(row({pnDevice, lstTCPServer}, {0, 1}));
    server->addLayout(row({lstServer, lstNetID, lstNetAddr, lstNetBuf}, {1, 1, 2, 4}));
    scrollTogether({lstDevice, lstDeviceStatus});
    scrollTogether({lstServer, lstNetID, lstNetAddr, lstNetBuf});
    auto* lines = new QVBoxLayout;
    lines->addWidget(group("gbDevicePort", QStringLiteral("DevicePort"), row({lstDevicePort})), 2);
    lines->addWidget(group("gbCOMPortStatus", QStringLiteral("(1)COM Port Communication Status"), row({lstCOMPort})), 1);
    lines->addWidget(
        group("gbTCPClientPort", QStringLiteral("(3)TCP Client Port Communication Status"), row({lstTCPClient})), 1);
    auto* top = new QHBoxLayout;
    top->addWidget(group("gbDeviceUnit", QStringLiteral("DeviceUnit"), devices), 1);
    top->addLayout(lines, 1);
    auto* controls = new QHBoxLayout;
    controls->addWidget(chkPause);
    controls->addWidget(pnTest);
    controls->addWidget(pnErr);
    controls->addStretch(1);
    controls->addWidget(pnCtrl);
    auto* layout = new QVBoxLayout(this);
    // The stretches 4, 2 and 2 give the upper part half of the height and the server and notice
    // groups a quarter each, after the controls row, which has no stretch, has taken what it
    // needs.
    layout->addLayout(top, 4);
    layout->addWidget(group("gbTCPServer", QStringLiteral("(2)TCP Server Port Communication Status"), server), 2);
    layout->addWidget(group("gbNotice", QStringLiteral("Notices"), row({lstNotice})), 2);
    layout->addLayout(controls);

    connect(pnCtrl, &QPushButton::clicked, this, [this] { pnCtrlClick(); });
    // clicked comes from the user's action and not from setChecked, so when tmrShowTimer aligns
    // the box with the engine, nothing is written back.
    connect(chkPause, &QCheckBox::clicked, this, [this] { chkPauseClick(); });
    connect(tmrShow, &QTimer::timeout, this, [this] { tmrShowTimer(); });

    resize(1000, 760);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // On a small screen the window keeps room for its title bar, so Close stays in sight.
        const QRect area = screen->availableGeometry();
        // With 1366 by 728 pixels available, the width stays min(1000, 1326) = 1000 and the height
        // becomes min(760, 668) = 668.
        resize(std::min(width(), area.width() - 40), std::min(height(), area.height() - 60));
        QRect frame(QPoint(), size());
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

void TfrmCommunicationMonitor::showMonitor()
{
    // Clears the minimized bit alone, so a maximized window comes back maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    // Fills the lists at once instead of after the first interval. It has to follow show(),
    // because the handler returns while the window is not visible. Starting a timer that already
    // runs just restarts it, so repeated calls do no harm.
    tmrShowTimer();
    tmrShow->start();
}

void TfrmCommunicationMonitor::pnCtrlClick()
{
    // The window and its contents survive for the next showMonitor, and the engine's pause flag
    // stays as it was set.
    tmrShow->stop();
    hide();
}

void TfrmCommunicationMonitor::closeEvent(QCloseEvent* event)
{
    // There is no close box; a close asked by other means hides the window as "Close" does.
    event->ignore();
    pnCtrlClick();
}

void TfrmCommunicationMonitor::chkPauseClick()
{
    m_engine.setPollPaused(chkPause->isChecked());
}

void TfrmCommunicationMonitor::tmrShowTimer()
{
    // Qt counts a minimized window as visible, so the refresh goes on while it is minimized.
    if (!isVisible())
        return;
    // The engine's flag may also change through its export; the box follows it.
    if (chkPause->isChecked() != m_engine.pollPaused())
        chkPause->setChecked(m_engine.pollPaused());
    showDevices();
    showTransports();
    showServerLinks();
    showNotices();
    pnErr->setText(QStringLiteral("Err  : ") + plain(m_engine.dispatcher().failedRequests()));
    pnTest->setText(QStringLiteral("Test : 0"));
}

void TfrmCommunicationMonitor::showDevices()
{
    EngineTables& tables = m_engine.tables();
    // The count is read once, so both device lists get the same number of lines, as their joint
    // scrolling needs.
    const int deviceCount = tables.deviceCount;
    if (deviceCount == 0)
        return; // the ports are closed: the lines of the last opening stay
    QStringList names;
    QStringList states;
    for (int n = 1; n <= deviceCount; ++n) {
        const DeviceEntry& device = tables.device(n);
        // Copied first so that the range check and the table access use the same number. Device 3
        // with ID 12 starts its line with "3 (0012)"; without a port in range the line is just
        // "3".
        const int portNo = device.portNo;
        if (portNo >= 1 && portNo <= kMaxPorts)
            names << QString::asprintf("%d (%04d)", n, device.deviceId.load()) + QLatin1Char('[')
                    + QString::fromStdString(tables.port(portNo).value) + QLatin1Char(']');
        else
            names << QString::number(n);
        states << QStringLiteral("%1(Try:%2)(RX:%3/%4)")
                      .arg(n)
                      .arg(device.failureCount.load())
                      .arg(device.lastStatus.load())
                      .arg(device.lastReplyLength.load());
    }
    setLines(lstDevice, names);
    setLines(lstDeviceStatus, states);

    QStringList ports;
    for (int p = 1; p <= tables.portCount; ++p) {
        const PortEntry& port = tables.port(p);
        // The number is put in before the port's text, so a percent sign and digit within that
        // text are not taken for a placeholder.
        ports << (port.value.empty() ? QString::number(p)
                                     : QStringLiteral("%1 [%2]").arg(p).arg(QString::fromStdString(port.value)));
    }
    setLines(lstDevicePort, ports);
}

void TfrmCommunicationMonitor::showTransports()
{
    EngineTables& tables = m_engine.tables();
    const std::int64_t now = m_engine.clock().nowMs();
    QStringList serial;
    QStringList clients;
    for (int p = 1; p <= tables.portCount; ++p) {
        const Transport* transport = m_engine.portTransport(p);
        // Ports without a transport are left out, so a row's position does not tell its port; the
        // two-digit number at the start of the line does.
        if (!transport)
            continue;
        const PortEntry& port = tables.port(p);
        if (port.type == kPortTcpClient) {
            clients << twoDigits(p) + QLatin1Char(':') + counters(*transport, now) + QLatin1Char('[')
                    + QString::fromStdString(port.host) + QLatin1Char(']');
        } else {
            const ParsedPort parsed = parsePortValue(port.type, port.value, m_engine.tcpServerPort());
            serial << twoDigits(p) + QStringLiteral(":COM") + twoDigits(parsed.comNumber) + counters(*transport, now)
                    + QLatin1Char('[') + QString::fromStdString(parsed.settings) + QLatin1Char(']');
        }
    }
    // Unlike the device lists, these two are emptied when no port has a transport.
    setLines(lstCOMPort, serial);
    setLines(lstTCPClient, clients);

    const QString localPort = QString::number(m_engine.tcpServerPort());
    if (const TcpServerTransport* server = m_engine.serverTransport()) {
        pnDevice->setText(QStringLiteral("Socket Open. (%1)").arg(localPort));
        setLines(lstTCPServer, {counters(*server, now) + QLatin1Char('[') + localPort + QLatin1Char(']')});
        return;
    }
    // Reached without a server transport. A loaded server port while the ports are open then means
    // an error; otherwise only a label still saying "Socket Open." changes, and any other text
    // stays.
    bool serverPortLoaded = false;
    for (int p = 1; p <= tables.portCount && !serverPortLoaded; ++p)
        serverPortLoaded = tables.port(p).type == kPortTcpServer;
    if (m_engine.portsOpen() && serverPortLoaded)
        pnDevice->setText(QStringLiteral("Socket Port Error! (%1)").arg(localPort));
    else if (pnDevice->text().startsWith(QStringLiteral("Socket Open.")))
        pnDevice->setText(QStringLiteral("Socket Close."));
}

void TfrmCommunicationMonitor::showServerLinks()
{
    const TcpServerTransport* server = m_engine.serverTransport();
    // The links last shown stay in the lists while there is no server.
    if (!server)
        return;
    QStringList on;
    QStringList ids;
    QStringList addresses;
    QStringList replies;
    int i = 0;
    for (const ServerLinkView& link : server->links()) {
        // Counted for connected links too, so an unconnected one shows its place among all links:
        // the third gives "Off", 3, 3, 3. Every link adds one line to each of the four lists,
        // which keeps their rows aligned.
        ++i;
        if (link.connected) {
            on << QStringLiteral("On");
            ids << QString::number(link.linkId);
            addresses << QString::fromStdString(link.peer);
            // The reply goes in last, since it may itself contain something that looks like a
            // placeholder.
            replies << QStringLiteral("(Ret:%1)[%2]").arg(link.lastStatus).arg(QString::fromStdString(link.lastReply));
        } else {
            on << QStringLiteral("Off");
            ids << QString::number(i);
            addresses << QString::number(i);
            replies << QString::number(i);
        }
    }
    setLines(lstServer, on);
    setLines(lstNetID, ids);
    setLines(lstNetAddr, addresses);
    setLines(lstNetBuf, replies);
}

void TfrmCommunicationMonitor::showNotices()
{
    // Whatever is returned is appended, so this relies on each notice being handed out once;
    // otherwise it would be listed again on every tick.
    const std::vector<std::string> notices = m_engine.takeNotices();
    if (notices.empty())
        return;
    // This is the time of display, shared by all notices of one tick. A notice that waited while
    // the window was hidden carries the time it was shown.
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "));
    for (const std::string& notice : notices)
        lstNotice->addItem(time + QString::fromStdString(notice));
    // The oldest lines are at the top: 498 lines plus 5 new ones make 503, and the first 3 go.
    while (lstNotice->count() > kMaxNoticeLines)
        delete lstNotice->takeItem(0);
    // Wrapped lines get their heights when the list lays them out, after this handler.
    QMetaObject::invokeMethod(lstNotice, &QListWidget::scrollToBottom, Qt::QueuedConnection);
}
