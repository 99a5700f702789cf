/*
 * Supplies what an import run needs around its own work: texts from the build's language section,
 * a source opened with the saved settings, the two status panels and the progress window. A run is
 * framed by beginImport, which refuses without a source or while another run of the window is on,
 * and endImport, which undoes the locking and reports the outcome. The running flag belongs to the
 * window and is passed by reference, and closeImportWindow is given it to hold the window open
 * until the run ends. The functions taken from the outer libraries are pointers that may be null,
 * so calls to them are guarded here.
 */
#include "ImportWindowSupport.h"

#include "qz/Binders.h"
#include "qz/MainDatabase.h"
#include "qz/mdb/ReaderProcess.h"
#include "qz/plugin/SectionTexts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>

namespace qz::accessimport {

QString ImportTexts::text(const char* key) const { return plugin::sectionMessage(section(), key); }

int ImportTexts::message(const char* key, int flags) const { return plugin::showSectionMessage(section(), key, flags); }

int ImportTexts::messageWithReason(const char* key, const QString& reason, int flags) const
{
    return plugin::showSectionText(section(), text(key) + QStringLiteral("\n\n") + reason, flags);
}

int ImportTexts::sourceNotConnected(const QString& reason) const
{
    const QString settings = programCaption(programCode(m_build, ImportProgram::Parameter));
    // The program caption is filled in before the reason is appended, so a percent sign in the
    // database's own text is not taken for a place marker.
    return plugin::showSectionText(section(), text(notConnectedKey(m_build)).arg(settings) + QStringLiteral("\n\n") + reason,
                                   0);
}

QString programFile(const QString& name)
{
    // Path and name are joined without a separator, so the path has to end with one; an empty name
    // gives the folder itself. Without GetProgramPath the bare name is left, which is relative to
    // the working directory.
    return (GetProgramPath ? QString::fromUtf8(GetProgramPath()) : QString()) + name;
}

QString programIniFile()
{
    return GetProgramIniFile ? QString::fromUtf8(GetProgramIniFile()) : programFile(QStringLiteral("QZMain.ini"));
}

SettingsCodec settingsCodec()
{
    if (GetDESKey)
        GetDESKey();
    SettingsCodec codec;
    codec.decode = [](const QString& stored) -> std::optional<QString> {
        QString plain;
        // A value that cannot be decoded gives nullopt and not an empty text, so the caller can
        // tell the two apart.
        if (!decodeSetting(stored, &plain))
            return std::nullopt;
        return plain;
    };
    codec.encode = [](const QString& plain) {
        if (plain.isEmpty() || !StringEncode)
            return QString();
        char encoded[1024] = {};
        // The limit of 250 counts UTF-8 bytes, not characters: 84 characters of three bytes each
        // are already 252.
        StringEncode(plain.toUtf8().left(250).constData(), encoded);
        return QString::fromLatin1(encoded);
    };
    return codec;
}

SourceSettings savedSourceSettings(Build build)
{
    return loadSourceSettings(IniFile(programIniFile()), build, settingsCodec());
}

std::unique_ptr<SourceConnection> openSource(Build build, const SourceSettings& settings, const SourceTables& tables,
                                             QString* error)
{
    auto source = makeSourceConnection(build, settings, programFile(QLatin1String(mdb::kReaderProgram)), tables);
    if (!source->open(error))
        return nullptr;
    return source;
}

bool refreshSource(Build build, const SourceTables& tables, std::unique_ptr<SourceConnection>& source, QString* error)
{
    // A build that reads a file skips this test and is opened anew on every call.
    if (source && !readsFile(build)) {
        // The query lives only in this block, so it is gone before reset() below destroys the
        // connection it uses.
        QSqlQuery ping(source->db());
        if (ping.exec(QStringLiteral("SELECT 1")))
            return true;
    }
    source.reset();
    // The settings are read from the ini again here, so a changed setting takes effect with the
    // next opening, while a connection kept above goes on with the old ones.
    source = openSource(build, savedSourceSettings(build), tables, error);
    return source != nullptr;
}

StatusPanels addStatusPanels(QWidget* window, QBoxLayout* layout, int titleWidth)
{
    auto* status = new QStatusBar(window);
    status->setObjectName(QStringLiteral("sbMain"));
    status->setSizeGripEnabled(false);
    StatusPanels panels;
    panels.title = new QLabel(status);
    panels.title->setObjectName(QStringLiteral("sbTitle"));
    panels.title->setMinimumWidth(titleWidth);
    panels.title->setAlignment(Qt::AlignCenter);
    panels.info = new QLabel(status);
    // The counts of an import are longer than the window is wide: they wrap.
    panels.info->setWordWrap(true);
    panels.info->setObjectName(QStringLiteral("sbInfo"));
    status->addWidget(panels.title);
    status->addWidget(panels.info, 1);
    layout->addWidget(status);
    return panels;
}

void ImportProgress::move(int done, int total)
{
    // The first row of a step closes the window of the step before, which also sets m_done back to
    // 0 for the new count.
    if (done == 1) {
        close();
        if (ShowProcessFormNoCancel)
            m_handle = ShowProcessFormNoCancel(1, total, m_status.title->text().toUtf8().constData());
    }
    // With 600 rows the window moves at 256, 512 and 600, by 256, 256 and 88, so the moves add up
    // to the total.
    if (done % 256 != 0 && done != total)
        return;
    if (m_handle && IncProcessFormPosition)
        IncProcessFormPosition(m_handle, done - m_done);
    m_done = done;
    m_status.info->setText(m_texts.text("ImportInformation") + QChar(0xFF1A) + QStringLiteral(" %1/%2").arg(done).arg(total));
    m_status.info->repaint();
    // Pending events are handled here in the middle of the run, so clicks and close requests can
    // arrive; the disabled controls and the running flag are what hold them off.
    QApplication::processEvents();
}

void ImportProgress::close()
{
    // Calling this again does nothing, as the handle is 0 by then; the destructor relies on that
    // after an explicit close.
    if (m_handle && CloseProcessForm)
        CloseProcessForm(m_handle);
    m_handle = 0;
    m_done = 0;
}

QPushButton* commandButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

void showFirstTime(QWidget* window, bool& shown, const ImportTexts& texts, const std::function<void()>& body)
{
    if (shown)
        return;
    // Set before the rest, so a further show event that arrives while the body works does not run
    // it twice.
    shown = true;
    if (SetupFormLanguage)
        SetupFormLanguage(window, texts.section());
    if (body)
        body();
    plugin::playCue(PlaySoundOpen);
}

void closeImportWindow(QCloseEvent* event, bool running)
{
    if (running) {
        // Accepting the event would delete a window that has WA_DeleteOnClose set, while its
        // import is still using it.
        event->ignore();
        return;
    }
    plugin::playCue(PlaySoundClose);
    event->accept();
}

bool beginImport(QWidget* window, const ImportTexts& texts, const SourceConnection* source, const QString& sourceError,
                 bool& running, const StatusPanels& status, const char* stepKey, const QList<QWidget*>& busy)
{
    if (!source) {
        texts.sourceNotConnected(sourceError);
        return false;
    }
    if (running)
        return false;
    // The flag has to be set before processEvents below, which may deliver another click or a
    // close.
    running = true;
    for (QWidget* control : busy)
        control->setEnabled(false);
    plugin::playCue(PlaySoundClick);
    window->setCursor(Qt::WaitCursor);
    status.title->setText(texts.text(stepKey));
    status.info->clear();
    QApplication::processEvents();
    return true;
}

void endImport(QWidget* window, const ImportTexts& texts, bool& running, const StatusPanels& status,
               const QList<QWidget*>& busy, bool imported, const char* failureKey, const QString& error,
               const QString& counts)
{
    // The window is made usable before the outcome is reported, so a failure's message box does
    // not come up under the wait cursor.
    window->unsetCursor();
    running = false;
    // A run starts only from an enabled command, so every busy control was enabled before it.
    for (QWidget* control : busy)
        control->setEnabled(true);
    if (!imported) {
        status.title->clear();
        plugin::playCue(PlaySoundError);
        texts.messageWithReason(failureKey, error, 16);
        return;
    }
    status.title->setText(texts.text("ImportIODataComplete"));
    status.info->setText(counts);
    // The status bar is as high as the wrapped counts.
    status.info->parentWidget()->setMinimumHeight(status.info->heightForWidth(status.info->width()) + 4);
}

} // namespace qz::accessimport
