/*
 * Loads the utility library once for the whole test program, resolves its exports and creates the
 * People table on the shared connection. The environment registers itself during static
 * initialisation and gtest calls its SetUp() before the first test, so utility() and database()
 * are meant for running tests, not for static initialisers. ModalScript works beside it: a timer
 * polls for a modal dialog while the test is blocked in the call that shows it.
 */
#include "UtilityEnvironment.h"

#include "UtilityLibraryFolder.h"

#include <QApplication>
#include <QDialog>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace utilitytest {

namespace {

const QString kConnectionName = QStringLiteral("utility_tests");

class UtilityEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_loaded = std::make_unique<qztest::UtilityLibraryFolder>(kConnectionName);
// Expands once per export in the .def file. The ASSERT leaves SetUp() at the first symbol that
// cannot be resolved, before the table is made.
#define X(name, result, params)                                                                    \
    exports.name = m_loaded->utility().symbol<qz::types::name##_t>(#name);                         \
    ASSERT_NE(exports.name, nullptr) << #name;
#include "qz/exports/UtilityExports.def"
#undef X
        QSqlQuery query(m_loaded->database());
        ASSERT_TRUE(query.exec("CREATE TABLE People (Id INTEGER PRIMARY KEY, Name VARCHAR(50), "
                               "City VARCHAR(50), Age INTEGER, Photo BLOB)"));
        ASSERT_TRUE(query.exec("INSERT INTO People (Id, Name, City, Age) VALUES "
                               "(1, 'Ann Smith', 'Paris', 34), (2, 'O''Brien', 'Dublin', 41), "
                               "(3, 'Brien', 'Dublin', 19), (4, 'O''Neil', 'Cork', 28), "
                               "(5, '100% Jones', 'Paris', 52)"));
    }

    void TearDown() override { m_loaded.reset(); }

    UtilityExports exports;

private:
    std::unique_ptr<qztest::UtilityLibraryFolder> m_loaded;
};

// gtest owns and deletes the environment; this pointer only gives access to it.
UtilityEnvironment* const g_environment =
    static_cast<UtilityEnvironment*>(::testing::AddGlobalTestEnvironment(new UtilityEnvironment));

} // namespace

const UtilityExports& utility()
{
    return g_environment->exports;
}

QSqlDatabase database()
{
    return QSqlDatabase::database(kConnectionName);
}

ModalScript::ModalScript(const QString& objectName, std::function<void(QDialog&)> act)
    : m_timer(new QTimer)
{
    m_timer->setInterval(0);
    QObject::connect(m_timer, &QTimer::timeout, [this, objectName, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // No modal dialog yet, or a different one: the timer keeps running and looks again.
        if (!dialog || dialog->objectName() != objectName)
            return;
        // Stopped before act runs, since act may process events and a further timeout would enter
        // it a second time.
        m_timer->stop();
        m_ran = true;
        act(*dialog);
        // act may have closed the dialog itself; only one still open is rejected.
        if (dialog->isVisible())
            dialog->reject();
    });
    m_timer->start();
}

ModalScript::~ModalScript()
{
    delete m_timer;
}

} // namespace utilitytest
