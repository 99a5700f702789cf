#pragma once
// The start box: eight buttons for the programs a new site starts with, shown at start unless
// [System] StartBox in QZMain.ini is "0".
#include "LaunchPad.h"

namespace qzmain {

class TfrmStartBox : public LaunchPad {
    Q_OBJECT
public:
    explicit TfrmStartBox(ShellContext& shell, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    // Escape closes the box.
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace qzmain
