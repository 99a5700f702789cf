#pragma once
// Holders: personal data, department, title and type, dates of service, the on-service flag and
// the photo; filtered by department and on-service, with a field search of its own.
#include "HolderRules.h"

#include "qz/records/MasterDataWindow.h"

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QToolButton;

namespace qz::personnel {

class TfrmHolder : public records::MasterDataWindow {
    Q_OBJECT
public:
    TfrmHolder(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnSearchClick() override;
    void btnOutputClick() override;

protected:
    void prepareData() override;
    records::Statement baseStatement() const override;
    records::Statement initialStatement() const override;
    void showExtra(const QSqlRecord& row) override;
    void clearExtra() override;
    std::vector<std::pair<QString, QVariant>> extraValues() const override;
    std::vector<std::pair<QString, QVariant>> insertOnlyValues() const override;
    bool acceptRecord() override;
    void modeEntered(records::Mode mode) override;
    bool deleteRecord(const QString& key) override;
    void recordsChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildDataPage();
    void buildViewPanel();
    void buildSearchPage();
    void cmbDeptCloseUp();
    void btnLabelClick();
    // The department number of the department filter; empty for every department.
    QString departmentFilter() const;
    void btnAdvSearchClick();
    void btnPunchCardClick(bool down);
    // byUser: a click on the box (sets the modified flag in add and edit mode).
    void cbxExpireDateClick(bool byUser = false);
    void btnOpenClick();
    void btnClearClick();
    void setPunchCard(int value);
    void setPhoto(const QByteArray& bytes);
    // Reads the department (as the user may use them now), title and type boxes again; each box
    // keeps the entry it shows.
    void loadLookupBoxes();
    // Fills the department filter from the department list; it keeps the department it shows.
    void fillDepartmentFilter();

    HolderLookups m_lookups;
    // The department, title and type numbers of the row shown (empty in add mode).
    std::array<QString, 3> m_shownLookups;
    QByteArray m_photo; // the JPEG bytes the next save writes; empty: no photo
    int m_punchCard = 1;

    QComboBox* cmbDepartment = nullptr;
    QComboBox* cmbTitle = nullptr;
    QComboBox* cmbType = nullptr;
    QDateEdit* dtBirthday = nullptr;
    QDateEdit* dtStartDate = nullptr;
    QDateEdit* dtExpiredDate = nullptr;
    QCheckBox* cbxExpireDate = nullptr;
    QLabel* lblExpireDate = nullptr;
    QToolButton* btnPunchCard = nullptr;
    QLabel* imgPhoto = nullptr;
    QToolButton* btnOpen = nullptr;
    QToolButton* btnClear = nullptr;
    QLineEdit* edEmail = nullptr;
    QComboBox* cmbDept = nullptr;
    QCheckBox* chkOnService = nullptr;
    QCheckBox* chkBatch = nullptr;
    QComboBox* cmdField = nullptr;
    QLineEdit* edtTarget = nullptr;
    QRadioButton* rbEqual = nullptr;
    QRadioButton* rbLike = nullptr;
    QWidget* tbsSearch = nullptr;
};

} // namespace qz::personnel
