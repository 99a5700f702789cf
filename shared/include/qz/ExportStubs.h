#pragma once
// Default results for exports whose behaviour a library does not provide: zero, or an empty
// text for a text result.
#include <type_traits>

namespace qz {

template <typename R>
R defaultResult()
{
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_same_v<R, const char*> || std::is_same_v<R, char*>)
        return const_cast<R>("");
    else
        return R{};
}

} // namespace qz
