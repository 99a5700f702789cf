#pragma once
// The setup tool's window: a wizard of pages (setup, database type, one page per database
// type, driver) to choose, test, create and save the main database, and to run the language,
// font and menu forms, the compaction of a database file and the driver report.
#include "DatabaseSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QStackedWidget>
#include <QSqlDatabase>
#include <QWidget>

#include <functional>

namespace qzsetup {

class TfrmQZSetupKTR : public QWidget {
    Q_OBJECT
public:
    // programPath ends with "/". Loads the outside libraries and the two form libraries; a
    // failure is shown and the window closes when it is shown.
    explicit TfrmQZSetupKTR(const QString& programPath, QWidget* parent = nullptr);
    ~TfrmQZSetupKTR() override;

    bool loadFailed() const { return m_loadFailed; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void btnNextStepClick();
    void btnDatabaseNextClick();
    void btnDatabaseHomeClick();
    void btnOpenAccessClick();
    void btnTestAccessClick();
    void btnTestMSSQLClick();
    void btnTestMySQLClick();
    void btnSaveClick();
    void chkWinSecClick();
    void ReadDatabaseSettings();
    void ShowDriverStatus();
    void runLanguage();
    void runMenu();
    void runCompact();

    // Tests the members of the selected type; true when the database opened.
    bool TestConnection();
    void connectionSucceeded();
    // The test failed: the error sound and the message with the reason.
    void connectionFailed(const QString& reason);
    // Notes that the members of the type failed their test (Save refuses them); always false.
    bool connectionRefused(const QString& reason);
    // What the server said, else the driver's text.
    static QString serverReason(const QSqlError& error);
    // Runs work with a private connection of the members, removed again afterwards.
    void withConnection(bool withDatabase, const std::function<void(QSqlDatabase&)>& work);
    // The file of the SQLite page: a relative name is a file of the program folder.
    QString databaseFile() const;
    QString templateFile() const;
    // The database file dialog, opened on the folder of proposed; the template is not listed.
    QString chooseDatabaseFile(const QString& proposed);
    // Shows a DatabaseIP value on the MySQL page: the name and the port in their boxes.
    void showMySqlServer(const QString& server);
    // True when the box names a server that splitServerAddress reads; otherwise the box that
    // says how a server is written, and the focus goes back to the box.
    bool acceptServerAddress(QLineEdit* box);
    // The port of the MySQL page's port box, the usual one when it is empty; false, with the
    // box that says how a server is written and the focus on the port box, for a port that is
    // not 1 to 65535.
    bool readPortBox(int* port);
    void showPicture();
    void showError(const QString& text);
    void buildPages();

    QString m_programPath;
    bool m_loadFailed = false;
    bool m_shown = false;
    void* m_system = nullptr;
    void* m_menuDesigned = nullptr;
    void (*m_showLanguageSelectForm)() = nullptr;
    void (*m_showLanguageFontForm)() = nullptr;
    void (*m_showMenuSetup)() = nullptr;
    QString m_iniFile;
    qz::setup::DatabaseSettings m_settings;
    // Per database type, why the last test of the members failed; empty when it passed.
    QString m_testFailure[4];
    QString m_serialInfoCaption;
    QString m_serialDateCaption;

    QStackedWidget* pages = nullptr;
    QWidget* tabSetup = nullptr;
    QWidget* tabDatabase = nullptr;
    QWidget* tabAccess = nullptr;
    QWidget* tabSQLServer = nullptr;
    QWidget* tabMySQL = nullptr;
    QWidget* tabDriver = nullptr;
    QRadioButton* rabDriver = nullptr;
    QRadioButton* rabDatabase = nullptr;
    QRadioButton* rabLanguage = nullptr;
    QRadioButton* rabMenu = nullptr;
    QRadioButton* rabCompact = nullptr;
    QRadioButton* rabAccess = nullptr;
    QRadioButton* rabSQLServer = nullptr;
    QRadioButton* rabMySQL = nullptr;
    QCheckBox* chkRand = nullptr;
    QLineEdit* edAccessPath = nullptr;
    QLineEdit* edSQLIP = nullptr;
    QCheckBox* chkWinSec = nullptr;
    QLineEdit* edSQLID = nullptr;
    QLineEdit* edSQLPassword = nullptr;
    QLineEdit* edSQLDatabase = nullptr;
    QLineEdit* edMySQLIP = nullptr;
    QLineEdit* edMySQLID = nullptr;
    QLineEdit* edMySQLPassword = nullptr;
    QLineEdit* edMySQLDatabase = nullptr;
    QLineEdit* edMySQLPort = nullptr;
    QLabel* imgSetup = nullptr;
    QPushButton* btnSaveAccess = nullptr;
    QPushButton* btnSaveMSSQL = nullptr;
    QPushButton* btnSaveMySQL = nullptr;
    QLabel* lblSerialInfo = nullptr;
    QLabel* lblSerialDate = nullptr;
    QLabel* lblSerialDevices = nullptr;
};

} // namespace qzsetup
