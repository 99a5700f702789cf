#pragma once
// The door event import of a build: the source's events of a range of whole days become
// punches; the status bar tells how many were stored, already present, skipped for a missing
// holder or door, and failed, or the window says why nothing was stored.
#include "qz/accessimport/ImportBuild.h"
#include "qz/accessimport/SourceConnection.h"

#include "ImportWindowSupport.h"

#include <QSqlDatabase>
#include <QWidget>

#include <memory>

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;

namespace qz::accessimport {

struct EventCounts;

class TfrmImportRead : public QWidget {
    Q_OBJECT
public:
    TfrmImportRead(Build build, QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnMonth1Click(int month);
    void btnImportClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ImportTexts m_texts;
    QSqlDatabase m_db;
    int m_rights;
    bool m_shown = false;
    bool m_running = false;
    std::unique_ptr<SourceConnection> m_source;
    QString m_sourceError;
    QGroupBox* m_range = nullptr;
    QDateEdit* m_start = nullptr;
    QLabel* m_to = nullptr;
    QDateEdit* m_end = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_close = nullptr;
    StatusPanels m_status;
};

} // namespace qz::accessimport
