#pragma once
// The journal of event batches that could not be stored: one JSON object per event and line,
// appended to a file beside the database rather than to a table, since a batch mostly fails
// because the database does (a server gone, a full disk) and a table there would fail with it.
//
// Each line names the controller, the record's fields and why the batch failed. A quarantined
// record is never acknowledged, so its controller delivers it again at the next poll: a record
// is written once per run, however often it fails again.
#include <QSet>
#include <QString>

#include <vector>

namespace qz::com {

struct CollectedEvent;

class QuarantineJournal {
public:
    explicit QuarantineJournal(QString file) : m_file(std::move(file)) {}

    const QString& file() const { return m_file; }
    // Appends the batch; false, with the reason in error, when the file cannot be written.
    bool append(const std::vector<CollectedEvent>& batch, const QString& reason, QString* error);

private:
    QString m_file;
    QSet<QString> m_written;
};

} // namespace qz::com
