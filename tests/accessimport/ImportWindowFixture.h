#pragma once
// One build of the access-data import as the main program runs it, its windows found by name
// and its source files written as SQLite files laid out like the product's tables.
#include "EngineDatabase.h"
#include "PluginFixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTimer>

namespace qztest {

class ImportWindowFixture : public PluginTest {
protected:
    // library: the build's plug-in file ("AccessImportGAVREL.so").
    using PluginTest::PluginTest;

    // An SQLite file holding the script's tables and rows.
    static void writeSourceFile(const QString& path, const char* script)
    {
        {
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source-file"));
            file.setDatabaseName(path);
            ASSERT_TRUE(file.open());
            QString error;
            ASSERT_TRUE(runScript(file, QString::fromUtf8(script), &error)) << error.toStdString();
            file.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("source-file"));
    }

    // Runs a program of the build and returns its window.
    QWidget* open(const char* entry, const char* name)
    {
        EXPECT_EQ(run(entry), 1);
        QWidget* form = window(name);
        EXPECT_NE(form, nullptr);
        return form;
    }

    // The settings window's test failed: one error box saying the source cannot be opened, and
    // Save stays hidden.
    void expectTestRefused(QWidget* form)
    {
        ASSERT_EQ(script->shown().size(), 1u);
        EXPECT_TRUE(script->shown().back().messageText.startsWith("The source database cannot be opened"));
        EXPECT_EQ(script->shown().back().flags, 16);
        EXPECT_TRUE(form->findChild<QPushButton*>("btnSaveAccess")->isHidden());
    }

    // The program ini holds the build's settings section and none of the plain texts.
    void expectStoredEncoded(const char* section, const QStringList& plainTexts)
    {
        const QString ini = readTextFile(folder->path() + "QZMain.ini");
        EXPECT_TRUE(ini.contains(QStringLiteral("[%1]").arg(QLatin1String(section))));
        for (const QString& plain : plainTexts)
            EXPECT_FALSE(ini.contains(plain)) << plain.toStdString();
    }

    // The counts panel of an import window's status bar.
    static QString status(QWidget* form) { return form->findChild<QLabel*>("sbInfo")->text(); }
};

} // namespace qztest
