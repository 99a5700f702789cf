// QZCommon (placeholder until built).
#include "qz/Binders.h"
#include "qz/ExportStubs.h"
#include "qz/ExportTypes.h"

#include <QSqlDatabase>

namespace {
QSqlDatabase* g_connection = nullptr;
}

QZ_EXPORT int SetGlobalFunction(void* common, void* language, void* userRight, void* com,
                                void* utility, int /*reserved*/)
{
    qz::StoreHandlesAndBind(common, language, userRight, com, utility);
    return 1;
}

QZ_EXPORT int SetADOConnection(QSqlDatabase* connection)
{
    g_connection = connection;
    return 1;
}

#define X(name, result, params)                                                                    \
    QZ_EXPORT result name params { return qz::defaultResult<result>(); }                           \
    QZ_CHECK_EXPORT(name);
#include "qz/exports/CommonExports.def"
#undef X
