#pragma once
// The quick-flow box: eighteen buttons along the daily attendance work. It closes itself as
// soon as it is shown when [System] QuickStartBox in QZMain.ini is "0"; the main window writes
// "1" before it opens the box on request, and toggles it by isOpen().
#include "LaunchPad.h"

namespace qzmain {

class TfrmKTRQuickFlow : public LaunchPad {
    Q_OBJECT
public:
    explicit TfrmKTRQuickFlow(ShellContext& shell, QWidget* parent = nullptr);

    // True from a show that keeps the box open until the box closes.
    bool isOpen() const { return m_open; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_open = false;
};

} // namespace qzmain
