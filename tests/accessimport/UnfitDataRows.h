#pragma once
// Source rows of the department, holder and card copy that the main database's columns cannot
// take (keys of 30 characters into columns of 20 that share their first 20, card numbers that
// are no whole numbers from 0), beside one good row of each step, and what the copy must make of
// them on every database: the good rows stored, every other row counted as failed and named.
#include "qz/accessimport/DataImport.h"

#include <QStringList>

namespace qztest {

inline qz::accessimport::DataRows unfitDataRows()
{
    qz::accessimport::DataRows rows;
    rows.departments = {{"D1", "Sales", "Sales"},
                        {"DEPT-0123456789-ABCDEFGHIJ-ONE", "One", "One"},
                        {"DEPT-0123456789-ABCDEFGHIJ-TWO", "Two", "Two"}};
    rows.holders = {{"H1", "Ann", "D1"},
                    {"HOLD-0123456789-ABCDEFGHIJ-ONE", "Bob", "D1"},
                    {"HOLD-0123456789-ABCDEFGHIJ-TWO", "Cid", "D1"}};
    rows.cards = {{"7", "7", "H1"}, {"nan", "1", "H1"}, {"nan", "2", "H1"}, {"inf", "3", "H1"},
                  {"-1", "4", "H1"}, {"1.5", "5", "H1"}};
    return rows;
}

// The rows named as failed, in the order of the steps.
inline QStringList unfitRowsNamed(const qz::accessimport::DataCounts& counts)
{
    return counts.departments.failedRows + counts.holders.failedRows + counts.cards.failedRows;
}

} // namespace qztest
