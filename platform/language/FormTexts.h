#pragma once
#include "LanguageStore.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qz::language {

using TextLookup = std::function<std::optional<QString>(const QString& key)>;

// Applies the texts of one window group to a window: "Caption" is the window title; a child's
// object name keys its caption (buttons, labels, group boxes, menus, dock widgets, actions, and
// the tab of a QTabWidget page); "<name>.Hint" keys its tool tip. Objects without a key keep
// their texts.
void applyFormTexts(QWidget* form, const TextLookup& lookup);

// The window's current texts under the keys applyFormTexts reads; empty texts are left out.
TextEntries collectFormTexts(const QWidget* form);

} // namespace qz::language
