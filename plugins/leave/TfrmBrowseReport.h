#pragma once
// The leave list and the overtime list: every record of a period, confirmed or not, of the
// holders on service of all departments the user may see, of one department or of one holder,
// printed through the report templates "AbsentBrowse.frf" and "OverTimeBrowse.frf". The
// report engine runs the statement; every value in it is a bound parameter.
#include "ReportSelectionWindow.h"

#include <map>

namespace qz::leave {

// The statement of a list with its named parameters (without the colon), besides :date1 and
// :date2, which the report engine binds to the period.
struct BrowseStatement {
    QString sql;
    std::map<QString, QString> parameters;
};

BrowseStatement browseStatement(const QSqlDatabase& db, const SummaryRequest& request);

class BrowseWindow : public ReportSelectionWindow {
    Q_OBJECT
public:
    void btnViewClick() override;

protected:
    BrowseWindow(RecordKind kind, QSqlDatabase db, int rights, QWidget* parent);

private:
    RecordKind m_kind;
};

class TfrmAbsentBrowseR : public BrowseWindow {
    Q_OBJECT
public:
    TfrmAbsentBrowseR(QSqlDatabase db, int rights, QWidget* parent = nullptr);
};

class TfrmOverTimeBrowseR : public BrowseWindow {
    Q_OBJECT
public:
    TfrmOverTimeBrowseR(QSqlDatabase db, int rights, QWidget* parent = nullptr);
};

} // namespace qz::leave
