/*
 * Turns stored attendance values into the texts and numbers the reports print, without reading the
 * database itself. The free functions depend only on their arguments, while PatchYear gathers
 * minutes over many calls. Its add methods may come in any order, because each creates the
 * holder's row when it is missing.
 */
#include "AttendanceReportData.h"

#include <QDate>

#include <cmath>

namespace qz::attendance {

QString attendTypeLegend(const std::vector<AttendTypeName>& types)
{
    QString legend;
    for (const AttendTypeName& type : types)
        legend += QLatin1Char('[') + type.attendNo + QLatin1Char(']') + type.attendName + QStringLiteral("   ");
    return legend;
}

std::array<QString, kDayStatusCount> dayStatuses(const QString& stored,
                                                 const QHash<QString, QString>& namesByCode)
{
    std::array<QString, kDayStatusCount> statuses;
    const QString s = stored.trimmed();
    for (int slot = 1; slot <= kDayStatusCount; ++slot) {
        if (s.size() < 2 * slot)
            break;
        // Slot n starts at offset 2n - 2: in "AABBC" slot 2 is "BB", and the lone "C" ends the
        // loop above instead of giving half a code.
        const QString code = s.mid(2 * slot - 2, 2);
        const auto found = namesByCode.constFind(code);
        // Skips only this slot, so the codes after an unknown one keep their own positions.
        if (found == namesByCode.constEnd())
            continue;
        statuses[size_t(slot - 1)] = slot == 1 ? found.value() : code;
    }
    return statuses;
}

QString monthDayCode(const QString& stored)
{
    const QString s = stored.trimmed();
    return s.size() >= 2 ? s.left(2) : QString();
}

std::array<MonthHeaderDay, 31> monthHeader(int year, int month)
{
    std::array<MonthHeaderDay, 31> header;
    for (int day = 1; day <= 31; ++day) {
        MonthHeaderDay& column = header[size_t(day - 1)];
        column.dayClass = QStringLiteral("0");
        // Year 0 does not exist in the calendar the reports print, so it has no days.
        if (year < 1 || !QDate::isValid(year, month, day))
            continue;
        column.label = QString::number(day);
        // Sunday gives 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1 = 7, the two values tested for a
        // weekend.
        column.weekday = QDate(year, month, day).dayOfWeek() % 7 + 1; // Qt: Monday 1 .. Sunday 7
        if (column.weekday == 1 || column.weekday == 7)
            column.dayClass = QStringLiteral("2");
    }
    return header;
}

namespace {

// A number with at most one decimal and no trailing zero ("0.#").
QString oneDecimal(double value)
{
    // A small negative such as -0.04 is written "-0.0" and cut to "-0", which the last line turns
    // into "0".
    QString text = QString::number(value, 'f', 1);
    if (text.endsWith(QStringLiteral(".0")))
        text.chop(2);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

} // namespace

HoursMinutesText hoursAndMinutes(double totalMinutes)
{
    // Rounding down keeps the minutes from going negative: -30 gives -1 hours and 30 minutes.
    const double hours = std::floor(totalMinutes / 60.0);
    return {oneDecimal(hours), oneDecimal(totalMinutes - hours * 60.0)};
}

void PatchYear::addCredit(const QString& holderNo, int month, qint64 minutes)
{
    // A new holder's row starts with zeros; at() throws for a month outside 1..12.
    m_rows[holderNo.trimmed()].credits.at(size_t(month - 1)) += minutes;
}

void PatchYear::addDebit(const QString& holderNo, int month, qint64 minutes)
{
    m_rows[holderNo.trimmed()].debits.at(size_t(month - 1)) += minutes;
}

void PatchYear::addHolder(const QString& holderNo)
{
    // Leaves an existing row and its minutes as they are, unlike an assignment.
    m_rows.try_emplace(holderNo.trimmed());
}

} // namespace qz::attendance
