#include "IoDataExport.h"

#include "qz/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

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

IoDataExport::IoDataExport(QString programIni, QString programFolder)
    : m_programIni(std::move(programIni)), m_programFolder(std::move(programFolder))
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

bool IoDataExport::write(const Line& line, QString* error) const
{
    const QString folder = QFileInfo(line.file).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("The folder %1 cannot be created.").arg(folder);
        return false;
    }
    QFile file(line.file);
    const QByteArray bytes = line.text.toUtf8() + "\r\n";
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() || !file.flush()) {
        *error = QStringLiteral("%1: %2").arg(line.file, file.errorString());
        return false;
    }
    file.close();
    return true;
}

ExportResult IoDataExport::writePending()
{
    ExportResult result;
    int written = 0;
    while (!m_pending.empty()) {
        QString error;
        if (!write(m_pending.front(), &error)) {
            result.notice = QStringLiteral("The IO data export file cannot be written (%1); %2 line(s) wait.")
                                .arg(error)
                                .arg(m_pending.size());
            break;
        }
        m_pending.erase(m_pending.begin());
        ++written;
    }
    if (written > 0 && m_pending.empty())
        result.notice = QStringLiteral("The IO data export file is written again: %1 line(s) that waited are in it now.")
                            .arg(written);
    result.pending = int(m_pending.size());
    return result;
}

bool IoDataExport::holds(const Line& line)
{
    QFile file(line.file);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = line.text.toUtf8();
    while (!file.atEnd()) {
        QByteArray read = file.readLine();
        while (read.endsWith('\n') || read.endsWith('\r'))
            read.chop(1);
        if (read == text)
            return true;
    }
    return false;
}

ExportResult IoDataExport::exportPunch(QSqlDatabase& db, const StoredPunch& punch, bool unlessWritten)
{
    // Lines kept from earlier failures go first, so the files keep the order of the punches.
    ExportResult result = writePending();
    if (!QFileInfo::exists(m_programIni))
        return result;
    IniFile ini;
    ini.load(m_programIni);
    const bool on = numberOf(ini, "AutoExport", "0", 1) != 0;
    const bool changed = numberOf(ini, "IODataExportChang", "1", 0) != 0;
    if (!on)
        return result;
    if (changed || !m_read) {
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
    const Line line{fileOf(m_settings, punch.date),
                    lineOf(m_settings, punch, time, deviceId, channel, departmentNo, definable1, definable2)};
    if (line.text.isEmpty()) {
        // No line for this punch; its day's file is there all the same, as for every punch.
        QDir().mkpath(QFileInfo(line.file).absolutePath());
        QFile touch(line.file);
        touch.open(QIODevice::WriteOnly | QIODevice::Append);
        return result;
    }
    if (unlessWritten && holds(line)) {
        result.written = true;
        return result;
    }
    QString error;
    if (m_pending.empty() && write(line, &error)) {
        result.written = true;
        return result;
    }
    m_pending.push_back(line);
    result.pending = int(m_pending.size());
    if (!error.isEmpty()) // this line's own write failed (not only queued behind waiting lines)
        result.notice = QStringLiteral("The IO data export file cannot be written (%1); %2 line(s) wait.")
                            .arg(error)
                            .arg(m_pending.size());
    return result;
}

} // namespace qz::com
