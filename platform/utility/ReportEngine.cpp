/*
 * Runs a report job from its template name to a window or to headless output. The template is read
 * from the Report folder, the rows come from a data file or a SELECT, and both pass with the
 * request's variables and captions through fillReport to a preview, while the designer gets the
 * raw template text. loadReportData hands its reason back to the caller; the template reader shows
 * its own error and returns nothing, so its callers just stop. The headless folder is checked
 * before the GUI, so that output needs no GUI. Opened windows are kept in one static list that
 * deletes them with the library.
 */
#include "ReportEngine.h"

#include "OpenForms.h"
#include "ReportDesigner.h"
#include "ReportPainter.h"
#include "ReportPreview.h"
#include "ReportProgress.h"
#include "ReportRequest.h"
#include "UtilityRuntime.h"

#include "qz/Binders.h"
#include "qz/ReadOnlySession.h"
#include "qz/SaveFile.h"
#include "qz/records/WindowPlacement.h"
#include "qz/reportdata/DataPacket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace qz::utility {

namespace {

// Gives the folder with forward slashes and a closing slash, so that callers can append a name
// directly: "bin\app" becomes "bin/app/". An empty path stays empty, because a lone "/" would name
// the root folder.
QString programFolder()
{
    // GetProgramPath is a bound function pointer and may still be null.
    if (!qz::GetProgramPath)
        return QString();
    QString folder = QString::fromUtf8(qz::GetProgramPath());
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    return folder;
}

// Template and data file names name a file of the Report folder itself, never another folder.
bool isBareFileName(const QString& name)
{
    // Both separators are refused on every platform, and the two dot names because they denote the
    // folder itself and its parent. Dots inside a name, as in "bill..json", are allowed.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QLatin1String(".") && name != QLatin1String("..");
}

void reportError(const char* key, const QString& fallback, const QString& subject, const QString& reason)
{
    // Without a GUI the failure passes silently; callers stop their work whether or not a box was
    // shown.
    if (!guiAvailable())
        return;
    // One arg call fills %1 and %2 in a single pass. With two chained calls, a "%2" inside the
    // file name would itself be replaced by the reason.
    const QString text = messageText(nullptr, key, fallback).arg(subject, reason);
    showMessage(nullptr, text, "SystemMessage", kErrorBox);
}

void templateError(const QString& name, const QString& reason)
{
    reportError("ReportTemplateError", QStringLiteral("The report template \"%1\" cannot be used: %2"), name, reason);
}

void dataError(const QString& name, const QString& reason)
{
    reportError("ReportDataError", QStringLiteral("The data of the report \"%1\" cannot be read: %2"), name, reason);
}

// The placeholders (":name") of a statement, outside its quoted texts, and whether a second
// statement follows a semicolon.
struct StatementScan {
    // Names as written, without the colon, one entry for each spelling: ":Id" and ":id" give two
    // entries, because each is bound under its own spelling.
    QStringList placeholders;
    bool severalStatements = false;
};

// Walks the text once, remembering the quote character it is inside. "WHERE id = :Id AND t = ':x'"
// gives only "Id", since the second colon stands in a quoted text.
StatementScan scanStatement(const QString& text)
{
    StatementScan scan;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            // A doubled quote inside a text closes it here and the next character opens it again,
            // so the scan stays in step without a special case.
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            // A semicolon that ends the statement is allowed; only something other than white
            // space after it counts as a second statement.
            if (!text.mid(i + 1).trimmed().isEmpty())
                scan.severalStatements = true;
        } else if (c == QLatin1Char(':') && i + 1 < text.size()
                   && (text.at(i + 1).isLetter() || text.at(i + 1) == QLatin1Char('_'))
                   && (i == 0 || text.at(i - 1) != QLatin1Char(':'))) {
            // A name starts with a letter or underscore, so ":30" in a time is skipped. In "a::b"
            // the first colon is followed by a colon and the second is preceded by one, so neither
            // starts a name.
            int end = i + 1;
            while (end < text.size() && (text.at(end).isLetterOrNumber() || text.at(end) == QLatin1Char('_')))
                ++end;
            const QString name = text.mid(i + 1, end - i - 1);
            if (!scan.placeholders.contains(name))
                scan.placeholders.append(name);
            // Stops on the last character of the name, because the loop's own increment then moves
            // past it.
            i = end - 1;
        }
    }
    return scan;
}

// Turns a data packet into the same shape a SELECT gives. The values all arrive as texts, so the
// filler has to read numbers out of strings when it sums or divides them.
ReportData fromRecordSet(const qz::reportdata::RecordSet& records)
{
    ReportData data;
    for (const qz::reportdata::Field& field : records.fields())
        data.fields.append(field.name);
    for (int row = 0; row < records.rowCount(); ++row) {
        QVariantList values;
        for (const QString& value : records.row(row))
            values.append(value);
        data.rows.push_back(values);
    }
    return data;
}

// A template file as found. A missing file is not an error at this point: showReport refuses it,
// while designReport begins a new template for that path.
struct LoadedTemplate {
    QString path;
    QByteArray text;
    bool exists = false;
};

// Returns nothing only after it has shown the error itself, so callers must not report it a second
// time. A missing file comes back with exists false and an empty text.
std::optional<LoadedTemplate> readTemplate(const QString& name)
{
    if (!isBareFileName(name)) {
        templateError(name, name.isEmpty() ? QStringLiteral("no template file was chosen")
                                           : QStringLiteral("the name must not contain a folder"));
        return std::nullopt;
    }
    LoadedTemplate loaded;
    loaded.path = reportFolder() + name;
    QFile file(loaded.path);
    loaded.exists = file.exists();
    if (loaded.exists) {
        if (!file.open(QIODevice::ReadOnly)) {
            templateError(name, file.errorString());
            return std::nullopt;
        }
        loaded.text = file.readAll();
    }
    return loaded;
}

// Turns a row or parameter value into JSON for the dump. Binary values are given by size only, so
// a picture of 2048 bytes reads "(2048 bytes)" and the dump stays short and comparable.
QJsonValue jsonValue(const QVariant& value)
{
    if (value.isNull())
        return QJsonValue::Null;
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return QStringLiteral("(%1 bytes)").arg(value.toByteArray().size());
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // All numeric types go through a double, which is exact for whole numbers up to 2^53.
        return value.toDouble();
    default:
        return value.toString();
    }
}

// Writes the headless output: the dump always, the PDF when the report was filled.
void writeHeadless(const QString& folder, const ReportJob& job, const char* mode, const ReportData& data,
                   const FillContext& context, const FilledReport* filled)
{
    // Only the last suffix is dropped: "bill.v2.json" gives "bill.v2.pdf" and "bill.v2.json" in
    // the output folder.
    const QString base = QDir(folder).filePath(QFileInfo(job.templateName).completeBaseName());
    QString error;
    bool written = true;
    if (filled) {
        ReportProgress progress = ReportProgress::painting(int(filled->pages.size()));
        written = writeReportPdf(*filled, base + QStringLiteral(".pdf"), &error, progress.callback());
    }
    // A failed PDF ends the output here, so no dump is written beside a PDF that could not be
    // saved.
    if (!written) {
        reportError("ReportSaveError", QStringLiteral("The file \"%1\" cannot be saved: %2"), base + ".pdf", error);
        return;
    }

    QJsonObject dump;
    dump.insert(QStringLiteral("mode"), QLatin1String(mode));
    dump.insert(QStringLiteral("template"), job.templateName);
    dump.insert(QStringLiteral("section"), ReportRequest::instance().languageSection());
    // The key tells the source: "select" holds the statement, "dataFile" the file name.
    dump.insert(job.source == ReportJob::Source::Select ? QStringLiteral("select") : QStringLiteral("dataFile"), job.text);
    QJsonObject parameters;
    for (const auto& [name, value] : job.parameters)
        parameters.insert(name, jsonValue(value));
    dump.insert(QStringLiteral("parameters"), parameters);
    QJsonObject variables;
    for (const auto& [name, value] : context.variables)
        variables.insert(name, value);
    dump.insert(QStringLiteral("variables"), variables);
    dump.insert(QStringLiteral("fields"), QJsonArray::fromStringList(data.fields));
    QJsonArray rows;
    for (const QVariantList& row : data.rows) {
        QJsonArray values;
        for (const QVariant& value : row)
            values.append(jsonValue(value));
        rows.append(values);
    }
    dump.insert(QStringLiteral("rows"), rows);
    // The "pages" key is present only for a filled report, which lets a reader of the dump tell an
    // unusable template from one that printed no texts.
    if (filled) {
        QJsonArray pages;
        for (const FilledPage& page : filled->pages) {
            QJsonArray texts;
            for (const PlacedItem& item : page.items) {
                // Only texts are listed, in the order they were placed; pictures and other items
                // show up in the PDF alone.
                if (item.type == ItemType::Text)
                    texts.append(item.text);
            }
            pages.append(texts);
        }
        dump.insert(QStringLiteral("pages"), pages);
    }

    const QString dumpFile = base + QStringLiteral(".json");
    if (!saveFile(dumpFile, QJsonDocument(dump).toJson(), &error))
        reportError("ReportSaveError", QStringLiteral("The file \"%1\" cannot be saved: %2"), dumpFile, error);
}

// The preview and designer windows still open. The library deletes them when it is unloaded,
// while their code is still there; the main program unloads its libraries only at exit, but a
// host that unloads earlier must not be left with windows whose code is gone.
class OpenReportWindows {
public:
    ~OpenReportWindows()
    {
        // A window that was already closed and deleted has left a null pointer here, and deleting
        // null does nothing.
        for (const QPointer<QWidget>& window : m_windows)
            delete window.data();
    }
    void add(QWidget* window)
    {
        // Drops the entries of deleted windows first, so the list does not grow with every report
        // opened during a long session.
        std::erase_if(m_windows, [](const QPointer<QWidget>& open) { return open.isNull(); });
        m_windows.emplace_back(window);
        trackForm(window);
    }

private:
    std::vector<QPointer<QWidget>> m_windows;
};

// Created at the first window and destroyed with the library's static objects, which is what
// triggers the deletion of windows still open.
OpenReportWindows& openWindows()
{
    static OpenReportWindows windows;
    return windows;
}

// Empty when the variable is not set, which callers take as the normal windowed mode.
QString headlessFolder()
{
    return qEnvironmentVariable(kReportOutputVariable);
}

// A first template for a new file: the data's first fields as a list with captions.
QByteArray starterTemplate(const ReportData& data)
{
    QJsonArray headers;
    QJsonArray cells;
    // Six columns of 30 take 180 of the 190 that portrait A4, 210 wide, leaves between margins of
    // 10. Without fields both lists stay empty and only the title and the page number remain.
    const int count = std::min<int>(int(data.fields.size()), 6);
    for (int i = 0; i < count; ++i) {
        const double x = i * 30.0;
        // A field "Name" at index 2 gets the caption "[@Name]" here and the value "[Name]" below,
        // both at x 60, so heading and column line up.
        headers.append(QJsonObject{{"type", "text"}, {"x", x}, {"width", 30}, {"height", 7}, {"bold", true},
                                   {"text", QStringLiteral("[@%1]").arg(data.fields.at(i))}});
        cells.append(QJsonObject{{"type", "text"}, {"x", x}, {"width", 30}, {"height", 6},
                                 {"text", QStringLiteral("[%1]").arg(data.fields.at(i))}});
    }
    const QJsonObject report{
        {"page", QJsonObject{{"size", "A4"}, {"orientation", "portrait"}, {"margins", 10}}},
        {"bands", QJsonArray{
             QJsonObject{{"type", "title"}, {"height", 12}, {"items", QJsonArray{QJsonObject{
                 {"type", "text"}, {"width", 190}, {"height", 10}, {"size", 14}, {"bold", true},
                 {"align", "center"}, {"text", "[$Title]"}}}}},
             QJsonObject{{"type", "pageHeader"}, {"height", 8}, {"items", headers}},
             QJsonObject{{"type", "detail"}, {"height", 6}, {"items", cells}},
             QJsonObject{{"type", "pageFooter"}, {"height", 6}, {"items", QJsonArray{QJsonObject{
                 {"type", "text"}, {"width", 190}, {"height", 6}, {"align", "right"},
                 {"text", "[#page] / [#pages]"}}}}}}}};
    return QJsonDocument(report).toJson();
}

} // namespace

QString reportFolder()
{
    const QString folder = programFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("Report/");
}

std::optional<ReportData> loadReportData(const ReportJob& job, QString* error)
{
    // Lets each failure be one return statement; the caller may pass a null error when the reason
    // does not matter.
    auto fail = [&](const QString& reason) -> std::optional<ReportData> {
        if (error)
            *error = reason;
        return std::nullopt;
    };

    if (job.source == ReportJob::Source::DataFile) {
        if (!isBareFileName(job.text))
            return fail(QStringLiteral("the data file \"%1\" is not a file of the Report folder").arg(job.text));
        QString reason;
        const std::optional<qz::reportdata::RecordSet> records =
            qz::reportdata::readDataPacket(reportFolder() + job.text, &reason);
        if (!records)
            return fail(reason);
        return fromRecordSet(*records);
    }

    const QString statement = job.text.trimmed();
    // An empty statement is valid and gives no fields and no rows; the report is then filled from
    // the variables alone.
    if (statement.isEmpty())
        return ReportData{};
    // Scanned before a connection is looked for, so a second statement is refused without touching
    // the database.
    const StatementScan scan = scanStatement(statement);
    if (scan.severalStatements)
        return fail(QStringLiteral("a report is filled by one SELECT statement"));
    QSqlDatabase* db = mainConnection();
    if (!db)
        return fail(QStringLiteral("there is no database connection"));
    // The statement comes from a catalogue or a template: it runs where nothing can be written,
    // and only when it reads, whatever it says.
    const qz::ReadOnlySession session(*db);
    if (!session.isOpen())
        return fail(session.error());

    // Declared after the session and therefore destroyed before it on every return, so the query
    // does not outlive the session whose database it uses.
    QSqlQuery query(session.database());
    // The rows are read once from first to last, so the driver need not keep earlier ones for
    // going back.
    query.setForwardOnly(true);
    QString refusal;
    if (!session.prepare(query, statement, &refusal))
        return fail(refusal);
    // Parameters are stored by lower-case name but bound by the spelling in the statement:
    // ":CustNo" looks up "custno" and binds ":CustNo". A missing value stops the report rather
    // than running the query with a null.
    for (const QString& name : scan.placeholders) {
        const auto value = job.parameters.find(name.toLower());
        if (value == job.parameters.end())
            return fail(QStringLiteral("no value was given for :%1").arg(name));
        query.bindValue(QLatin1Char(':') + name, value->second);
    }
    if (!query.exec())
        return fail(query.lastError().text());

    ReportData data;
    // Column names are taken even when no row follows, so the designer can still offer the fields
    // of an empty result.
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        data.fields.append(record.fieldName(i));
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row.append(query.value(i));
        data.rows.push_back(std::move(row));
    }
    return data;
}

// Gathers what the filler needs besides the rows. The caption function holds its own copy of the
// section name, so a designer that stays open keeps its language section after another request
// arrives.
FillContext currentFillContext()
{
    FillContext context;
    context.variables = ReportRequest::instance().variables();
    context.programFolder = programFolder();
    const QByteArray section = ReportRequest::instance().languageSection().toUtf8();
    // A caption is the field text of the report's language section, else its message text,
    // else the key itself.
    context.caption = [section](const QString& key) {
        const QByteArray utf8 = key.toUtf8();
        // Selected again for each caption, so the result does not depend on the section some other
        // call selected last.
        if (qz::SelectLanguage && !section.isEmpty())
            qz::SelectLanguage(section.constData());
        for (auto lookup : {qz::GetTableNameString, qz::GetMessageString}) {
            if (!lookup)
                continue;
            const QString text = QString::fromUtf8(lookup(utf8.constData()));
            // A look-up that answers with the key itself counts as not found, and the next table
            // is tried.
            if (!text.isEmpty() && text != key)
                return text;
        }
        return key;
    };
    return context;
}

// Checks the template before reading any data, so a missing or invalid template costs no query.
void showReport(const ReportJob& job)
{
    const std::optional<LoadedTemplate> loaded = readTemplate(job.templateName);
    if (!loaded)
        return;
    if (!loaded->exists) {
        templateError(job.templateName, QStringLiteral("the file does not exist"));
        return;
    }
    QString reason;
    const std::optional<ReportTemplate> report = parseReportTemplate(loaded->text, &reason);
    if (!report) {
        templateError(job.templateName, reason);
        return;
    }
    const std::optional<ReportData> data = loadReportData(job, &reason);
    if (!data) {
        dataError(job.templateName, reason);
        return;
    }
    const FillContext context = currentFillContext();
    FilledReport filled;
    {
        // The inner block ends the layout progress before writeHeadless starts the one for
        // painting.
        ReportProgress progress = ReportProgress::layout(int(data->rows.size()));
        filled = fillReport(*report, *data, context, progress.callback());
    }

    const QString folder = headlessFolder();
    if (!folder.isEmpty()) {
        writeHeadless(folder, job, "show", *data, context, &filled);
        return;
    }
    if (!guiAvailable())
        return;
    // A template without a title names its preview and its PDF after its file.
    if (filled.title.trimmed().isEmpty())
        filled.title = QFileInfo(job.templateName).completeBaseName();
    auto* preview = new ReportPreview(std::move(filled));
    // Registered before it is shown: the preview is created without a parent, so this list is what
    // deletes it if it is still open at unload.
    openWindows().add(preview);
    qz::records::presentWindow(preview);
}

// More lenient than showReport, because a template must stay editable while something is wrong:
// failed data is reported and replaced by empty data, and a missing file gets a starter text.
void designReport(const ReportJob& job)
{
    std::optional<LoadedTemplate> loaded = readTemplate(job.templateName);
    if (!loaded)
        return;
    QString reason;
    std::optional<ReportData> data = loadReportData(job, &reason);
    if (!data) {
        dataError(job.templateName, reason);
        data = ReportData{};
    }
    // Must come after the data is loaded, since the starter's columns are taken from its fields.
    if (!loaded->exists)
        loaded->text = starterTemplate(*data);
    const FillContext context = currentFillContext();

    const QString folder = headlessFolder();
    if (!folder.isEmpty()) {
        // Only the headless mode parses here. A text that does not parse gives a dump without
        // pages and no PDF, whereas the window receives the text as it is.
        const std::optional<ReportTemplate> report = parseReportTemplate(loaded->text, &reason);
        const FilledReport filled = report ? fillReport(*report, *data, context) : FilledReport{};
        writeHeadless(folder, job, "design", *data, context, report ? &filled : nullptr);
        return;
    }
    if (!guiAvailable())
        return;
    auto* designer = new ReportDesigner(loaded->path, QString::fromUtf8(loaded->text), *data, context);
    openWindows().add(designer);
    qz::records::presentWindow(designer);
}

} // namespace qz::utility
