// QZCom (placeholder until built).
#include "qz/ExportStubs.h"
#include "qz/ExportTypes.h"

QZ_EXPORT int SetGlobalFunction(void*, void*, void*, void*, void*, int) { return 1; }
QZ_EXPORT int SetADOConnection(QSqlDatabase*) { return 1; }
QZ_EXPORT int CheckFormStatus() { return 0; }

#define X(name, result, params)                                                                    \
    QZ_EXPORT result name params { return qz::defaultResult<result>(); }                           \
    QZ_CHECK_EXPORT(name);
#define XO X
#include "qz/exports/ComExports.def"
#undef XO
#undef X
