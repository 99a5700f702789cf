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

#include <algorithm>
#include <vector>

namespace qzmain {

namespace {

const QString kSystemSection = QStringLiteral("System");
constexpr int kSettingLength = 4;
constexpr int kTitleTop = 16;
constexpr int kTitleHeight = 32;

// The least share of the design's room below the title that a pad keeps: the buttons of both
// pads stay apart down to it.
constexpr double kLeastScale = 0.7;

// The pad's artwork: a calm vertical gradient with a lighter band behind the title. Its buttons
// sit at their design places while the pad has its design size; a pad made smaller than that (a
// main window smaller than the screen) draws the places below the title closer together, and
// nearer the left, so that every button stays whole and readable.
class PadPicture : public QWidget {
public:
    PadPicture(QSize designSize, QWidget* parent) : QWidget(parent), m_designSize(designSize) {}

    // The title spans the picture's width, above the buttons.
    void setTitle(QWidget* title)
    {
        m_title = title;
        m_title->setGeometry(0, kTitleTop, width(), kTitleHeight);
    }

    void addButton(QWidget* button, const QRect& designPlace)
    {
        m_buttons.push_back({button, designPlace});
        place(m_buttons.back());
    }

    // The height below which the buttons would meet.
    int leastHeight() const { return kTitleBottom + int((m_designSize.height() - kTitleBottom) * kLeastScale + 0.5); }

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

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_title)
            m_title->setGeometry(0, kTitleTop, width(), kTitleHeight);
        for (const Placed& placed : m_buttons)
            place(placed);
    }

private:
    static constexpr int kTitleBottom = kTitleTop + kTitleHeight;
    struct Placed {
        QWidget* button;
        QRect design;
    };

    void place(const Placed& placed) const
    {
        const double down = std::min(1.0, double(height() - kTitleBottom) / (m_designSize.height() - kTitleBottom));
        const double across = std::min(1.0, double(width()) / m_designSize.width());
        const QRect& design = placed.design;
        const int top = design.top() <= kTitleBottom ? design.top()
                                                      : kTitleBottom + int((design.top() - kTitleBottom) * down + 0.5);
        placed.button->setGeometry(QRect(QPoint(int(design.left() * across + 0.5), top), design.size()));
    }

    QSize m_designSize;
    QWidget* m_title = nullptr;
    std::vector<Placed> m_buttons;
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

    m_chkNotRun = new QCheckBox(QString::fromUtf8(layout.notRunCaption), this);
    m_chkNotRun->setObjectName(QStringLiteral("chkNotRun"));
    connect(m_chkNotRun, &QCheckBox::clicked, this, &LaunchPad::chkNotRunClick);
    constexpr int kBottomMargin = 4;
    // The picture takes what the check box below it leaves of the design size.
    const QSize pictureSize(layout.clientSize.width(),
                            layout.clientSize.height() - m_chkNotRun->sizeHint().height() - kBottomMargin);
    auto* picture = new PadPicture(pictureSize, this);
    m_lblFlow = new QLabel(QString::fromUtf8(layout.title), picture);
    m_lblFlow->setObjectName(QStringLiteral("lblFlow"));
    m_lblFlow->setAlignment(Qt::AlignCenter);
    picture->setTitle(m_lblFlow);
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
        picture->addButton(button, QRect(QPoint(item.left, item.top), layout.buttonSize));
        button->show();
        const QString code = QString::fromUtf8(item.code);
        connect(button, &QToolButton::clicked, this, [this, code] { programButtonClick(code); });
    }

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, kBottomMargin);
    box->setSpacing(0);
    box->addWidget(picture, 1);
    box->addWidget(m_chkNotRun, 0, Qt::AlignHCenter);
    // The design size when there is room, never larger; smaller down to where the buttons meet.
    const int rightmost = std::max_element(layout.buttons.begin(), layout.buttons.end(), [](const auto& a, const auto& b) {
                              return a.left < b.left;
                          })->left;
    picture->setMinimumSize(rightmost + layout.buttonSize.width(), picture->leastHeight());
    m_designSize = layout.clientSize;
    setMaximumSize(layout.clientSize);
}

QSize LaunchPad::sizeHint() const
{
    return m_designSize;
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
