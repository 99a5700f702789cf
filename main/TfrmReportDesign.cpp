/*
 * Fills the list from disk each time the box is shown, then lets the selected row drive the rest.
 * The row's file name serves as the section name in the catalogue, which supplies the two
 * read-only fields. The design button passes that same name and the displayed SQL to the designer,
 * so the SQL field is working data and not just a display: it must match the selection before
 * btnDesignClick runs.
 */
#include "TfrmReportDesign.h"

#include "ShellCalls.h"

#include "qz/Guard.h"
#include "qz/IniFile.h"
#include "qz/WholeCharacters.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qzmain {

TfrmReportDesign::TfrmReportDesign(const QString& programPath, int rightsMask, QWidget* parent)
    : QWidget(parent), m_programPath(programPath), m_rightsMask(rightsMask)
{
    setObjectName(QStringLiteral("frmReportDesign"));
    setWindowTitle(QStringLiteral("Report Design"));
    setFixedSize(631, 421);
    auto* layout = new QGridLayout(this);
    auto label = [this](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_lstReport = new QListWidget(this);
    m_lstReport->setObjectName(QStringLiteral("lstReport"));
    m_edTitle = new QLineEdit(this);
    m_edTitle->setObjectName(QStringLiteral("edTitle"));
    m_edTitle->setReadOnly(true);
    m_edSQL = new QPlainTextEdit(this);
    m_edSQL->setObjectName(QStringLiteral("edSQL"));
    m_edSQL->setReadOnly(true);
    m_btnDesign = new QPushButton(QStringLiteral("&OK"), this);
    m_btnDesign->setObjectName(QStringLiteral("btnDesign"));
    m_btnClose = new QPushButton(QStringLiteral("&Close"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));

    layout->addWidget(label("lblReportFile", "Report File"), 0, 0);
    layout->addWidget(m_lstReport, 1, 0, 4, 1);
    layout->addWidget(label("lblNote", "Note:"), 0, 1);
    layout->addWidget(m_edTitle, 1, 1, 1, 2);
    layout->addWidget(label("lblSQL", "SQL :"), 2, 1);
    layout->addWidget(m_edSQL, 3, 1, 1, 2);
    layout->addWidget(m_btnDesign, 4, 1);
    layout->addWidget(m_btnClose, 4, 2);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 3);
    layout->setColumnStretch(2, 1);

    connect(m_lstReport, &QListWidget::currentRowChanged, this, &TfrmReportDesign::lstReportChange);
    connect(m_btnDesign, &QPushButton::clicked, this, &TfrmReportDesign::btnDesignClick);
    connect(m_btnClose, &QPushButton::clicked, this, [this] { closeWindowFrame(this); });
}

QString TfrmReportDesign::catalogueFile() const
{
    // The language is asked for on each call, so a change takes effect at the next selection. With
    // programPath "C:/App/" and language "English" the result is
    // "C:/App/Language/English/QZReport.ini".
    const QString language = qz::GetSystemLanguage ? QString::fromUtf8(qz::GetSystemLanguage()) : QString();
    return m_programPath + QLatin1String("Language/") + language + QLatin1String("/QZReport.ini");
}

void TfrmReportDesign::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setupShellLanguage(this);
    m_lstReport->clear();
    m_lstReport->addItems(QDir(m_programPath + QLatin1String("Report")).entryList({QStringLiteral("*.frf")}, QDir::Files, QDir::Name));
    if (m_lstReport->count() > 0)
        m_lstReport->setCurrentRow(0);
    // Tests one bit of the mask: 0x05 enables the button, 0x03 leaves it disabled.
    m_btnDesign->setEnabled((m_rightsMask & 0x04) != 0);
    playSound(qz::PlaySoundOpen);
    // Selecting row 0 already fills the fields through currentRowChanged, but an empty folder
    // selects nothing, so this call is what blanks them then.
    lstReportChange();
}

void TfrmReportDesign::lstReportChange()
{
    const QListWidgetItem* item = m_lstReport->currentItem();
    // The section is the file name with its extension, so "Daily.frf" is looked up as [Daily.frf].
    // No selection gives an empty section, which clears both fields.
    const QString section = item ? item->text() : QString();
    const qz::IniFile catalogue(catalogueFile());
    m_edTitle->setText(section.isEmpty() ? QString()
                                         : qz::leftCharacters(catalogue.value(section, QStringLiteral("Title")), 200));
    m_edTitle->setCursorPosition(0); // a long title shows its beginning
    // The cut at 1024 also limits what the designer receives, because btnDesignClick reads the
    // text back from this field.
    m_edSQL->setPlainText(section.isEmpty() ? QString() : catalogue.value(section, QStringLiteral("SQL")).left(1024));
}

void TfrmReportDesign::btnDesignClick()
{
    const QListWidgetItem* item = m_lstReport->currentItem();
    // Both byte arrays are named locals so that the pointers handed to DesignReport stay valid for
    // the whole call. Without a selection the file name passed is empty, not null.
    const QByteArray file = (item ? item->text() : QString()).toUtf8();
    const QByteArray sql = m_edSQL->toPlainText().toUtf8();
    qz::guarded([&] {
        if (qz::DesignReport)
            qz::DesignReport(file.constData(), sql.constData());
    });
}

void TfrmReportDesign::closeEvent(QCloseEvent* event)
{
    playSound(qz::PlaySoundClose);
    QWidget::closeEvent(event);
}

} // namespace qzmain
