#pragma once
// Texts at the extern "C" boundary: arguments arrive as zero-terminated UTF-8 (null counts as
// empty); a returned text lives in per-export, per-thread storage, so it stays valid until the
// next call of the same export on the same thread.
#include "qz/Guard.h"

#include <QByteArray>
#include <QString>

namespace qz::platform {

inline QString textArgument(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Runs make() and keeps its UTF-8 form in slot; an exception yields an empty text.
template <typename F>
const char* keptText(QByteArray& slot, F&& make) noexcept
{
    return qz::guarded<const char*>("", [&] {
        slot = make().toUtf8();
        return slot.constData();
    });
}

} // namespace qz::platform
