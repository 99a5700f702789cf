#pragma once
// What the windows of the access-data import share: the build they serve, its texts and
// message boxes, the program ini and the cipher of the source settings, the window's status
// bar of two panels, its command buttons, its first show and close, and the start and end of an
// import run.
#include "qz/accessimport/ImportBuild.h"
#include "qz/accessimport/SourceConnection.h"
#include "qz/accessimport/SourceSettings.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class QBoxLayout;
class QCloseEvent;
class QLabel;
class QPushButton;
class QWidget;

namespace qz::accessimport {

inline constexpr int kOkRight = 0x10;
inline constexpr int kPrintRight = 0x40;

class ImportTexts {
public:
    explicit ImportTexts(Build build) : m_build(build), m_section(languageSection(build).toLatin1()) {}
    Build build() const { return m_build; }
    const char* section() const { return m_section.constData(); }
    QString text(const char* key) const;
    int message(const char* key, int flags) const;
    // A message box whose text is the key's text with the reason below it.
    int messageWithReason(const char* key, const QString& reason, int flags) const;
    // The box shown while the source cannot be opened: where its settings are kept (the build's
    // Source Settings program, as the menu names it), with the reason below.
    int sourceNotConnected(const QString& reason) const;

private:
    Build m_build;
    QByteArray m_section;
};

// The program folder's file of that name.
QString programFile(const QString& name);
QString programIniFile();
// The cipher of the communication library (the key store loaded first).
SettingsCodec settingsCodec();
// The source settings saved for the build in the program ini.
SourceSettings savedSourceSettings(Build build);
// A connection to the build's source holding the tables, opened; nullptr with the reason when
// it cannot be opened.
std::unique_ptr<SourceConnection> openSource(Build build, const SourceSettings& settings, const SourceTables& tables,
                                             QString* error);
// The source as an action of a window finds it now: a server connection that still answers is
// kept, one that was lost (the server restarted) or never opened is opened again with the saved
// settings, and an Access file is read again, so that the action sees the file as it is. False
// with the reason, source then null, when it cannot be opened.
bool refreshSource(Build build, const SourceTables& tables, std::unique_ptr<SourceConnection>& source, QString* error);

// The two status panels at the foot of an import window ("sbMain": "sbTitle" and "sbInfo").
struct StatusPanels {
    QLabel* title = nullptr;
    QLabel* info = nullptr;
};
StatusPanels addStatusPanels(QWidget* window, QBoxLayout* layout, int titleWidth);

// A command button of an import window.
QPushButton* commandButton(QWidget* parent, const char* name, const QString& caption);

// The first show of a window: its texts in the build's language section, then body, then the
// opening sound. Later shows do nothing.
void showFirstTime(QWidget* window, bool& shown, const ImportTexts& texts, const std::function<void()>& body = {});
// A window's close: refused while an import runs, else the closing sound.
void closeImportWindow(QCloseEvent* event, bool running = false);

// The start of an import run: without a source the build's not-connected message with the
// reason, and nothing while a run is on (false both times); otherwise the run is marked, the
// busy controls are disabled, the click sounds, and the status bar shows the step's text under
// the wait cursor.
bool beginImport(QWidget* window, const ImportTexts& texts, const SourceConnection* source, const QString& sourceError,
                 bool& running, const StatusPanels& status, const char* stepKey, const QList<QWidget*>& busy);
// The utility library's progress window of one step of an import run (the step named by the
// status bar's first panel), and the step's count in the second panel. The step's first row
// opens the window; it and the count move every few hundred rows and at the last one.
class ImportProgress {
public:
    ImportProgress(const ImportTexts& texts, const StatusPanels& status) : m_texts(texts), m_status(status) {}
    ~ImportProgress() { close(); }
    ImportProgress(const ImportProgress&) = delete;
    ImportProgress& operator=(const ImportProgress&) = delete;

    void move(int done, int total);
    void close();

private:
    const ImportTexts& m_texts;
    StatusPanels m_status;
    int m_handle = 0; // the progress window, 0 without one
    int m_done = 0;   // the rows the window has moved by
};

// Its end: the cursor back, the run cleared and the busy controls enabled; then a failure sounds
// and shows the message of failureKey with the database's reason, and a success shows the
// complete text and the counts.
void endImport(QWidget* window, const ImportTexts& texts, bool& running, const StatusPanels& status,
               const QList<QWidget*>& busy, bool imported, const char* failureKey, const QString& error,
               const QString& counts);

} // namespace qz::accessimport
