/*
 * Serves the rows of a one-pass query in any order by copying them into memory on demand.
 * Positioning calls go through readTo(), which pulls rows from the reader and appends their values
 * to the blocks; only then does the position move. data() and isNull() find their value at that
 * position through cell() and touch no database.
 */
#include "BufferedRows.h"

#include <QSqlError>

namespace qz::attendance {

namespace {

constexpr int kBlockRows = 256;

} // namespace

// The base class is initialised before m_reader, so the driver is taken from reader before the
// query is moved out of it.
BufferedRows::BufferedRows(QSqlQuery&& reader, bool readAll)
    : QSqlResult(reader.driver()), m_reader(std::move(reader))
{
    m_fields = m_reader.record();
    m_columns = int(m_fields.count());
    setForwardOnly(false);
    setSelect(true);
    setActive(true);
    setAt(QSql::BeforeFirstRow);
    if (readAll)
        readTo(-1);
}

bool BufferedRows::readTo(int row)
{
    // A negative row sets no target, so the loop runs until the reader ends.
    while (!m_ended && (row < 0 || m_rows <= row)) {
        if (!m_reader.next()) {
            m_ended = true;
            if (m_reader.lastError().isValid())
                setLastError(m_reader.lastError());
            m_reader.finish();
            break;
        }
        // Rows 0, 256, 512 and so on open a block.
        if (m_rows % kBlockRows == 0) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(size_t(kBlockRows) * size_t(m_columns));
        }
        std::vector<QVariant>& block = m_blocks.back();
        for (int column = 0; column < m_columns; ++column)
            block.push_back(m_reader.value(column));
        ++m_rows;
    }
    return row >= 0 && row < m_rows;
}

const QVariant* BufferedRows::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    // With 3 columns, row 300, column 2 lies in block 1 at index 44 * 3 + 2 = 134.
    return &m_blocks[size_t(row / kBlockRows)][size_t(row % kBlockRows) * size_t(m_columns) + size_t(column)];
}

QVariant BufferedRows::data(int column)
{
    const QVariant* value = cell(at(), column);
    return value ? *value : QVariant();
}

bool BufferedRows::isNull(int column)
{
    const QVariant* value = cell(at(), column);
    return !value || value->isNull();
}

bool BufferedRows::reset(const QString&)
{
    return false; // the rows come from the reader handed over, never from a statement of its own
}

bool BufferedRows::fetch(int row)
{
    if (!readTo(row))
        return false;
    setAt(row);
    return true;
}

bool BufferedRows::fetchFirst()
{
    return fetch(0);
}

bool BufferedRows::fetchLast()
{
    readTo(-1);
    return m_rows > 0 && fetch(m_rows - 1);
}

int BufferedRows::size()
{
    return -1; // unknown until every row is read
}

int BufferedRows::numRowsAffected()
{
    return -1;
}

QSqlRecord BufferedRows::record() const
{
    return m_fields;
}

} // namespace qz::attendance
