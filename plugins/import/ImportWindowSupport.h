#pragma once
// What the windows of the access-data import share: the build they serve, its texts and
// message boxes, the program ini and the cipher of the source settings, and the window's
// status bar of two panels.
#include "qz/accessimport/ImportBuild.h"
#include "qz/accessimport/SourceConnection.h"
#include "qz/accessimport/SourceSettings.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class QBoxLayout;
class QLabel;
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
std::unique_ptr<SourceConnection> openSource(Build build, const SourceSettings& settings, const QStringList& tables,
                                             QString* error);

// The two status panels at the foot of an import window ("sbMain": "sbTitle" and "sbInfo").
struct StatusPanels {
    QLabel* title = nullptr;
    QLabel* info = nullptr;
};
StatusPanels addStatusPanels(QWidget* window, QBoxLayout* layout, int titleWidth);

} // namespace qz::accessimport
