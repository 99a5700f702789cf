#pragma once
// The progress box the start-up shows while it opens and converts the databases: a bar that
// cycles from 0 to 50 on its timer, always on top.
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

namespace qzmain {

class TfrmProcess : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximum = 50;

    explicit TfrmProcess(QWidget* parent = nullptr);

    QProgressBar* pbProcess() const { return m_pbProcess; }
    // 100 ms, stopped at creation; the main window starts it after showing the box.
    QTimer* tmrProcess() const { return m_tmrProcess; }
    void startProcessTimer();

    // One step of the bar; on reaching the maximum it starts again at 0.
    void tmrProcessTimer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_pnMsg;
    QProgressBar* m_pbProcess;
    QTimer* m_tmrProcess;
};

} // namespace qzmain
