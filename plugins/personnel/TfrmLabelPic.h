#pragma once
// Card-label pictures: the background pictures that occupation types name for their vertical
// and horizontal card labels, kept as JPEG.
#include "qz/records/MasterDataWindow.h"

class QLabel;
class QToolButton;

namespace qz::personnel {

class TfrmLabelPic : public records::MasterDataWindow {
    Q_OBJECT
public:
    // rights: the rights of the occupation type window it was opened from.
    TfrmLabelPic(QSqlDatabase db, int rights, QWidget* parent = nullptr);

protected:
    void showExtra(const QSqlRecord& row) override;
    void clearExtra() override;
    std::vector<std::pair<QString, QVariant>> extraValues() const override;
    void modeEntered(records::Mode mode) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void btnOpenClick();
    void btnClearClick();
    void edtPicNameExit();
    void setPicture(const QByteArray& jpeg);

    QByteArray m_picture; // the JPEG bytes the next save stores; empty: no picture
    QLineEdit* edtPicName = nullptr;
    QLineEdit* edtDescription = nullptr;
    QLabel* imgPhoto = nullptr;
    QToolButton* btnOpen = nullptr;
    QToolButton* btnClear = nullptr;
};

} // namespace qz::personnel
