#include "LaunchPad.h"

#include "PictureControls.h"

#include "ShellCalls.h"
#include "ShellContext.h"

#include "qz/IniFile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qzmain {

namespace {

const QString kSystemSection = QStringLiteral("System");
constexpr int kSettingLength = 4;
constexpr int kTitleTop = 16;
constexpr int kTitleHeight = 32;

// The pad's artwork: a calm vertical gradient with a lighter band behind the title.
class PadPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0.0, QColor(0x1f, 0x4e, 0x79));
        gradient.setColorAt(1.0, QColor(0xbd, 0xd7, 0xee));
        painter.fillRect(rect(), gradient);
        painter.fillRect(QRect(0, kTitleTop - 6, width(), kTitleHeight + 12), QColor(255, 255, 255, 40));
    }
};

} // namespace

LaunchPad::LaunchPad(ShellContext& shell, const LaunchPadLayout& layout, QWidget* parent)
    : QWidget(parent)
    , m_shell(shell)
    , m_settingKey(QString::fromUtf8(layout.settingKey))
{
    setObjectName(QString::fromUtf8(layout.objectName));
    setWindowTitle(QString::fromUtf8(layout.caption));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(layout.clientSize);

    auto* picture = new PadPicture(this);
    m_lblFlow = new QLabel(QString::fromUtf8(layout.title), picture);
    m_lblFlow->setObjectName(QStringLiteral("lblFlow"));
    m_lblFlow->setAlignment(Qt::AlignCenter);
    m_lblFlow->setGeometry(0, kTitleTop, layout.clientSize.width(), kTitleHeight);
    QFont titleFont = m_lblFlow->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 6);
    m_lblFlow->setFont(titleFont);
    QPalette titleColours = m_lblFlow->palette();
    titleColours.setColor(QPalette::WindowText, Qt::white);
    m_lblFlow->setPalette(titleColours);

    for (const LaunchButton& item : layout.buttons) {
        // The pad's buttons keep their fixed places; a caption too long for its button in a
        // large font is wrapped and set smaller instead of being cut.
        auto* button = new TMapProgram(picture);
        button->setObjectName(QString::fromUtf8(item.name));
        button->setText(QString::fromUtf8(item.caption));
        button->setGeometry(QRect(QPoint(item.left, item.top), layout.buttonSize));
        button->show();
        const QString code = QString::fromUtf8(item.code);
        connect(button, &QToolButton::clicked, this, [this, code] { programButtonClick(code); });
    }

    m_chkNotRun = new QCheckBox(QString::fromUtf8(layout.notRunCaption), this);
    m_chkNotRun->setObjectName(QStringLiteral("chkNotRun"));
    connect(m_chkNotRun, &QCheckBox::clicked, this, &LaunchPad::chkNotRunClick);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 4);
    box->addWidget(picture, 1);
    box->addWidget(m_chkNotRun, 0, Qt::AlignHCenter);
}

void LaunchPad::programButtonClick(const QString& code)
{
    playSound(qz::PlaySoundOk);
    const int index = m_shell.FindProgramByCode(code);
    if (index >= 0 && m_shell.RunProgram(index))
        return;
    playSound(qz::PlaySoundQuestion);
    selectShellLanguage(this);
    showMessage("NoProgram", "SystemMessage", 16);
}

void LaunchPad::chkNotRunClick()
{
    qz::IniFile::write(programIniPath(), kSystemSection, m_settingKey,
                       m_chkNotRun->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
}

bool LaunchPad::settingShowsPad(const QString& value)
{
    bool isNumber = false;
    return !(value.trimmed().toInt(&isNumber) == 0 && isNumber);
}

bool LaunchPad::readShowSetting()
{
    const bool show = settingShowsPad(
        qz::IniFile::read(programIniPath(), kSystemSection, m_settingKey, QStringLiteral("1")).left(kSettingLength));
    m_chkNotRun->setChecked(!show);
    return show;
}

void LaunchPad::closeWindow()
{
    closeWindowFrame(this);
}

QString LaunchPad::programIniPath() const
{
    return m_shell.programPath() + QStringLiteral("QZMain.ini");
}

} // namespace qzmain
