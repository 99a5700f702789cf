#pragma once
// Occupation types: like titles, plus the card-label pictures of the type (vertical and
// horizontal labels).
#include "qz/records/MasterDataWindow.h"

class QComboBox;

namespace qz::personnel {

class TfrmOccupationType : public records::MasterDataWindow {
    Q_OBJECT
public:
    TfrmOccupationType(QSqlDatabase db, int rights, QWidget* parent = nullptr);

protected:
    void prepareData() override;
    void showExtra(const QSqlRecord& row) override;
    void clearExtra() override;
    std::vector<std::pair<QString, QVariant>> extraValues() const override;
    void modeEntered(records::Mode mode) override;

private:
    void btnLabelPicClick();

    QComboBox* cmbPicV = nullptr;
    QComboBox* cmbPicH = nullptr;
};

} // namespace qz::personnel
