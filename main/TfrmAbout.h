#pragma once
// The About box of the Help menu: product name, version with build date, the "SystemAbout"
// text, and a mark panel (notice, web-site and mail lines) that the icon and a 10-second timer
// toggle. The web site and the mail address are the settings [About] WebSite and MailAddress
// of QZMain.ini; a line shows only when its setting is set.
#include <QDialog>
#include <QUrl>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace qzmain {

class ClickLabel;
class PictureView;

// "yyyy-mm-dd" from a compiler date "Mmm dd yyyy" (__DATE__); empty when it is not one.
QString isoBuildDate(const char* compilerDate);
// The version text appended to the version caption: " 1.0 [yyyy-mm-dd]".
QString aboutVersionText();
// The web-site link of a setting ("www.example.org" becomes "http://www.example.org").
QUrl webSiteUrl(const QString& site);
// A mail link to the address with the subject percent-encoded.
QUrl mailUrl(const QString& address, const QString& subject);

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    static constexpr int kShowIntervalMs = 10000;

    // programIni: the QZMain.ini that holds [About]; empty takes the common library's.
    explicit TfrmAbout(QWidget* parent = nullptr, const QString& programIni = {});

    QFrame* pnMark() const { return m_pnMark; }
    QLabel* lblCorp() const { return m_lblCorp; }
    QLabel* lblVersion() const { return m_lblVersion; }
    QPlainTextEdit* moComments() const { return m_moComments; }
    QTimer* tmrShow() const { return m_tmrShow; }

    // Shows the mark panel when hidden, hides it when shown.
    void imgIconClick();
    // Every 10 seconds: toggles the mark panel and shows the company label.
    void tmrShowTimer();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openWebSite();
    void openMail();

    QString m_webSite;
    QString m_mailAddress;
    PictureView* m_imgIcon;
    QLabel* m_lblProductName;
    QLabel* m_lblVersion;
    QPlainTextEdit* m_moComments;
    QFrame* m_pnMark;
    ClickLabel* m_lblRights;
    ClickLabel* m_lblWebSite;
    ClickLabel* m_lblMail;
    QLabel* m_lblNotice;
    PictureView* m_imgLogo;
    QLabel* m_lblCorp;
    QPushButton* m_btnOk;
    QTimer* m_tmrShow;
};

} // namespace qzmain
