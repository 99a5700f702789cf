#include "ImportWindowSupport.h"

#include "qz/Binders.h"
#include "qz/MainDatabase.h"
#include "qz/mdb/ReaderProcess.h"
#include "qz/plugin/SectionTexts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStatusBar>

namespace qz::accessimport {

QString ImportTexts::text(const char* key) const { return plugin::sectionMessage(section(), key); }

int ImportTexts::message(const char* key, int flags) const { return plugin::showSectionMessage(section(), key, flags); }

int ImportTexts::messageWithReason(const char* key, const QString& reason, int flags) const
{
    return plugin::showSectionText(section(), text(key) + QStringLiteral("\n\n") + reason, flags);
}

QString programFile(const QString& name)
{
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
        if (!decodeSetting(stored, &plain))
            return std::nullopt;
        return plain;
    };
    codec.encode = [](const QString& plain) {
        if (plain.isEmpty() || !StringEncode)
            return QString();
        char encoded[1024] = {};
        StringEncode(plain.toUtf8().left(250).constData(), encoded);
        return QString::fromLatin1(encoded);
    };
    return codec;
}

SourceSettings savedSourceSettings(Build build)
{
    return loadSourceSettings(IniFile(programIniFile()), build, settingsCodec());
}

std::unique_ptr<SourceConnection> openSource(Build build, const SourceSettings& settings, const QStringList& tables,
                                             QString* error)
{
    auto source = makeSourceConnection(build, settings, programFile(QLatin1String(mdb::kReaderProgram)), tables);
    if (!source->open(error))
        return nullptr;
    return source;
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
    panels.info->setObjectName(QStringLiteral("sbInfo"));
    status->addWidget(panels.title);
    status->addWidget(panels.info, 1);
    layout->addWidget(status);
    return panels;
}

} // namespace qz::accessimport
