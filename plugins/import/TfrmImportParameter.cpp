/*
 * Takes the location and login of an import build's source, tries them and stores them in the
 * program ini. The constructor lays out the boxes of one build only, so the other methods branch
 * on m_build before they touch a build's own boxes. Values travel from the saved settings into the
 * boxes, through typedSettings into a test connection, and after a success into m_tested. Saving
 * reads m_tested and not the boxes, so a test has to succeed first; the hidden Save button keeps
 * that order.
 */
#include "TfrmImportParameter.h"

#include "ImportWindowSupport.h"

#include "qz/Binders.h"
#include "qz/CharacterLimit.h"
#include "qz/FileDialogs.h"
#include "qz/IniFile.h"
#include "qz/plugin/SectionTexts.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz::accessimport {

// The database handle is left unnamed, as nothing here uses it. Boxes that belong to the other
// layout keep their null pointers; m_password is created in both, so it is used without a branch.
TfrmImportParameter::TfrmImportParameter(Build build, QSqlDatabase, int rights, QWidget* parent)
    : QWidget(parent), m_build(build), m_rights(rights)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmImportParameter"));
    setWindowTitle(tr("Import Parameter"));
    auto* layout = new QVBoxLayout(this);
    const bool server = build == Build::PELVA;
    auto* title = new QLabel(server ? tr("PostgreSQL database setup") : tr("Microsoft Access database path setup"), this);
    title->setObjectName(server ? QStringLiteral("lblPostgreSQL") : QStringLiteral("lblAccess"));
    layout->addWidget(title);
    auto* grid = new QGridLayout;
    if (server) {
        m_server = addBox(grid, "lblServername", tr("Server"), "edtServername");
        qz::holdToCharacters(m_server, 80);
        m_user = addBox(grid, "lblWEB_User", tr("User"), "edtWEB_User");
        m_password = addBox(grid, "lblWEB_PWD", tr("Password"), "edtWEB_PWD");
        m_database = addBox(grid, "lblWEB_DBName", tr("Database"), "edtWEB_DBName");
        for (QLineEdit* box : {m_user, m_password, m_database})
            qz::holdToCharacters(box, 40);
    } else {
        m_path = addBox(grid, "lblAccessPath", tr("Path"), "edAccessPath");
        m_open = commandButton(this, "btnOpenAccess", QStringLiteral("..."));
        // addBox has just added the path row, so rowCount() - 1 is that row: an empty grid already
        // counts one row, the path lands in row 1, the count becomes 2 and the button goes to row
        // 1. Adding the password box first would put the button beside the password.
        grid->addWidget(m_open, grid->rowCount() - 1, 2); // beside the path
        m_password = addBox(grid, "lblAccessPassword", tr("Password"), "edAccessPassword");
        // The TORMIX path is chosen with the file dialog only.
        m_path->setReadOnly(build == Build::TORMIX);
        connect(m_open, &QPushButton::clicked, this, &TfrmImportParameter::btnOpenAccessClick);
    }
    m_password->setEchoMode(QLineEdit::Password);
    layout->addLayout(grid);
    layout->addStretch();
    auto* commands = new QHBoxLayout;
    auto* test = commandButton(this, "btnTestAccess", tr("&Test connect"));
    m_save = commandButton(this, "btnSaveAccess", tr("&Save"));
    auto* exit = commandButton(this, "btnExit", tr("Close"));
    commands->addStretch();
    commands->addWidget(test);
    commands->addWidget(m_save);
    commands->addWidget(exit);
    layout->addLayout(commands);
    connect(test, &QPushButton::clicked, this, &TfrmImportParameter::btnTestAccessClick);
    connect(m_save, &QPushButton::clicked, this, &TfrmImportParameter::btnSaveAccessClick);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    // Save appears after a successful test; it and "..." need the OK right.
    m_save->hide();
    m_save->setEnabled(rights & kOkRight);
    if (m_open)
        m_open->setEnabled(rights & kOkRight);
    resize(580, 350);
}

QLineEdit* TfrmImportParameter::addBox(QGridLayout* grid, const char* label, const QString& caption, const char* name)
{
    const int row = grid->rowCount();
    auto* text = new QLabel(caption, this);
    text->setObjectName(QLatin1String(label));
    auto* box = new QLineEdit(this);
    box->setObjectName(QLatin1String(name));
    grid->addWidget(text, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

void TfrmImportParameter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showFirstTime(this, m_shown, ImportTexts(m_build), [this] {
        const SourceSettings settings = savedSourceSettings(m_build);
        if (m_build == Build::PELVA) {
            m_server->setText(settings.serverName);
            m_user->setText(settings.userName);
            m_database->setText(settings.databaseName);
        } else {
            m_path->setText(settings.path);
        }
        m_password->setText(settings.password);
    });
}

void TfrmImportParameter::closeEvent(QCloseEvent* event) { closeImportWindow(event); }

SourceSettings TfrmImportParameter::typedSettings() const
{
    SourceSettings settings;
    // Spaces around a value are cut, from the password too, so a password that begins or ends with
    // one cannot be entered.
    settings.password = m_password->text().trimmed();
    if (m_build == Build::PELVA) {
        settings.serverName = m_server->text().trimmed();
        settings.userName = m_user->text().trimmed();
        settings.databaseName = m_database->text().trimmed();
    } else {
        settings.path = m_path->text().trimmed();
    }
    return settings;
}

void TfrmImportParameter::btnTestAccessClick()
{
    plugin::playCue(PlaySoundClick);
    const ImportTexts texts(m_build);
    // An earlier success may have left Save visible; hiding it first means a failed retest leaves
    // nothing to save.
    m_save->hide();
    setCursor(Qt::WaitCursor);
    const SourceSettings settings = typedSettings();
    QString error;
    // One test covers the device, data and event tables together. Only whether a connection came
    // back is kept; each import opens its own later.
    const bool connected =
        openSource(m_build, settings, deviceTables(m_build) + dataTables(m_build) + eventTables(m_build), &error) != nullptr;
    unsetCursor();
    if (!connected) {
        plugin::playCue(PlaySoundError);
        texts.messageWithReason("DatabaseConnectError", error, 16);
        return;
    }
    // Set only after a success, so m_tested keeps the last values that connected even when a later
    // test fails.
    m_tested = settings;
    texts.message("DatabaseConnectOk", 0);
    m_save->show();
}

void TfrmImportParameter::btnSaveAccessClick()
{
    const ImportTexts texts(m_build);
    IniFile ini(programIniFile());
    // Text edited after the test is not stored until it has been tested again. The values first go
    // into the ini object; save then writes it, and its failure is reported.
    storeSourceSettings(ini, m_build, m_tested, settingsCodec());
    QString error;
    if (!ini.save(&error)) {
        plugin::playCue(PlaySoundError);
        texts.messageWithReason("SettingsSaveError", error, 16);
        return;
    }
    // Every build confirms the save, so the user knows the settings will be used.
    texts.message("Ok!!", 0);
    plugin::playCue(PlaySoundOk);
}

void TfrmImportParameter::btnOpenAccessClick()
{
    plugin::playCue(PlaySoundClick);
    const QString start = m_path->text().trimmed().isEmpty() ? QDir::homePath() : m_path->text();
    // An empty result leaves the path as it was. setText also works on a read-only box, which only
    // stops typing.
    const QString file = askOpenFile(this, tr("Access File"), start, tr("Access File (*.mdb)"));
    if (!file.isEmpty())
        m_path->setText(file);
}

} // namespace qz::accessimport
