#pragma once
// The settings of the automatic import: on or off, and its periods, each kept within its range
// while it is typed; Save writes them into [System] of QZMain.ini and switches the import at
// once.
#include <QWidget>

class QGridLayout;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace qzmain {

class AutoImportDriver;

class TfrmAutoSet : public QWidget {
    Q_OBJECT
public:
    TfrmAutoSet(QString programPath, AutoImportDriver* driver, QWidget* parent = nullptr);

    void btnSaveClick();
    void TimerTimer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSpinBox* addPeriod(QGridLayout* grid, const char* label, const QString& caption, const char* name,
                        int minimum, int maximum);

    QString m_programPath;
    AutoImportDriver* m_driver;
    bool m_shown = false;
    QLabel* m_time = nullptr;
    QRadioButton* m_off = nullptr;
    QRadioButton* m_on = nullptr;
    QSpinBox* m_errorPeriod = nullptr;
    QSpinBox* m_datePeriod = nullptr;
    QSpinBox* m_alarmPeriod = nullptr;
    QSpinBox* m_period = nullptr;
    QTimer* m_clock = nullptr;
};

} // namespace qzmain
