#pragma once
// The review of shift changes: the proposals of ChangeShift (holders the user may see), the
// arranged and the proposed shift of the current proposal with their sections, and the
// holder's punches of that day. A click on a proposal's Change cell accepts it (the arrangement
// takes the proposed shift and the day is queued for re-analysis) or undoes the acceptance;
// Reject removes the proposal.
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QTableView;

class QSqlRecord;

namespace qz::attendance {

class TfrmWizardSetup : public QDialog {
    Q_OBJECT
public:
    TfrmWizardSetup(QSqlDatabase db, QWidget* parent = nullptr);

    // The number of proposals the logged-in user would see listed; -1 when they cannot be read.
    static int listedProposals(QSqlDatabase& db);

    void dbgDataCellClick(const QModelIndex& index);
    void btnRejectClick();
    void cmbDeptCloseUp();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    struct ShiftPanel {
        QGroupBox* box = nullptr;
        QLabel* number = nullptr;
        QLabel* name = nullptr;
        std::array<QLabel*, 7> start{};
        std::array<QLabel*, 7> end{};
        std::array<QCheckBox*, 7> startCheck{};
        std::array<QCheckBox*, 7> endCheck{};
    };
    ShiftPanel buildShiftPanel(const char* boxName, const QString& title, const char* suffix);
    void loadProposals(qint64 currentDataNo);
    void adoChangeShiftAfterScroll();
    void showShift(ShiftPanel& panel, const QString& shiftNo);
    qint64 currentDataNo() const;
    void reportFailure(const QString& error, const char* messageKey = "SaveError");
    // A refused review of a proposal: the holder's refusal when it is not the user's, else the failure.
    void refuse(bool notYours, const QSqlRecord& proposal, const QString& error);

    QSqlDatabase m_db;
    QStringList m_departmentCodes;
    QSqlQueryModel m_proposals;
    QSqlQueryModel m_punches;
    QComboBox* m_department = nullptr;
    QTableView* m_list = nullptr;
    QTableView* m_punchGrid = nullptr;
    ShiftPanel m_arranged;
    ShiftPanel m_proposed;
    bool m_shown = false;
};

} // namespace qz::attendance
