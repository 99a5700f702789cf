/*
 * Joins source locations into one string with a semicolon after each, splits it again, keeps it
 * under one INI key, and tests whether a text can name a source.
 */
#include "qz/punchimport/SourceList.h"

#include "qz/IniFile.h"

namespace qz::punchimport {

QStringList parseSourceList(const QString& stored)
{
    QStringList locations;
    QString rest = stored;
    // "a.db;b.mdb;" gives two locations, as nothing is left after the closing semicolon. Text
    // without a final semicolon still counts, and "a;;b" yields an empty entry in the middle.
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf(QLatin1Char(';'));
        locations << (end < 0 ? rest : rest.left(end));
        rest = end < 0 ? QString() : rest.mid(end + 1);
    }
    return locations;
}

QString formatSourceList(const QStringList& locations)
{
    QString stored;
    for (const QString& location : locations)
        stored += location + QLatin1Char(';');
    return stored;
}

bool isSourceLocation(const QString& location)
{
    const QString text = location.trimmed();
    return !text.isEmpty() && (text.endsWith(QLatin1String(".mdb")) || text.endsWith(QLatin1String(".db")));
}

QStringList loadSourceList(const QString& iniPath)
{
    return parseSourceList(IniFile::read(iniPath, QLatin1String(kSourceSection), QLatin1String(kSourceKey)));
}

bool saveSourceList(const QString& iniPath, const QStringList& locations)
{
    return IniFile::write(iniPath, QLatin1String(kSourceSection), QLatin1String(kSourceKey),
                          formatSourceList(locations));
}

} // namespace qz::punchimport
