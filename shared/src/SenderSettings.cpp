/*
 * Keeps the mail sender's four settings in one section of an ini file and tells whether they make
 * a usable address. Reading and writing share the section and key names, so a key changed in one
 * must change in the other. Writing flattens each value to one line, but senderProblem is not
 * called there, so a caller that wants the address checked calls it separately.
 */
#include "qz/SenderSettings.h"

#include "qz/IniFile.h"

#include <QRegularExpression>

namespace qz::parameters {

namespace {

const QString kSection = QStringLiteral("AutoSendMail");

// Line breaks and other control characters would end the ini line.
QString singleLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return line.trimmed();
}

} // namespace

QString senderSettingsFile(const QString& programFolder)
{
    QString folder = programFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("QZTimeAttendanceParameter.ini");
}

SenderSettings readSenderSettings(const QString& file)
{
    IniFile ini;
    ini.load(file);
    return {ini.value(kSection, QStringLiteral("ID")), ini.value(kSection, QStringLiteral("Host")),
            ini.value(kSection, QStringLiteral("SenderName")), ini.value(kSection, QStringLiteral("Subject"))};
}

bool writeSenderSettings(const QString& file, const SenderSettings& settings)
{
    IniFile ini;
    // Loaded before the values are set: save() is given no path of its own.
    ini.load(file);
    ini.setValue(kSection, QStringLiteral("ID"), singleLine(settings.id));
    ini.setValue(kSection, QStringLiteral("Host"), singleLine(settings.host));
    ini.setValue(kSection, QStringLiteral("SenderName"), singleLine(settings.senderName));
    ini.setValue(kSection, QStringLiteral("Subject"), singleLine(settings.subject));
    return ini.save();
}

// Returns a message key, or null where both parts pass. Both patterns also match an empty text, so
// unset settings count as no problem; a host such as "a..b" fails, since each dot needs a label on
// both sides.
const char* senderProblem(const SenderSettings& settings)
{
    static const QRegularExpression localPart(QStringLiteral("^[^@\\s\\[\\];,<>\"]*$"));
    static const QRegularExpression domain(QStringLiteral("^([A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*)?$"));
    if (!localPart.match(settings.id.trimmed()).hasMatch() || !domain.match(settings.host.trimmed()).hasMatch())
        return "SenderAddressInvalid";
    return nullptr;
}

} // namespace qz::parameters
