#include "ReportEnvironment.h"

#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <memory>

namespace reportstest {

namespace {

const QString kConnectionName = QStringLiteral("reports_tests");

class ReportEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_folder = std::make_unique<qztest::ProgramFolder>();
        m_folder->copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUtility.so", "QZLanguage.ini", "Language", "Report"});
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
        exports.AddReportParameter = m_utility->symbol<decltype(exports.AddReportParameter)>("AddReportParameter");
        ASSERT_NE(exports.AddReportParameter, nullptr);

        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kConnectionName);
        db.setDatabaseName(folder + "KELMAR.db");
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("CREATE TABLE Staff (Id INTEGER PRIMARY KEY, Name VARCHAR(40), Dept VARCHAR(20), "
                               "Minutes INTEGER, Hired DATE, Photo BLOB)"));
        ASSERT_TRUE(query.exec("INSERT INTO Staff (Id, Name, Dept, Minutes, Hired) VALUES "
                               "(1, 'Ann', 'D1', 480, '2024-01-05'), (2, 'O''Brien', 'D1', 75, '2024-01-31'), "
                               "(3, 'Cho', 'D2', 30, '2024-02-01'), (4, 'Dee', 'D2', 120, '2023-12-31')"));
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

    ReportExports exports;
    std::unique_ptr<qztest::ProgramFolder> m_folder;
    std::unique_ptr<qztest::Library> m_utility;

private:
    std::unique_ptr<qztest::Library> m_common;
    std::unique_ptr<qztest::Library> m_language;
    std::unique_ptr<QSqlDatabase> m_connection;
};

ReportEnvironment* const g_environment =
    static_cast<ReportEnvironment*>(::testing::AddGlobalTestEnvironment(new ReportEnvironment));

} // namespace

const ReportExports& utility()
{
    return g_environment->exports;
}

QSqlDatabase database()
{
    return QSqlDatabase::database(kConnectionName);
}

void* utilityHandle()
{
    return g_environment->m_utility->handle();
}

QString programFolder()
{
    return g_environment->m_folder->path();
}

void writeTemplate(const QString& name, const QByteArray& text)
{
    g_environment->m_folder->writeFile("Report/" + name, text);
}

ReportOutput::ReportOutput()
{
    qputenv("QZ_REPORT_OUTPUT", QFile::encodeName(m_dir.path()));
}

ReportOutput::~ReportOutput()
{
    qunsetenv("QZ_REPORT_OUTPUT");
}

bool ReportOutput::hasDump(const QString& base) const
{
    return QFile::exists(m_dir.filePath(base + ".json"));
}

QJsonObject ReportOutput::dump(const QString& base) const
{
    QFile file(m_dir.filePath(base + ".json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList ReportOutput::pageTexts(const QString& base, int page) const
{
    QStringList texts;
    for (const QJsonValue& text : dump(base).value("pages").toArray().at(page).toArray())
        texts << text.toString();
    return texts;
}

bool ReportOutput::hasPdf(const QString& base) const
{
    QFile file(m_dir.filePath(base + ".pdf"));
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

} // namespace reportstest
