#pragma once
// The punch patch: one hand-entered punch of the manual punch window copied onto every arranged
// day of a date range for its holder (days that already hold a punch at that time are left
// alone). The time may be changed before the patch; the patched days are queued for
// re-analysis. Runs modally over the manual punch window and closes after a patch.
#include "ManualPunch.h"

#include <QDialog>
#include <QSqlDatabase>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qz::attendance {

class TfrmPatchIO : public QDialog {
    Q_OBJECT
public:
    TfrmPatchIO(QSqlDatabase db, int rights, const PunchPatch& punch, const QString& holderName,
                QWidget* parent = nullptr);

    void btnAddPatchClick();
    // How many punches the patch wrote (the manual punch window then reads its list again and
    // reminds of the re-analysis as it closes).
    int written() const { return m_written; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void edtIOStatusChange();

    QSqlDatabase m_db;
    PunchPatch m_punch;
    int m_written = 0;
    bool m_shown = false;
    QLineEdit* m_time = nullptr;
    QLineEdit* m_status = nullptr;
    QLabel* m_statusName = nullptr;
    QDateEdit* m_start = nullptr;
    QDateEdit* m_end = nullptr;
    QPushButton* m_patch = nullptr;
};

} // namespace qz::attendance
