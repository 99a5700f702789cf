#pragma once
// User-defined strings: the phrases other windows offer as overtime and leave reasons, mail
// marks and common strings. The key is the function's prefix and the identifier typed; it is
// fixed once stored.
#include "DefineStringKey.h"

#include "qz/records/MasterDataWindow.h"

class QGroupBox;
class QRadioButton;

namespace qz::basic {

class TfrmDefineString : public records::MasterDataWindow {
    Q_OBJECT
public:
    TfrmDefineString(QSqlDatabase db, int rights, QWidget* parent = nullptr);

    void btnSearchClick() override;
    void btnOutputClick() override;

protected:
    std::vector<std::pair<QString, QVariant>> extraValues() const override;
    QString storedKey(const QString& typedKey) const override;
    void modeEntered(records::Mode mode) override;

private:
    StringFunction chosenFunction() const;

    QGroupBox* m_functions = nullptr;
    QRadioButton* m_common = nullptr;
    QRadioButton* m_overtime = nullptr;
    QRadioButton* m_leave = nullptr;
    QRadioButton* m_mailMark = nullptr;
};

} // namespace qz::basic
