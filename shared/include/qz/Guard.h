#pragma once
// Keeps exceptions from crossing an extern "C" export: runs the body and returns the export's
// failure value when it throws.
#include <utility>

namespace qz {

template <typename R, typename F>
R guarded(R failure, F&& body) noexcept
{
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return failure;
    }
}

template <typename F>
void guarded(F&& body) noexcept
{
    try {
        std::forward<F>(body)();
    } catch (...) {
    }
}

} // namespace qz
