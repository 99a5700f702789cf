#pragma once
// Holders to and from a text file: the fields and their order are chosen on one list that both
// directions share; the export writes the chosen holders, the import adds new holders and, when
// asked, overwrites existing ones.
#include "HolderTextFile.h"
#include "TfrmHolderReport.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;

namespace qz::personnel {

class TfrmHolderImportExport : public QWidget {
    Q_OBJECT
public:
    TfrmHolderImportExport(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnUpClick();
    void btnDownClick();
    void btnExportPathClick();
    void btnExportFileClick();
    void btnExportClick();
    void btnImportFileClick();
    void btnImportClick();

    QString fieldOrder() const { return m_fields.orderString(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildExportPage();
    QWidget* buildImportPage();
    QGroupBox* buildFieldList();
    // Lays the field items out in their positions and marks the selected one.
    void showFieldList();
    void selectField(int code);
    void resetProgress();
    // Disables the commands while an export or import runs (its loop lets events through).
    void setRunning(bool running);
    QString messageText(const char* key) const;

    QSqlDatabase m_db;
    int m_rights;
    bool m_shown = false;
    bool m_running = false;
    HolderFieldList m_fields;
    int m_selected = 1;
    DepartmentChoice m_departments; // its list is cbxDepartment
    QString m_importPath;

    QTabWidget* pgcHolder = nullptr;
    QGroupBox* gbFormat = nullptr;
    QVBoxLayout* m_fieldLayout = nullptr;
    std::array<QCheckBox*, kHolderFieldCount + 1> m_items{}; // by field code
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QLineEdit* edExportFile = nullptr;
    QPushButton* btnExportPath = nullptr;
    QPushButton* btnExportFile = nullptr;
    QCheckBox* chkPunchCard = nullptr;
    QProgressBar* pbExportProcess = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnExportClose = nullptr;
    QLineEdit* edImportFile = nullptr;
    QPushButton* btnImportFile = nullptr;
    QComboBox* cbxSpaceChar = nullptr;
    QCheckBox* chkHolderCover = nullptr;
    QLabel* lblImportResult = nullptr;
    QProgressBar* pbImportProcess = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnImportClose = nullptr;
};

} // namespace qz::personnel
