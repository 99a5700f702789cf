#pragma once
// This deliverable's copy of the five module handles and of the export pointers of the outside
// libraries and QZCom. Every pointer is null until its binder ran; a caller never calls a null
// pointer and tests an optional one first.
#include "qz/ExportTypes.h"
#include "qz/ModuleHandles.h"

#include <QString>

namespace qz {

extern ModuleHandles g_modules;

#define X(name, result, params) extern types::name##_t name;
#define XO X
#include "qz/exports/CommonExports.def"
#include "qz/exports/LanguageExports.def"
#include "qz/exports/UserRightExports.def"
#include "qz/exports/UtilityExports.def"
#include "qz/exports/ComExports.def"
#undef XO
#undef X

// Optional names that only the PELVA import build binds.
using RemoteControlDOTime_t = int (*)(int doNo, int value, int seconds);
using DeviceSetCardID_t = int (*)(int deviceNo, int entry, const char* cardId);
using SetDBGridView2_t = void (*)(QWidget* grid, const char* layoutKey);
using GetDBGridView2_t = void (*)(QWidget* grid, const char* layoutKey);
extern RemoteControlDOTime_t RemoteControlDOTime;
extern DeviceSetCardID_t DeviceSetCardID;
extern SetDBGridView2_t SetDBGridView2;
extern GetDBGridView2_t GetDBGridView2;

// Which name lists the QZCom and utility binders use: the suite's own, or those of an
// import plug-in build.
enum class BindingVariant { Standard, ImportPELVA, ImportTORMIX };

// Each binder clears its pointers, resolves its names only when its handle is loaded, and
// returns true only when every required name was found.
bool BindCommonLibrary();
bool BindLanguageLibrary();
bool BindUserRightLibrary();
bool BindComLibrary(BindingVariant variant = BindingVariant::Standard);
bool BindUtilityLibrary(BindingVariant variant = BindingVariant::Standard);

// Sets every export pointer back to null, as before any binder ran (after the libraries they
// point into were unloaded).
void ClearBindings();

// The caption the menu gives a program code ("Source Settings (GAVREL)" for
// "AccessImportGAVRELParameterI"), so that a message names a program as the user finds it; the
// code itself without a language library.
QString programCaption(const QString& code);

// What a plug-in's SetGlobalFunction does: store the five handles, then run the five binders
// in the order common, language, user-right, communication, utility. Returns whether all bound.
bool StoreHandlesAndBind(void* common, void* language, void* userRight, void* com, void* utility,
                         BindingVariant variant = BindingVariant::Standard);

} // namespace qz
