#pragma once
// Progress boxes that callers open by handle while they go on working on the main thread.
#include <QDialog>
#include <QPointer>

#include <map>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qz::utility {

// A progress box: a message, a bar of a number of steps and, when it may be cancelled, a Cancel
// button. It blocks input to the other windows, so the events that the caller lets run during
// its work cannot start anything else. Cancel (also Escape or the close button) emits
// cancelRequested; a box without Cancel cannot be closed by the user.
class ProcessForm : public QDialog {
    Q_OBJECT
public:
    ProcessForm(int steps, const QString& message, bool cancellable, QWidget* parent);

    void setMessage(const QString& message);
    void advance(int steps);
    void setPosition(int position);

    void reject() override;

signals:
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_cancellable;
    QLabel* m_message;
    QProgressBar* m_bar;
};

// The open progress boxes by handle (1, 2, ...). Every update lets pending events run so that a
// click on Cancel arrives. A cancelled box closes at once; its handle keeps answering "cancelled"
// until CloseProcessForm, which the callers skip after a cancel.
class ProcessForms {
public:
    static ProcessForms& instance();

    int open(int steps, const QString& message, bool cancellable);
    void setMessage(int handle, const QString& message);
    void advance(int handle, int steps);
    void setPosition(int handle, int position);
    bool cancelled(int handle) const;
    void close(int handle);

private:
    struct Entry {
        QPointer<ProcessForm> form;
        bool cancelled = false;
    };
    ProcessForm* liveForm(int handle) const;

    std::map<int, Entry> m_entries;
    int m_lastHandle = 0;
};

} // namespace qz::utility
