#pragma once
// QZCommon and QZLanguage copied into a test's program folder, loaded with dlopen and handed
// their handles the way the suite's loader does, with every export bound by name.
#include "ProgramFolder.h"

#include "qz/ExportTypes.h"

#include <QString>

#include <memory>
#include <stdexcept>

namespace qztest {

struct CommonApi {
#define X(name, result, params) qz::types::name##_t name = nullptr;
#include "qz/exports/CommonExports.def"
#undef X
};

struct LanguageApi {
#define X(name, result, params) qz::types::name##_t name = nullptr;
#include "qz/exports/LanguageExports.def"
#undef X
};

class PlatformLibraries {
public:
    // Loads the libraries from folder (which must hold copies of them), hands both the handles,
    // sets the program path and loads the language. Throws when a library or export is missing.
    explicit PlatformLibraries(const ProgramFolder& folder)
        : m_common(std::make_unique<Library>(folder.path() + QStringLiteral("QZCommon.so")))
        , m_language(std::make_unique<Library>(folder.path() + QStringLiteral("QZLanguage.so")))
    {
        if (!m_common->loaded() || !m_language->loaded())
            throw std::runtime_error("cannot load: " + m_common->error() + m_language->error());
        bool complete = true;
#define X(name, result, params)                                                                    \
    common.name = m_common->symbol<qz::types::name##_t>(#name);                                    \
    complete = complete && common.name;
#include "qz/exports/CommonExports.def"
#undef X
#define X(name, result, params)                                                                    \
    language.name = m_language->symbol<qz::types::name##_t>(#name);                                \
    complete = complete && language.name;
#include "qz/exports/LanguageExports.def"
#undef X
        for (const Library* library : {m_common.get(), m_language.get()}) {
            const auto handshake = library->symbol<qz::types::SetGlobalFunction_t>("SetGlobalFunction");
            const auto lend = library->symbol<qz::types::SetADOConnection_t>("SetADOConnection");
            complete = complete && handshake && lend
                && handshake(m_common->handle(), m_language->handle(), nullptr, nullptr, nullptr, 0) == 1
                && lend(nullptr) == 1;
        }
        if (!complete)
            throw std::runtime_error("an export of QZCommon or QZLanguage is missing or failed");
        common.SetProgramPath(folder.path().toUtf8().constData());
        language.LoadLanguage();
    }

    // A lookup export of QZLanguage by name (GetMessageString, GetFormString, ...).
    using Lookup = const char* (*)(const char* key);
    Lookup languageLookup(const char* name) const { return m_language->symbol<Lookup>(name); }

    CommonApi common;
    LanguageApi language;

private:
    std::unique_ptr<Library> m_common;
    std::unique_ptr<Library> m_language;
};

// A program folder with copies of both libraries.
inline void copyPlatformLibraries(const ProgramFolder& folder)
{
    folder.copyFromApp({QStringLiteral("QZCommon.so"), QStringLiteral("QZLanguage.so")});
}

// Small languages of the tests' own: English with the sections QZAlpha and QZBeta and a window
// group "frmSample", and Deutsch with part of QZAlpha only.
inline void writeSampleLanguages(const ProgramFolder& folder)
{
    folder.writeFile(QStringLiteral("Language/English/Language.ini"),
                     "[Font]\nName=DejaVu Serif\nSize=11\nCharset=0\nStyle=3\nColor=0x0000FF\n"
                     "[Functions]\nAddMode=Add Mode\n"
                     "[Tables]\nHolderNo=Holder Number\n"
                     "[Programs]\nTimeAttendanceAnalyzeB=Analyse Attendance\n"
                     "[Assign]\nShift=Shift Assignment\n"
                     "[Messages]\nSystemMessage=System Message\nSystemError=System Error\n"
                     "Shared=Shared message\nOverridden=Shared version\n"
                     "[Forms]\nSharedForm=Shared form text\n");
    folder.writeFile(QStringLiteral("Language/English/QZAlpha.ini"),
                     "[Messages]\nGreeting=Hello from Alpha\nOverridden=Alpha version\nPadded=\" and more \"\nQuoted=say \"hi\"\n"
                     "[Forms]\nTitle=Alpha title\n"
                     "[frmSample]\nCaption=Sample Window\nbtnSave=&Save\nbtnSave.Hint=Save the record\n"
                     "labName=Name:\ngrpData=Data\nchkActive=Active\nactPrint=Print\n"
                     "actPrint.Hint=Print the list\ntabGeneral=General\n"
                     "tabGeneral.Hint=General settings\nedtName.Hint=Type the name\n");
    folder.writeFile(QStringLiteral("Language/English/QZBeta.ini"),
                     "[Messages]\nGreeting=Hello from Beta\n");
    folder.writeFile(QStringLiteral("Language/Deutsch/Language.ini"),
                     "[Messages]\nSystemMessage=Systemmeldung\n");
    folder.writeFile(QStringLiteral("Language/Deutsch/QZAlpha.ini"),
                     "[Messages]\nGreeting=Hallo von Alpha\n");
}

} // namespace qztest
