/*
 * Prepares one program folder, one loaded library and one database connection before the first
 * test and drops them after the last. The free functions reach these through g_environment, so
 * their results are usable only between its SetUp and TearDown. ReportOutput works per test
 * instead: while it lives, QZ_REPORT_OUTPUT names its temporary folder, and its methods read back
 * the JSON dump and the PDF that a report leaves there.
 */
#include "ReportEnvironment.h"

#include "UtilityLibraryFolder.h"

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
        m_loaded = std::make_unique<qztest::UtilityLibraryFolder>(kConnectionName, QStringList{"Report"});
        const qztest::Library& library = m_loaded->utility();
// Expands once for each entry of the list file: the symbol is looked up under the entry's own name
// and a missing one stops the setup. A new entry there needs no change here.
#define X(name, result, params)                                                                    \
    exports.name = library.symbol<qz::types::name##_t>(#name);                                     \
    ASSERT_NE(exports.name, nullptr) << #name;
#include "qz/exports/UtilityExports.def"
#undef X
        exports.AddReportParameter = library.symbol<decltype(exports.AddReportParameter)>("AddReportParameter");
        ASSERT_NE(exports.AddReportParameter, nullptr);

        QSqlQuery query(m_loaded->database());
        ASSERT_TRUE(query.exec("CREATE TABLE Staff (Id INTEGER PRIMARY KEY, Name VARCHAR(40), Dept VARCHAR(20), "
                               "Minutes INTEGER, Hired DATE, Photo BLOB)"));
        // Tests count on these values: the Minutes add up to 705, the hiring dates lie on and just
        // outside January 2024, and Photo stays NULL.
        ASSERT_TRUE(query.exec("INSERT INTO Staff (Id, Name, Dept, Minutes, Hired) VALUES "
                               "(1, 'Ann', 'D1', 480, '2024-01-05'), (2, 'O''Brien', 'D1', 75, '2024-01-31'), "
                               "(3, 'Cho', 'D2', 30, '2024-02-01'), (4, 'Dee', 'D2', 120, '2023-12-31')"));
    }

    void TearDown() override { m_loaded.reset(); }

    ReportExports exports;
    std::unique_ptr<qztest::UtilityLibraryFolder> m_loaded;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership and
// deletes the object, so it must not be deleted here.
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
    return g_environment->m_loaded->utility().handle();
}

QString programFolder()
{
    return g_environment->m_loaded->folder().path();
}

void writeTemplate(const QString& name, const QByteArray& text)
{
    g_environment->m_loaded->folder().writeFile("Report/" + name, text);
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
    // Text that is not valid JSON gives an empty object, the same as a missing file; hasDump tells
    // whether the file exists.
    return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList ReportOutput::pageTexts(const QString& base, int page) const
{
    QStringList texts;
    // A page that the dump lacks gives an empty list, not an error.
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
