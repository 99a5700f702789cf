#pragma once
// The language choice and the language font forms of the setup tool. Both write what the
// language library reads: the language into QZLanguage.ini, the font into the [Font] group of
// the chosen language's Language.ini, so every program shows them from its next start.
#include <QDialog>
#include <QFontComboBox>
#include <QListWidget>
#include <QSpinBox>

namespace qz::system {

class TfrmLanguageSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLanguageSelect(QWidget* parent = nullptr);

private:
    void btnOkClick();

    QListWidget* lstLanguage = nullptr;
};

class TfrmLanguageFont : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLanguageFont(QWidget* parent = nullptr);

protected:
    // Enter in the font name takes the typed name and goes on to the size; elsewhere it is OK.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void btnOkClick();

    QFontComboBox* cboFontName = nullptr;
    QSpinBox* spnFontSize = nullptr;
};

} // namespace qz::system
