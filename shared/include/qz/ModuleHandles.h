#pragma once
#include <cstdint>

namespace qz {

// The five module handles, in the order every SetGlobalFunction receives them.
struct ModuleHandles {
    void* common = nullptr;
    void* language = nullptr;
    void* userRight = nullptr;
    void* com = nullptr;
    void* utility = nullptr;
};

// A module handle counts as loaded only when its value is above 32 (a null dlopen result is not).
inline bool isLoaded(const void* handle)
{
    return reinterpret_cast<std::uintptr_t>(handle) > 32;
}

} // namespace qz
