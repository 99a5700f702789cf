#pragma once
// A main database (a copy of the template) and source databases laid out like a product's
// tables, as SQLite files that the import reads through its source connection.
#include "EngineDatabase.h"

#include "qz/accessimport/SourceConnection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qztest {

// The reader program of the built program folder, for Access sources.
inline const QString kReaderProgram = QStringLiteral(QZ_TEST_APP_DIR "/QZMdbReader");

class ImportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_main.open());
        ASSERT_TRUE(m_folder.isValid());
    }

    static void script(QSqlDatabase& db, const char* text)
    {
        QString error;
        ASSERT_TRUE(runScript(db, QString::fromUtf8(text), &error)) << error.toStdString();
    }
    void mainScript(const char* text) { script(m_main.db(), text); }

    // An SQLite source file holding the script's tables and rows, opened through the build's
    // source connection as the import windows open it.
    QSqlDatabase& source(qz::accessimport::Build build, const char* text, const qz::accessimport::SourceTables& tables)
    {
        const QString file = m_folder.filePath(QStringLiteral("source%1.db").arg(m_sources.size()));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source-maker"));
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            script(db, text);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("source-maker"));
        qz::accessimport::SourceSettings settings;
        settings.path = file;
        m_sources.push_back(qz::accessimport::makeSourceConnection(build, settings, kReaderProgram, tables));
        QString error;
        EXPECT_TRUE(m_sources.back()->open(&error)) << error.toStdString();
        return m_sources.back()->db();
    }

    QStringList rows(const char* sql) { return queryRows(m_main.db(), QString::fromUtf8(sql)); }

    EngineDatabase m_main;
    QTemporaryDir m_folder;
    std::vector<std::unique_ptr<qz::accessimport::SourceConnection>> m_sources;
};

} // namespace qztest
