#pragma once
// The card-label print dialog: vertical or horizontal labels for the holders the holder window
// selects: the batch list when its Batch box is ticked and a list was chosen, else its
// department filter.
#include "HolderReportQueries.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>

class QRadioButton;

namespace qz::personnel {

// What the holder window shows when the dialog opens.
struct LabelSelection {
    bool batchTicked = false;
    QString departmentNo; // the department filter; empty: every department
    bool holdersListed = false; // the holder window's list has rows
};

class TfrmPrintOption : public QDialog {
    Q_OBJECT
public:
    TfrmPrintOption(QSqlDatabase db, LabelSelection selection, QWidget* parent = nullptr);

    void btnPrintLabelClick();

    // The holder batch list as the batch picker stored it in QZMain.ini.
    static QString storedBatchText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Whether the label SELECT gives at least one holder (true where it cannot be read).
    bool hasLabel(const ReportQuery& query);
    // "number name" of each holder the query lists (none where it cannot be read).
    QStringList pictureMissing(const ReportQuery& query);

    QSqlDatabase m_db;
    LabelSelection m_selection;
    bool m_shown = false;
    QRadioButton* rabV = nullptr;
    QRadioButton* rabH = nullptr;
};

} // namespace qz::personnel
