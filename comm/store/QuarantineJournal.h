#pragma once
// The journal of event batches that could not be stored: one JSON object per event and line,
// appended to a file beside the database rather than to a table, since a batch mostly fails
// because the database does (a server gone, a full disk) and a table there would fail with it.
//
// Each line names the controller, the record's fields, its text as the controller delivered it
// and why it is there. A record of a batch that could not be stored is never acknowledged, so
// its controller delivers it again at the next poll: a record is written once, however often it
// fails again, and its line is dropped once the record is stored, so the journal holds only what
// is still not in the database. A record that can never be stored (it cannot be read) keeps its
// line: the line is what is left of it once it is removed from its controller.
#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace qz::com {

struct CollectedEvent;

class QuarantineJournal {
public:
    explicit QuarantineJournal(QString file) : m_file(std::move(file)) {}

    const QString& file() const { return m_file; }
    // Appends the batch; false, with the reason in error, when the file cannot be written.
    bool append(const std::vector<CollectedEvent>& batch, const QString& reason, QString* error);
    // Drops the lines of these events, which are stored now (but not those of records that
    // cannot be read); false, with the reason in error, when the file cannot be rewritten.
    bool forget(const std::vector<CollectedEvent>& stored, QString* error);

private:
    // The identities of the events the file holds, read from it the first time they are needed.
    void load();
    // What the file holds (nothing when there is no file); nullopt, with the reason in error, when
    // it cannot be read.
    std::optional<QByteArray> contents(QString* error) const;
    // Replaces the file with journal; false, with the reason in error, when it keeps what it held.
    bool rewrite(const QByteArray& journal, QString* error) const;

    QString m_file;
    bool m_loaded = false;
    QSet<QString> m_written;
};

} // namespace qz::com
