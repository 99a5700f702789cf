/*
 * Defines the global function pointers of the suite's libraries and fills them with dlsym from the
 * handles in g_modules. The export lists are included several times, with X and XO defined anew to
 * define the pointers, to build the binding tables and to reset them. StoreHandlesAndBind stores
 * the handles and then binds library by library. A pointer is null while its library or its name
 * is not there, so it has to be tested before a call, as programCaption does.
 */
#include "qz/Binders.h"

#include <dlfcn.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace qz {

ModuleHandles g_modules;

// Each list entry becomes a pointer that starts as null. Optional names need no difference here,
// so XO is the same as X.
#define X(name, result, params) types::name##_t name = nullptr;
#define XO X
#include "qz/exports/CommonExports.def"
#include "qz/exports/LanguageExports.def"
#include "qz/exports/UserRightExports.def"
#include "qz/exports/UtilityExports.def"
#include "qz/exports/ComExports.def"
#undef XO
#undef X

// These four stand outside the lists and are looked up only for ImportPELVA; a missing one does
// not change the result of the bind.
RemoteControlDOTime_t RemoteControlDOTime = nullptr;
DeviceSetCardID_t DeviceSetCardID = nullptr;
SetDBGridView2_t SetDBGridView2 = nullptr;
GetDBGridView2_t GetDBGridView2 = nullptr;

namespace {

struct Binding {
    const char* name;
    void** pointer;
    bool required;
};

template <typename F>
void** slot(F& pointer)
{
    // The cast lets the void* from dlsym be stored in a pointer of any function type.
    return reinterpret_cast<void**>(&pointer);
}

// Clears every pointer, then resolves them in list order when the handle is loaded.
bool bindAll(void* handle, const std::vector<Binding>& bindings)
{
    // Clearing comes before the handle check, so that a library no longer loaded leaves no
    // addresses from an earlier bind.
    for (const Binding& b : bindings)
        *b.pointer = nullptr;
    if (!isLoaded(handle))
        return false;
    bool complete = true;
    // A missing name does not stop the loop: the names after it are still bound, and only a
    // missing required one makes the result false.
    for (const Binding& b : bindings) {
        *b.pointer = dlsym(handle, b.name);
        if (b.required && !*b.pointer)
            complete = false;
    }
    return complete;
}

// From here on a list entry expands to a table row, with the name itself as the symbol to look up.
#define X(name, result, params) Binding{#name, slot(name), true},
#define XO(name, result, params) Binding{#name, slot(name), false},

// The QZCom names that the TORMIX import build does not bind.
constexpr std::string_view kTormixOmits[] = {
    "RemoteSetDoor",       "RemoteSetDO",        "RemoteSetDI",      "RemoteGetDeviceDoor",
    "RemoteGetDeviceDO",   "RemoteGetDeviceDI",  "RemoteSetDeviceDoor", "RemoteSetDeviceDO",
    "RemoteSetDeviceDI",   "AddInoutBuffer",     "SetCommunicationServer", "PauseInoutBuffer",
    "NoIOInoutBuffer"};

bool tormixOmits(const char* name)
{
    return std::find(std::begin(kTormixOmits), std::end(kTormixOmits), std::string_view(name))
        != std::end(kTormixOmits);
}

} // namespace

bool BindCommonLibrary()
{
    return bindAll(g_modules.common, {
#include "qz/exports/CommonExports.def"
    });
}

bool BindLanguageLibrary()
{
    return bindAll(g_modules.language, {
#include "qz/exports/LanguageExports.def"
    });
}

bool BindUserRightLibrary()
{
    return bindAll(g_modules.userRight, {
#include "qz/exports/UserRightExports.def"
    });
}

bool BindComLibrary(BindingVariant variant)
{
    std::vector<Binding> names = {
#include "qz/exports/ComExports.def"
    };
    RemoteControlDOTime = nullptr;
    DeviceSetCardID = nullptr;
    // All pointers are cleared before names are removed from the table, because bindAll clears
    // only those still in it; an omitted one would otherwise keep its address from an earlier
    // bind.
    if (variant == BindingVariant::ImportTORMIX) {
        // The TORMIX build binds 65 of the names, all of them required; the rest stay null.
        for (Binding& b : names)
            *b.pointer = nullptr;
        std::erase_if(names, [](const Binding& b) { return tormixOmits(b.name); });
        for (Binding& b : names)
            b.required = true;
    }
    const bool complete = bindAll(g_modules.com, names);
    if (variant == BindingVariant::ImportPELVA && isLoaded(g_modules.com)) {
        *slot(RemoteControlDOTime) = dlsym(g_modules.com, "RemoteControlDOTime");
        *slot(DeviceSetCardID) = dlsym(g_modules.com, "DeviceSetCardID");
    }
    return complete;
}

bool BindUtilityLibrary(BindingVariant variant)
{
    SetDBGridView2 = nullptr;
    GetDBGridView2 = nullptr;
    const bool complete = bindAll(g_modules.utility, {
#include "qz/exports/UtilityExports.def"
    });
    if (variant == BindingVariant::ImportPELVA && isLoaded(g_modules.utility)) {
        *slot(SetDBGridView2) = dlsym(g_modules.utility, "SetDBGridView2");
        *slot(GetDBGridView2) = dlsym(g_modules.utility, "GetDBGridView2");
    }
    return complete;
}

#undef XO
#undef X

// Resets the pointers only. The handles in g_modules stay, so a later Bind call can fill the
// pointers again.
void ClearBindings()
{
#define X(name, result, params) name = nullptr;
#define XO X
#include "qz/exports/CommonExports.def"
#include "qz/exports/LanguageExports.def"
#include "qz/exports/UserRightExports.def"
#include "qz/exports/UtilityExports.def"
#include "qz/exports/ComExports.def"
#undef XO
#undef X
    RemoteControlDOTime = nullptr;
    DeviceSetCardID = nullptr;
    SetDBGridView2 = nullptr;
    GetDBGridView2 = nullptr;
}

bool StoreHandlesAndBind(void* common, void* language, void* userRight, void* com, void* utility,
                         BindingVariant variant)
{
    // The handles must be stored first, since the Bind functions read them from g_modules.
    g_modules = {common, language, userRight, com, utility};
    bool complete = BindCommonLibrary();
    // The call stands left of &&, so each library is bound even when an earlier one was
    // incomplete.
    complete = BindLanguageLibrary() && complete;
    complete = BindUserRightLibrary() && complete;
    complete = BindComLibrary(variant) && complete;
    complete = BindUtilityLibrary(variant) && complete;
    return complete;
}

QString programCaption(const QString& code)
{
    return GetProgramString ? QString::fromUtf8(GetProgramString(code.toUtf8().constData())) : code;
}

} // namespace qz
