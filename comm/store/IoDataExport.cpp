#include "IoDataExport.h"

#include "qz/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::com {

namespace {

const QString kSection = QStringLiteral("IODataExport");

// Blanks and control characters at both ends go, as the private-profile reading trims them.
QString trimmedValue(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

QString textOf(const IniFile& ini, const char* key, const QString& defaultText)
{
    return trimmedValue(ini.value(kSection, QLatin1String(key), defaultText));
}

int numberOf(const IniFile& ini, const char* key, const char* defaultText, int fallback)
{
    bool ok = false;
    const int value = textOf(ini, key, QLatin1String(defaultText)).toInt(&ok);
    return ok ? value : fallback;
}

// Loads the program ini into ini; whether its AutoExport switches the export on.
bool loadSwitch(const QString& programIni, IniFile& ini)
{
    return QFileInfo::exists(programIni) && ini.load(programIni) && numberOf(ini, "AutoExport", "0", 1) != 0;
}

// Appends the last n characters of text (all of it when it is shorter, nothing for n of 0 or
// less).
void appendLast(QString& out, QStringView text, int n)
{
    if (n > 0)
        out += text.size() > n ? text.right(n) : text;
}

// Appends the last n characters of text after ten zeros: the text padded with zeros to n
// characters, or cut to its last n.
void appendZeroPadded(QString& out, QStringView text, int n)
{
    constexpr int kZeros = 10;
    if (n <= 0)
        return;
    const qsizetype zeros = std::min<qsizetype>(kZeros, n - text.size());
    for (qsizetype i = 0; i < zeros; ++i)
        out += QLatin1Char('0');
    appendLast(out, text, n);
}

// Appends the value's digits, zero-padded to width, as printf's "%0<width>d" does for a value
// that is not negative.
void appendDigits(QString& out, int value, int width)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < int(sizeof digits));
    for (int pad = n; pad < width; ++pad)
        out += QLatin1Char('0');
    while (n > 0)
        out += QLatin1Char(digits[--n]);
}

// The card number padded to the width: zeros for widths 1 to 9, blanks from 10 on.
void appendCard(QString& out, std::uint32_t card, int width)
{
    const QString digits = QString::number(card);
    const QLatin1Char pad(width <= 9 ? '0' : ' ');
    for (qsizetype i = digits.size(); i < width; ++i)
        out += pad;
    out += digits;
}

// A punch's time of day from its text as the store writes it ("HH:MM:SS"); invalid when the
// text is not a time.
QTime timeOfText(const QString& text)
{
    const auto digit = [&text](int i) { return text.at(i).unicode() >= u'0' && text.at(i).unicode() <= u'9'; };
    if (text.size() == 8 && text.at(2) == QLatin1Char(':') && text.at(5) == QLatin1Char(':') && digit(0) && digit(1)
        && digit(3) && digit(4) && digit(6) && digit(7)) {
        const auto two = [&text](int i) { return (text.at(i).unicode() - u'0') * 10 + (text.at(i + 1).unicode() - u'0'); };
        return QTime(two(0), two(3), two(6));
    }
    return QTime::fromString(text, QStringLiteral("HH:mm:ss"));
}

// The bytes of a line in its file, with its line end.
QByteArray lineBytes(const QString& line)
{
    return line.toUtf8() + "\r\n";
}

QString systemError()
{
    return qt_error_string(errno);
}

// Makes the folder and its missing parents; the reason names the folder that cannot be made.
bool makeFolder(const QString& folder, QString* reason)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QStringList parts = clean.split(QLatin1Char('/'));
    QString path;
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        path += QLatin1Char('/') + part;
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                continue;
            *reason = QStringLiteral("%1 is a file, where the folder should be").arg(path);
            return false;
        }
        if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST) {
            *reason = QStringLiteral("the folder %1 cannot be made: %2").arg(path, systemError());
            return false;
        }
    }
    return true;
}

// Opens a day's file for appending, made with its folder when missing; -1, with the reason, when
// it cannot be.
int openDayFile(const QString& file, QString* reason)
{
    if (!makeFolder(QFileInfo(file).absolutePath(), reason))
        return -1;
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        *reason = QStringLiteral("%1: %2").arg(file, systemError());
    return fd;
}

// Writes all of bytes at the file's end; done: how many went in.
bool writeAll(int fd, const QByteArray& bytes, qsizetype* done, QString* reason)
{
    *done = 0;
    while (*done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + *done, std::size_t(bytes.size() - *done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *reason = n < 0 ? systemError() : QStringLiteral("nothing could be written");
            return false;
        }
        *done += n;
    }
    return true;
}

// A punch as the notices name it.
QString punchText(const StoredPunch& punch)
{
    return QStringLiteral("controller %1, card %2, %3 %4, code %5")
        .arg(punch.deviceNo)
        .arg(punch.card)
        .arg(punch.date.toString(Qt::ISODate), punch.timeText)
        .arg(punch.code);
}

// Punches as a notice lists them: the first ten, then how many more.
QString punchList(const std::vector<const StoredPunch*>& punches)
{
    constexpr std::size_t kNamed = 10;
    QStringList named;
    for (std::size_t i = 0; i < punches.size() && i < kNamed; ++i)
        named << punchText(*punches[i]);
    if (punches.size() > kNamed)
        named << QStringLiteral("and %1 more").arg(punches.size() - kNamed);
    return named.join(QStringLiteral("; "));
}

// Cuts off the part of a line at the file's end, left by a write that an abrupt end cut short
// (a kill stops a write between two pages of the file). A write is cut back at the next start
// where its line was noted to go; this finds the part that went elsewhere, into a file made anew
// after the other program moved the one planned into: appended to, it would run into the next
// line. Whole lines always end with a line end, and none is cut.
bool cutPartOfALine(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return true; // moved away, or not made: nothing of it to cut
    constexpr qint64 kStep = 4096;
    qint64 end = file.size();
    while (end > 0) {
        const qint64 from = std::max<qint64>(0, end - kStep);
        if (!file.seek(from))
            return false;
        const QByteArray tail = file.read(end - from);
        if (tail.size() != end - from)
            return false;
        const qsizetype lineEnd = tail.lastIndexOf('\n');
        if (lineEnd >= 0) {
            end = from + lineEnd + 1;
            break;
        }
        end = from;
    }
    if (end == file.size())
        return true;
    file.close();
    return QFile(name).resize(end);
}

// Whether the name gives the file open as fd: false once the file was moved away (or removed).
bool namesOpenFile(const QString& file, int fd)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(QFile::encodeName(file).constData(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The five-character status codes of access products that read the file by them.
QString gavrelStatus(int code)
{
    if (code >= 11 && code <= 16)
        return QStringLiteral("A000%1").arg(code - 10);
    if (code >= 21 && code <= 27)
        return QStringLiteral("B000%1").arg(code - 20);
    return {};
}

} // namespace

IoExportSettings IoExportSettings::read(const QString& programIni, const QString& programFolder)
{
    IniFile ini;
    ini.load(programIni);
    IoExportSettings s;
    const QString defaultPath = QDir(programFolder).filePath(QStringLiteral("IOData")) + QLatin1Char('/');
    s.exportPath = textOf(ini, "ExportPath", defaultPath);
    if (QFileInfo(s.exportPath).isRelative())
        s.exportPath = QDir(programFolder).filePath(s.exportPath);
    s.subDir = numberOf(ini, "SubDir", "1", 1) != 0;
    s.validExport = numberOf(ini, "ValidExport", "0", 0) != 0;

    // Each field key puts its code at its position; a later key at the same position wins, and
    // a key that is not ticked empties its position.
    struct Field {
        const char* key;
        const char* check;
        int fallback;
        QChar code;
    };
    static const Field fields[] = {
        {"DeviceNo", "chkDeviceNo", 1, u'1'},       {"DeviceID", "chkDeviceID", 2, u'9'},
        {"DoorChannel", "chkDoorChannel", 3, u'A'}, {"CardNo", "chkCardNo", 4, u'2'},
        {"DepartmentNo", "chkDepartmentNo", 5, u'B'}, {"HolderNo", "chkHolderNo", 6, u'3'},
        {"IODate", "chkIODate", 7, u'4'},           {"IOTime", "chkIOTime", 8, u'5'},
        {"IOStatus", "chkIOStatus", 9, u'6'},       {"No1", "chkNo1", 10, u'7'},
        {"No2", "chkNo2", 11, u'8'},
    };
    std::array<QString, 20> positions;
    for (const Field& field : fields) {
        const int position = numberOf(ini, field.key, QByteArray::number(field.fallback).constData(), field.fallback);
        if (position < 0 || position >= int(positions.size()))
            continue; // only the 20 positions exist
        positions[std::size_t(position)] = textOf(ini, field.check, QStringLiteral("1")) == QLatin1String("1")
            ? QString(field.code)
            : QString();
    }
    for (const QString& slot : positions)
        s.fieldOrder += slot;

    s.dateTimeSpace = numberOf(ini, "DateTimeSpace", "1", 1) != 0;
    s.seconds = numberOf(ini, "Second", "1", 1) != 0;
    s.cardNumber = numberOf(ini, "CardNumber", "6", 6);
    s.deviceNoNumber = numberOf(ini, "DeviceNoNumber", "4", 4);
    s.deviceIdNumber = numberOf(ini, "DeviceIDNumber", "4", 4);
    s.channelNumber = numberOf(ini, "ChannelNumber", "4", 4);
    s.exportYearNumber = numberOf(ini, "ExportYearNumber", "4", 4);
    s.ioStatusNumber = numberOf(ini, "IOStatusNumber", "5", 5);
    s.ioStatusGavrel = numberOf(ini, "IOStatusGAVREL", "0", 0) == 1;
    s.firstChar = textOf(ini, "FirstChar", QString());
    s.lastChar = textOf(ini, "LastChar", QString());
    s.spaceChar = textOf(ini, "SpaceChar", QStringLiteral(","));
    s.fieldFirstChar = textOf(ini, "FieldFirstChar", QStringLiteral(","));
    s.fieldLastChar = textOf(ini, "FieldLastChar", QStringLiteral(","));
    return s;
}

IoDataExport::IoDataExport(QString programIni, QString programFolder, EventStore& store)
    : m_programIni(std::move(programIni)), m_programFolder(std::move(programFolder)), m_store(store)
{
}

QString IoDataExport::lineOf(const IoExportSettings& s, const StoredPunch& punch, const QTime& time,
                             const QString& deviceId, const QString& channel, const QString& departmentNo,
                             const QString& definable1, const QString& definable2)
{
    if (s.validExport && punch.code >= 20)
        return {};
    QString status = QString::number(punch.code);
    if (s.ioStatusGavrel) {
        status = gavrelStatus(punch.code);
        status = s.ioStatusNumber >= 1 && s.ioStatusNumber <= 5 ? status.right(s.ioStatusNumber) : QString();
    }
    if (status.isEmpty())
        return {};

    // Each field between its first and last character, the fields apart by the space character.
    QString line = s.firstChar;
    line.reserve(128);
    for (qsizetype i = 0; i < s.fieldOrder.size(); ++i) {
        if (i > 0)
            line += s.spaceChar;
        line += s.fieldFirstChar;
        switch (s.fieldOrder.at(i).unicode()) {
        case u'1':
            appendZeroPadded(line, QString::number(punch.deviceNo), s.deviceNoNumber);
            break;
        case u'2':
            appendCard(line, punch.card, s.cardNumber);
            break;
        case u'3':
            line += punch.holderNo;
            break;
        case u'4':
            appendLast(line, QString::number(punch.date.year()), s.exportYearNumber);
            for (const int part : {punch.date.month(), punch.date.day()}) {
                if (s.dateTimeSpace)
                    line += QLatin1Char('/');
                appendDigits(line, part, 2);
            }
            break;
        case u'5': {
            const int parts[] = {time.hour(), time.minute(), time.second()};
            for (int k = 0; k < (s.seconds ? 3 : 2); ++k) {
                if (k > 0 && s.dateTimeSpace)
                    line += QLatin1Char(':');
                appendDigits(line, parts[k], 2);
            }
            break;
        }
        case u'6':
            line += status;
            break;
        case u'7':
            line += definable1;
            break;
        case u'8':
            line += definable2;
            break;
        case u'9':
            appendZeroPadded(line, deviceId, s.deviceIdNumber);
            break;
        case u'A':
            appendZeroPadded(line, s.ioStatusGavrel ? QString::number(punch.reader) : channel, s.channelNumber);
            break;
        case u'B':
            line += departmentNo;
            break;
        default:
            break;
        }
        line += s.fieldLastChar;
    }
    return line + s.lastChar;
}

QString IoDataExport::fileOf(const IoExportSettings& s, const QDate& date)
{
    QString file = s.exportPath;
    appendDigits(file, date.year(), 4);
    appendDigits(file, date.month(), 2);
    if (s.subDir)
        file += QLatin1Char('/');
    appendDigits(file, date.day(), 2);
    return file + QStringLiteral(".txt");
}

bool IoDataExport::keepsLines() const
{
    return m_store.keepsExportLines();
}

bool IoDataExport::readSettings()
{
    // The program ini is taken in again only when its text changed since it was last read.
    QFile file(m_programIni);
    const std::optional<QByteArray> text = file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt;
    if (text && text == m_iniText)
        return m_on;
    m_iniText.reset();
    IniFile ini;
    m_on = loadSwitch(m_programIni, ini);
    if (m_on && (numberOf(ini, "IODataExportChang", "1", 0) != 0 || !m_read)) {
        IniFile::write(m_programIni, kSection, QStringLiteral("IODataExportChang"), QStringLiteral("0"));
        m_settings = IoExportSettings::read(m_programIni, m_programFolder);
        m_read = true;
        return m_on; // the file changed with the mark: taken in again next time
    }
    m_iniText = text;
    return m_on;
}

IoDataExport::Waiting IoDataExport::waitingLine(const StoredPunch& punch) const
{
    Waiting item;
    item.punch = punch;
    item.time = timeOfText(punch.timeText);
    if (!item.time.isValid())
        item.time = m_now().time();
    return item;
}

bool IoDataExport::shape(Waiting& item)
{
    const ExportLineFields& f = *item.punch.lineFields;
    item.file = fileOf(m_settings, item.punch.date);
    item.line = lineOf(m_settings, item.punch, item.time, f.deviceId, f.channel, f.departmentNo, f.definable1, f.definable2);
    item.bytes = lineBytes(item.line);
    item.place = -1;
    return !item.line.isEmpty();
}

void IoDataExport::plan(const std::vector<StoredPunch>& punches, ExportLineChanges& changes)
{
    m_plan = Plan{}; // an earlier attempt's, rolled back
    Plan& next = m_plan;
    next.newPunches = !punches.empty();
    // The switch and the changed mark are read once for the punches a transaction stores, and
    // before lines that wait are written without one; a punch stored while the export is off
    // gets no line, and so no row.
    const bool on = readSettings();
    for (const StoredPunch& punch : on ? punches : std::vector<StoredPunch>{})
        next.added.push_back(waitingLine(punch));
    // The fields of the lines not looked up yet, in one go; a look-up that fails leaves them as a
    // missing row does.
    std::vector<Waiting*> unlooked;
    const auto gather = [&unlooked](auto& items) {
        for (Waiting& item : items)
            if (!item.punch.lineFields)
                unlooked.push_back(&item);
    };
    gather(m_waiting);
    gather(next.added);
    if (!unlooked.empty()) {
        std::vector<StoredPunch> looked;
        for (const Waiting* item : unlooked)
            looked.push_back(item->punch);
        std::vector<ExportLineFields> fields;
        QString ignored;
        m_store.exportLineFields(looked, &fields, &ignored);
        for (std::size_t i = 0; i < unlooked.size(); ++i)
            unlooked[i]->punch.lineFields = fields[i];
    }
    // Every line under the settings of now, those that wait first; a punch that gets no line is
    // settled (its day's file is made all the same, as for every punch).
    for (auto item = m_waiting.begin(); item != m_waiting.end();) {
        if (shape(*item)) {
            ++item;
            continue;
        }
        m_settled.push_back(item->punch.dataNo);
        item = m_waiting.erase(item);
    }
    for (auto item = next.added.begin(); item != next.added.end();) {
        if (shape(*item)) {
            ++item;
            continue;
        }
        QString ignored;
        const int fd = openDayFile(item->file, &ignored);
        if (fd >= 0)
            ::close(fd);
        item = next.added.erase(item);
    }
    std::vector<Waiting*> order;
    for (Waiting& item : m_waiting)
        order.push_back(&item);
    for (Waiting& item : next.added)
        order.push_back(&item);
    placeLines(order, next);
    for (const Waiting* item : order) {
        const ExportLine note{item->punch.dataNo, item->file, item->place, item->line};
        if (!item->row)
            changes.added.push_back(note);
        else if (note.file != item->noted.file || note.offset != item->noted.offset || note.line != item->noted.line)
            changes.noted.push_back(note);
    }
    // The rows of the lines settled since the last transaction go with this one: a restart
    // judges by their place only the lines of the last transaction, whose write may have been
    // under way, and not lines the other program may have taken from the file since.
    next.settled = m_settled;
    changes.settled = m_settled;
}

void IoDataExport::placeLines(const std::vector<Waiting*>& order, Plan& planned)
{
    for (std::size_t first = 0; first < order.size();) {
        const QString file = order[first]->file;
        std::size_t count = 0;
        while (first + count < order.size() && order[first + count]->file == file)
            ++count;
        // The file is made (so that a restart tells a file moved away from one not yet made) and
        // its length read; it is opened again for the append once the transaction is committed.
        const int fd = openDayFile(file, &planned.failure);
        if (fd < 0)
            return;
        struct stat info {};
        const bool measured = ::fstat(fd, &info) == 0;
        if (!measured)
            planned.failure = QStringLiteral("%1: %2").arg(file, systemError());
        ::close(fd);
        if (!measured)
            return;
        qint64 offset = info.st_size;
        for (std::size_t i = first; i < first + count; ++i) {
            order[i]->place = offset;
            offset += order[i]->bytes.size();
        }
        planned.runs.push_back({file, count});
        first += count;
    }
}

void ExportWrite::perform()
{
    for (Run& run : m_runs) {
        // The file its name gives now: the other program may have moved the one planned into.
        const int fd = openDayFile(run.file, &run.failure);
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) != 0)
            run.failure = QStringLiteral("%1: %2").arg(run.file, systemError());
        else if (fd >= 0)
            run.written = writeRun(run, fd, info.st_size);
        // After the sync: a file moved away meanwhile holds lines the other program may have read
        // it without.
        run.moved = run.written > 0 && !namesOpenFile(run.file, fd);
        if (fd >= 0)
            ::close(fd);
        if (run.written < run.lines.size())
            return;
    }
}

std::size_t ExportWrite::writeRun(Run& run, int fd, qint64 start)
{
    // The run's lines in one write; when it stops short, the lines that went in whole stay.
    QByteArray bytes;
    for (const QByteArray& line : run.lines)
        bytes += line;
    qsizetype done = 0;
    std::size_t written = run.lines.size();
    QString& reason = run.failure;
    if (!writeAll(fd, bytes, &done, &reason)) {
        reason = QStringLiteral("%1: %2").arg(run.file, reason);
        qint64 end = start;
        for (written = 0; written < run.lines.size() && end + run.lines[written].size() <= start + done; ++written)
            end += run.lines[written].size();
        // The part of the line that went in goes again: the other program reads whole lines.
        if (::ftruncate(fd, end) != 0)
            reason += QStringLiteral("; the part of a line written cannot be cut off: %1").arg(systemError());
    }
    // On the disk before the database is told: a power loss must not take a line settled.
    if (written > 0 && ::fdatasync(fd) != 0) {
        reason = QStringLiteral("%1: %2").arg(run.file, systemError());
        if (::ftruncate(fd, start) != 0)
            reason += QStringLiteral("; the lines written cannot be cut off: %1").arg(systemError());
        written = 0;
    }
    return written;
}

ExportResult IoDataExport::finish(bool committed)
{
    ExportWrite write = startWrite(committed);
    write.perform();
    return endWrite(write);
}

ExportWrite IoDataExport::startWrite(bool committed)
{
    Plan planned = std::move(m_plan);
    m_plan = Plan{};
    ExportWrite write;
    if (!committed)
        return write;
    // What the transaction wrote is what IODataExportLine holds now.
    m_settled.erase(m_settled.begin(), m_settled.begin() + std::ptrdiff_t(planned.settled.size()));
    for (Waiting& item : planned.added)
        m_waiting.push_back(std::move(item));
    for (Waiting& item : m_waiting) {
        item.noted = {item.punch.dataNo, item.file, item.place, item.line};
        item.row = true;
    }
    // The runs take the lines from the front, in order.
    std::size_t first = 0;
    for (const Run& run : planned.runs) {
        ExportWrite::Run& appended = write.m_runs.emplace_back();
        appended.file = run.file;
        for (std::size_t i = first; i < first + run.count; ++i)
            appended.lines.push_back(m_waiting[i].bytes);
        first += run.count;
    }
    m_writing = Writing{planned.failure, planned.newPunches};
    return write;
}

ExportResult IoDataExport::endWrite(ExportWrite& write)
{
    ExportResult result;
    const std::optional<Writing> writing = std::exchange(m_writing, std::nullopt);
    result.pending = int(m_waiting.size());
    result.written = m_waiting.empty();
    if (!writing)
        return result; // the transaction was rolled back
    // The lines written whole go from the front; the first run that failed tells why the rest
    // wait.
    QString failure = writing->failure;
    int waitedWritten = 0;
    QStringList files;
    for (const ExportWrite::Run& run : write.m_runs) {
        if (run.moved) {
            std::vector<const StoredPunch*> moved;
            for (std::size_t i = 0; i < run.written; ++i)
                moved.push_back(&m_waiting[i].punch);
            result.notices << QStringLiteral("The IO data export file %1 was moved away while lines were written into "
                                             "it: its last %2 line(s), those of %3, are in the file moved, not in %1.")
                                  .arg(run.file)
                                  .arg(run.written)
                                  .arg(punchList(moved));
        }
        for (std::size_t i = 0; i < run.written; ++i) {
            m_settled.push_back(m_waiting.front().punch.dataNo);
            if (m_waiting.front().waited) {
                ++waitedWritten;
                if (!files.contains(run.file))
                    files << run.file;
            }
            m_waiting.pop_front();
        }
        if (run.written < run.lines.size()) {
            failure = run.failure;
            break;
        }
    }
    write.m_runs.clear();
    if (!m_waiting.empty()) {
        m_failure = failure;
        for (Waiting& line : m_waiting)
            line.waited = true;
        if (writing->newPunches)
            result.notices << failureNotice(m_failure);
    } else {
        m_failure.clear();
        if (waitedWritten > 0)
            result.notices << QStringLiteral("The IO data export file is written again: %1 line(s) that waited are in "
                                             "it now (%2).")
                                  .arg(waitedWritten)
                                  .arg(files.join(QStringLiteral(", ")));
    }
    result.pending = int(m_waiting.size());
    result.written = m_waiting.empty();
    return result;
}

ExportResult IoDataExport::writeAlone(const std::vector<StoredPunch>& punches)
{
    ExportLineChanges changes;
    plan(punches, changes);
    return writePlanned(changes);
}

ExportResult IoDataExport::writePlanned(const ExportLineChanges& changes)
{
    QString error;
    if (m_store.writeExportLines(changes, &error))
        return finish(true);
    // Nothing is written that the database could not be told of; the lines wait.
    const bool newPunches = m_plan.newPunches;
    for (Waiting& item : m_plan.added)
        m_waiting.push_back(std::move(item));
    m_plan = Plan{};
    m_failure = QStringLiteral("where its lines go cannot be noted in the database: %1").arg(error);
    ExportResult result;
    for (Waiting& line : m_waiting)
        line.waited = true;
    if (newPunches)
        result.notices << failureNotice(m_failure);
    result.pending = int(m_waiting.size());
    return result;
}

ExportResult IoDataExport::exportPunches(const std::vector<StoredPunch>& punches)
{
    return writeAlone(punches);
}

ExportResult IoDataExport::writePending()
{
    return writeAlone({});
}

bool IoDataExport::unsettled() const
{
    return !m_settled.empty()
        || std::any_of(m_waiting.begin(), m_waiting.end(), [](const Waiting& item) { return item.noted.offset >= 0; });
}

bool IoDataExport::settleLines(QStringList* notices)
{
    ExportLineChanges changes;
    changes.settled = m_settled;
    for (const Waiting& item : m_waiting)
        if (item.noted.offset >= 0)
            changes.noted.push_back({item.punch.dataNo, item.noted.file, -1, item.noted.line});
    QString error;
    if (!m_store.writeExportLines(changes, &error)) {
        if (notices && !m_settleRefused)
            notices->append(QStringLiteral("What became of the lines of the IO data export file cannot be saved in the "
                                           "database (%1); it is tried again with the next lines.")
                                .arg(error));
        m_settleRefused = true;
        return false;
    }
    m_settleRefused = false;
    m_settled.clear();
    for (Waiting& item : m_waiting)
        item.noted.offset = -1;
    return true;
}

QString IoDataExport::failureNotice(const QString& reason) const
{
    return QStringLiteral("The IO data export file cannot be written (%1); %2 line(s) wait.").arg(reason).arg(m_waiting.size());
}

IoDataExport::Found IoDataExport::findNoted(const ExportLine& noted, std::map<QString, qint64>& cutAt)
{
    QFile file(noted.file);
    if (!file.open(QIODevice::ReadOnly))
        return Found::Unknown; // moved away
    const QByteArray line = lineBytes(noted.line);
    const qint64 size = file.size();
    if (size < noted.offset) {
        // The file ends before the noted place: only the cut of an earlier line of it explains that.
        const auto cut = cutAt.find(noted.file);
        return cut != cutAt.end() && cut->second == size ? Found::NotWritten : Found::Unknown;
    }
    if (!file.seek(noted.offset))
        return Found::Unknown;
    const QByteArray there = file.read(line.size());
    if (there == line)
        return Found::Written;
    if (there.isEmpty()) {
        // The file ends at the noted place (a part of the line that the end cut short is cut off
        // already).
        cutAt[noted.file] = noted.offset;
        return Found::NotWritten;
    }
    return Found::Unknown;
}

ExportResult IoDataExport::recover(const std::vector<PendingExport>& pending,
                                   const std::function<void(const QStringList&)>& tell)
{
    ExportResult result;
    QStringList judged; // told before the decision is saved
    std::map<QString, qint64> cutAt;
    // With the export switched off now, the lines not written are not written.
    const bool on = readSettings();
    std::set<QString> files;
    for (const PendingExport& item : pending)
        if (item.line.offset >= 0 && files.insert(item.line.file).second && !cutPartOfALine(item.line.file))
            judged << QStringLiteral("The part of a line that the end of the program left in the IO data export "
                                     "file %1 cannot be cut off: the next line runs into it.")
                          .arg(item.line.file);
    std::size_t queued = 0;
    for (const PendingExport& item : pending) {
        if (item.line.offset >= 0) {
            const Found found = findNoted(item.line, cutAt);
            if (found == Found::Written) {
                m_settled.push_back(item.punch.dataNo);
                continue;
            }
            if (found == Found::Unknown) {
                judged << QStringLiteral("The line of the punch of %1 was being written into %2 when the program "
                                         "ended, and that file has been moved or changed since: whether it holds "
                                         "the line is not known, so the line is not written again.")
                              .arg(punchText(item.punch), item.line.file);
                m_settled.push_back(item.punch.dataNo);
                continue;
            }
        }
        if (!on) {
            m_settled.push_back(item.punch.dataNo);
            continue;
        }
        Waiting line = waitingLine(item.punch);
        line.noted = item.line;
        line.row = true;
        m_waiting.push_back(std::move(line));
        ++queued;
    }
    ExportLineChanges changes;
    plan({}, changes);
    // The punches whose lines are not written again are named before that is saved: a start
    // killed in between leaves their rows to the next start, which judges them again and names
    // them again, rather than to no one.
    if (!judged.isEmpty())
        tell(judged);
    const ExportResult written = writePlanned(changes);
    if (written.pending > 0)
        result.notices << failureNotice(m_failure);
    else if (queued > 0)
        result.notices << QStringLiteral("%1 line(s) of punches stored before the program ended are written into the IO "
                                         "data export file now.")
                              .arg(queued);
    // Lines that went into a file moved away while they were written are named as after a punch.
    result.notices << written.notices;
    result.pending = written.pending;
    result.written = written.written;
    return result;
}

QString IoDataExport::stopNotice() const
{
    if (m_waiting.empty())
        return {};
    if (keepsLines())
        return QStringLiteral("%1 line(s) of the IO data export file wait at the stop (%2); they are written when the "
                              "program starts again.")
            .arg(m_waiting.size())
            .arg(m_failure);
    // Without the store's table nothing keeps them: the punches are named.
    std::vector<const StoredPunch*> punches;
    for (const Waiting& item : m_waiting)
        punches.push_back(&item.punch);
    return QStringLiteral("%1 line(s) of the IO data export file could not be written (%2) and are lost: the punches of %3.")
        .arg(m_waiting.size())
        .arg(m_failure, punchList(punches));
}

} // namespace qz::com
