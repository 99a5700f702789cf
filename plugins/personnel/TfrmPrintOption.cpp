#include "TfrmPrintOption.h"

#include "PersonnelWindows.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/pickers/BatchList.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/ButtonRow.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace qz::personnel {

namespace {

// A small sample of a label of the given shape: a framed card with a photo and lines of text.
QPixmap labelSample(int width, int height)
{
    QPixmap sample(width, height);
    sample.fill(QColor(0xdd, 0xe8, 0xf4));
    QPainter painter(&sample);
    painter.setPen(QColor(0x40, 0x50, 0x70));
    painter.drawRect(0, 0, width - 1, height - 1);
    const int photoWidth = std::min(width, height) / 3;
    painter.fillRect(6, 6, photoWidth, photoWidth * 4 / 3, QColor(0xa0, 0xb0, 0xc8));
    const bool portrait = height > width;
    const int textLeft = portrait ? 6 : photoWidth + 14;
    int top = portrait ? photoWidth * 4 / 3 + 14 : 10;
    for (int line = 0; line < 3 && top < height - 6; ++line, top += 10)
        painter.fillRect(textLeft, top, width - textLeft - 8, 4, QColor(0x70, 0x80, 0x98));
    return sample;
}

} // namespace

TfrmPrintOption::TfrmPrintOption(QSqlDatabase db, LabelSelection selection, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_selection(std::move(selection))
{
    setObjectName(QStringLiteral("frmPrintOption"));
    setWindowTitle(tr("Card Label"));
    resize(583, 193);

    auto* layout = new QVBoxLayout(this);
    auto* choices = new QGridLayout;
    rabV = new QRadioButton(tr("Vertical"), this);
    rabV->setObjectName(QStringLiteral("rabV"));
    rabV->setChecked(true);
    rabH = new QRadioButton(tr("Horizonal"), this);
    rabH->setObjectName(QStringLiteral("rabH"));
    auto* sampleV = new QLabel(this);
    sampleV->setObjectName(QStringLiteral("imgV"));
    sampleV->setPixmap(labelSample(61, 97)); // a vertical label stands upright
    auto* sampleH = new QLabel(this);
    sampleH->setObjectName(QStringLiteral("imgH"));
    sampleH->setPixmap(labelSample(97, 61)); // a horizontal label lies on its side
    choices->addWidget(rabV, 0, 0);
    choices->addWidget(sampleV, 0, 1);
    choices->addWidget(rabH, 0, 2);
    choices->addWidget(sampleH, 0, 3);

    auto* sizes = new QVBoxLayout;
    auto* labV = new QLabel(tr("Vertical:968(W)*608(H) "), this);
    labV->setObjectName(QStringLiteral("labV"));
    auto* labH = new QLabel(tr("Horizonal:608(W)*968(H)"), this);
    labH->setObjectName(QStringLiteral("labH"));
    auto* labUnit = new QLabel(tr("Unit:Pixel"), this);
    labUnit->setObjectName(QStringLiteral("labUnit"));
    sizes->addWidget(labV);
    sizes->addWidget(labH);
    sizes->addWidget(labUnit);
    choices->addLayout(sizes, 0, 4);
    choices->setColumnStretch(5, 1);
    layout->addLayout(choices);

    const QList<QPushButton*> buttons =
        records::addButtonRow(this, layout, {{"btnPrintLabel", tr("Print Label")}, {"btnExit", tr("Exit")}});
    connect(buttons.front(), &QPushButton::clicked, this, &TfrmPrintOption::btnPrintLabelClick);
    connect(buttons.back(), &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmPrintOption::storedBatchText()
{
    const QString ini = (qz::GetProgramPath ? QString::fromUtf8(qz::GetProgramPath()) : QString()) + QStringLiteral("QZMain.ini");
    return qz::IniFile::read(ini, QStringLiteral("QZHolderLabel"), QStringLiteral("BrowseHolder"));
}

bool TfrmPrintOption::hasLabel(const ReportQuery& query)
{
    QSqlQuery rows(m_db);
    rows.setForwardOnly(true);
    if (!rows.prepare(query.sql))
        return true; // the report shows the engine's own message
    for (const auto& [name, value] : query.parameters)
        rows.bindValue(QLatin1Char(':') + name, value);
    return !rows.exec() || rows.next();
}

QStringList TfrmPrintOption::pictureMissing(const ReportQuery& query)
{
    QSqlQuery rows(m_db);
    rows.setForwardOnly(true);
    QStringList holders;
    if (!rows.prepare(query.sql))
        return holders;
    for (const auto& [name, value] : query.parameters)
        rows.bindValue(QLatin1Char(':') + name, value);
    if (rows.exec())
        while (rows.next())
            holders << rows.value(0).toString().trimmed() + QLatin1Char(' ') + rows.value(1).toString().trimmed();
    return holders;
}

void TfrmPrintOption::btnPrintLabelClick()
{
    const LabelOrientation orientation = rabV->isChecked() ? LabelOrientation::Vertical : LabelOrientation::Horizontal;
    // The batch list when the box is ticked and a list was chosen; else the department filter.
    std::optional<QStringList> batch;
    const QString batchText = m_selection.batchTicked ? storedBatchText() : QString();
    if (!batchText.trimmed().isEmpty()) {
        batch = pickers::parseBatchList(batchText);
        if (!batch) {
            plugin::playCue(qz::PlaySoundError);
            plugin::showSectionMessage("QZBasic", "BatchListInvalid", 16);
            return;
        }
    }
    // An empty holder list in the holder window prints nothing.
    if (!m_selection.holdersListed) {
        plugin::playCue(qz::PlaySoundError);
        plugin::showSectionMessage("QZBasic", "NoHolderToPrint", 64);
        return;
    }
    // The user's departments as they are now: a department taken from the user meanwhile gets
    // no label.
    const QStringList visible = pickers::loginUserRestriction(m_db);
    const ReportQuery query = cardLabelQuery(orientation, batch, m_selection.departmentNo, visible);
    // Every holder of the choice on service gets a label; without one, a blank preview would
    // say nothing.
    if (!hasLabel(query)) {
        plugin::playCue(qz::PlaySoundError);
        plugin::showSectionMessage("QZBasic", "NoLabelToPrint", 64);
        return;
    }
    // The holders whose type has no picture of this orientation are named before the labels
    // print, theirs without one.
    const QStringList leftOut =
        pictureMissing(labelPictureMissingQuery(orientation, batch, m_selection.departmentNo, visible));
    if (!leftOut.isEmpty())
        plugin::showSectionText("QZBasic",
                                plugin::sectionMessage("QZBasic", "LabelPictureMissing").arg(leftOut.join(QStringLiteral(", "))),
                                64);
    showHolderReport(cardLabelTemplate(orientation), query);
    accept();
}

void TfrmPrintOption::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, "QZBasic");
    plugin::playCue(qz::PlaySoundOpen);
}

} // namespace qz::personnel
