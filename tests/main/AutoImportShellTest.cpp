// The main window's automatic import of door events, switched on in its settings window: a
// missing source is told once, the source that then appears is imported, and an unchanged
// source stores nothing twice. An attempt runs beside the window, waits while a manual import
// runs, and reads the key store and the settings afresh; the import window of the GAVREL
// build started while an attempt runs waits for it. The periods cannot be typed outside their
// ranges. The settings window's time table keeps one row per time, and its "Got" mark
// lets the next failure note a new reconnect time.
#include "LoginDriver.h"
#include "MainShell.h"
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "TfrmQZMainKTR.h"

#include "AutoImportDriver.h"

#include "qz/Binders.h"
#include "qz/ImportActivity.h"
#include "qz/IniFile.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace qzmain;
using qztest::waitFor;

namespace {

// Every test runs a main window in a program folder of its own. Attempts are started through the
// settings window, and their outcome is read from the third status text, from QZMain.ini and from
// the tables of KELMAR.db over separate connections. The script records the message boxes shown
// and supplies the answers to them.
class AutoImportShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so",
                            "QZLanguage.ini", "Language", "Image", "QZSource.db", "QZMdbReader"});
        folder.writeFile("QZMenuKTR.ini", "[Program]\n");
        // The import is off at the start, so a test can set the clock, the rows and the source
        // path before switchOn() starts the first attempt.
        folder.writeFile("QZMain.ini", "[System]\nStartBox=0\nQuickStartBox=0\nPlaySound=0\nEnabledAutoImport=0\n");
    }

    // Runs the statements in order on a connection of its own. A failing statement is reported and
    // the next one still runs. SQLite creates a file that does not exist, which is how a test
    // makes the source appear.
    void sql(const QString& file, const QString& connection, const QStringList& statements)
    {
        {
            // The database handle and the query live in this inner block because removeDatabase()
            // needs them gone; otherwise Qt warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString& statement : statements)
                EXPECT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    // Switches the import on in its settings window, as the user does.
    void switchOn(TfrmQZMainKTR& window)
    {
        // The settings window must already be open. Saving starts an attempt even if the import is
        // on already, so the tests call this again for each further attempt instead of waiting for
        // the period to pass.
        QWidget* settings = qztest::shownChild(window, "frmAutoSet");
        ASSERT_NE(settings, nullptr);
        settings->findChild<QAbstractButton*>("radAuto")->click();
        settings->findChild<QAbstractButton*>("btnSave")->click();
    }

    // The rows of a statement on the main database, columns joined by "|".
    QStringList mainRows(const QString& statement)
    {
        // Being a separate connection, this one sees only what others have committed, so rows of
        // an unfinished import do not show. A failing statement is reported and gives an empty
        // list.
        QStringList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "read");
            db.setDatabaseName(folder.path() + "KELMAR.db");
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
            while (q.next()) {
                // A row with the time 8:5 and the mark 0 becomes "8:5|0"; a NULL becomes an empty
                // part.
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << q.value(i).toString();
                rows << values.join('|');
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("read");
        return rows;
    }

    // The GAVREL source named in the program ini, as its settings window saves it.
    void nameSource(const QString& source)
    {
        // The path is encoded under the key the process holds at the moment of the call.
        // AKeyChangedWhileTheProgramRunsIsNoticed depends on this and calls it between two changes
        // of the key.
        char encoded[512] = {};
        qz::StringEncode(source.toUtf8().constData(), encoded);
        qz::IniFile::write(folder.path() + "QZMain.ini", "GAVRELDatabase", "DatabasePath", QString::fromLatin1(encoded));
    }

    // Returns null if the settings window does not show up, so callers check the result before
    // using it.
    QWidget* openSettings(TfrmQZMainKTR& window)
    {
        window.findChild<QToolButton*>("btnAutoSet")->click();
        return qztest::shownChild(window, "frmAutoSet");
    }

    static void clickCell(QTableView* grid, int row, int column)
    {
        // visualRect() gives viewport coordinates, so the click has to go to the viewport and not
        // to the grid itself.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
    }

    static void clickTitle(QTableView* grid, int column)
    {
        // The click lands in the middle of the section, away from its edges, where a press would
        // start a resize instead of ordering. A section that starts at 100 and is 60 wide is
        // clicked at 130.
        QHeaderView* header = grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                 header->height() / 2));
    }

    static QStringList gridTimes(QTableView* grid)
    {
        // Column 1 holds the time. The rows come in the order of the grid's model, so this shows
        // the order the user chose, while mainRows() shows the order its statement asks for.
        QStringList times;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            times << grid->model()->index(row, 1).data().toString();
        return times;
    }

    // A started main window whose clock reads 2026-03-12 noon, with holder H1 and door 3 on
    // device 7 channel 1, and the source holding one event of H1 there.
    void startWithSource(TfrmQZMainKTR& window)
    {
        window.show();
        ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
        // With a fixed clock the event of 08:00 lies four hours back on whatever day the test
        // runs.
        window.autoImport()->setClock([] { return QDateTime(QDate(2026, 3, 12), QTime(12, 0)); });
        // These rows wait until the window has started, since nothing here creates the two tables.
        sql(folder.path() + "KELMAR.db", "main",
            {"INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann')",
             "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (3, 7, 1)"});
        // Gate "7-1" stands for device 7, channel 1, which the DoorUnit row above turns into door
        // 3, and H1 is the holder just added. Both rows are needed for the event to be stored.
        sql(folder.path() + "KeyLedger.db", "source",
            {"CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT)",
             "INSERT INTO IOData VALUES ('2026-03-12', '08:00:00', '7-1', 1, 'H1')"});
        // Opened last and left open, because switchOn() looks for this window.
        ASSERT_NE(openSettings(window), nullptr);
    }
    static bool imported(TfrmQZMainKTR& window)
    {
        // Only the start of the text is compared, so further counts may follow it.
        return window.statusText(2).startsWith("Door events imported: 1 read, 1 stored");
    }

    void exitShell(TfrmQZMainKTR& window)
    {
        // The answer is queued before the exit is triggered, because the question comes up while
        // the action runs.
        script.answer("Yes");
        window.findChild<QAction*>("mnuExit")->trigger();
        EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }));
    }

    qztest::ProgramFolder folder;
    qztest::MessageScript script;
};

TEST_F(AutoImportShellTest, MissingSourceIsToldOnceThenItsEventsAreImportedOnce)
{
    qztest::LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
    window.autoImport()->setClock([] { return QDateTime(QDate(2026, 3, 12), QTime(12, 0)); });
    sql(folder.path() + "KELMAR.db", "main",
        {"INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann')",
         "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (3, 7, 1)"});
    const QString source = folder.path() + "KeyLedger.db";
    // The path is saved although no file exists there yet, so the first attempt must fail.
    nameSource(source);

    window.findChild<QToolButton*>("btnAutoSet")->click();
    QWidget* settings = qztest::shownChild(window, "frmAutoSet");
    ASSERT_NE(settings, nullptr);
    auto* period = settings->findChild<QSpinBox*>("edtPeriod");
    // With the old text selected, the typed 0 replaces it. Tab then ends the editing, which is
    // when a spin box corrects a value below its minimum.
    period->selectAll();
    QTest::keyClicks(period, "0");
    QTest::keyClick(period, Qt::Key_Tab);
    EXPECT_GE(period->value(), 120) << "a period of 0 cannot be typed";

    switchOn(window);
    ASSERT_TRUE(waitFor([&] { return window.statusText(2).startsWith("The GAVREL database file cannot be read"); }));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown().back().message, "GAVRELDBConnectError");
    // The failed attempt leaves the import switched on.
    EXPECT_EQ(qz::IniFile::read(folder.path() + "QZMain.ini", "System", "EnabledAutoImport"), "1");

    // The source appears under the path saved earlier, so the next attempt finds it without a new
    // setting.
    sql(source, "source",
        {"CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT)",
         "INSERT INTO IOData VALUES ('2026-03-12', '08:00:00', '7-1', 1, 'H1')"});
    switchOn(window);
    ASSERT_TRUE(waitFor([&] { return window.statusText(2).startsWith("Door events imported: 1 read, 1 stored"); }))
        << window.statusText(2).toStdString();
    // The same source is read a third time. Its one event is already stored, so nothing counts as
    // new.
    switchOn(window);
    ASSERT_TRUE(waitFor([&] { return window.statusText(2) == "No new door events."; })) << window.statusText(2).toStdString();
    EXPECT_EQ(script.shown().size(), 1u) << "the failure was told once";
    int punches = 0;
    {
        // The rows are counted in the table itself, so the status text alone cannot make the test
        // pass.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "count");
        db.setDatabaseName(folder.path() + "KELMAR.db");
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM IOData") && q.next());
        punches = q.value(0).toInt();
        db.close();
    }
    QSqlDatabase::removeDatabase("count");
    EXPECT_EQ(punches, 1);
    settings->parentWidget()->close();
    script.answer("Yes");
    window.findChild<QAction*>("mnuExit")->trigger();
    EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }));
}

TEST_F(AutoImportShellTest, AnAttemptRunsBesideTheWindowAndWaitsForAManualImport)
{
    qztest::LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    startWithSource(window);
    nameSource(folder.path() + "KeyLedger.db");

    // A manual import runs: the attempt waits for it.
    auto manual = std::make_unique<qz::ImportActivity>(folder.path());
    // The ImportActivity counts as a running import of this folder for as long as it lives;
    // reset() below ends it.
    switchOn(window);
    ASSERT_TRUE(waitFor([&] { return window.statusText(2) == "The automatic import waits for the import that runs to end."; }))
        << window.statusText(2).toStdString();
    // The attempt waits before it stores anything, not halfway through.
    EXPECT_TRUE(mainRows("SELECT IOTime FROM IOData").isEmpty());

    // The main database is held by another writer when the manual import ends: the attempt waits
    // for it in its own thread while the window goes on, its light yellow.
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder.setDatabaseName(folder.path() + "KELMAR.db");
        ASSERT_TRUE(holder.open());
        QSqlQuery hold(holder);
        // BEGIN IMMEDIATE takes SQLite's write lock at once without changing a row. Others can
        // still read, but the attempt cannot store, which keeps it in the "Importing" state long
        // enough to be looked at.
        ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE"));
        // The manual import ends only after the lock is held; in the other order the attempt could
        // finish before the checks below.
        manual.reset();
        ASSERT_TRUE(waitFor([&] { return window.statusText(2) == "Importing door events ..."; }))
            << window.statusText(2).toStdString();
        // A single-shot timer fires only if this thread's event loop runs, so the tick proves that
        // the waiting attempt does not block the window.
        bool ticked = false;
        QTimer::singleShot(100, [&] { ticked = true; });
        EXPECT_TRUE(waitFor([&] { return ticked; }));
        EXPECT_EQ(window.statusText(2), "Importing door events ...");
        EXPECT_TRUE(window.findChild<QLabel*>("shComm")->styleSheet().contains("yellow"));
        // The lock is released before the attempt gives up. Held longer, it leads to the failure
        // that AFailureDuringAManualImportIsToldInThePanelOnly expects.
        ASSERT_TRUE(hold.exec("ROLLBACK"));
        holder.close();
    }
    QSqlDatabase::removeDatabase("holder");
    ASSERT_TRUE(waitFor([&] { return imported(window); })) << window.statusText(2).toStdString();
    EXPECT_TRUE(window.findChild<QLabel*>("shComm")->styleSheet().contains("lime"));
    EXPECT_EQ(mainRows("SELECT IOTime FROM IOData"), QStringList({"08:00:00"}));
    // Waiting, whether for the manual import or for the database, is no failure and brings up no
    // box.
    EXPECT_TRUE(script.shown().empty());
    qztest::shownChild(window, "frmAutoSet")->parentWidget()->close();
    exitShell(window);
}

TEST_F(AutoImportShellTest, TheImportWindowWaitsForTheAttemptThatRunsAndFindsItsPunches)
{
    // The shipped menu takes the place of the bare one from SetUp(), so that the import program
    // can be found by its code and opened.
    folder.copyFromApp({"QZMenuKTR.ini", "AccessImportGAVREL.so"});
    qztest::LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    startWithSource(window);
    nameSource(folder.path() + "KeyLedger.db");
    ASSERT_TRUE(window.RunProgram(window.FindProgramByCode("AccessImportGAVRELReadB")));
    QWidget* read = qztest::shownChild(window, "frmImportRead");
    ASSERT_NE(read, nullptr);
    // The 20th lies after the event of the 12th. The import below does read that event, so the
    // month button has to move the range back over it.
    read->findChild<QDateEdit*>("dtStart")->setDate(QDate(2026, 3, 20));
    QTest::mouseClick(read->findChild<QPushButton*>("btnMonth3"), Qt::LeftButton);

    // The main database is held by another writer, so the attempt runs on while the user presses
    // OK in the import window; the writer lets go a moment later.
    QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
    holder.setDatabaseName(folder.path() + "KELMAR.db");
    ASSERT_TRUE(holder.open());
    QSqlQuery hold(holder);
    // The lock must be held before switchOn(); otherwise the attempt could be over before the
    // import window is used.
    ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE"));
    switchOn(window);
    ASSERT_TRUE(waitFor([&] { return window.statusText(2) == "Importing door events ..."; }))
        << window.statusText(2).toStdString();
    // Once the import window says that it waits, the writer lets go.
    const QString waiting = QStringLiteral("Waiting for the automatic import of this workstation to end ...");
    QString shownWhileWaiting;
    QStringList storedWhileWaiting;
    bool released = false;
    // The click on btnImport runs its handler directly and may not return until the import is
    // over. The lock therefore has to be released from a timer that fires while the handler waits,
    // and the timer has to be started before the click.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (read->findChild<QLabel*>("sbInfo")->text() != waiting)
            return;
        // The watch stops at its first hit, so the rollback and the two records are made once.
        watch.stop();
        shownWhileWaiting = read->findChild<QLabel*>("sbInfo")->text();
        // Read before the rollback: readers get in while the write lock is held, and the table
        // must still be empty then.
        storedWhileWaiting = mainRows("SELECT IOTime FROM IOData");
        hold.exec("ROLLBACK");
        released = true;
    });
    watch.start();
    QTest::mouseClick(read->findChild<QPushButton*>("btnImport"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return released; }));
    EXPECT_EQ(shownWhileWaiting, waiting);
    EXPECT_TRUE(storedWhileWaiting.isEmpty());

    // The attempt stored the event; the window's import found it there.
    ASSERT_TRUE(waitFor([&] { return imported(window); })) << window.statusText(2).toStdString();
    // The five counts show the order of the two imports: the event is "already present" because
    // the attempt stored it first. Had the window not waited, it could have stored the event
    // itself.
    EXPECT_EQ(read->findChild<QLabel*>("sbInfo")->text(),
              "1 events read: 0 stored, 1 already present, 0 without holder, 0 without door, 0 failed.");
    EXPECT_EQ(mainRows("SELECT IOTime FROM IOData"), QStringList({"08:00:00"}));
    EXPECT_TRUE(script.shown().empty());
    // Unlike in the other tests, the query and the handle share the scope of the timer's lambda
    // and still exist here. The query is finished and the handle emptied by hand before the
    // connection is removed.
    hold.finish();
    holder.close();
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase("holder");
    read->parentWidget()->close();
    qztest::shownChild(window, "frmAutoSet")->parentWidget()->close();
    // Closed windows that were passed to deleteLater() are destroyed now instead of at some later
    // turn of the event loop, and so before the program exits.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    exitShell(window);
}

TEST_F(AutoImportShellTest, AFailureDuringAManualImportIsToldInThePanelOnly)
{
    qztest::LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    startWithSource(window);
    nameSource(folder.path() + "KeyLedger.db");
    // Declared outside the block so that the manual import still runs when the attempt fails and
    // its box is checked for.
    std::unique_ptr<qz::ImportActivity> manual;
    {
        // The main database stays held by another writer until the attempt gives up.
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder.setDatabaseName(folder.path() + "KELMAR.db");
        ASSERT_TRUE(holder.open());
        QSqlQuery hold(holder);
        ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE"));
        switchOn(window);
        // This text shows that the attempt is past its check for a manual import. Had the manual
        // import started earlier, the attempt would wait for it instead of failing.
        ASSERT_TRUE(waitFor([&] { return window.statusText(2) == "Importing door events ..."; }));
        // A manual import starts while the attempt runs.
        manual = std::make_unique<qz::ImportActivity>(folder.path());
        // No rollback comes before this wait, so the attempt runs out of patience with the lock
        // and reports that it could not store.
        ASSERT_TRUE(waitFor([&] { return window.statusText(2).startsWith("The door events could not be stored"); }))
            << window.statusText(2).toStdString();
        EXPECT_TRUE(script.shown().empty()) << "no box stops the manual import";
        ASSERT_TRUE(hold.exec("ROLLBACK"));
        holder.close();
    }
    QSqlDatabase::removeDatabase("holder");
    qztest::shownChild(window, "frmAutoSet")->parentWidget()->close();
    manual.reset();
    exitShell(window);
}

TEST_F(AutoImportShellTest, AKeyChangedWhileTheProgramRunsIsNoticed)
{
    qztest::LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    startWithSource(window);
    // The setup tool stores a new key and the path saved again under it; this program still
    // holds the key it started with.
    const QString store = folder.path() + "QZRegistry.ini";
    // The path is encoded while the new key is held, and the store with that key is then set aside
    // as a copy. SetDESKey() and GetDESKey() bring back the former key, and the copy returns to
    // its place. In the end the file has the new key and the process the old one.
    qz::SetRandDESKey();
    qz::GetDESKey();
    nameSource(folder.path() + "KeyLedger.db");
    // QFile::copy() and QFile::rename() fail if the target exists, so the target is removed before
    // each of them.
    QFile::remove(store + ".new");
    ASSERT_TRUE(QFile::copy(store, store + ".new"));
    qz::SetDESKey();
    qz::GetDESKey();
    QFile::remove(store);
    ASSERT_TRUE(QFile::rename(store + ".new", store));

    switchOn(window);
    // The import succeeds although the process holds the old key, so the attempt must have taken
    // the key from the store.
    ASSERT_TRUE(waitFor([&] { return imported(window); })) << window.statusText(2).toStdString();

    // A path that decodes under no key says so, and what to do.
    qz::IniFile::write(folder.path() + "QZMain.ini", "GAVRELDatabase", "DatabasePath", "C:\\KeyLedger.mdb");
    switchOn(window);
    ASSERT_TRUE(waitFor([&] {
        return window.statusText(2).startsWith("The automatic import cannot read its source settings. They were saved "
                                               "under another key");
    })) << window.statusText(2).toStdString();
    EXPECT_TRUE(window.findChild<QLabel*>("shComm")->styleSheet().contains("red"));
    // The import that succeeded before showed no box, so this is the first one.
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown().back().message, "AutoImportSettingsError");
    // It names the program where they are saved as the shipped menu lists it.
    const QString settings = qz::programCaption("AccessImportGAVRELParameterI");
    EXPECT_EQ(settings, "Source Settings (GAVREL)");
    // The advice ends with the caption that programCaption() gives, so the user can look for that
    // very name in the menu.
    EXPECT_TRUE(window.statusText(2).endsWith("Save the path and password again in " + settings + "."))
        << window.statusText(2).toStdString();
    // This is the menu in the application's folder, not the test's own, which holds nothing but an
    // empty [Program] section.
    QFile menu(qztest::appDir() + "QZMenuKTR.ini");
    ASSERT_TRUE(menu.open(QIODevice::ReadOnly));
    // The commas on both sides make the code match as a whole field and not as part of a longer
    // one.
    EXPECT_TRUE(menu.readAll().contains(",AccessImportGAVRELParameterI,"));
    qztest::shownChild(window, "frmAutoSet")->parentWidget()->close();
    exitShell(window);
}

TEST_F(AutoImportShellTest, TimeTableKeepsOneRowPerTimeInTheOrderChosen)
{
    qztest::LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
    QWidget* settings = openSettings(window);
    ASSERT_NE(settings, nullptr);
    auto* grid = settings->findChild<QTableView*>("dbgCheckAutoRun");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Date");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Time");
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), "Got");

    // An hour above 23 or a minute above 59 empties its edit; a number below 10 loses its zeros.
    struct Typed {
        const char* edit;
        const char* keys;
        const char* kept;
    };
    // The keys arrive one at a time: "2" is accepted, then "4" makes 24, which is over 23 and
    // empties the edit. The limits 23 and 59 themselves are kept.
    for (const Typed& t : {Typed{"edtHH", "24", ""}, Typed{"edtHH", "07", "7"}, Typed{"edtHH", "23", "23"},
                           Typed{"edtMM", "60", ""}, Typed{"edtMM", "05", "5"}, Typed{"edtMM", "59", "59"}}) {
        auto* edit = settings->findChild<QLineEdit*>(t.edit);
        edit->clear();
        QTest::keyClicks(edit, t.keys);
        EXPECT_EQ(edit->text(), t.kept) << t.edit << " " << t.keys;
    }
    // Both edits are cleared first, so nothing of the time added before remains. An empty string
    // types nothing and leaves its edit empty.
    const auto add = [&](const char* hour, const char* minute) {
        for (auto [name, keys] : {std::pair{"edtHH", hour}, std::pair{"edtMM", minute}}) {
            auto* edit = settings->findChild<QLineEdit*>(name);
            edit->clear();
            QTest::keyClicks(edit, keys);
        }
        settings->findChild<QAbstractButton*>("btnAdd")->click();
    };
    const QString times = "SELECT CTime, CGot FROM CheckAutoRun ORDER BY CTime";
    add("8", "05");
    add("17", "30");
    // A time without an hour is not added, so two rows remain below.
    add("", "15");
    // The edit turns "05" into "5", so the time is stored as "8:5". Times are ordered as text, and
    // "17:30" comes first because "1" sorts before "8".
    EXPECT_EQ(mainRows(times), QStringList({"17:30|0", "8:5|0"}));
    EXPECT_EQ(gridTimes(grid), QStringList({"17:30", "8:5"}));

    // A click in the Got column marks the time; adding the time again clears the mark.
    clickCell(grid, 1, 2);
    EXPECT_EQ(mainRows(times), QStringList({"17:30|0", "8:5|1"}));
    // One click clears the mark and the next sets it again, so the mark is on when the time is
    // added once more.
    clickCell(grid, 1, 2);
    clickCell(grid, 1, 2);
    // "5" gives the same time as "05" did, so the existing row is reused and its mark goes back to
    // 0.
    add("8", "5");
    EXPECT_EQ(mainRows(times), QStringList({"17:30|0", "8:5|0"}));

    // A title click orders by its column, descending and ascending in turn.
    clickTitle(grid, 1);
    // The grid opened in ascending order, so the first click turns it round.
    EXPECT_EQ(gridTimes(grid), QStringList({"8:5", "17:30"}));
    clickTitle(grid, 1);
    EXPECT_EQ(gridTimes(grid), QStringList({"17:30", "8:5"}));

    // The click picks the row to delete, "17:30". It goes to the time column because a click in
    // the Got column would change the mark.
    clickCell(grid, 0, 1);
    settings->findChild<QAbstractButton*>("btnDel")->click();
    EXPECT_EQ(mainRows(times), QStringList({"8:5|0"}));

    // The grid's column widths come back when the window opens again.
    grid->horizontalHeader()->resizeSection(1, 151);
    settings->findChild<QAbstractButton*>("btnExitNew")->click();
    ASSERT_TRUE(waitFor([&] { return qztest::shownChild(window, "frmAutoSet") == nullptr; }));
    // The closed window may be destroyed here, so the old settings and grid pointers are not used
    // afterwards; the window is looked up again below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settings = openSettings(window);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->findChild<QTableView*>("dbgCheckAutoRun")->horizontalHeader()->sectionSize(1), 151);
    EXPECT_TRUE(script.shown().empty());
    settings->parentWidget()->close();
    exitShell(window);
}

TEST_F(AutoImportShellTest, GotMarkLetsTheNextFailureNoteANewReconnectTime)
{
    qztest::LoginDriver driver("admin", "correct horse");
    TfrmQZMainKTR window(folder.path());
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isStarted(); }));
    QTime now(12, 0);
    // The clock captures the variable by reference, so setting it later moves the time without
    // another call of setClock().
    window.autoImport()->setClock([&] { return QDateTime(QDate(2026, 3, 12), now); });
    nameSource(folder.path() + "missing.db");
    const auto fails = [&] {
        switchOn(window);
        return waitFor([&] { return window.statusText(2).startsWith("The GAVREL database file cannot be read"); });
    };
    // Read from the file on each call, so it shows what the latest attempt has saved.
    const auto noted = [&] { return qz::IniFile::read(folder.path() + "QZMain.ini", "System", "DBReconnectTime"); };
    ASSERT_NE(openSettings(window), nullptr);
    ASSERT_TRUE(fails());
    // The time noted is one hour after the failure, written without leading zeros: 12:00 gives
    // "13:0".
    EXPECT_EQ(noted(), "13:0");
    now = QTime(14, 0);
    ASSERT_TRUE(fails());
    // A new note at 14:00 would read "15:0".
    EXPECT_EQ(noted(), "13:0") << "a later failure keeps the time noted";

    QWidget* settings = qztest::shownChild(window, "frmAutoSet");
    for (auto [name, keys] : {std::pair{"edtHH", "8"}, std::pair{"edtMM", "5"}})
        QTest::keyClicks(settings->findChild<QLineEdit*>(name), keys);
    settings->findChild<QAbstractButton*>("btnAdd")->click();
    // The time just added is the only row, so row 0 is the one whose Got column is marked.
    clickCell(settings->findChild<QTableView*>("dbgCheckAutoRun"), 0, 2);
    ASSERT_TRUE(fails());
    // The clock still reads 14:00, so only the mark can have led to the new time.
    EXPECT_EQ(noted(), "15:0");
    // Three attempts have failed by now, and the new reconnect time did not bring up a second box.
    ASSERT_EQ(script.shown().size(), 1u) << "the failure was told once";
    settings->parentWidget()->close();
    exitShell(window);
}

} // namespace
