#pragma once
// The department, holder and card import of a build: the chosen steps copy the source's rows
// (rewriting present ones only with the step's "Over" box), then the repair step fills the
// holders' missing department, title, type and dates; the status bar reports what each step
// did, or the window says why nothing was written.
#include "qz/accessimport/ImportBuild.h"
#include "qz/accessimport/SourceConnection.h"

#include "ImportWindowSupport.h"

#include <QSqlDatabase>
#include <QWidget>

#include <memory>

class QCheckBox;
class QGridLayout;
class QPushButton;
class QRadioButton;

namespace qz::accessimport {

struct DataCounts;

class TfrmImportData : public QWidget {
    Q_OBJECT
public:
    TfrmImportData(Build build, QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnImportClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QCheckBox* addBox(QGridLayout* grid, int row, int column, const char* name, const QString& caption, bool checked);
    QString countsText(const DataCounts& counts) const;

    ImportTexts m_texts;
    QSqlDatabase m_db;
    int m_rights;
    bool m_shown = false;
    bool m_running = false;
    std::unique_ptr<SourceConnection> m_source;
    QString m_sourceError;
    QCheckBox* m_departments = nullptr;
    QCheckBox* m_holders = nullptr;
    QCheckBox* m_cards = nullptr;
    QCheckBox* m_overDepartments = nullptr;
    QCheckBox* m_overHolders = nullptr;
    QCheckBox* m_overCards = nullptr;
    QRadioButton* m_jobTitle = nullptr;
    QPushButton* m_import = nullptr;
    QWidget* m_panel = nullptr;
    StatusPanels m_status;
};

} // namespace qz::accessimport
