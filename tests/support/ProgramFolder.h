#pragma once
// A temporary program folder for one test: copies of built deliverables and shipped files from
// the assembled program folder, plus whatever files the test writes.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <string>

namespace qztest {

// The assembled program folder of the build (build/app/), ending with "/".
QString appDir();
// A folder of test-only modules (fakes), ending with "/".
QString fakeModuleDir();

class ProgramFolder {
public:
    ProgramFolder();
    // Program folder path, ending with "/".
    QString path() const;
    // Copies files (relative names) from the assembled program folder.
    void copyFromApp(const QStringList& names) const;
    // Copies a file from another folder under a new name.
    void copyFile(const QString& source, const QString& targetName) const;
    void writeFile(const QString& name, const QByteArray& content) const;
    QByteArray readFile(const QString& name) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// A dlopen()ed library, closed when the object goes away.
class Library {
public:
    explicit Library(const QString& file);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    bool loaded() const { return m_handle != nullptr; }
    void* handle() const { return m_handle; }
    std::string error() const { return m_error; }
    template <typename F>
    F symbol(const char* name) const
    {
        return reinterpret_cast<F>(m_handle ? dlsym(m_handle, name) : nullptr);
    }

private:
    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace qztest
