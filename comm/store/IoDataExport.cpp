#include "IoDataExport.h"

#include "qz/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::com {

namespace {

const QString kSection = QStringLiteral("IODataExport");
const QString kZeros = QStringLiteral("0000000000");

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

// The last n characters of text (all of it when it is shorter, nothing for n of 0 or less).
QString lastChars(const QString& text, int n)
{
    return n <= 0 ? QString() : text.right(n);
}

// The card number padded to the width: zeros for widths 1 to 9, blanks from 10 on.
QString cardText(std::uint32_t card, int width)
{
    const QString digits = QString::number(card);
    if (width <= 0)
        return digits;
    return digits.rightJustified(width, width <= 9 ? QLatin1Char('0') : QLatin1Char(' '));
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

// Writes all of bytes at the file's end.
bool writeAll(int fd, const QByteArray& bytes, QString* reason)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *reason = n < 0 ? systemError() : QStringLiteral("nothing could be written");
            return false;
        }
        done += n;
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

IoDataExport::IoDataExport(QString programIni, QString programFolder, EventStore* store)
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

    QStringList values;
    for (const QChar code : s.fieldOrder) {
        QString value;
        switch (code.unicode()) {
        case u'1':
            value = lastChars(kZeros + QString::number(punch.deviceNo), s.deviceNoNumber);
            break;
        case u'2':
            value = cardText(punch.card, s.cardNumber);
            break;
        case u'3':
            value = punch.holderNo;
            break;
        case u'4':
            value = lastChars(QString::number(punch.date.year()), s.exportYearNumber)
                + (s.dateTimeSpace ? QString::asprintf("/%02d/%02d", punch.date.month(), punch.date.day())
                                   : QString::asprintf("%02d%02d", punch.date.month(), punch.date.day()));
            break;
        case u'5': {
            const QString separator = s.dateTimeSpace ? QStringLiteral(":") : QString();
            value = QString::asprintf("%02d", time.hour()) + separator + QString::asprintf("%02d", time.minute());
            if (s.seconds)
                value += separator + QString::asprintf("%02d", time.second());
            break;
        }
        case u'6':
            value = status;
            break;
        case u'7':
            value = definable1;
            break;
        case u'8':
            value = definable2;
            break;
        case u'9':
            value = lastChars(kZeros + deviceId, s.deviceIdNumber);
            break;
        case u'A':
            value = lastChars(kZeros + (s.ioStatusGavrel ? QString::number(punch.reader) : channel), s.channelNumber);
            break;
        case u'B':
            value = departmentNo;
            break;
        default:
            break;
        }
        values << s.fieldFirstChar + value + s.fieldLastChar;
    }
    return s.firstChar + values.join(s.spaceChar) + s.lastChar;
}

QString IoDataExport::fileOf(const IoExportSettings& s, const QDate& date)
{
    if (s.subDir)
        return s.exportPath + QString::asprintf("%04d%02d/%02d.txt", date.year(), date.month(), date.day());
    return s.exportPath + QString::asprintf("%04d%02d%02d.txt", date.year(), date.month(), date.day());
}

bool IoDataExport::keepsLines() const
{
    return m_store && m_store->keepsExportLines();
}

bool IoDataExport::switchedOn() const
{
    IniFile ini;
    return loadSwitch(m_programIni, ini);
}

void IoDataExport::queue(QSqlDatabase& db, const StoredPunch& punch)
{
    // The switch and the changed mark are read at every punch.
    IniFile ini;
    if (!loadSwitch(m_programIni, ini)) {
        m_settledWritten.push_back(punch.dataNo);
        return;
    }
    if (numberOf(ini, "IODataExportChang", "1", 0) != 0 || !m_read) {
        IniFile::write(m_programIni, kSection, QStringLiteral("IODataExportChang"), QStringLiteral("0"));
        m_settings = IoExportSettings::read(m_programIni, m_programFolder);
        m_read = true;
    }

    QString deviceId = QStringLiteral("0");
    QString channel = QStringLiteral("0");
    QString departmentNo, definable1, definable2;
    if (m_settings.fieldOrder.contains(u'9') || m_settings.fieldOrder.contains(u'A')) {
        QSqlQuery door(db);
        door.prepare(QStringLiteral("SELECT T1.DeviceID, T2.DoorChannel FROM DoorUnit T2, DeviceUnit T1 "
                                    "WHERE T1.DeviceNo = T2.DeviceNo AND T1.DeviceNo = ? AND T2.DoorNo = ?"));
        door.addBindValue(punch.deviceNo);
        door.addBindValue(punch.doorNo);
        if (door.exec() && door.next()) {
            deviceId = door.value(0).toString().trimmed();
            channel = door.value(1).toString().trimmed();
        }
    }
    QSqlQuery holder(db);
    holder.prepare(QStringLiteral("SELECT T2.DepartmentNo, T1.Definable1, T1.Definable2 FROM DepartmentData T2, HolderData T1 "
                                  "WHERE T1.HolderNo = ? AND T1.DepartmentNo = T2.DepartmentNo"));
    holder.addBindValue(punch.holderNo);
    if (holder.exec() && holder.next()) {
        departmentNo = holder.value(0).toString().trimmed();
        definable1 = holder.value(1).toString().trimmed();
        definable2 = holder.value(2).toString().trimmed();
    }

    QTime time = QTime::fromString(punch.timeText, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = m_now().time();
    Waiting line{punch.dataNo, fileOf(m_settings, punch.date),
                 lineOf(m_settings, punch, time, deviceId, channel, departmentNo, definable1, definable2), punchText(punch)};
    if (line.line.isEmpty()) {
        // No line for this punch; its day's file is there all the same, as for every punch.
        QString ignored;
        if (makeFolder(QFileInfo(line.file).absolutePath(), &ignored)) {
            const int fd = ::open(QFile::encodeName(line.file).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
            if (fd >= 0)
                ::close(fd);
        }
        m_settledWritten.push_back(punch.dataNo);
        return;
    }
    m_waiting.push_back(std::move(line));
}

bool IoDataExport::writeRun(Flushed& flushed)
{
    const QString file = m_waiting.front().file;
    std::size_t count = 0;
    while (count < m_waiting.size() && m_waiting[count].file == file)
        ++count;
    QString& reason = flushed.failure;
    if (!makeFolder(QFileInfo(file).absolutePath(), &reason))
        return false;
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        reason = QStringLiteral("%1: %2").arg(file, systemError());
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // Where each line is to go, noted before anything is written.
    const qint64 start = info.st_size;
    std::vector<QByteArray> bytes;
    std::vector<ExportLine> notes;
    qint64 offset = start;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(lineBytes(m_waiting[i].line));
        notes.push_back({m_waiting[i].dataNo, file, offset, m_waiting[i].line});
        offset += bytes.back().size();
    }
    const bool noted = keepsLines();
    QString error;
    if (noted && !m_store->noteExportLines(notes, &error)) {
        ::close(fd);
        reason = QStringLiteral("where its lines go cannot be noted in the database: %1").arg(error);
        return false;
    }
    std::size_t written = 0;
    qint64 end = start;
    while (written < count && writeAll(fd, bytes[written], &reason)) {
        end += bytes[written].size();
        ++written;
    }
    if (written < count) {
        reason = QStringLiteral("%1: %2").arg(file, reason);
        // The part of the line that went in goes again: the other program reads whole lines.
        if (::ftruncate(fd, end) != 0)
            reason += QStringLiteral("; the part of a line written cannot be cut off: %1").arg(systemError());
    }
    // On the disk before the database is told: a power loss must not take a line settled.
    if (written > 0 && ::fdatasync(fd) != 0) {
        reason = QStringLiteral("%1: %2").arg(file, systemError());
        if (::ftruncate(fd, start) != 0)
            reason += QStringLiteral("; the lines written cannot be cut off: %1").arg(systemError());
        written = 0;
    }
    ::close(fd);
    for (std::size_t i = 0; i < count; ++i) {
        if (i < written) {
            m_settledWritten.push_back(m_waiting.front().dataNo);
            flushed.waitedWritten += m_waiting.front().waited ? 1 : 0;
            m_waiting.pop_front();
        } else if (noted) {
            m_settledUnwritten.push_back(m_waiting[i - written].dataNo);
        }
    }
    return written == count;
}

void IoDataExport::settle(QStringList* notices)
{
    if (!keepsLines()) {
        m_settledWritten.clear();
        m_settledUnwritten.clear();
        return;
    }
    QString error;
    if (m_store->settleExportLines(m_settledWritten, m_settledUnwritten, &error)) {
        m_settledWritten.clear();
        m_settledUnwritten.clear();
    } else if (notices) {
        notices->append(QStringLiteral("What became of the lines of the IO data export file cannot be saved in the "
                                       "database (%1); it is tried again with the next lines.")
                            .arg(error));
    }
}

IoDataExport::Flushed IoDataExport::flush()
{
    Flushed flushed;
    while (!m_waiting.empty() && writeRun(flushed)) {
    }
    if (!m_waiting.empty()) {
        m_failure = flushed.failure;
        for (Waiting& line : m_waiting)
            line.waited = true;
    } else {
        m_failure.clear();
    }
    return flushed;
}

QString IoDataExport::failureNotice(const QString& reason) const
{
    return QStringLiteral("The IO data export file cannot be written (%1); %2 line(s) wait.").arg(reason).arg(m_waiting.size());
}

ExportResult IoDataExport::exportPunches(QSqlDatabase& db, const std::vector<StoredPunch>& punches)
{
    for (const StoredPunch& punch : punches)
        queue(db, punch);
    return outcome(flush(), true);
}

ExportResult IoDataExport::writePending()
{
    return outcome(flush(), false);
}

ExportResult IoDataExport::outcome(const Flushed& flushed, bool noticeFailure)
{
    ExportResult result;
    if (!m_waiting.empty()) {
        if (noticeFailure)
            result.notices << failureNotice(flushed.failure);
    } else if (flushed.waitedWritten > 0) {
        result.notices << QStringLiteral("The IO data export file is written again: %1 line(s) that waited are in it now.")
                              .arg(flushed.waitedWritten);
    }
    settle(&result.notices);
    result.pending = int(m_waiting.size());
    result.written = m_waiting.empty();
    return result;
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
    if (file.atEnd() && line.startsWith(there)) {
        // Nothing, or a part of the line that the end cut short: the part goes.
        file.close();
        if (there.size() > 0 && !QFile(noted.file).resize(noted.offset))
            return Found::Unknown;
        cutAt[noted.file] = noted.offset;
        return Found::NotWritten;
    }
    return Found::Unknown;
}

ExportResult IoDataExport::recover(QSqlDatabase& db, const std::vector<PendingExport>& pending)
{
    ExportResult result;
    std::map<QString, qint64> cutAt;
    for (const PendingExport& item : pending) {
        if (item.line.offset >= 0) {
            const Found found = findNoted(item.line, cutAt);
            if (found == Found::Written) {
                m_settledWritten.push_back(item.punch.dataNo);
                continue;
            }
            if (found == Found::Unknown) {
                result.notices << QStringLiteral("The line of the punch of %1 was being written into %2 when the program "
                                                 "ended, and that file has been moved or changed since: whether it holds "
                                                 "the line is not known, so the line is not written again.")
                                      .arg(punchText(item.punch), item.line.file);
                m_settledWritten.push_back(item.punch.dataNo);
                continue;
            }
        }
        queue(db, item.punch);
    }
    const std::size_t queued = m_waiting.size();
    const Flushed flushed = flush();
    if (!m_waiting.empty())
        result.notices << failureNotice(flushed.failure);
    else if (queued > 0)
        result.notices << QStringLiteral("%1 line(s) of punches stored before the program ended are written into the IO "
                                         "data export file now.")
                              .arg(queued);
    settle(&result.notices);
    result.pending = int(m_waiting.size());
    result.written = m_waiting.empty();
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
    constexpr std::size_t kNamed = 10;
    QStringList punches;
    for (std::size_t i = 0; i < m_waiting.size() && i < kNamed; ++i)
        punches << m_waiting[i].punch;
    if (m_waiting.size() > kNamed)
        punches << QStringLiteral("and %1 more").arg(m_waiting.size() - kNamed);
    return QStringLiteral("%1 line(s) of the IO data export file could not be written (%2) and are lost: the punches of %3.")
        .arg(m_waiting.size())
        .arg(m_failure, punches.join(QStringLiteral("; ")));
}

} // namespace qz::com
