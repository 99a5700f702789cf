#pragma once
// The device and door import of a build: the source's controllers (and doors) on the left, the
// selection the main database holds on the right. Edit allows moving rows across; OK writes the
// selection in one transaction, doors updated in place (see qz/accessimport/DoorImport.h);
// Cancel reloads the stored selection.
#include "qz/accessimport/ImportBuild.h"
#include "qz/accessimport/SourceConnection.h"
#include "qz/accessimport/SourceRows.h"

#include "ImportWindowSupport.h"

#include "qz/records/ModeBar.h"

#include <QSqlDatabase>
#include <QVector>
#include <QWidget>

#include <memory>

class QPushButton;
class QStandardItemModel;
class QTableView;

namespace qz::accessimport {

class TfrmImportDevice : public QWidget {
    Q_OBJECT
public:
    TfrmImportDevice(Build build, QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnEditClick();
    void btnOkClick();
    void btnCancelClick();
    void btnRefreshClick();
    void btnOneAddClick();
    void btnAllAddClick();
    void btnOneRemoveClick();
    void btnAllRemoveClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QTableView* addGrid(const char* name, QStandardItemModel* model);
    void loadSourceDevices();
    void loadOwnDevices();
    void fill(QStandardItemModel* model, const QVector<SourceDoor>& rows);
    QVector<SourceDoor> listRows(const QStandardItemModel* model) const;
    void setMode(bool edit);
    // Adds a source row to the selection; asks before overwriting a selected one unless
    // overwrite is already agreed. Returns false when the user declined.
    bool addRow(const SourceDoor& row, bool* overwriteAll, bool askOnce);
    bool movable();
    // The grid layout keys of the source list and the selection: the build's section + "OfImportDevice"
    // and + "OfDevice".
    QByteArray layoutKey(const char* suffix) const;

    ImportTexts m_texts;
    QSqlDatabase m_db;
    int m_rights;
    bool m_shown = false;
    bool m_edit = false;
    std::unique_ptr<SourceConnection> m_source;
    QString m_sourceError;
    QStandardItemModel* m_sourceList = nullptr;
    QStandardItemModel* m_selection = nullptr;
    QTableView* m_sourceGrid = nullptr;
    QTableView* m_selectionGrid = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    records::ModeBar m_bar;
};

} // namespace qz::accessimport
