#pragma once
// Departments with their parent department (UnderNo); the tree button opens the department tree.
#include "DepartmentTree.h"

#include "qz/records/MasterDataWindow.h"

class QComboBox;

namespace qz::personnel {

class TfrmDepartment : public records::MasterDataWindow {
    Q_OBJECT
public:
    TfrmDepartment(QSqlDatabase db, int rights, QWidget* parent = nullptr);

protected:
    void prepareData() override;
    void showExtra(const QSqlRecord& row) override;
    void clearExtra() override;
    std::vector<std::pair<QString, QVariant>> extraValues() const override;
    void modeEntered(records::Mode mode) override;
    void recordsChanged() override;

private:
    void fillParentList(const QString& ownNumber, const QString& parent);
    void btnTreeViewClick();

    QComboBox* cmbUnderNo = nullptr;
    std::vector<DepartmentRow> m_departments;
    QStringList m_parentNumbers; // parallel to the items of cmbUnderNo; "" stands for no parent
};

} // namespace qz::personnel
