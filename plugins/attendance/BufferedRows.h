#pragma once
// A scrollable result over a forward-only query, for a grid's model: each row is read once from
// the database when a row at or beyond it is first asked for, and kept in blocks of rows, so the
// rows the grid has read cost one copy of their values and no rearrangement however many follow
// (the driver's own scrollable cache grows in one piece and copies itself as it grows).
// The rows stay unread until asked for, unless the whole result is read at once (readAll), so
// that a server connection is not held by a forward-only result that is not read out.
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

#include <vector>

namespace qz::attendance {

class BufferedRows : public QSqlResult {
public:
    // reader: an executed forward-only SELECT, owned from now on.
    BufferedRows(QSqlQuery&& reader, bool readAll);

protected:
    QVariant data(int column) override;
    bool isNull(int column) override;
    bool reset(const QString& query) override;
    bool fetch(int row) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;

private:
    // Reads rows until row is kept or the result ends; false when it ended before.
    bool readTo(int row);
    const QVariant* cell(int row, int column) const;

    QSqlQuery m_reader;
    QSqlRecord m_fields;
    int m_columns = 0;
    int m_rows = 0;
    bool m_ended = false;
    std::vector<std::vector<QVariant>> m_blocks; // kBlockRows rows of m_columns values each
};

} // namespace qz::attendance
