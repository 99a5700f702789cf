#pragma once
// The whole program in a temporary folder: every deliverable of the shipped menu, the database
// made from the template, settings that keep the launch pads closed and the sounds off, and the
// main window started with an administrator logged in. Message boxes are scripted.
#include "EngineDatabase.h"
#include "LoginDriver.h"
#include "MainShell.h"
#include "MessageScript.h"
#include "ProgramFolder.h"
#include "TfrmQZMainKTR.h"

#include <QSqlDatabase>
#include <gtest/gtest.h>

#include <memory>

namespace qztest {

class WholeProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.copyFromApp({"QZCommon.so", "QZLanguage.so", "QZUserRight.so", "QZCom.so", "QZUtility.so",
                            "QZHolder.so", "QZBasic.so", "QZTimeAttendanceParameter.so", "QZTimeAttendanceShift.so",
                            "QZTimeAttendanceAbsence.so", "QZTimeAttendanceInput.so", "AccessImportPELVA.so",
                            "AccessImportGAVREL.so", "AccessImportTORMIX.so", "QZMdbReader", "QZMenuKTR.ini",
                            "QZLanguage.ini", "Language", "Image", "Report", "QZSource.db"});
        folder.copyFile(appDir() + "QZSource.db", "KELMAR.db");
        folder.writeFile("QZMain.ini", "[System]\nStartBox=0\nQuickStartBox=0\nPlaySound=0\n");
    }

    // Runs the statements (each ending a line with ";") on the folder's database.
    void seed(const QString& statements)
    {
        {
            QSqlDatabase site = QSqlDatabase::addDatabase("QSQLITE", "whole_program_site");
            site.setDatabaseName(folder.path() + "KELMAR.db");
            ASSERT_TRUE(site.open());
            QString error;
            ASSERT_TRUE(runScript(site, statements, &error)) << error.toStdString();
        }
        QSqlDatabase::removeDatabase("whole_program_site");
    }

    // The main window of the folder, started and logged in.
    std::unique_ptr<qzmain::TfrmQZMainKTR> startMain()
    {
        LoginDriver driver("admin", "correct horse");
        auto main = std::make_unique<qzmain::TfrmQZMainKTR>(folder.path());
        main->show();
        EXPECT_TRUE(waitFor([&] { return main->isStarted(); }));
        return main;
    }

    ProgramFolder folder;
    MessageScript script;
};

} // namespace qztest
