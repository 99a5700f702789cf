#pragma once
// The in/out data report: the punches and access events of a range of days, optionally within
// a daily time window, narrowed by one filter (card, holder number, holder name, department,
// device), previewed with the template InOut.frf.
#include "qz/accessimport/ImportBuild.h"

#include "ImportWindowSupport.h"

#include <QSqlDatabase>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qz::reportdata {
class ReportDataFile;
}

namespace qz::accessimport {

class TfrmImportView : public QWidget {
    Q_OBJECT
public:
    TfrmImportView(Build build, QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnViewClick();
    void chkTimeClick();
    void filterClick();
    void btnHolderNoClick();
    void btnHolderNameClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QRadioButton* addFilter(QGridLayout* grid, int row, const char* name, const QString& caption);

    ImportTexts m_texts;
    QSqlDatabase m_db;
    bool m_shown = false;
    qz::reportdata::ReportDataFile* m_dataFile = nullptr;
    QDateEdit* m_start = nullptr;
    QDateEdit* m_end = nullptr;
    QCheckBox* m_time = nullptr;
    QSpinBox* m_times[4] = {};
    QRadioButton* m_all = nullptr;
    QRadioButton* m_cardNo = nullptr;
    QRadioButton* m_staff = nullptr;
    QRadioButton* m_holder = nullptr;
    QRadioButton* m_department = nullptr;
    QRadioButton* m_device = nullptr;
    QLineEdit* m_cardNoBox = nullptr;
    QLineEdit* m_staffBox = nullptr;
    QLineEdit* m_holderBox = nullptr;
    QComboBox* m_departmentBox = nullptr;
    QComboBox* m_deviceBox = nullptr;
    QPushButton* m_holderNoButton = nullptr;
    QPushButton* m_holderNameButton = nullptr;
};

} // namespace qz::accessimport
