#pragma once
// Attend types: the two-character codes of day statuses, overtime kinds and leave kinds, kept
// one group at a time (Leave, Normal, OverTime panels) in a master-data window, with their
// order, rounding unit, ratio, visibility, remark and picture. The basic types cannot be
// deleted.
#include "AttendTypeRules.h"
#include "ParameterValues.h"

#include "qz/records/MasterDataWindow.h"

class QCheckBox;
class QLabel;
class QSpinBox;
class QToolButton;

namespace qz::parameters {

class TfrmTimeAttendanceAttendType : public records::MasterDataWindow {
    Q_OBJECT
public:
    TfrmTimeAttendanceAttendType(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnSearchClick() override;
    void btnOutputClick() override;
    void pnlLeaveClick() { groupClick(AttendGroup::Leave); }
    void pnlNormalClick() { groupClick(AttendGroup::Normal); }
    void pnlOverTimeClick() { groupClick(AttendGroup::OverTime); }
    void imgPictureClick();
    void btnClearPictureClick();

    AttendGroup group() const { return m_group; }

protected:
    void prepareData() override;
    records::Statement baseStatement() const override;
    void showExtra(const QSqlRecord& row) override;
    void clearExtra() override;
    std::vector<std::pair<QString, QVariant>> extraValues() const override;
    std::vector<std::pair<QString, QVariant>> insertOnlyValues() const override;
    void modeEntered(records::Mode mode) override;
    bool inputAccepted() override;
    bool deleteRecord(const QString& key) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class PictureChoice { None, Chosen, Cleared };

    void buildDataPage();
    void buildGroupPanels();
    void groupClick(AttendGroup group);
    void markGroup();
    void showPicture(const QByteArray& jpeg);

    AttendGroup m_group = AttendGroup::Leave;
    PictureChoice m_pictureChoice = PictureChoice::None;
    QByteArray m_chosenPicture;
    int m_storedVisible = 0;
    ShownNumbers m_shownNumbers;

    QToolButton* pnlLeave = nullptr;
    QToolButton* pnlNormal = nullptr;
    QToolButton* pnlOverTime = nullptr;
    QLineEdit* edtAttendNo = nullptr;
    QLineEdit* edtAttendName = nullptr;
    QSpinBox* edtAttendIndex = nullptr;
    QLineEdit* edtAttendUnit = nullptr;
    QLineEdit* edtCountRatio = nullptr;
    QLabel* imgPicture = nullptr;
    QToolButton* btnClearPicture = nullptr;
    QCheckBox* chkVisible = nullptr;
    QCheckBox* chkAbsenceVisible = nullptr;
};

} // namespace qz::parameters
