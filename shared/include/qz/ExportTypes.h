#pragma once
// Function-pointer types of every export that the suite binds by name, generated from the
// lists in exports/*.def. A library that provides these exports checks its definitions
// against them with QZ_CHECK_EXPORTS; the binders declare their pointers from them.
#include <cstdint>

class QWidget;
class QSqlDatabase;
class QSqlQueryModel;
class QDate;

namespace qz::types {
#define X(name, result, params) using name##_t = result(*) params;
#define XO X
#include "qz/exports/CommonExports.def"
#include "qz/exports/LanguageExports.def"
#include "qz/exports/UserRightExports.def"
#include "qz/exports/UtilityExports.def"
#include "qz/exports/ComExports.def"
#undef XO
#undef X

// The plug-in protocol that every module of the suite exports.
using SetGlobalFunction_t = int (*)(void* common, void* language, void* userRight, void* com,
                                    void* utility, int reserved);
using SetADOConnection_t = int (*)(QSqlDatabase* connection);
using CheckFormStatus_t = int (*)();
} // namespace qz::types

// Marks a function as an export of the library being built.
#define QZ_EXPORT extern "C" __attribute__((visibility("default")))

// Fails the build when an export's definition differs from the type the binders use.
#define QZ_CHECK_EXPORT(name)                                                                      \
    static_assert(std::is_same_v<decltype(&::name), qz::types::name##_t>,                          \
                  "export " #name " does not match its bound type")
