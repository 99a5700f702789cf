#pragma once
// QZUserRight as the main program uses it: copied with QZCommon, QZLanguage and the language
// texts into a fresh temporary program folder per test, loaded with dlopen, bound through
// SetGlobalFunction and lent a connection to a copy of the template database. A fresh copy of
// the library per test means a fresh login state. Message boxes are scripted and recorded.
#include "MessageScript.h"
#include "ProgramFolder.h"

#include "qz/ExportTypes.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>

class QWidget;

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace userrighttest {

struct UserRightExports {
#define X(name, result, params) qz::types::name##_t name = nullptr;
#include "qz/exports/UserRightExports.def"
#undef X
    qz::types::CheckFormStatus_t CheckFormStatus = nullptr;
    int (*ShowUserRightForm)() = nullptr;
};

// Runs queued steps on the modal dialogs the code under test opens, one step per dialog shown
// or per time a dialog stays open after a step. A step names the dialog it expects; a dialog
// that is unexpected or left open after the last step is rejected and reported as a failure, so
// a test never hangs.
class ModalDriver {
public:
    using Step = std::function<void(QWidget& dialog)>;
    ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    ModalDriver& then(const QString& dialogName, Step step);
    bool finished() const { return m_steps.empty(); }

private:
    void poll();

    std::deque<std::pair<QString, Step>> m_steps;
    QTimer m_timer;
};

// Steps and helpers that find controls by object name.
void setText(QWidget& form, const char* name, const QString& text);
void click(QWidget& form, const char* name);
ModalDriver::Step typeLogin(const QString& userId, const QString& password);
ModalDriver::Step typeNewUser(const QString& userId, const QString& name, const QString& password,
                              const QString& confirmation);
ModalDriver::Step cancel();

class UserRightTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a user with a real argon2id hash of the password.
    void addUser(const QString& id, const QString& name, const QString& password, bool administrator);
    void addRight(const QString& userId, const QString& programCode, int mask);
    // Logs in through ShowLoginForm; false when the login did not succeed.
    bool logIn(const QString& userId, const QString& password);
    // Runs one statement on the test's connection; fails the test on an error.
    void exec(const QString& sql);
    // The rows of a query, each row's columns joined by "|".
    QStringList rows(const QString& sql);
    // The message keys of the boxes shown so far.
    QStringList shownMessages() const;

    std::unique_ptr<qztest::ProgramFolder> folder;
    std::unique_ptr<qztest::MessageScript> script;
    QSqlDatabase db;
    UserRightExports api;

private:
    std::unique_ptr<qztest::Library> m_common;
    std::unique_ptr<qztest::Library> m_language;
    std::unique_ptr<qztest::Library> m_userRight;
};

} // namespace userrighttest
