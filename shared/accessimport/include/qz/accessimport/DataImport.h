#pragma once
// The copy of the source's departments, holders and cards into DepartmentData, HolderData and
// CardData, and the repair step that follows it.
//
// Rows match by key. A key the main database lacks is appended; one it holds is rewritten only
// with the step's "over" choice; nothing is deleted. A holder takes its source department when
// DepartmentData holds it at that moment, else none. A card is written only when its holder is
// in HolderData; its identity is the card code right-aligned in 16 characters. The repair step
// gives every holder without one the first department, title and type by key (creating "1"
// named after the given texts with "#1" when a table is empty), and today as a missing birthday
// or start date. Every value is bound.
//
// A row whose key (or card number) its column cannot take is not written: it is counted as
// failed and named, as the punch imports check their values, so that no database cuts a key
// and then finds the cut key present. Neither is a row whose key the main database takes for a
// different stored key (see qz/KeyText.h: a server's collation may take "É1" for "E1"): it is
// not that row, so it is neither kept nor written over it. A holder's department and a card's
// holder are matched in code by the same rule. A name or description longer than its column is
// cut to the column's length, the same on every database, and the row is named. A name or
// description the source leaves out (NULL) is the empty text, written as such on every
// database, both when the row is appended and when it is rewritten.
//
// The whole run is one write transaction: when the main database refuses a statement, nothing
// is written and the reason is returned.
#include "qz/accessimport/SourceRows.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace qz::accessimport {

struct DataSteps {
    bool departments = true;
    bool holders = true;
    bool cards = true;
    bool overDepartments = false;
    bool overHolders = false;
    bool overCards = false;
};

struct DataRows {
    QVector<SourceDepartment> departments;
    QVector<SourceHolder> holders;
    QVector<SourceCard> cards;
};

struct StepCounts {
    int appended = 0;
    int rewritten = 0;
    int kept = 0;    // already present, and not rewritten
    int skipped = 0; // an empty key (holders), a holder the main database lacks (cards)
    int failed = 0;  // a key longer than its column or taken for a different key, a card number
                     // that is no whole number from 0
    QStringList failedRows = {}; // the first kNamedFailures failed rows: their key and the reason
    int cut = 0;                 // rows written with a value cut to its column
    QStringList cutRows = {};    // the first kNamedFailures of them: their key and the columns cut
    bool operator==(const StepCounts&) const = default;
};

struct DataCounts {
    StepCounts departments;
    StepCounts holders;
    StepCounts cards;
};

// The names of the rows the repair step creates in an empty table, before "#1".
struct RepairNames {
    QString department;
    QString title;
    QString type;
};

enum class DataStep { Departments, Holders, Cards };
// Told as each source row of a step is taken up: its step, its number (from 1) and the step's
// rows.
using DataProgress = std::function<void(DataStep step, int done, int total)>;

bool importData(QSqlDatabase& main, const DataRows& rows, const DataSteps& steps, const RepairNames& names,
                const QDate& today, DataCounts* counts, QString* error, const DataProgress& progress = {});

// Reads the rows of the chosen steps from the build's source.
bool readDataRows(Build build, QSqlDatabase& source, const DataSteps& steps, HolderKey key, DataRows* rows,
                  QString* error);

} // namespace qz::accessimport
