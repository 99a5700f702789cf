/*
 * Sets up the window for occupation titles: titleTable() describes the table and its queries, the
 * constructor adds the three input fields, and MasterDataWindow does the work on the records. The
 * fields are added before openRecords(), so they exist when the rows are opened.
 */
#include "TfrmOccupationTitle.h"

namespace qz::personnel {

namespace {

records::RecordTable titleTable()
{
    records::RecordTable t;
    t.table = QStringLiteral("OccupationTitle");
    t.keyColumn = QStringLiteral("TitleNo");
    t.baseSelect = QStringLiteral("SELECT * FROM OccupationTitle ORDER BY TitleNo");
    t.searchSelect = QStringLiteral("SELECT * FROM OccupationTitle");
    t.layoutKey = QStringLiteral("QZHolderOfOccupationTitle");
    t.programCode = QStringLiteral("BasicDataOccupationTitleI");
    t.duplicateKey = "TitleNoDouble";
    // Looks for holders that still carry the title, paired with the message for a title that
    // cannot be deleted; without it, holders could be left with a number that has no title.
    t.references = {{QStringLiteral("SELECT TitleNo FROM HolderData WHERE TitleNo = ?"),
                     "HaveOccupationTitleCantDelete"}};
    t.gridColumns = {QStringLiteral("TitleNo"), QStringLiteral("TitleName"), QStringLiteral("Description")};
    t.sizedColumns = 3;
    return t;
}

} // namespace

TfrmOccupationTitle::TfrmOccupationTitle(QSqlDatabase db, int rights, QWidget* parent)
    : MasterDataWindow(titleTable(), std::move(db), rights, parent)
{
    setObjectName(QStringLiteral("frmOccupationTitle"));
    setWindowTitle(tr("Occupation Title Establish"));
    resize(600, 450);
    addTextField("lblTitleNo", "edTitleNo", QStringLiteral("TitleNo"), 10, "PleaseInputTitleNo");
    addTextField("lblTitleName", "edTitleName", QStringLiteral("TitleName"), 20, "PleaseInputTitleName");
    addTextField("lblDescription", "edDescription", QStringLiteral("Description"), 40);
    hideCommand("btnOutput", "mnuOutput");
    openRecords();
}

} // namespace qz::personnel
