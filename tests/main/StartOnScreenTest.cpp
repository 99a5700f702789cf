// The built program started from a program folder of its own on an X server of the test's own,
// as a user starts it, with and without a window manager: the first box of the start (the first
// administrator's at the first start, the login at a later one) must reach the screen with its
// fields and buttons, read back from the screen's pixels where the box stands.
#include "ProgramFolder.h"
#include "PasswordHash.h"
#include "UserStore.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <vector>

using qztest::ProgramFolder;

namespace {

// Generous limits, so a busy machine only makes the test slower: the box must be up within the
// first, and drawn within the second once it is up.
constexpr int kAppearLimitMs = 180'000;
constexpr int kDrawLimitMs = 60'000;

bool pollUntil(int limitMs, const std::function<bool()>& done)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// A reply of xcb, freed with it.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T* value)
{
    return Reply<T>(value, &std::free);
}

// The screen of an X server as a client of it sees it: windows found by their titles and the
// pixels shown at a place.
class Screen {
public:
    explicit Screen(const QByteArray& display)
        : m_conn(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(m_conn))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        m_netWmName = atom("_NET_WM_NAME");
        m_utf8 = atom("UTF8_STRING");
        m_wmCheck = atom("_NET_SUPPORTING_WM_CHECK");
    }
    ~Screen() { xcb_disconnect(m_conn); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool connected() { return !xcb_connection_has_error(m_conn); }

    // Whether a window manager has taken the screen (it names its check window on the root).
    bool managed()
    {
        auto value = reply(xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, m_root, m_wmCheck, XCB_ATOM_WINDOW, 0, 1), nullptr));
        return value && xcb_get_property_value_length(value.get()) == 4;
    }

    // The place on the screen of the shown window with this title, or an empty rectangle.
    QRect shownWindow(const QString& title)
    {
        const xcb_window_t window = findShown(m_root, title.toUtf8());
        if (!window)
            return {};
        auto geometry = reply(xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, window), nullptr));
        auto origin = reply(xcb_translate_coordinates_reply(
            m_conn, xcb_translate_coordinates(m_conn, window, m_root, 0, 0), nullptr));
        if (!geometry || !origin)
            return {};
        return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }

    // The colours the screen shows in the rectangle, as 0xRRGGBB, one a pixel; empty when they
    // cannot be read.
    std::vector<quint32> pixels(const QRect& place)
    {
        auto image = reply(xcb_get_image_reply(
            m_conn,
            xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, qint16(place.x()), qint16(place.y()),
                          quint16(place.width()), quint16(place.height()), ~0u),
            nullptr));
        const qsizetype count = qsizetype(place.width()) * place.height();
        if (!image || image->depth != 24 || xcb_get_image_data_length(image.get()) != count * 4)
            return {};
        const quint8* data = xcb_get_image_data(image.get());
        std::vector<quint32> colours(static_cast<size_t>(count));
        for (qsizetype i = 0; i < count; ++i)
            colours[size_t(i)] = (quint32(data[4 * i + 2]) << 16) | (quint32(data[4 * i + 1]) << 8) | data[4 * i];
        return colours;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        auto value = reply(xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 0, quint16(strlen(name)), name), nullptr));
        return value ? value->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    bool viewable(xcb_window_t window)
    {
        auto attributes = reply(xcb_get_window_attributes_reply(
            m_conn, xcb_get_window_attributes(m_conn, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    QByteArray title(xcb_window_t window)
    {
        auto value = reply(xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, window, m_netWmName, m_utf8, 0, 256), nullptr));
        if (!value)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(value.get())),
                          xcb_get_property_value_length(value.get()));
    }

    // Searches below parent: a window manager puts the program's windows into frames of its own.
    xcb_window_t findShown(xcb_window_t parent, const QByteArray& wanted)
    {
        auto tree = reply(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, parent), nullptr));
        if (!tree)
            return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (title(children[i]) == wanted && viewable(children[i]))
                return children[i];
            if (const xcb_window_t found = findShown(children[i], wanted))
                return found;
        }
        return 0;
    }

    xcb_connection_t* m_conn;
    xcb_window_t m_root = 0;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
    xcb_atom_t m_wmCheck = XCB_ATOM_NONE;
};

// What the pixels of a box show: a box drawn with its fields and buttons has many colours and
// little black; one that never reached the screen is one black area.
struct Drawing {
    size_t colours = 0;
    double blackShare = 1.0;

    bool drawn() const { return colours >= 8 && blackShare < 0.5; }
};

Drawing drawingOf(const std::vector<quint32>& pixels)
{
    Drawing result;
    if (pixels.empty())
        return result;
    std::set<quint32> colours(pixels.begin(), pixels.end());
    const auto black = std::count_if(pixels.begin(), pixels.end(), [](quint32 colour) {
        return ((colour >> 16) & 0xFF) < 24 && ((colour >> 8) & 0xFF) < 24 && (colour & 0xFF) < 24;
    });
    result.colours = colours.size();
    result.blackShare = double(black) / double(pixels.size());
    return result;
}

std::ostream& operator<<(std::ostream& os, const Drawing& drawing)
{
    return os << drawing.colours << " colours, " << int(drawing.blackShare * 100) << "% black";
}

struct StartCase {
    const char* name;
    bool windowManager;
    bool laterStart; // an administrator exists already: the login box, not the first one's
    const char* boxTitle;
};

void PrintTo(const StartCase& start, std::ostream* os)
{
    *os << start.name;
}

class StartOnScreenTest : public ::testing::TestWithParam<StartCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_environment = QProcessEnvironment::systemEnvironment();
        // The program is started as a user starts it: on the X server, not the tests' offscreen
        // platform.
        m_environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_environment.insert(QStringLiteral("HOME"), m_home.path());
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());

        // -displayfd: the server takes a free display and writes its number to its output.
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-noreset")});
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start();
        ASSERT_TRUE(m_server.waitForStarted()) << "Xvfb does not start (package xvfb)";
        QByteArray number;
        ASSERT_TRUE(pollUntil(kAppearLimitMs, [&] {
            m_server.waitForReadyRead(100);
            number += m_server.readAllStandardOutput();
            return number.endsWith('\n') || m_server.state() == QProcess::NotRunning;
        }));
        ASSERT_FALSE(number.trimmed().isEmpty()) << "Xvfb gave no display";
        m_display = ':' + number.trimmed();
        m_environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        m_screen = std::make_unique<Screen>(m_display);
        ASSERT_TRUE(m_screen->connected());

        if (GetParam().windowManager) {
            m_windowManager.setProcessEnvironment(m_environment);
            m_windowManager.setStandardOutputFile(QProcess::nullDevice());
            m_windowManager.setStandardErrorFile(QProcess::nullDevice());
            m_windowManager.start(QStringLiteral("openbox"), {});
            ASSERT_TRUE(m_windowManager.waitForStarted()) << "openbox does not start (package openbox)";
            ASSERT_TRUE(pollUntil(kAppearLimitMs, [&] { return m_screen->managed(); }));
        }
    }

    void TearDown() override
    {
        for (QProcess* process : {&m_program, &m_windowManager, &m_server}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(30'000))
                process->kill();
            process->waitForFinished();
        }
    }

    // A program folder laid out as the build lays it out, with the shipped settings.
    void layOutFolder()
    {
        m_folder.copyFromApp({"QZMainKTR", "QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so",
                              "QZUtility.so", "QZHolder.so", "QZBasic.so", "QZTimeAttendanceParameter.so",
                              "QZTimeAttendanceShift.so", "QZTimeAttendanceAbsence.so", "QZTimeAttendanceInput.so",
                              "AccessImportPELVA.so", "AccessImportGAVREL.so", "AccessImportTORMIX.so",
                              "QZMdbReader", "QZMenuKTR.ini", "Language", "Image", "Report", "Help",
                              "QZSource.db"});
        const QString shipped = QStringLiteral(QZ_TEST_SOURCE_DIR "/resources/app/");
        m_folder.copyFile(shipped + "QZMain.ini", "QZMain.ini");
        m_folder.copyFile(shipped + "QZLanguage.ini", "QZLanguage.ini");
    }

    // The database of an earlier start: the template with an administrator.
    void addAdministrator()
    {
        m_folder.copyFile(m_folder.path() + "QZSource.db", "KELMAR.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("screen_start"));
            db.setDatabaseName(m_folder.path() + "KELMAR.db");
            ASSERT_TRUE(db.open());
            const auto hash = qz::userright::hashPassword(qz::userright::SecretBytes(QStringLiteral("secret")));
            ASSERT_TRUE(hash);
            qz::userright::UserStore store(db);
            ASSERT_EQ(store.addUser({QStringLiteral("admin"), QStringLiteral("Administrator"), *hash, true}),
                      qz::userright::UserChange::Done)
                << store.lastError().toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("screen_start"));
    }

    QString programOutput() const
    {
        QFile log(m_home.path() + "/program.log");
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    QTemporaryDir m_home;
    ProgramFolder m_folder;
    QProcessEnvironment m_environment;
    QProcess m_server;
    QProcess m_windowManager;
    QProcess m_program;
    QByteArray m_display;
    std::unique_ptr<Screen> m_screen;
};

TEST_P(StartOnScreenTest, FirstBoxShowsItsFieldsOnTheScreen)
{
    layOutFolder();
    if (GetParam().laterStart)
        addAdministrator();
    if (HasFatalFailure())
        return;

    m_program.setProcessEnvironment(m_environment);
    m_program.setWorkingDirectory(m_folder.path());
    m_program.setStandardOutputFile(m_home.path() + "/program.log");
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.start(m_folder.path() + "QZMainKTR", {});
    ASSERT_TRUE(m_program.waitForStarted());

    const QString title = QString::fromUtf8(GetParam().boxTitle);
    QRect box;
    ASSERT_TRUE(pollUntil(kAppearLimitMs, [&] {
        box = m_screen->shownWindow(title);
        return !box.isEmpty() || m_program.state() == QProcess::NotRunning;
    })) << "no box \"" << GetParam().boxTitle << "\" shown";
    ASSERT_FALSE(box.isEmpty()) << "the program ended: " << programOutput().toStdString();

    Drawing drawing;
    const bool drawn = pollUntil(kDrawLimitMs, [&] {
        drawing = drawingOf(m_screen->pixels(box.intersected(QRect(0, 0, 1366, 768))));
        return drawing.drawn();
    });
    EXPECT_TRUE(drawn) << "the box at " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
                       << " shows " << drawing;
}

INSTANTIATE_TEST_SUITE_P(, StartOnScreenTest,
                         ::testing::Values(StartCase{"FirstStartBare", false, false, "Create the Administrator"},
                                           StartCase{"FirstStartManaged", true, false, "Create the Administrator"},
                                           StartCase{"LaterStartBare", false, true, "Login"},
                                           StartCase{"LaterStartManaged", true, true, "Login"}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

} // namespace
