#pragma once
// The sender of the attendance mail notices: address (the part before and after the at sign),
// name and subject, kept in QZTimeAttendanceParameter.ini of the program folder, section
// [AutoSendMail]. The file holds no password.
#include <QString>

namespace qz::parameters {

struct SenderSettings {
    QString id;   // the address's part before "@"
    QString host; // the mail domain
    QString senderName;
    QString subject;
};

// The settings file in the program folder.
QString senderSettingsFile(const QString& programFolder);

// Missing file or keys read as empty texts.
SenderSettings readSenderSettings(const QString& file);
// Writes the four keys; false when the file cannot be written.
bool writeSenderSettings(const QString& file, const SenderSettings& settings);

// What is wrong with the typed settings, as a message key; nullptr when they may be stored.
// Empty parts are allowed (no sender yet); a part holding "@", blanks or characters that no
// address holds is not.
const char* senderProblem(const SenderSettings& settings);

} // namespace qz::parameters
