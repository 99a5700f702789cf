#pragma once
// The utility library's progress box ("frmProcess") as the user meets it during a run.
#include <QStringList>

#include <functional>

namespace qztest {

// Runs action (a click that starts a run) and presses the progress box's Cancel as soon as a
// box shows, once; true when Cancel was pressed.
bool cancelProgressDuring(const std::function<void()>& action);

// Runs action and tells whether a progress box showed while it ran.
bool progressShownDuring(const std::function<void()>& action);

// Runs action and returns the messages of the progress boxes that showed while it ran, each once,
// in the order they first showed.
QStringList progressMessagesDuring(const std::function<void()>& action);

} // namespace qztest
