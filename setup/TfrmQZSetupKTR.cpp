/*
 * Runs the setup window, a stack of pages for choosing a task, testing and saving the database
 * connection and showing the serial driver, and starts forms that live in two modules loaded at
 * run time. The constructor builds the widgets and loads the libraries; the first show fills the
 * fields from the ini, or closes the window if loading failed. A test copies its page's fields
 * into m_settings, tries them and notes the outcome per database type in m_testFailure. Saving
 * writes m_settings, not the fields, and is refused while a failure is noted for that type. The
 * modules' function pointers hold only until FormClose unloads them.
 */
#include "TfrmQZSetupKTR.h"

#include "DatabaseFiles.h"
#include "DriverStatus.h"
#include "ServerDatabase.h"

#include "qz/Binders.h"
#include "qz/CharacterLimit.h"
#include "qz/FileDialogs.h"
#include "qz/IniFile.h"
#include "qz/Loader.h"
#include "qz/MainDatabase.h"
#include "qz/MainGlobals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QVBoxLayout>

#include <dlfcn.h>

#include <algorithm>

namespace qzsetup {

namespace {

constexpr char kSection[] = "QZSetupKTR";
// One fixed name for all tests, so only one such connection can exist at a time; withConnection
// removes it before it returns.
constexpr char kTestConnection[] = "qz_setup_test";
// The server's answer to a connection to a database it does not have.
constexpr char kMySqlUnknownDatabase[] = "1049";
// The port a MariaDB/MySQL server listens on unless it is told otherwise.
constexpr int kMySqlDefaultPort = 3306;
// How long a connection test waits for a server, in seconds: a server of the site answers at
// once, and an address that nothing answers should not hold the window for long.
constexpr int kTestTimeoutSeconds = 5;
// The widest picture the panel at the left of the window loads, in pixels each way.
constexpr int kMaxPictureSide = 4000;

using SetGlobalFunction_t = int (*)(void*, void*, void*, void*, void*, int);
using Entry_t = void (*)();

// A null pointer plays nothing, so callers need not test whether the sound library is there.
void play(qz::types::PlaySoundStart_t sound)
{
    if (sound)
        sound();
}

// The keys are the setup tool's own: its section is made current before every box.
int message(const char* key, int flags)
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(kSection);
    // Without a box function the answer is 0. Callers that ask a question go on only with the
    // answer 6, so a question that cannot be shown counts as declined.
    return qz::ShowMessageBox ? qz::ShowMessageBox(key, "SystemMessage", flags) : 0;
}

QString messageText(const char* key)
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(kSection);
    // Without the language library the key itself serves as the text, so the result still says
    // something.
    return qz::GetMessageString ? QString::fromUtf8(qz::GetMessageString(key)) : QString::fromLatin1(key);
}

// A keyed message with the reason under it (the server's or the file's own words).
int messageWithReason(const char* key, const QString& reason, int flags)
{
    // A blank reason gives the keyed message alone, without empty lines under it.
    if (reason.trimmed().isEmpty() || !qz::DisplayMessageBox)
        return message(key, flags);
    // The two byte arrays own the text that the box reads through bare pointers, so they have to
    // live until it returns.
    const QByteArray text = (messageText(key) + QStringLiteral("\n\n") + reason.trimmed()).toUtf8();
    const QByteArray caption = messageText("SystemMessage").toUtf8();
    return qz::DisplayMessageBox(text.constData(), caption.constData(), flags);
}

// The hourglass while the window waits for a server or works on a file.
class WaitCursor {
public:
    // Qt stacks override cursors, so each one set needs exactly one restore. The destructor does
    // that on every way out of a scope, and copying is deleted because a copy would restore twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Hides one file from a file dialog's folder listing.
class HideFileFilter : public QSortFilterProxyModel {
public:
    // The hidden path must already be cleaned, because it is compared as plain text;
    // templateFile() delivers it that way.
    HideFileFilter(const QString& hidden, QObject* parent) : QSortFilterProxyModel(parent), m_hidden(hidden) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        // With another kind of source model the cast gives null and every row stays visible. The
        // hiding relies on filePath, which only a file system model has.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        return !files || QDir::cleanPath(files->filePath(files->index(row, 0, parent))) != m_hidden;
    }

private:
    QString m_hidden;
};

// The literal start-up error above every other window: the language library may be missing.
void startupError(const QString& text)
{
    // The box has no parent, because it appears while the main window is still being constructed
    // and is not yet shown.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("System Error"), text, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

// The page given as parent owns the widget and deletes it, here as in edit and label below.
QPushButton* button(QWidget* page, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, page);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLineEdit* edit(QWidget* page, const char* name, int maxLength, bool masked = false)
{
    auto* e = new QLineEdit(page);
    e->setObjectName(QLatin1String(name));
    qz::holdToCharacters(e, maxLength);
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

QLabel* label(QWidget* page, const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, page);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

// The program path must end with a slash, since file names are appended to it directly. A failed
// load throws nothing: the object stays whole and its window closes at the first show.
TfrmQZSetupKTR::TfrmQZSetupKTR(const QString& programPath, QWidget* parent)
    : QWidget(parent), m_programPath(programPath)
{
    setObjectName(QStringLiteral("frmQZSetupKTR"));
    setWindowTitle(QStringLiteral("KELMAR-KTR Setup"));
    buildPages();
    FormCreate();
}

TfrmQZSetupKTR::~TfrmQZSetupKTR() = default;

// Only creates and connects widgets; stored values come in later through FormShow. Pages are
// addressed by pointer, so their order in the stack has no meaning.
void TfrmQZSetupKTR::buildPages()
{
    // The picture panel at the left, the pages beside it.
    imgSetup = new QLabel(this);
    imgSetup->setObjectName(QStringLiteral("imgSetup"));
    imgSetup->setAlignment(Qt::AlignCenter);
    pages = new QStackedWidget(this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(imgSetup);
    layout->addWidget(pages, 1);
    auto page = [&](QWidget** tab, const char* name) {
        *tab = new QWidget(pages);
        (*tab)->setObjectName(QLatin1String(name));
        pages->addWidget(*tab);
        return new QGridLayout(*tab);
    };
    // Radio buttons with the same parent exclude one another, so each page has its own group
    // without a QButtonGroup.
    auto radio = [](QWidget* tab, const char* name, const QString& caption) {
        auto* r = new QRadioButton(caption, tab);
        r->setObjectName(QLatin1String(name));
        return r;
    };

    QGridLayout* g = page(&tabSetup, "tabSetup");
    rabDriver = radio(tabSetup, "rabDriver", tr("Driver Installation"));
    rabDatabase = radio(tabSetup, "rabDatabase", tr("Database Setup"));
    rabLanguage = radio(tabSetup, "rabLanguage", tr("Language Font Setup"));
    rabMenu = radio(tabSetup, "rabMenu", tr("Work Menu Manage"));
    rabCompact = radio(tabSetup, "rabCompact", tr("Compact Database"));
    // Runs on past the loop: the five choices take rows 0 to 4 and the two buttons row 5.
    int row = 0;
    for (QRadioButton* r : {rabDriver, rabDatabase, rabLanguage, rabMenu, rabCompact})
        g->addWidget(r, row++, 0, 1, 2);
    QPushButton* btnNextStep = button(tabSetup, "btnNextStep", tr("&Next"));
    QPushButton* btnClose = button(tabSetup, "btnClose", tr("&Close"));
    g->addWidget(btnNextStep, row, 0);
    g->addWidget(btnClose, row, 1);
    connect(btnNextStep, &QPushButton::clicked, this, &TfrmQZSetupKTR::btnNextStepClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    g = page(&tabDatabase, "tabDatabase");
    rabAccess = radio(tabDatabase, "rabAccess", tr("SQLite database file"));
    rabSQLServer = radio(tabDatabase, "rabSQLServer", tr("Microsoft SQL Server"));
    rabMySQL = radio(tabDatabase, "rabMySQL", tr("MariaDB / MySQL"));
    // Makes sure one type is chosen even when the ini holds a number outside 0 to 2, for which
    // FormShow checks nothing.
    rabAccess->setChecked(true);
    chkRand = new QCheckBox(tr("Randomize key"), tabDatabase);
    chkRand->setObjectName(QStringLiteral("chkRand"));
    g->addWidget(rabAccess, 0, 0, 1, 2);
    g->addWidget(rabSQLServer, 1, 0, 1, 2);
    g->addWidget(rabMySQL, 2, 0, 1, 2);
    g->addWidget(chkRand, 3, 0, 1, 2);
    QPushButton* btnDatabaseNext = button(tabDatabase, "btnDatabaseNext", tr("&Next"));
    QPushButton* btnDatabaseHome = button(tabDatabase, "btnDatabaseHome", tr("&Home"));
    g->addWidget(btnDatabaseNext, 4, 0);
    g->addWidget(btnDatabaseHome, 4, 1);
    connect(btnDatabaseNext, &QPushButton::clicked, this, &TfrmQZSetupKTR::btnDatabaseNextClick);
    connect(btnDatabaseHome, &QPushButton::clicked, this, &TfrmQZSetupKTR::btnDatabaseHomeClick);

    // The three database pages end with Test, Save (shown after a successful test), Previous and Home.
    auto commands = [&](QWidget* tab, QGridLayout* grid, int at, const char* test, const char* save, const char* prev,
                        const char* home, void (TfrmQZSetupKTR::*testClick)()) {
        QPushButton* t = button(tab, test, tr("&Test connect"));
        QPushButton* s = button(tab, save, tr("&Save"));
        QPushButton* p = button(tab, prev, tr("&Previous"));
        QPushButton* h = button(tab, home, tr("&Home"));
        // connectionSucceeded shows it, and nothing hides it again. A later failed test is caught
        // by btnSaveClick, which looks at m_testFailure and not at the button.
        s->hide();
        grid->addWidget(t, at, 0);
        grid->addWidget(s, at, 1);
        grid->addWidget(p, at + 1, 0);
        grid->addWidget(h, at + 1, 1);
        connect(t, &QPushButton::clicked, this, testClick);
        connect(s, &QPushButton::clicked, this, &TfrmQZSetupKTR::btnSaveClick);
        // Only the page changes; what a test has put into m_settings stays there.
        connect(p, &QPushButton::clicked, this, [this] { pages->setCurrentWidget(tabDatabase); });
        connect(h, &QPushButton::clicked, this, &TfrmQZSetupKTR::btnDatabaseHomeClick);
        return s;
    };

    g = page(&tabAccess, "tabAccess");
    edAccessPath = edit(tabAccess, "edAccessPath", 32767);
    // The box is wide enough for a usual path, such as /home/<user>/<folder>/KELMAR.db, and
    // widens for a longer one so it shows whole (up to the width of a small screen).
    const auto fitAccessPath = [this](const QString& path) {
        const QFontMetrics metrics = edAccessPath->fontMetrics();
        // With characters 7 pixels wide on average the box is at least 420 wide. A path of 80 such
        // characters asks for 560 + 24 = 584 and gets it, and one of 200 characters is held to
        // 760.
        const int wanted = std::min(metrics.horizontalAdvance(path) + 24, 760);
        edAccessPath->setMinimumWidth(std::max(wanted, metrics.averageCharWidth() * 60));
        edAccessPath->setToolTip(path);
    };
    connect(edAccessPath, &QLineEdit::textChanged, this, fitAccessPath);
    QPushButton* btnOpenAccess = button(tabAccess, "btnOpenAccess", QStringLiteral("..."));
    connect(btnOpenAccess, &QPushButton::clicked, this, &TfrmQZSetupKTR::btnOpenAccessClick);
    // textChanged has not fired yet, so this first call sets the smallest width.
    fitAccessPath(QString());
    g->addWidget(label(tabAccess, "lblAccessPath", tr("Database file")), 0, 0);
    g->addWidget(edAccessPath, 0, 1);
    g->addWidget(btnOpenAccess, 0, 2);
    btnSaveAccess = commands(tabAccess, g, 1, "btnTestAccess", "btnSaveAccess", "btnPrevAccess", "btnHomeAccess",
                             &TfrmQZSetupKTR::btnTestAccessClick);

    g = page(&tabSQLServer, "tabSQLServer");
    edSQLIP = edit(tabSQLServer, "edSQLIP", 80);
    chkWinSec = new QCheckBox(tr("Use Windows NT Integrated security"), tabSQLServer);
    chkWinSec->setObjectName(QStringLiteral("chkWinSec"));
    chkWinSec->setChecked(true);
    // Connected to clicked, which setChecked does not emit. Filling the box from the ini therefore
    // does not run the handler, and FormShow has to enable the login fields itself.
    connect(chkWinSec, &QCheckBox::clicked, this, &TfrmQZSetupKTR::chkWinSecClick);
    edSQLID = edit(tabSQLServer, "edSQLID", 40);
    edSQLPassword = edit(tabSQLServer, "edSQLPassword", 40, true);
    edSQLDatabase = edit(tabSQLServer, "edSQLDatabase", 40);
    g->addWidget(label(tabSQLServer, "lblSQLIP", tr("Server")), 0, 0);
    g->addWidget(edSQLIP, 0, 1);
    g->addWidget(chkWinSec, 1, 0, 1, 2);
    g->addWidget(label(tabSQLServer, "lblSQLID", tr("User")), 2, 0);
    g->addWidget(edSQLID, 2, 1);
    g->addWidget(label(tabSQLServer, "lblSQLPassword", tr("Password")), 3, 0);
    g->addWidget(edSQLPassword, 3, 1);
    g->addWidget(label(tabSQLServer, "lblSQLDatabase", tr("Database")), 4, 0);
    g->addWidget(edSQLDatabase, 4, 1);
    btnSaveMSSQL = commands(tabSQLServer, g, 5, "btnTestMSSQL", "btnSaveMSSQL", "btnPrevMSSQL", "btnHomeMSSQL",
                            &TfrmQZSetupKTR::btnTestMSSQLClick);

    g = page(&tabMySQL, "tabMySQL");
    // Qt's default Tab order follows the order of creation, so the fields are created in the order
    // in which they are filled in.
    edMySQLIP = edit(tabMySQL, "edMySQLIP", 80);
    // Digits only, as many as are typed: a port out of range is refused by the test, never cut
    // to the digits that would fit. Empty is the usual port. Tab goes to it from the address.
    edMySQLPort = new QLineEdit(QString::number(kMySqlDefaultPort), tabMySQL);
    edMySQLPort->setObjectName(QStringLiteral("edMySQLPort"));
    edMySQLPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edMySQLPort));
    edMySQLPort->setPlaceholderText(QString::number(kMySqlDefaultPort));
    edMySQLPort->setFixedWidth(edMySQLPort->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
    edMySQLID = edit(tabMySQL, "edMySQLID", 40);
    edMySQLPassword = edit(tabMySQL, "edMySQLPassword", 40, true);
    edMySQLDatabase = edit(tabMySQL, "edMySQLDatabase", 40);
    g->addWidget(label(tabMySQL, "lblMySQLIP", tr("Server name or address")), 0, 0);
    g->addWidget(edMySQLIP, 0, 1);
    g->addWidget(label(tabMySQL, "lblMySQLPort", tr("Port")), 1, 0);
    g->addWidget(edMySQLPort, 1, 1, Qt::AlignLeft);
    g->addWidget(label(tabMySQL, "lblMySQLID", tr("User")), 2, 0);
    g->addWidget(edMySQLID, 2, 1);
    g->addWidget(label(tabMySQL, "lblMySQLPassword", tr("Password")), 3, 0);
    g->addWidget(edMySQLPassword, 3, 1);
    g->addWidget(label(tabMySQL, "lblMySQLDatabase", tr("Database")), 4, 0);
    g->addWidget(edMySQLDatabase, 4, 1);
    btnSaveMySQL = commands(tabMySQL, g, 5, "btnTestMySQL", "btnSaveMySQL", "btnPrevMySQL", "btnHomeMySQL",
                            &TfrmQZSetupKTR::btnTestMySQLClick);

    g = page(&tabDriver, "tabDriver");
    auto* group = new QGroupBox(tr("USB to Serial Driver"), tabDriver);
    group->setObjectName(QStringLiteral("grpSerial"));
    auto* groupLayout = new QVBoxLayout(group);
    lblSerialInfo = label(group, "lblSerialInfo", tr("Driver information:"));
    lblSerialDate = label(group, "lblSerialDate", tr("Driver last update:"));
    // Starts empty; ShowDriverStatus writes the device list or the notice that there is none.
    lblSerialDevices = label(group, "lblSerialDevices", QString());
    groupLayout->addWidget(lblSerialInfo);
    groupLayout->addWidget(lblSerialDate);
    groupLayout->addWidget(lblSerialDevices);
    g->addWidget(group, 0, 0);
    QPushButton* btnDriverHome = button(tabDriver, "btnDriverHome", tr("&Home"));
    g->addWidget(btnDriverHome, 1, 0);
    connect(btnDriverHome, &QPushButton::clicked, this, &TfrmQZSetupKTR::btnDatabaseHomeClick);
}

// Loads the shared libraries, then the system module, then the menu module. Later steps use
// functions of earlier ones, so the order must stay.
void TfrmQZSetupKTR::FormCreate()
{
    // Set first and cleared in the last line, so each early return leaves the window marked as
    // failed without a line of its own.
    m_loadFailed = true;
    if (!qz::LoadOutsideLibraries(m_programPath)) {
        startupError(QStringLiteral("Load Dll file error!"));
        return;
    }
    qz::SetMenuIniFile("QZMenuKTR.ini");
    qz::SetMenuAllIniFile("QZMenuAllKTR.ini");

    const auto load = [this](const char* file) {
        // RTLD_NOW resolves the symbols at once, so a missing one shows here and not at the first
        // click. RTLD_LOCAL keeps the modules' equally named SetGlobalFunction out of each other's
        // way.
        return dlopen(QFile::encodeName(m_programPath + QLatin1String(file)).constData(), RTLD_NOW | RTLD_LOCAL);
    };
    const auto bind = [](void* handle) {
        // Hands the module the entries of qz::g_modules, before any other function of that module
        // is called.
        if (auto set = reinterpret_cast<SetGlobalFunction_t>(dlsym(handle, "SetGlobalFunction")))
            set(qz::g_modules.common, qz::g_modules.language, qz::g_modules.userRight, qz::g_modules.com, nullptr, 0);
    };
    m_system = load("QZSystem.so");
    if (!m_system) {
        startupError(QStringLiteral("Load Dll file error!"));
        return;
    }
    auto setNotCheckRight = reinterpret_cast<Entry_t>(dlsym(m_system, "SetNotCheckRight"));
    m_showLanguageSelectForm = reinterpret_cast<Entry_t>(dlsym(m_system, "ShowLanguageSelectForm"));
    m_showLanguageFontForm = reinterpret_cast<Entry_t>(dlsym(m_system, "ShowLanguageFontForm"));
    // All entry points are tested before the first is called, so the module is either used whole
    // or refused. SetGlobalFunction is tested here because bind passes over a missing one in
    // silence.
    if (!setNotCheckRight || !m_showLanguageSelectForm || !m_showLanguageFontForm || !dlsym(m_system, "SetGlobalFunction")) {
        startupError(QStringLiteral("Load QZSystem.dll function error!"));
        return;
    }
    bind(m_system);
    setNotCheckRight();

    m_menuDesigned = load("QZMenuDesigned.so");
    if (!m_menuDesigned) {
        startupError(QStringLiteral("Load QZMenuDesigned.dll file error!"));
        return;
    }
    m_showMenuSetup = reinterpret_cast<Entry_t>(dlsym(m_menuDesigned, "ShowMenuSetup"));
    if (!m_showMenuSetup || !dlsym(m_menuDesigned, "SetGlobalFunction")) {
        startupError(QStringLiteral("Load QZMenuDesigned.dll function error!"));
        return;
    }
    bind(m_menuDesigned);
    m_iniFile = QString::fromUtf8(qz::GetProgramIniFile());
    m_loadFailed = false;
}

void TfrmQZSetupKTR::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show event also comes when the window is restored or shown again. The flag keeps FormShow
    // to the first one, so typed values are not overwritten by those of the ini.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmQZSetupKTR::FormShow()
{
    if (m_loadFailed) {
        // Queued, because the window is still inside its show event here; the close runs once the
        // event loop is back in control.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    qz::SetupFormLanguage(this, kSection);
    showPicture();
    // The captions must be taken after SetupFormLanguage has set them and before ShowDriverStatus
    // appends its text to the labels.
    m_serialInfoCaption = lblSerialInfo->text();
    m_serialDateCaption = lblSerialDate->text();
    ReadDatabaseSettings();
    pages->setCurrentWidget(tabSetup);
    // Only checks the matching radio button; btnDatabaseNextClick later turns the button back into
    // a type.
    switch (m_settings.databaseType) {
    case 0:
        rabAccess->setChecked(true);
        break;
    case 1:
        rabSQLServer->setChecked(true);
        break;
    case 2:
        rabMySQL->setChecked(true);
        break;
    default:
        break;
    }
    // An empty setting is shown as the file it stands for, the same one databaseFile() gives for
    // an empty path.
    edAccessPath->setText(m_settings.databasePath.isEmpty() ? m_programPath + QStringLiteral("KELMAR.db")
                                                            : m_settings.databasePath);
    // The ini keeps one server, user, password and database name, so both server pages are filled
    // from the same values and each test overwrites them with those of its own page.
    edSQLIP->setText(m_settings.server);
    showMySqlServer(m_settings.server);
    for (QLineEdit* e : {edSQLPassword, edMySQLPassword})
        e->setText(m_settings.password);
    for (QLineEdit* e : {edSQLID, edMySQLID})
        e->setText(m_settings.userId);
    for (QLineEdit* e : {edSQLDatabase, edMySQLDatabase})
        e->setText(m_settings.databaseName);
    // Does by hand what chkWinSecClick does on a click. With securityType 0 the box is checked and
    // the user and password fields are disabled.
    chkWinSec->setChecked(m_settings.securityType == 0);
    edSQLID->setEnabled(m_settings.securityType != 0);
    edSQLPassword->setEnabled(m_settings.securityType != 0);
    play(qz::PlaySoundStart);
}

void TfrmQZSetupKTR::ReadDatabaseSettings()
{
    qz::setup::SettingsCodec codec;
    // Only decode is set, because reading never encodes; calling the empty encode would throw
    // std::bad_function_call.
    codec.decode = [](const QString& stored) -> std::optional<QString> {
        QString plain;
        // An empty optional tells readDatabaseSettings to keep the default, which an empty string
        // returned from a failed decoding would not make distinguishable here.
        if (!qz::decodeSetting(stored, &plain))
            return std::nullopt;
        return plain;
    };
    m_settings = qz::setup::readDatabaseSettings(qz::IniFile(m_iniFile), codec);
}

void TfrmQZSetupKTR::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

// Does nothing after a failed load, and nothing on a second close, because the same flag serves
// for both.
void TfrmQZSetupKTR::FormClose()
{
    if (m_loadFailed)
        return;
    m_loadFailed = true; // closes once
    // Must come before the libraries are freed, since the sound function is reached through a
    // pointer into them.
    play(qz::PlaySoundExit);
    // The modules go before the shared libraries whose entries they were given. Afterwards
    // m_showMenuSetup and the two language pointers lead nowhere and must not be called.
    for (void* handle : {m_system, m_menuDesigned})
        if (handle)
            dlclose(handle);
    m_system = m_menuDesigned = nullptr;
    qz::FreeOutsideLibraries();
}

// Pages are switched for the database and the driver, while the other three tasks run directly
// from here. With no choice made, nothing but the click sound happens.
void TfrmQZSetupKTR::btnNextStepClick()
{
    play(qz::PlaySoundClick);
    if (rabDatabase->isChecked())
        pages->setCurrentWidget(tabDatabase);
    else if (rabDriver->isChecked()) {
        pages->setCurrentWidget(tabDriver);
        // Read anew on each visit, so an adapter plugged in meanwhile appears.
        ShowDriverStatus();
    } else if (rabLanguage->isChecked())
        runLanguage();
    else if (rabMenu->isChecked())
        runMenu();
    else if (rabCompact->isChecked())
        runCompact();
}

// The only place where the chosen type enters m_settings after start. The test and the save rely
// on it and do not look at the radio buttons for the type.
void TfrmQZSetupKTR::btnDatabaseNextClick()
{
    if (rabMySQL->isChecked()) {
        pages->setCurrentWidget(tabMySQL);
        m_settings.databaseType = 2;
    } else if (rabSQLServer->isChecked()) {
        pages->setCurrentWidget(tabSQLServer);
        m_settings.databaseType = 1;
    } else {
        pages->setCurrentWidget(tabAccess);
        m_settings.databaseType = 0;
    }
    play(qz::PlaySoundClick);
}

void TfrmQZSetupKTR::btnDatabaseHomeClick()
{
    pages->setCurrentWidget(tabSetup);
}

void TfrmQZSetupKTR::chkWinSecClick()
{
    // Stored at the click, because btnTestMSSQLClick copies the text fields but not this box.
    m_settings.securityType = chkWinSec->isChecked() ? 0 : 1;
    edSQLID->setEnabled(!chkWinSec->isChecked());
    edSQLPassword->setEnabled(!chkWinSec->isChecked());
}

QString TfrmQZSetupKTR::templateFile() const
{
    // Cleaned, because HideFileFilter compares it as text with cleaned paths.
    return QDir::cleanPath(m_programPath + QStringLiteral("QZSource.db"));
}

// Gives an empty string when the user cancels, which callers take as no change. The proposed path
// sets both the starting folder and the preselected name.
QString TfrmQZSetupKTR::chooseDatabaseFile(const QString& proposed)
{
    QFileDialog dialog(this, tr("Database file"));
    dialog.setObjectName(QStringLiteral("opdAccess"));
    qz::listBySuffix(dialog);
    // The template of new databases is never a database to choose.
    dialog.setProxyModel(new HideFileFilter(templateFile(), &dialog));
    // Admits a name that does not exist yet, which is needed to choose where a new database is to
    // be created.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({tr("SQLite database (*.db)"), tr("All Files (*)")});
    const QFileInfo file(proposed);
    // A folder that is gone, for example on a drive no longer mounted, is replaced by the program
    // folder.
    dialog.setDirectory(file.absoluteDir().exists() ? file.absolutePath() : m_programPath);
    dialog.selectFile(file.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst().trimmed();
}

void TfrmQZSetupKTR::btnOpenAccessClick()
{
    play(qz::PlaySoundClick);
    const QString typed = edAccessPath->text().trimmed();
    // A relative name counts from the program folder: with the program in /opt/k/, "data/a.db"
    // becomes /opt/k/data/a.db. An absolute path stays as it is.
    const QString file = chooseDatabaseFile(QDir(m_programPath).absoluteFilePath(typed.isEmpty() ? QStringLiteral("KELMAR.db") : typed));
    if (!file.isEmpty())
        edAccessPath->setText(file);
}

// Turns the setting into one absolute, cleaned path, counted from the program folder and not from
// the current directory. Test, creation and the check before saving all go through it, so they
// mean the same file.
QString TfrmQZSetupKTR::databaseFile() const
{
    const QString path = m_settings.databasePath.isEmpty() ? QStringLiteral("KELMAR.db") : m_settings.databasePath;
    return QDir::cleanPath(QDir(m_programPath).absoluteFilePath(path));
}

void TfrmQZSetupKTR::showMySqlServer(const QString& server)
{
    // A value that names no valid port is shown whole, for the user to correct.
    QString host;
    // Stays -1 when the address names no port. "db1:3307" fills the boxes with db1 and 3307, plain
    // "db1" with db1 and 3306.
    int port = -1;
    qz::splitServerAddress(server, &host, &port);
    edMySQLIP->setText(host);
    edMySQLPort->setText(QString::number(port > 0 ? port : kMySqlDefaultPort));
}

void TfrmQZSetupKTR::showPicture()
{
    const QString file = m_programPath + QStringLiteral("Image/Setup.jpg");
    QImageReader reader(file);
    // The size comes from the picture's header, before any pixel is decoded. At 4 bytes a pixel
    // the limit of 4000 by 4000 means at most 64 million bytes. A missing file has no valid size
    // and ends with the panel hidden.
    const QSize size = reader.size();
    QImage picture;
    if (size.isValid() && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide)
        picture = reader.read();
    if (picture.isNull()) {
        imgSetup->hide();
        return;
    }
    imgSetup->setPixmap(QPixmap::fromImage(picture));
    imgSetup->show();
}

void TfrmQZSetupKTR::btnTestAccessClick()
{
    play(qz::PlaySoundClick);
    // Must come before the test, which reads the path from m_settings through databaseFile().
    m_settings.databasePath = edAccessPath->text().trimmed();
    TestConnection();
}

// Probes the database first, may try to create it, and leaves the verdict to TestConnection.
// Nothing is copied into m_settings before the address has been accepted.
void TfrmQZSetupKTR::btnTestMSSQLClick()
{
    play(qz::PlaySoundClick);
    if (!acceptServerAddress(edSQLIP))
        return;
    m_settings.server = edSQLIP->text().trimmed();
    m_settings.password = edSQLPassword->text().trimmed();
    m_settings.userId = edSQLID->text().trimmed();
    m_settings.databaseName = edSQLDatabase->text().trimmed();
    // Starts as false because withConnection does not call the function when the connection cannot
    // be set up.
    bool probed = false;
    withConnection(true, [&](QSqlDatabase& db) { probed = db.open(); });
    // With a user name and password the creation is tried without a question; with integrated
    // security only after the answer 6. The || keeps the question from appearing in the first
    // case.
    if (!probed && (m_settings.securityType != 0 || message("CreateDB", 4) == 6)) {
        // A creation that fails shows in the test that follows.
        withConnection(false, [&](QSqlDatabase& db) {
            QString ignored;
            if (db.open())
                qz::setup::createServerDatabase(db, m_settings.databaseName, &ignored);
        });
    }
    TestConnection();
}

// Brings address and port into one stored text. The address is split, a port found in it moves to
// the port box, and the box is then the single source for the port.
void TfrmQZSetupKTR::btnTestMySQLClick()
{
    play(qz::PlaySoundClick);
    if (!acceptServerAddress(edMySQLIP))
        return;
    // A port typed after the name ("host:3307" or "[::1]:3307", as the setting stores it) goes
    // to the port box; an address in brackets loses them.
    QString host;
    int port = -1;
    // The result is not tested, because acceptServerAddress has just accepted the same text.
    qz::splitServerAddress(edMySQLIP->text().trimmed(), &host, &port);
    edMySQLIP->setText(host);
    if (port > 0)
        edMySQLPort->setText(QString::number(port));
    // Reads back what may just have been written, so a typed port and one taken from the address
    // pass the same check.
    if (!readPortBox(&port))
        return;
    // The usual port is left out of the setting: db1 with 3306 is stored as "db1", with 3307 as
    // "db1:3307".
    m_settings.server = qz::joinServerAddress(host, port == kMySqlDefaultPort ? -1 : port);
    m_settings.password = edMySQLPassword->text().trimmed();
    m_settings.userId = edMySQLID->text().trimmed();
    m_settings.databaseName = edMySQLDatabase->text().trimmed();
    TestConnection();
}

// Only judges the text; host and port are thrown away. On a refusal the user gets the message and
// the focus returns to the box, so the caller just has to stop.
bool TfrmQZSetupKTR::acceptServerAddress(QLineEdit* box)
{
    QString host;
    int port = -1;
    if (qz::splitServerAddress(box->text().trimmed(), &host, &port))
        return true;
    play(qz::PlaySoundError);
    message("ServerAddressInvalid", 16);
    box->setFocus();
    return false;
}

bool TfrmQZSetupKTR::readPortBox(int* port)
{
    // The validator admits digits of any length, so 99999 can stand in the box; the range is
    // decided by readServerPort.
    const QString digits = edMySQLPort->text().trimmed();
    if (digits.isEmpty()) {
        *port = kMySqlDefaultPort;
        return true;
    }
    if (qz::readServerPort(digits, port))
        return true;
    play(qz::PlaySoundError);
    message("ServerAddressInvalid", 16);
    edMySQLPort->setFocus();
    return false;
}

// Builds a connection from m_settings, lends it to work and takes it down again. If it cannot be
// configured, work is not called, so callers start their result variables at failure. No copy of
// db or query on it may outlive work, as the connection is removed by name afterwards. Without a
// database, type 1 connects to "master" and other types to none.
void TfrmQZSetupKTR::withConnection(bool withDatabase, const std::function<void(QSqlDatabase&)>& work)
{
    {
        qz::MainDatabaseSettings settings;
        settings.databaseType = m_settings.databaseType;
        settings.securityType = m_settings.securityType;
        settings.login = m_settings.userId;
        settings.password = m_settings.password;
        settings.serverAddress = m_settings.server;
        settings.databasePath = databaseFile();
        // Without the database the connection reaches the server itself, to create the database.
        settings.databaseName = withDatabase ? m_settings.databaseName
            : m_settings.databaseType == 1   ? QStringLiteral("master")
                                             : QString();
        QSqlDatabase db;
        const char* badKey = nullptr;
        if (qz::ConfigureDatabaseConnection(&db, QLatin1String(kTestConnection), settings, &badKey)) {
            // A single arg() replaces every %1, so connecting, reading and writing each get 5
            // seconds. The options have to be set before work opens the connection.
            const QString seconds = QString::number(kTestTimeoutSeconds);
            if (settings.databaseType == 2)
                db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%1;"
                                                    "MYSQL_OPT_WRITE_TIMEOUT=%1").arg(seconds));
            else if (settings.databaseType == 1)
                db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(seconds));
            // Lasts until work is done. Questions and messages are shown by the callers after this
            // function returns, so they do not appear under the hourglass.
            WaitCursor wait;
            work(db);
        }
        db.close();
    }
    // Stands outside the block so that the handle db is already destroyed; Qt wants no copy left
    // when a connection is removed.
    QSqlDatabase::removeDatabase(QLatin1String(kTestConnection));
}

// For a file it checks, offers to create it from the template and checks again. For a server it
// opens the database and, on MySQL, offers to create an unknown one. Each way out notes the result
// in m_testFailure, which later decides about saving.
bool TfrmQZSetupKTR::TestConnection()
{
    if (m_settings.databaseType == 0) {
        QString reason;
        if (qz::setup::isSuiteDatabase(databaseFile(), templateFile(), &reason)) {
            connectionSucceeded();
            return true;
        }
        // Asked before the creation, so it tells whether the user's own file was in the way or
        // there was none.
        const bool exists = QFileInfo::exists(databaseFile());
        // Declining opens no further box; the reason is only noted and appears if the user tries
        // to save.
        if (message("CreateDB", 4) != 6)
            return connectionRefused(reason);
        QString createError;
        if (!qz::setup::createFromTemplate(templateFile(), databaseFile(), &createError)) {
            // An existing file is never replaced: say what is wrong with it as well.
            showError(exists ? reason + u'\n' + createError : createError);
            return connectionRefused(reason);
        }
        // The new file goes through the same check as any other, so a template that does not fit
        // is noticed here. On failure it writes the new reason over the old one.
        if (qz::setup::isSuiteDatabase(databaseFile(), templateFile(), &reason)) {
            connectionSucceeded();
            return true;
        }
        connectionFailed(reason);
        return false;
    }

    QSqlError error;
    bool opened = false;
    // The error is copied inside the function because the connection no longer exists once
    // withConnection returns. Both variables are overwritten when the function is used again after
    // a creation.
    const auto open = [&](QSqlDatabase& db) {
        opened = db.open();
        error = db.lastError();
    };
    withConnection(true, open);
    // Only this answer shows that the server accepted the login and merely lacks the database. A
    // wrong password or a silent server goes straight to the failure below. For type 1 the
    // creation was already tried by the click handler.
    if (!opened && m_settings.databaseType == 2 && error.nativeErrorCode() == QLatin1String(kMySqlUnknownDatabase)) {
        if (message("CreateDB", 4) != 6)
            return connectionRefused(serverReason(error));
        QString reason;
        bool created = false;
        withConnection(false, [&](QSqlDatabase& db) {
            if (db.open())
                created = qz::setup::createServerDatabase(db, m_settings.databaseName, &reason);
            else
                reason = serverReason(db.lastError());
        });
        if (!created) {
            showError(reason);
            return connectionRefused(reason);
        }
        // Opening once more, now with the database, decides the outcome; a creation without error
        // is not taken as proof.
        withConnection(true, open);
    }
    if (!opened) {
        connectionFailed(serverReason(error));
        return false;
    }
    connectionSucceeded();
    return true;
}

QString TfrmQZSetupKTR::serverReason(const QSqlError& error)
{
    // The server's own words are preferred. When it never answered they are empty, and the fuller
    // text that includes the driver's part is used.
    const QString server = error.databaseText().trimmed();
    return server.isEmpty() ? error.text().trimmed() : server;
}

void TfrmQZSetupKTR::connectionSucceeded()
{
    // The mask keeps the index within 0 to 3 whatever the number: types 0, 1 and 2 stand for
    // themselves, and 5 would give 1. An empty entry means that no failure is noted.
    m_testFailure[m_settings.databaseType & 3].clear();
    message("DatabaseConnectOk", 0);
    // The type buttons sit on another page, so they still show the choice that led to the tested
    // page.
    if (rabAccess->isChecked())
        btnSaveAccess->show();
    else if (rabSQLServer->isChecked())
        btnSaveMSSQL->show();
    else if (rabMySQL->isChecked())
        btnSaveMySQL->show();
}

void TfrmQZSetupKTR::connectionFailed(const QString& reason)
{
    // Used for its noting alone; its result, always false, is of no interest here.
    connectionRefused(reason);
    play(qz::PlaySoundError);
    messageWithReason("DatabaseConnectError", reason, 16);
}

// Notes a failure without showing it. An empty reason is replaced by the general message, because
// an empty entry would count as passed. The constant false lets a caller note and return in one
// statement.
bool TfrmQZSetupKTR::connectionRefused(const QString& reason)
{
    m_testFailure[m_settings.databaseType & 3] = reason.isEmpty() ? messageText("DatabaseConnectError") : reason;
    return false;
}

// Shows a finished text as it is, where messageWithReason puts a keyed sentence above it. If
// either function is missing, only the sound is left.
void TfrmQZSetupKTR::showError(const QString& text)
{
    play(qz::PlaySoundError);
    if (qz::DisplayMessageBox && qz::GetMessageString)
        qz::DisplayMessageBox(text.toUtf8().constData(), qz::GetMessageString("SystemMessage"), 16);
}

void TfrmQZSetupKTR::btnSaveClick()
{
    // Only settings that passed their test are saved, and a file only while it is still a
    // database of the suite: the main program could not start with anything else.
    QString refusal = m_testFailure[m_settings.databaseType & 3];
    // A file can be replaced or removed between test and save, so it is checked once more. The
    // returned bool is dropped because the reason lands in refusal, which is tested next.
    if (refusal.isEmpty() && m_settings.databaseType == 0)
        qz::setup::isSuiteDatabase(databaseFile(), templateFile(), &refusal);
    if (!refusal.isEmpty()) {
        play(qz::PlaySoundError);
        messageWithReason("DatabaseSaveRefused", refusal, 16);
        return;
    }
    qz::setup::SettingsCodec codec;
    codec.decode = [](const QString& stored) -> std::optional<QString> {
        QString plain;
        if (!qz::decodeSetting(stored, &plain))
            return std::nullopt;
        return plain;
    };
    codec.encode = [](const QString& plain) {
        // Filled with zeros, so text shorter than the buffer ends in a zero byte for fromLatin1.
        // The settings themselves are held to 120 UTF-8 bytes before they reach this function.
        char encoded[512] = {};
        qz::StringEncode(plain.toUtf8().constData(), encoded);
        return QString::fromLatin1(encoded);
    };
    const bool randomKey = chkRand->isChecked();
    // Only defined here. saveDatabaseSettings runs it after decoding the old values and before
    // encoding the first new one; called earlier, it would cut off the import sources.
    const auto changeKey = [randomKey] {
        if (randomKey)
            qz::SetRandDESKey();
        else
            qz::SetDESKey();
        qz::GetDESKey();
    };
    qz::IniFile ini;
    QString error;
    // The ini is loaded afresh, so changes made to it since the window opened are kept. If loading
    // fails, the || skips the save and with it the key change.
    if (!ini.load(m_iniFile, &error) || !qz::setup::saveDatabaseSettings(ini, m_settings, codec, changeKey, &error)) {
        showError(error);
        return;
    }
    play(qz::PlaySoundOk);
    message("DatabaseSaveOk", 64);
}

void TfrmQZSetupKTR::runLanguage()
{
    m_showLanguageSelectForm();
    m_showLanguageFontForm();
    // The forms may have changed the language or the font, so the window's own texts are set
    // again.
    qz::SetupFormLanguage(this, kSection);
}

void TfrmQZSetupKTR::runMenu()
{
    m_showMenuSetup();
}

void TfrmQZSetupKTR::runCompact()
{
    // The dialog opens on the main database, wherever it lies.
    const QString chosen = chooseDatabaseFile(databaseFile());
    if (chosen.isEmpty())
        return;
    // Counted from the program folder like the main database, so the comparison and the compaction
    // work on one absolute path.
    const QString file = QDir::cleanPath(QDir(m_programPath).absoluteFilePath(chosen));
    QString error;
    bool compacted = false;
    // Compared by canonical path, so the template is also recognised through a link, where the
    // dialog's filter compares only the written path.
    if (QFileInfo(file).canonicalFilePath() == QFileInfo(templateFile()).canonicalFilePath()) {
        error = QStringLiteral("%1 is the template of new databases; it is not compacted.").arg(file);
    } else {
        // The window takes no input while the file is worked on. The inner block restores the
        // cursor before the window is enabled again and the result is shown.
        setEnabled(false);
        {
            WaitCursor wait;
            compacted = qz::setup::compactDatabaseFile(file, &error);
        }
        setEnabled(true);
    }
    if (compacted) {
        play(qz::PlaySoundOk);
        message("DatabaseCompactOk", 0);
    } else {
        messageWithReason("DatabaseCompactError", error, 16);
    }
}

void TfrmQZSetupKTR::ShowDriverStatus()
{
    const qz::setup::DriverStatus status = qz::setup::readDriverStatus();
    const QString state = QString::fromUtf8(qz::GetMessageString(status.installed ? "Install" : "NotInstalled"));
    // Built from the saved caption and not from the label's present text, so a second visit
    // replaces the state instead of appending another.
    lblSerialInfo->setText(m_serialInfoCaption + u' ' + state);
    // Without a driver there is no date to show, so the label is left as it is.
    if (status.installed)
        lblSerialDate->setText(m_serialDateCaption + u' ' + status.driverDate.toString(QStringLiteral("yyyy/MM/dd")));
    lblSerialDevices->setText(status.devices.isEmpty() ? QString::fromUtf8(qz::GetMessageString("NoSerialDevice"))
                                                       : status.devices.join(QStringLiteral(", ")));
}

} // namespace qzsetup
