#include "qz/reportdata/Workbook.h"

#include "qz/FileDialogs.h"

#include "qz/Binders.h"
#include "qz/SaveFile.h"
#include "qz/WholeCharacters.h"
#include "qz/reportdata/Unzip.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <xlsxwriter.h>

namespace qz::reportdata {

namespace {

bool isNumeric(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString sheetName(const QString& name)
{
    QString cleaned;
    for (QChar c : name) {
        if (!QStringLiteral("[]:*?/\\").contains(c))
            cleaned.append(c);
    }
    return leftCharacters(cleaned, 31).trimmed();
}

// The workbook library writes each part of a book (a sheet, the shared strings, ...) into a
// temporary file (in the folder of temporary files) before it packs the part into the book, and does not report a write
// into such a file that failed: on a full disk or beyond the file-size limit the part is packed
// cut short, under a checksum of what it holds, and the book still looks whole. So the written
// book is unpacked again and every part of it must be well-formed XML to its end. Why not, or
// nothing when the book is whole.
QString cutPart(const QByteArray& book)
{
    QString problem;
    const std::optional<std::vector<ZipMember>> parts = unzip(book, &problem);
    if (!parts)
        return QStringLiteral("the workbook written is broken: %1").arg(problem);
    for (const ZipMember& part : *parts) {
        QXmlStreamReader xml(part.content);
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            return QStringLiteral("its part %1 was not written whole in the temporary folder %2 (a full disk or the "
                                  "file-size limit)")
                .arg(part.name, QDir::toNativeSeparators(QDir::tempPath()));
    }
    return {};
}

} // namespace

QString tableCaption(const QString& key)
{
    return qz::GetTableNameString ? QString::fromUtf8(qz::GetTableNameString(key.toUtf8().constData())) : key;
}

QString messageCaption(const QString& key)
{
    return qz::GetMessageString ? QString::fromUtf8(qz::GetMessageString(key.toUtf8().constData())) : key;
}

void Workbook::addSheet(const QString& name)
{
    m_sheets.push_back({sheetName(name), {}});
}

Workbook::Sheet& Workbook::current()
{
    if (m_sheets.empty())
        addSheet();
    return m_sheets.back();
}

void Workbook::setText(int row, int column, const QString& text)
{
    if (row >= 0 && column >= 0)
        current().cells[{row, column}] = text;
}

void Workbook::setNumber(int row, int column, double value)
{
    if (row >= 0 && column >= 0)
        current().cells[{row, column}] = value;
}

void Workbook::setDate(int row, int column, const QDate& date)
{
    if (row >= 0 && column >= 0 && date.isValid())
        current().cells[{row, column}] = date;
}

void Workbook::writeHeader(const QStringList& keys, const CaptionLookup& caption)
{
    for (int column = 0; column < keys.size(); ++column)
        setText(0, column, caption ? caption(keys.at(column)) : keys.at(column));
}

void Workbook::writeRecords(const RecordSet& records, const QStringList& headerKeys,
                            const CaptionLookup& caption)
{
    QStringList keys = headerKeys;
    if (keys.isEmpty()) {
        for (const Field& field : records.fields())
            keys.append(field.name);
    }
    writeHeader(keys, caption);
    for (int row = 0; row < records.rowCount(); ++row) {
        const QStringList& values = records.row(row);
        for (int column = 0; column < values.size(); ++column)
            setText(row + 1, column, values.at(column));
    }
}

int Workbook::writeQuery(QSqlQuery& query, const QStringList& headerKeys, const CaptionLookup& caption,
                         bool numbers)
{
    const QSqlRecord record = query.record();
    QStringList keys = headerKeys;
    if (keys.isEmpty()) {
        for (int column = 0; column < record.count(); ++column)
            keys.append(record.fieldName(column));
    }
    writeHeader(keys, caption);
    int written = 0;
    if (!query.isValid())
        query.next();
    for (; query.isValid(); query.next()) {
        ++written;
        for (int column = 0; column < record.count(); ++column) {
            const QVariant value = query.value(column);
            if (numbers && isNumeric(value))
                setNumber(written, column, value.toDouble());
            else
                setText(written, column, value.isNull() ? QString() : value.toString());
        }
    }
    return written;
}

bool Workbook::save(const QString& path, QString* error) const
{
    // The library writes the workbook into a folder of its own; the file then replaces one of the
    // chosen name through the suite's save step, so a failed save leaves neither a broken file nor
    // a damaged earlier one under that name.
    const QTemporaryDir scratch;
    const QString written = scratch.filePath(QStringLiteral("book.xlsx"));
    // The library's own temporary files go into that folder as well.
    QByteArray folder = QFile::encodeName(scratch.path());
    lxw_workbook_options options{};
    options.tmpdir = folder.data();
    lxw_workbook* book =
        scratch.isValid() ? workbook_new_opt(QFile::encodeName(written).constData(), &options) : nullptr;
    if (!book) {
        if (error)
            *error = QStringLiteral("cannot create the workbook %1").arg(path);
        return false;
    }
    std::vector<Sheet> sheets = m_sheets;
    if (sheets.empty())
        sheets.push_back({});
    QString problem;
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    for (const Sheet& sheet : sheets) {
        const QByteArray name = sheet.name.toUtf8();
        lxw_worksheet* worksheet = workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.constData());
        if (!worksheet) {
            problem = QStringLiteral("invalid or duplicate sheet name \"%1\"").arg(sheet.name);
            break;
        }
        for (const auto& [position, value] : sheet.cells) {
            const auto row = lxw_row_t(position.first);
            const auto column = lxw_col_t(position.second);
            lxw_error result = LXW_NO_ERROR;
            if (value.typeId() == QMetaType::Double) {
                result = worksheet_write_number(worksheet, row, column, value.toDouble(), nullptr);
            } else if (value.typeId() == QMetaType::QDate) {
                const QDate date = value.toDate();
                lxw_datetime when{date.year(), date.month(), date.day(), 0, 0, 0.0};
                result = worksheet_write_datetime(worksheet, row, column, &when, dateFormat);
            } else {
                result = worksheet_write_string(worksheet, row, column, value.toString().toUtf8().constData(), nullptr);
            }
            if (result != LXW_NO_ERROR && problem.isEmpty())
                problem = QString::fromUtf8(lxw_strerror(result));
        }
    }
    // Closing writes the file; it also frees the workbook, so it runs whatever happened above.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR && problem.isEmpty())
        problem = QString::fromUtf8(lxw_strerror(closed));
    if (problem.isEmpty()) {
        QFile file(written);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        problem = file.error() != QFileDevice::NoError || bytes.size() != file.size() ? file.errorString()
                                                                                      : cutPart(bytes);
        if (problem.isEmpty())
            saveFile(path, bytes, &problem);
    }
    if (!problem.isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot save %1: %2").arg(path, problem);
        return false;
    }
    rememberSaveFolder(path); // the next export or report proposes this folder
    return true;
}

} // namespace qz::reportdata
