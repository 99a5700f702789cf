#pragma once
// The sender of the attendance mail notices, kept in QZTimeAttendanceParameter.ini: address
// (the parts before and after "@"), sender name and subject. A modal dialog of the main window;
// closing it stores what was typed.
#include "qz/SenderSettings.h"

#include <QDialog>

class QLineEdit;

namespace qz::parameters {

class TfrmSenderSetting : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSenderSetting(QWidget* parent = nullptr);

    void btnExitClick() { close(); }

    // Every way of closing ends here: the typed values are stored, or the dialog stays open
    // with a message when they cannot be.
    void done(int result) override;

private:
    QString m_file;
    QLineEdit* edtID = nullptr;
    QLineEdit* edtHost = nullptr;
    QLineEdit* edtSenderName = nullptr;
    QLineEdit* edtSubject = nullptr;
};

} // namespace qz::parameters
