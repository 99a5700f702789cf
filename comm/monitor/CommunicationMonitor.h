#pragma once
// The communication monitor: the one window of the device library. It exists while the
// communication is open, hidden until a host asks to see it; then it shows every loaded device
// with its live counters, the ports, each transport's counters, the links of the TCP server
// port and the notices of the event store, refreshed every 50 ms while it is visible. Its
// "Poll Pause" box sets the engine's poll pause flag.
#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace qz::com {
class Engine;
}

class TfrmCommunicationMonitor final : public QWidget {
public:
    // The monitor, hidden, in a host with widgets whose window thread calls; none otherwise
    // (a host without widgets simply has no monitor).
    static TfrmCommunicationMonitor* create(qz::com::Engine& engine);

    // Shows the window and starts the refresh.
    void showMonitor();

    // Notices kept in the list; older ones scroll away.
    static constexpr int kMaxNoticeLines = 500;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit TfrmCommunicationMonitor(qz::com::Engine& engine);

    void pnCtrlClick();
    void chkPauseClick();
    void tmrShowTimer();

    void showDevices();
    void showTransports();
    void showServerLinks();
    void showNotices();

    qz::com::Engine& m_engine;
    QListWidget* lstDevice;
    QListWidget* lstDeviceStatus;
    QListWidget* lstDevicePort;
    QListWidget* lstCOMPort;
    QLabel* pnDevice;
    QListWidget* lstTCPServer;
    QListWidget* lstServer;
    QListWidget* lstNetID;
    QListWidget* lstNetAddr;
    QListWidget* lstNetBuf;
    QListWidget* lstTCPClient;
    QListWidget* lstNotice;
    QPushButton* pnCtrl;
    QCheckBox* chkPause;
    QLabel* pnTest;
    QLabel* pnErr;
    QTimer* tmrShow;
};
