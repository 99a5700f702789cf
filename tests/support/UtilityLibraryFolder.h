/*
 * Builds a runnable program folder for tests: it stages the files, loads the three libraries,
 * tells each about the others and only then calls into them. The constructor does all of this in
 * one pass, so a constructed object already has its libraries bound and its database lent. The
 * destructor goes backwards, giving up the database connection before it lets go of the libraries.
 */
#pragma once
// QZCommon, QZLanguage and QZUtility loaded from a temporary program folder and handed their
// handles the way the main program does, with a QSQLITE connection to a copy of the template
// database lent to the utility library. Throws when something cannot be loaded.
#include "ProgramFolder.h"

#include "qz/ExportTypes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSqlDatabase>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace qztest {

class UtilityLibraryFolder {
public:
    UtilityLibraryFolder(const QString& connectionName, const QStringList& extraFiles = {})
        : m_connectionName(connectionName)
    {
        m_folder.copyFromApp(QStringList{"QZCommon.so", "QZLanguage.so", "QZUtility.so", "QZLanguage.ini", "Language"}
                             + extraFiles);
        m_folder.copyFile(appDir() + "QZSource.db", "KELMAR.db");
        const QString path = m_folder.path();
        m_common = std::make_unique<Library>(path + "QZCommon.so");
        m_language = std::make_unique<Library>(path + "QZLanguage.so");
        m_utility = std::make_unique<Library>(path + "QZUtility.so");
        // All three libraries are loaded before the first bind, because each call passes the
        // handles of all of them, the library's own included.
        for (const Library* library : {m_common.get(), m_language.get(), m_utility.get()}) {
            if (!library->loaded())
                throw std::runtime_error("cannot load: " + library->error());
            const auto bind = library->symbol<qz::types::SetGlobalFunction_t>("SetGlobalFunction");
            if (!bind)
                throw std::runtime_error("a library lacks SetGlobalFunction");
            bind(m_common->handle(), m_language->handle(), nullptr, nullptr, m_utility->handle(), 0);
        }
        m_common->symbol<qz::types::SetProgramPath_t>("SetProgramPath")(path.toUtf8().constData());
        m_language->symbol<qz::types::LoadLanguage_t>("LoadLanguage")();

        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_connectionName);
        db.setDatabaseName(path + "KELMAR.db");
        if (!db.open())
            throw std::runtime_error("cannot open the test database");
        // The library is handed the address of this object, so it lives on the heap and stays
        // there until the destructor. It shares the connection opened through db.
        m_connection = std::make_unique<QSqlDatabase>(db);
        const auto lend = m_utility->symbol<qz::types::SetADOConnection_t>("SetADOConnection");
        if (!lend || lend(m_connection.get()) != 1)
            throw std::runtime_error("the utility library refused the connection");
    }

    ~UtilityLibraryFolder()
    {
        // The library's windows go before the library does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Qt expects no QSqlDatabase object to refer to a connection when it is removed, so ours
        // goes first. Copies obtained from database() must be gone by then too.
        m_connection.reset();
        QSqlDatabase::removeDatabase(m_connectionName);
        m_utility.reset();
        m_language.reset();
        m_common.reset();
    }

    UtilityLibraryFolder(const UtilityLibraryFolder&) = delete;
    UtilityLibraryFolder& operator=(const UtilityLibraryFolder&) = delete;

    const ProgramFolder& folder() const { return m_folder; }
    const Library& utility() const { return *m_utility; }
    QSqlDatabase database() const { return *m_connection; }

private:
    QString m_connectionName;
    // Declared before the libraries so that, if the constructor throws, they are destroyed before
    // the folder they came from.
    ProgramFolder m_folder;
    std::unique_ptr<Library> m_common;
    std::unique_ptr<Library> m_language;
    std::unique_ptr<Library> m_utility;
    std::unique_ptr<QSqlDatabase> m_connection;
};

} // namespace qztest
