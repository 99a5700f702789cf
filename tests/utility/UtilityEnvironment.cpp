#include "UtilityEnvironment.h"

#include "ProgramFolder.h"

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
        m_folder = std::make_unique<qztest::ProgramFolder>();
        m_folder->copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUtility.so", "QZLanguage.ini", "Language"});
        m_folder->copyFile(qztest::appDir() + "QZSource.db", "KELMAR.db");

        const QString folder = m_folder->path();
        m_common = std::make_unique<qztest::Library>(folder + "QZCommon.so");
        m_language = std::make_unique<qztest::Library>(folder + "QZLanguage.so");
        m_utility = std::make_unique<qztest::Library>(folder + "QZUtility.so");
        ASSERT_TRUE(m_common->loaded()) << m_common->error();
        ASSERT_TRUE(m_language->loaded()) << m_language->error();
        ASSERT_TRUE(m_utility->loaded()) << m_utility->error();

        for (const qztest::Library* library : {m_common.get(), m_language.get(), m_utility.get()}) {
            auto bind = library->symbol<qz::types::SetGlobalFunction_t>("SetGlobalFunction");
            ASSERT_NE(bind, nullptr);
            bind(m_common->handle(), m_language->handle(), nullptr, nullptr, m_utility->handle(), 0);
        }
        m_common->symbol<qz::types::SetProgramPath_t>("SetProgramPath")(folder.toUtf8().constData());
        m_language->symbol<qz::types::LoadLanguage_t>("LoadLanguage")();

#define X(name, result, params)                                                                    \
    exports.name = m_utility->symbol<qz::types::name##_t>(#name);                                  \
    ASSERT_NE(exports.name, nullptr) << #name;
#include "qz/exports/UtilityExports.def"
#undef X

        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kConnectionName);
        db.setDatabaseName(folder + "KELMAR.db");
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("CREATE TABLE People (Id INTEGER PRIMARY KEY, Name VARCHAR(50), "
                               "City VARCHAR(50), Age INTEGER, Photo BLOB)"));
        ASSERT_TRUE(query.exec("INSERT INTO People (Id, Name, City, Age) VALUES "
                               "(1, 'Ann Smith', 'Paris', 34), (2, 'O''Brien', 'Dublin', 41), "
                               "(3, 'Brien', 'Dublin', 19), (4, 'O''Neil', 'Cork', 28), "
                               "(5, '100% Jones', 'Paris', 52)"));
        m_connection = std::make_unique<QSqlDatabase>(db);
        auto lend = m_utility->symbol<qz::types::SetADOConnection_t>("SetADOConnection");
        ASSERT_EQ(lend(m_connection.get()), 1);
    }

    void TearDown() override
    {
        // The library's windows go before the library does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_connection.reset();
        QSqlDatabase::removeDatabase(kConnectionName);
        m_utility.reset();
        m_language.reset();
        m_common.reset();
        m_folder.reset();
    }

    UtilityExports exports;

private:
    std::unique_ptr<qztest::ProgramFolder> m_folder;
    std::unique_ptr<qztest::Library> m_common;
    std::unique_ptr<qztest::Library> m_language;
    std::unique_ptr<qztest::Library> m_utility;
    std::unique_ptr<QSqlDatabase> m_connection;
};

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
        if (!dialog || dialog->objectName() != objectName)
            return;
        m_timer->stop();
        m_ran = true;
        act(*dialog);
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
