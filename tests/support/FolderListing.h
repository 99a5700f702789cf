#pragma once
// For the file dialogs, which must list a folder without reading the files in it: a file that
// tells whether anything opened it (the kernel's inotify), the next file dialog cancelled once it
// lists a file, and the next file dialog answered as a user does.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QString>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

namespace qztest {

// Answers the next file dialog as a user does: once it is up, check (if given) sees it, the path
// is typed into its name box and the dialog is accepted without the dialog's own checks, so a
// path the dialog would refuse reaches the window too. Typing the name avoids the race of
// choosing a file while the dialog still loads its folder.
inline void answerFileDialog(const QString& path, std::function<void(QFileDialog*)> check = {})
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path, check] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name || !name->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        if (check)
            check(dialog);
        name->setText(path);
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    });
    poll->start();
}

class FileOpenWatch {
public:
    explicit FileOpenWatch(const QString& path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~FileOpenWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    bool watching() const { return m_watch >= 0; }
    // Whether the file was opened since the watch began.
    bool opened()
    {
        char events[4096];
        while (read(m_fd, events, sizeof events) > 0)
            m_opened = true;
        return m_opened;
    }

private:
    int m_fd;
    int m_watch = -1;
    bool m_opened = false;
};

// Cancels the next file dialog once it lists the file name in its folder (its type named by
// then). A dialog that never lists it is cancelled after a generous wait, with a failure, instead
// of holding the test.
inline void cancelOnceListed(const QString& name)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, name] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* list = dialog ? dialog->findChild<QListView*>(QStringLiteral("listView")) : nullptr;
        if (!list || !list->model())
            return;
        bool listed = false;
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()) && !listed; ++row)
            listed = list->model()->index(row, 0, list->rootIndex()).data().toString() == name;
        if (!listed && waited.elapsed() < 30000)
            return;
        poll->stop();
        poll->deleteLater();
        if (!listed)
            ADD_FAILURE() << "the dialog never listed " << name.toStdString();
        dialog->reject();
    });
    poll->start();
}

} // namespace qztest
