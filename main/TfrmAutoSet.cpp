#include "TfrmAutoSet.h"

#include "AutoImportDriver.h"
#include "ShellCalls.h"

#include "qz/accessimport/AutoImport.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace qzmain {

using namespace qz::accessimport;

TfrmAutoSet::TfrmAutoSet(QString programPath, AutoImportDriver* driver, QWidget* parent)
    : QWidget(parent), m_programPath(std::move(programPath)), m_driver(driver)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmAutoSet"));
    setWindowTitle(tr("Auto Import I/O Data Setting"));
    auto* layout = new QVBoxLayout(this);
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("pnlTime"));
    m_time->setAlignment(Qt::AlignCenter);
    m_time->setStyleSheet(QStringLiteral("background-color: darkred; color: white; font-weight: bold; padding: 4px;"));
    layout->addWidget(m_time);
    m_off = new QRadioButton(tr("Disable Activate auto import I/O data"), this);
    m_off->setObjectName(QStringLiteral("radDisAuto"));
    m_on = new QRadioButton(tr("Activate auto import I/O data"), this);
    m_on->setObjectName(QStringLiteral("radAuto"));
    layout->addWidget(m_off);
    layout->addWidget(m_on);
    auto* grid = new QGridLayout;
    m_errorPeriod = addPeriod(grid, "lblDBReConn", tr("DB Connect Error Interval(Min):"), "edtDBReConn",
                              kErrorPeriod.minimum, kErrorPeriod.maximum);
    m_datePeriod = addPeriod(grid, "lblDatePeriod", tr("Date Period(Day):"), "edtDatePeriod", kDatePeriod.minimum,
                             kDatePeriod.maximum);
    m_alarmPeriod = addPeriod(grid, "lblAlarmPeriod", tr("Alarm Period(sec):"), "edtAlarmPeriod", kAlarmPeriod.minimum,
                              kAlarmPeriod.maximum);
    m_period = addPeriod(grid, "lblPeriod", tr("Period(sec):"), "edtPeriod", kPeriod.minimum, kPeriod.maximum);
    layout->addLayout(grid);
    auto* commands = new QHBoxLayout;
    auto* save = new QPushButton(tr("Save Setting"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    auto* exit = new QPushButton(tr("Exit"), this);
    exit->setObjectName(QStringLiteral("btnExitNew"));
    commands->addStretch();
    commands->addWidget(save);
    commands->addWidget(exit);
    layout->addLayout(commands);
    connect(save, &QPushButton::clicked, this, &TfrmAutoSet::btnSaveClick);
    connect(exit, &QPushButton::clicked, this, [this] { closeWindowFrame(this); });
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &TfrmAutoSet::TimerTimer);
    resize(329, 281);
}

QSpinBox* TfrmAutoSet::addPeriod(QGridLayout* grid, const char* label, const QString& caption, const char* name,
                                 int minimum, int maximum)
{
    const int row = grid->rowCount();
    auto* text = new QLabel(caption, this);
    text->setObjectName(QLatin1String(label));
    auto* box = new QSpinBox(this);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    grid->addWidget(text, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

void TfrmAutoSet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    setupShellLanguage(this);
    const AutoImportSettings settings = readAutoImportSettings(qz::IniFile(m_programPath + QLatin1String("QZMain.ini")));
    (m_driver->isEnabled() ? m_on : m_off)->setChecked(true);
    m_errorPeriod->setValue(settings.errorPeriodMinutes);
    m_datePeriod->setValue(settings.datePeriodDays);
    m_alarmPeriod->setValue(settings.alarmPeriod);
    m_period->setValue(settings.periodSeconds);
    TimerTimer();
    m_clock->start();
    playSound(qz::PlaySoundOpen);
}

void TfrmAutoSet::TimerTimer()
{
    const QLocale locale;
    m_time->setText(locale.toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}

void TfrmAutoSet::btnSaveClick()
{
    AutoImportSettings settings;
    settings.enabled = m_on->isChecked();
    settings.errorPeriodMinutes = m_errorPeriod->value();
    settings.datePeriodDays = m_datePeriod->value();
    settings.alarmPeriod = m_alarmPeriod->value();
    settings.periodSeconds = m_period->value();
    qz::IniFile ini(m_programPath + QLatin1String("QZMain.ini"));
    writeAutoImportSettings(ini, settings);
    if (!ini.save()) {
        playSound(qz::PlaySoundError);
        selectShellLanguage(this);
        showMessage("AutoImportSaveError", "SystemMessage", 16);
        return;
    }
    m_driver->setEnabled(settings.enabled);
    playSound(qz::PlaySoundOk);
}

} // namespace qzmain
