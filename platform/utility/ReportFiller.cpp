/*
 * Lays a parsed template out into pages of placed texts and pictures. A Filler walks the rows
 * once, opening and closing groups where their keys change, and sends each band through a
 * page-break check before its items are resolved and placed at the current height. Page footers
 * come last, because only then is the page count known; until then a marker stands for it in the
 * texts. A Scope passed along with each band says which row its fields read and which rows its
 * sums cover. Unknown fields and variables print as empty text instead of failing.
 */
#include "ReportFiller.h"

#include <QDate>
#include <QFile>

#include <cmath>

namespace qz::utility {

// Compares without regard to case and returns the first match, so of two columns with the same
// name the earlier one is used; -1 means there is none.
int ReportData::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

namespace {

// Stands for the page count until every page is laid out.
const QString kPageCountMark = QStringLiteral("\x01pages\x01");

// Whole numbers print without decimals and others with two: 12.0 gives "12", 12.5 gives "12.50".
// The small tolerance lets a sum such as 2.9999999999 print as "3".
QString formatNumber(double value)
{
    if (std::abs(value - std::round(value)) < 1e-9)
        return QString::number(qint64(std::llround(value)));
    return QString::number(value, 'f', 2);
}

// The printed form of a value, also used to compare group keys and to test for filled columns.
// Null and binary values give empty text; a picture reaches the page through picture() instead.
QString valueText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return QString();
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumber(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    default:
        return value.toString();
    }
}

// Where an expression is resolved: the current row, the rows its sums run over, and its line
// number and page.
struct Scope {
    // -1 where no row applies, as in titles, page headers and page footers; fields then print
    // empty.
    int row = -1;
    // The rows from first up to but not including last: with 3 and 7, "[count]" gives 4 and sums
    // cover rows 3 to 6.
    int first = 0;
    int last = 0;
    int line = 0;
    // place() and placeDetail() overwrite this once the page is settled, so their callers pass 0.
    int page = 1;
};

// Holds the state of one filling. It only refers to its inputs, which must outlive it, and run()
// moves the result out, so an object serves for one run.
class Filler {
public:
    Filler(const ReportTemplate& report, const ReportData& data, const FillContext& context,
           const ProgressCallback& progress)
        : m_report(report), m_data(data), m_context(context), m_progress(progress)
    {
        m_area = report.printableArea();
        const ReportBand* footer = report.band(BandType::PageFooter);
        // Body bands end above the footer, whose room is held back on each page from the start.
        m_bottom = m_area.bottom() - (footer ? footer->height : 0);
        // A group on an unknown field gets column -1 and an empty key in every row, so it forms
        // one group over the whole report.
        for (const QString& group : report.groups)
            m_groupColumns.push_back(data.fieldIndex(group));
    }

    FilledReport run()
    {
        m_result.title = m_report.title;
        m_result.pageSize = m_report.pageSize;
        m_result.fontFamily = m_report.fontFamily;
        // Has to come first, because every band is placed on the last page of the list. It also
        // means that a report without rows still gets a page.
        newPage();
        layRows();
        finishLabelRow();
        const int rows = int(m_data.rows.size());
        // The summary's fields read the last row, and its sums and count cover all rows.
        place(m_report.band(BandType::Summary), Scope{rows > 0 ? rows - 1 : -1, 0, rows, rows, 0});
        placePageFooters();
        return std::move(m_result);
    }

private:
    // Groups are nested, outermost level 0. With keys (A,x), (A,y), (B,y), row 1 closes and
    // reopens only level 1. Before row 2 level 0 changes, so both levels close and reopen although
    // the inner key stays y.
    void layRows()
    {
        const int rows = int(m_data.rows.size());
        const int levels = int(m_groupColumns.size());
        std::vector<int> starts(size_t(levels), 0);
        int opened = 0; // the outermost level whose group starts at the row
        for (int row = 0; row < rows; ++row) {
            const bool last = row + 1 == rows;
            const int closed = last ? 0 : firstChangedLevel(row + 1); // the outermost level ending after it
            for (int level = opened; level < levels; ++level)
                starts[size_t(level)] = row;
            // Decided before the first header is placed, because a page break after it would part
            // the header from its row.
            keepTogether(opened, closed, last);
            // Headers open from the outside in. Their range reaches ahead to the end of the group,
            // so a header can already print the group's total.
            for (int level = opened; level < levels; ++level)
                place(m_report.band(BandType::GroupHeader, level), Scope{row, row, groupEnd(row, level), 0, 0});
            const int groupStart = levels > 0 ? starts.back() : 0;
            placeDetail(Scope{row, groupStart, row + 1, row - groupStart + 1, 0});
            // Footers close from the inside out, each with the range of its whole group and the
            // last row for its fields.
            for (int level = levels - 1; level >= closed; --level)
                place(m_report.band(BandType::GroupFooter, level),
                      Scope{row, starts[size_t(level)], row + 1, row + 1 - starts[size_t(level)], 0});
            // The levels that closed after this row are exactly those that open before the next
            // one.
            opened = closed;
            if (m_progress)
                m_progress(row + 1);
        }
    }

    double bandHeight(BandType type, int group = 0) const
    {
        const ReportBand* band = m_report.band(type, group);
        return band ? band->height : 0;
    }

    // Starts a new page before a row when the row does not fit there together with the group
    // headers that open before it and the group footers (and, after the last row, the summary)
    // that close after it: a header never ends a page without its first row, and footers never
    // begin a page without the row they close. Where they do not fit together even on a new
    // page, the headers still keep their row; where that does not fit either, bands break alone.
    // Labels keep nothing together.
    void keepTogether(int opened, int closed, bool last)
    {
        if (m_report.label)
            return;
        double headers = 0;
        for (int level = opened; level < int(m_groupColumns.size()); ++level)
            headers += bandHeight(BandType::GroupHeader, level);
        double footers = last ? bandHeight(BandType::Summary) : 0;
        for (int level = closed; level < int(m_groupColumns.size()); ++level)
            footers += bandHeight(BandType::GroupFooter, level);
        const double detail = bandHeight(BandType::Detail);
        // The room on a page after the first; the title is left out, as it is printed only once.
        const double pageRoom = m_bottom - m_area.top() - bandHeight(BandType::PageHeader);
        double kept = headers + detail + footers;
        // With a room of 250, headers of 20, a detail of 8 and footers of 230, the 258 do not fit
        // and only 28 are kept together. The tiny tolerance keeps rounding from refusing an exact
        // fit.
        if (kept > pageRoom + 1e-6)
            kept = headers + detail;
        if (kept <= pageRoom + 1e-6)
            makeRoom(kept);
    }

    // Keys are compared as printed, so null equals empty text, and 1.001 and 1.002 fall into one
    // group as "1.00".
    QString groupKey(int row, int level) const
    {
        const int column = m_groupColumns[size_t(level)];
        return column < 0 ? QString() : valueText(m_data.rows[size_t(row)].value(column));
    }

    // The outermost group level whose key differs from the previous row, or the level count.
    int firstChangedLevel(int row) const
    {
        // Needs a row of at least 1, since the row before it is read. Searching from the outside
        // in makes an outer change also end the groups within it.
        for (int level = 0; level < int(m_groupColumns.size()); ++level) {
            if (groupKey(row, level) != groupKey(row - 1, level))
                return level;
        }
        return int(m_groupColumns.size());
    }

    // The row after the last one of the group. A change at this level or further out ends it,
    // while changes further in are passed over.
    int groupEnd(int row, int level) const
    {
        int end = row + 1;
        while (end < int(m_data.rows.size()) && firstChangedLevel(end) > level)
            ++end;
        return end;
    }

    // Uses emitBand directly, because place() could come back here through makeRoom. The title
    // goes above the page header, on the first page only.
    void newPage()
    {
        m_result.pages.emplace_back();
        m_y = m_area.top();
        if (m_result.pages.size() == 1)
            emitBand(m_report.band(BandType::Title), m_area.left(), Scope{-1, 0, 0, 0, 1});
        emitBand(m_report.band(BandType::PageHeader), m_area.left(), Scope{-1, 0, 0, 0, pageNumber()});
        // Set after the header: fresh means that no body band stands on the page yet, which stops
        // makeRoom from turning an empty page.
        m_fresh = true;
    }

    int pageNumber() const { return int(m_result.pages.size()); }

    // Starts a new page when the band does not fit; a band that does not fit even a fresh page
    // is placed anyway, running over the footer, rather than paging forever.
    void makeRoom(double height)
    {
        if (m_y + height > m_bottom + 1e-6 && !m_fresh)
            newPage();
    }

    // Closes a half-filled label row, makes room, and only then sets the page number, since making
    // room may have started a new page. A missing band changes nothing.
    void place(const ReportBand* band, Scope scope)
    {
        if (!band)
            return;
        finishLabelRow();
        makeRoom(band->height);
        scope.page = pageNumber();
        emitBand(band, m_area.left(), scope);
        m_fresh = false;
    }

    void placeDetail(Scope scope)
    {
        const ReportBand* band = m_report.band(BandType::Detail);
        if (!band)
            return;
        if (!m_report.label) {
            place(band, scope);
            return;
        }
        const QSizeF label = *m_report.label;
        // A row of n labels needs n - 1 gaps, hence one gap added to the width: width 190, label
        // 60 and gap 5 give 195 / 65 = 3.
        const double across = std::floor((m_area.width() + m_report.labelGap.width()) / (label.width() + m_report.labelGap.width()));
        // Checked only at the start of a label row; the other labels of the row share its height.
        if (m_labelColumn == 0)
            makeRoom(label.height());
        scope.page = pageNumber();
        const double x = m_area.left() + m_labelColumn * (label.width() + m_report.labelGap.width());
        const double y = m_y;
        emitBand(band, x, scope);
        // emitBand moved down by the band's height; going back keeps the next label on the same
        // line. finishLabelRow later moves down by label height and gap.
        m_y = y;
        m_fresh = false;
        // At least one label per row, even when a label is wider than the printable area.
        if (++m_labelColumn >= std::max(1, int(across)))
            finishLabelRow();
    }

    // Does nothing when no label row is open, so it can be called before any band.
    void finishLabelRow()
    {
        if (m_labelColumn == 0 || !m_report.label)
            return;
        m_labelColumn = 0;
        m_y += m_report.label->height() + m_report.labelGap.height();
    }

    // Must run after all other bands, since it moves the current height to the footer's place and
    // reads the final page count. Footer sums cover all rows of the report, not those of the page.
    void placePageFooters()
    {
        const ReportBand* footer = m_report.band(BandType::PageFooter);
        const QString count = QString::number(m_result.pages.size());
        for (size_t page = 0; page < m_result.pages.size(); ++page) {
            if (footer) {
                m_y = m_area.bottom() - footer->height;
                const int rows = int(m_data.rows.size());
                emitBand(footer, m_area.left(), Scope{-1, 0, rows, 0, int(page) + 1}, page);
            }
            // Comes after the footer is placed, so its own "[#pages]" is replaced too: on page 2
            // of 3, "[#page] / [#pages]" ends as "2 / 3".
            for (PlacedItem& item : m_result.pages[page].items)
                item.text.replace(kPageCountMark, count);
        }
    }

    // Places a band's items at the current height and moves down by the band's height. The default
    // page stands for the last one; only the footers name another.
    void emitBand(const ReportBand* band, double x, const Scope& scope, size_t page = size_t(-1))
    {
        if (!band)
            return;
        FilledPage& target = m_result.pages[page == size_t(-1) ? m_result.pages.size() - 1 : page];
        for (const ReportItem& item : band->items) {
            const std::vector<int>& copies = placedCopies(item);
            const double total = double(copies.size()) * item.step;
            // Squeezes repeated items into their span: 20 copies at step 10 need 200, so a span of
            // 150 scales positions and widths by 0.75. Heights and font sizes stay, and a span of
            // 0 sets no limit.
            const double scale = item.span > 0 && total > item.span ? item.span / total : 1.0;
            for (size_t slot = 0; slot < copies.size(); ++slot) {
                const QString number = QString::number(copies[slot]);
                // "%" stands for the copy number only in repeated items, so a percent sign in a
                // single item is printed as it is. The number is the copy's own, not its slot:
                // copies 1 and 3 stand side by side but read fields 1 and 3.
                auto numbered = [&](const QString& text) {
                    return item.repeat > 1 ? QString(text).replace(QLatin1Char('%'), number) : text;
                };
                PlacedItem placed;
                placed.type = item.type;
                placed.rect = QRectF(item.rect.x() + x + double(slot) * item.step * scale, item.rect.y() + m_y,
                                     item.rect.width() * scale, item.rect.height());
                placed.align = item.align;
                placed.fontSize = item.fontSize > 0 ? item.fontSize : m_report.fontSize;
                placed.bold = item.bold;
                placed.italic = item.italic;
                placed.border = item.border;
                placed.fill = item.fill;
                if (!item.shadeBy.isEmpty()) {
                    // A resolved value found among the shades overrides the item's own fill; any
                    // other value leaves it.
                    const auto shade = item.shades.find(resolve(numbered(item.shadeBy), scope));
                    if (shade != item.shades.end())
                        placed.fill = shade->second;
                }
                if (item.type == ItemType::Text) {
                    placed.text = resolve(numbered(item.text), scope);
                    // Replaces a resolved text by its entry in the item's table, for example a
                    // code by a word. The replacement is resolved once more but not looked up
                    // again.
                    const auto entry = item.texts.find(placed.text);
                    if (entry != item.texts.end())
                        placed.text = resolve(numbered(entry->second), scope);
                } else if (item.type == ItemType::Picture) {
                    placed.picture = picture(numbered(item.field), item.file, scope);
                }
                target.items.push_back(std::move(placed));
            }
        }
        m_y += band->height;
    }

    // The copies of an item, by number: every one, or under "onlyFilled" those whose numbered
    // field holds a value in at least one row, so that a table prints only the columns in use.
    const std::vector<int>& placedCopies(const ReportItem& item)
    {
        // Remembered per item, as the answer depends on all rows and not on the current one. The
        // returned reference stays valid, because a std::map does not move its entries when it
        // grows.
        auto known = m_copies.find(&item);
        if (known != m_copies.end())
            return known->second;
        std::vector<int> copies;
        for (int copy = 1; copy <= item.repeat; ++copy) {
            // With "Qty%", three copies and Qty2 blank in all rows, the result is 1 and 3. Without
            // such a field every copy is kept.
            const QString field = QString(item.onlyFilled).replace(QLatin1Char('%'), QString::number(copy));
            if (item.onlyFilled.isEmpty() || filledInSomeRow(field))
                copies.push_back(copy);
        }
        return m_copies.emplace(&item, std::move(copies)).first->second;
    }

    // Blanks count as empty, and so do binary values; an unknown field is filled in no row.
    bool filledInSomeRow(const QString& field) const
    {
        const int column = m_data.fieldIndex(field);
        for (size_t row = 0; column >= 0 && row < m_data.rows.size(); ++row) {
            if (!valueText(m_data.rows[row].value(column)).trimmed().isEmpty())
                return true;
        }
        return false;
    }

    // A file takes precedence over a field. A field picture needs a current row and a binary
    // value; otherwise the result is empty.
    QByteArray picture(const QString& field, const QString& file, const Scope& scope)
    {
        if (!file.isEmpty()) {
            auto cached = m_files.find(file);
            if (cached == m_files.end()) {
                QFile source(m_context.programFolder + file);
                // A file that cannot be opened is remembered as empty, so it is tried once and not
                // again for each row.
                cached = m_files.emplace(file, source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray()).first;
            }
            return cached->second;
        }
        const int column = m_data.fieldIndex(field);
        if (scope.row < 0 || column < 0)
            return QByteArray();
        const QVariant value = m_data.rows[size_t(scope.row)].value(column);
        return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
    }

    // Replaces each bracketed expression by its value. "[[" gives a single "[", so "[[x] [Name]"
    // prints "[x] " and the name. Inserted values are not scanned again, so brackets in the data
    // are printed as they are.
    QString resolve(const QString& text, const Scope& scope) const
    {
        QString result;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('[') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
                result.append(c);
                ++i;
            } else if (c == QLatin1Char('[')) {
                const int close = text.indexOf(QLatin1Char(']'), i + 1);
                // Without a closing bracket the rest of the text is copied unchanged.
                if (close < 0) {
                    result.append(text.mid(i));
                    break;
                }
                result.append(expression(text.mid(i + 1, close - i - 1).trimmed(), scope));
                i = close;
            } else {
                result.append(c);
            }
        }
        return result;
    }

    // The order of the tests decides: captions, "#" words and "count" come before fields, so a
    // field named "count" is hidden by the row count.
    QString expression(const QString& expr, const Scope& scope) const
    {
        if (expr.startsWith(QLatin1Char('@')))
            return m_context.caption ? m_context.caption(expr.mid(1)) : expr.mid(1);
        if (expr.compare(QLatin1String("#page"), Qt::CaseInsensitive) == 0)
            return QString::number(scope.page);
        if (expr.compare(QLatin1String("#pages"), Qt::CaseInsensitive) == 0)
            return kPageCountMark;
        if (expr.compare(QLatin1String("#date"), Qt::CaseInsensitive) == 0)
            return QDate::currentDate().toString(Qt::ISODate);
        if (expr.compare(QLatin1String("#line"), Qt::CaseInsensitive) == 0)
            return QString::number(scope.line);
        if (expr.compare(QLatin1String("count"), Qt::CaseInsensitive) == 0)
            return QString::number(scope.last - scope.first);

        // An optional divisor: "[sum:Minutes/60]" gives hours.
        QString name = expr;
        double divisor = 1;
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash > 0) {
            bool ok = false;
            const double value = name.mid(slash + 1).toDouble(&ok);
            // Only a non-zero number after the last slash is a divisor; otherwise the slash stays
            // part of the name, as in a field "A/B".
            if (ok && value != 0) {
                divisor = value;
                name = name.left(slash).trimmed();
            }
        }
        if (name.startsWith(QLatin1String("sum:"), Qt::CaseInsensitive))
            return formatNumber(sum(name.mid(4).trimmed(), scope) / divisor);

        QString value;
        // "$" asks for the variable even where a field has the same name; a plain name tries the
        // field first.
        if (name.startsWith(QLatin1Char('$'))) {
            value = variable(name.mid(1));
        } else {
            const int column = m_data.fieldIndex(name);
            if (column >= 0)
                value = scope.row >= 0 ? valueText(m_data.rows[size_t(scope.row)].value(column)) : QString();
            else
                value = variable(name);
        }
        // Only a numeric value is divided: 90 with "/60" gives "1.50", while a text or an empty
        // value is printed unchanged.
        if (divisor != 1) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            return ok ? formatNumber(number / divisor) : value;
        }
        return value;
    }

    // Finds a variable only if it is stored under its lower-case name; an unknown one gives empty
    // text.
    QString variable(const QString& name) const
    {
        const auto found = m_context.variables.find(name.toLower());
        return found == m_context.variables.end() ? QString() : found->second;
    }

    double sum(const QString& field, const Scope& scope) const
    {
        const int column = m_data.fieldIndex(field);
        double total = 0;
        for (int row = scope.first; column >= 0 && row < scope.last; ++row) {
            bool ok = false;
            // Read through text, so that the strings of a data file add up just like the numbers
            // of a SELECT. Values that are not numbers are skipped, and an unknown field sums to
            // 0.
            const double value = m_data.rows[size_t(row)].value(column).toString().toDouble(&ok);
            if (ok)
                total += value;
        }
        return total;
    }

    const ReportTemplate& m_report;
    const ReportData& m_data;
    const FillContext& m_context;
    const ProgressCallback& m_progress;
    QRectF m_area;
    double m_bottom = 0;
    // The top edge of the next band on the current page.
    double m_y = 0;
    bool m_fresh = true;
    // The next free column of the label row; 0 means that no row is open.
    int m_labelColumn = 0;
    std::vector<int> m_groupColumns;
    std::map<QString, QByteArray> m_files;
    std::map<const ReportItem*, std::vector<int>> m_copies;
    FilledReport m_result;
};

} // namespace

// Builds a new Filler for each call, so no page, cached picture or column choice carries over from
// one filling to the next.
FilledReport fillReport(const ReportTemplate& report, const ReportData& data, const FillContext& context,
                        const ProgressCallback& progress)
{
    return Filler(report, data, context, progress).run();
}

} // namespace qz::utility
