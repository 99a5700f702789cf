#pragma once
// The modal holder picker: the departments the logged-in user may see as a tree, the holders of
// the chosen department in a grid, a search by holder number and a switch that limits the lists
// to holders on service. OK hands back the chosen holder's number.
#include <QDialog>
#include <QStringList>
#include <QVariantList>

class QCheckBox;
class QLineEdit;
class QSqlQueryModel;
class QTableView;
class QTreeWidget;

namespace qz::records {
class DepartmentTreeKeeper;
}

namespace qz::utility {

class HolderPicker : public QDialog {
    Q_OBJECT
public:
    // layoutKey: the grid layout key; onServiceByDefault: the switch's state when the program
    // ini does not say.
    HolderPicker(const QString& layoutKey, bool onServiceByDefault, QWidget* parent = nullptr);
    ~HolderPicker() override;

    // The chosen holder number; empty when the user cancelled or chose nothing.
    QString selectedHolderNo() const { return m_selected; }

    void trvDepartmentChange();
    void chkShowPunchClick();
    void btnScanClick();
    void btnOkClick();
    void btnRefreshClick();
    void dgHolderDataTitleClick(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadHolders(const QString& department, const QString& holderNo, bool everyHolder = false);
    // The departments the user may see, as UserRightDept holds them now; empty: all.
    QStringList permittedDepartments() const;
    // Runs the list's statement in the list's order.
    void showList();
    void moveClick(int step);
    void moveBy(int step);
    QString programIni() const;

    QString m_layoutKey;
    QString m_selected;
    qz::records::DepartmentTreeKeeper* m_treeKeeper = nullptr;
    QString m_listSql;       // the holder list's statement without its order
    QVariantList m_listValues;
    QString m_order;         // the holder list's ORDER BY
    QTreeWidget* m_trvDepartment;
    QTableView* m_dgHolderData;
    QSqlQueryModel* m_holders;
    QLineEdit* m_edtHolderNo;
    QCheckBox* m_chkShowPunch;
};

// Runs the picker modally; the chosen number or the empty text.
QString pickHolder(const QString& layoutKey, bool onServiceByDefault);

} // namespace qz::utility
