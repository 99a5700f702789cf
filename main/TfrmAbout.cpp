/*
 * Builds and runs the About box, together with the small helpers that make its version text and
 * its web and mail links. The constructor creates all widgets and reads the two link settings;
 * showing the dialog then sets language, fonts and texts and starts the timer. Each timer tick
 * toggles the mark panel, which shares a grid cell with the memo, and clicks on the panel's lines
 * open the links. Closing goes through one override that stops the timer.
 */
#include "TfrmAbout.h"

#include "PictureControls.h"
#include "ShellCalls.h"

#include "qz/IniFile.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace qzmain {

namespace {

constexpr char kVersion[] = "1.0";
constexpr char kMailSubject[] = "Kelmar Time Attendance";
const QString kAboutSection = QStringLiteral("About");

// Falls back to the style's computer icon when the application has no window icon, so the picture
// is not left empty for that reason.
QImage programIcon(int size)
{
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    return icon.pixmap(size, size).toImage();
}

} // namespace

// The compiler pads a one-digit day with a space, so "Jan  5 2024" is simplified first to split
// into exactly three parts; the result is "2024-01-05". An unknown month name gives index -1,
// hence month 0, which makes the date invalid and the result empty.
QString isoBuildDate(const char* compilerDate)
{
    const QString text = QString::fromLatin1(compilerDate).simplified();
    const QStringList parts = text.split(u' ');
    static const QStringList months = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                       QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                       QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                       QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    if (parts.size() != 3)
        return {};
    const QDate date(parts[2].toInt(), int(months.indexOf(parts[0])) + 1, parts[1].toInt());
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QString aboutVersionText()
{
    // The date is that of compiling this source file, so a build that reuses its object file keeps
    // the earlier date.
    return QStringLiteral(" %1 [%2]").arg(QLatin1String(kVersion), isoBuildDate(__DATE__));
}

// A blank setting gives an empty URL, which is not valid; openWebSite relies on that to do
// nothing.
QUrl webSiteUrl(const QString& site)
{
    return site.trimmed().isEmpty() ? QUrl() : QUrl::fromUserInput(site.trimmed());
}

QUrl mailUrl(const QString& address, const QString& subject)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address.trimmed());
    // Encoding turns each space into %20 and keeps a character such as "&" in the subject from
    // starting another mail field.
    url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject)));
    return url;
}

// CustomizeWindowHint switches off the default title bar hints, so the title, system menu and
// close button have to be asked for one by one. Every widget gets this dialog or the mark panel as
// its parent, and Qt deletes them with it.
TfrmAbout::TfrmAbout(QWidget* parent, const QString& programIni)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(431, 302);

    // A path given by the caller wins, then the library's, if that function is bound. With
    // neither, both settings stay empty and their lines stay hidden.
    const QString settings = !programIni.isEmpty() ? programIni
                             : qz::GetProgramIniFile ? QString::fromUtf8(qz::GetProgramIniFile())
                                                     : QString();
    if (!settings.isEmpty()) {
        m_webSite = qz::IniFile::read(settings, kAboutSection, QStringLiteral("WebSite")).trimmed();
        m_mailAddress = qz::IniFile::read(settings, kAboutSection, QStringLiteral("MailAddress")).trimmed();
    }

    m_imgIcon = new PictureView(this);
    m_imgIcon->setObjectName(QStringLiteral("imgIcon"));
    m_imgIcon->setFixedSize(32, 32);
    m_imgIcon->setImage(programIcon(32));
    m_imgIcon->setCursor(Qt::PointingHandCursor);
    m_lblProductName = new QLabel(QStringLiteral("Kelmar Time Attendance"), this);
    m_lblProductName->setObjectName(QStringLiteral("lblProductName"));
    m_lblVersion = new QLabel(QStringLiteral("Version"), this);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));

    // Created before the mark panel, because Qt stacks later siblings on top and the panel has to
    // cover the memo.
    m_moComments = new QPlainTextEdit(this);
    m_moComments->setObjectName(QStringLiteral("moComments"));
    m_moComments->setReadOnly(true);

    // The mark panel lies over the memo in the same grid cell.
    m_pnMark = new QFrame(this);
    m_pnMark->setObjectName(QStringLiteral("pnMark"));
    m_pnMark->setAutoFillBackground(true);
    QPalette markColours = m_pnMark->palette();
    markColours.setColor(QPalette::Window, QColor(0xff, 0xff, 0xc0));
    markColours.setColor(QPalette::WindowText, Qt::black);
    m_pnMark->setPalette(markColours);
    m_pnMark->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_pnMark->hide();
    m_lblRights = new ClickLabel(m_pnMark);
    m_lblRights->setObjectName(QStringLiteral("lblRights"));
    m_lblRights->setText(QStringLiteral("Kelmar Time Attendance"));
    m_lblWebSite = new ClickLabel(m_pnMark);
    m_lblWebSite->setObjectName(QStringLiteral("lblWebSite"));
    m_lblWebSite->setText(m_webSite);
    // An explicit hide outlasts the parent's: showing the mark panel later does not bring back an
    // empty line.
    m_lblWebSite->setHidden(m_webSite.isEmpty());
    m_lblMail = new ClickLabel(m_pnMark);
    m_lblMail->setObjectName(QStringLiteral("lblMail"));
    m_lblMail->setText(m_mailAddress);
    m_lblMail->setHidden(m_mailAddress.isEmpty());
    m_lblNotice = new QLabel(
        QStringLiteral("This program is protected by copyright law and international treaties."), m_pnMark);
    m_lblNotice->setObjectName(QStringLiteral("lblNotice"));
    m_lblNotice->setWordWrap(true);
    m_imgLogo = new PictureView(m_pnMark);
    m_imgLogo->setObjectName(QStringLiteral("imgLogo"));
    m_imgLogo->setFixedSize(48, 48);
    m_imgLogo->setImage(programIcon(48));
    auto* markLayout = new QGridLayout(m_pnMark);
    markLayout->addWidget(m_lblRights, 0, 0);
    markLayout->addWidget(m_lblWebSite, 1, 0);
    markLayout->addWidget(m_lblMail, 2, 0);
    markLayout->addWidget(m_lblNotice, 3, 0);
    // The logo spans the four text rows; the empty fifth row takes the spare height and keeps the
    // lines at the top.
    markLayout->addWidget(m_imgLogo, 0, 1, 4, 1, Qt::AlignCenter);
    markLayout->setRowStretch(4, 1);

    m_lblCorp = new QLabel(QStringLiteral("Kelmar"), this);
    m_lblCorp->setObjectName(QStringLiteral("lblCorp"));
    m_btnOk = new QPushButton(QStringLiteral("&OK"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setDefault(true);

    auto* heading = new QVBoxLayout;
    heading->addWidget(m_lblProductName);
    heading->addWidget(m_lblVersion);
    auto* top = new QHBoxLayout;
    top->addWidget(m_imgIcon, 0, Qt::AlignTop);
    top->addLayout(heading, 1);
    auto* body = new QGridLayout;
    body->addWidget(m_moComments, 0, 0);
    body->addWidget(m_pnMark, 0, 0);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_lblCorp, 1);
    bottom->addWidget(m_btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);

    // Only set up here; showEvent starts it, so the first toggle comes one full interval after
    // showing.
    m_tmrShow = new QTimer(this);
    m_tmrShow->setObjectName(QStringLiteral("tmrShow"));
    m_tmrShow->setInterval(kShowIntervalMs);

    connect(m_imgIcon, &PictureView::clicked, this, &TfrmAbout::imgIconClick);
    connect(m_tmrShow, &QTimer::timeout, this, &TfrmAbout::tmrShowTimer);
    connect(m_lblRights, &ClickLabel::clicked, this, &TfrmAbout::openWebSite);
    connect(m_lblWebSite, &ClickLabel::clicked, this, &TfrmAbout::openWebSite);
    connect(m_imgLogo, &PictureView::clicked, this, &TfrmAbout::openWebSite);
    connect(m_lblMail, &ClickLabel::clicked, this, &TfrmAbout::openMail);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. They must not replay the sound or restart the timer.
    if (event->spontaneous())
        return;
    setupShellLanguage(this);
    QFont productFont = font();
    // The point size is -1 for a font set in pixels; such a font only becomes bold.
    if (productFont.pointSize() > 0)
        productFont.setPointSize(productFont.pointSize() + 2);
    productFont.setBold(true);
    m_lblProductName->setFont(productFont);
    QPalette productColours = m_lblProductName->palette();
    productColours.setColor(QPalette::WindowText, Qt::blue);
    m_lblProductName->setPalette(productColours);
    m_moComments->setPlainText(formText("SystemAbout"));
    const QString version = aboutVersionText();
    // The label still carries the version when the same dialog is shown again, so it is added only
    // if the text does not already end with it. This follows the language setup so that it extends
    // whatever caption stands by then.
    if (!m_lblVersion->text().endsWith(version))
        m_lblVersion->setText(m_lblVersion->text() + version);
    // Hidden again at each showing, until the first timer tick.
    m_lblCorp->hide();
    playSound(qz::PlaySoundOpen);
    m_tmrShow->start();
}

void TfrmAbout::imgIconClick()
{
    // isHidden tells the panel's own state. isVisible would also be false whenever the dialog
    // itself is not on screen, and the toggle would then stick at shown.
    m_pnMark->setVisible(m_pnMark->isHidden());
}

void TfrmAbout::tmrShowTimer()
{
    imgIconClick();
    m_lblCorp->show();
}

// The OK button, Escape and the title bar's close button all end here, so the timer cannot go on
// toggling a closed dialog that is kept for another showing.
void TfrmAbout::done(int result)
{
    m_tmrShow->stop();
    playSound(qz::PlaySoundClose);
    QDialog::done(result);
}

void TfrmAbout::openWebSite()
{
    const QUrl url = webSiteUrl(m_webSite);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void TfrmAbout::openMail()
{
    if (!m_mailAddress.isEmpty())
        QDesktopServices::openUrl(mailUrl(m_mailAddress, QString::fromUtf8(kMailSubject)));
}

} // namespace qzmain
