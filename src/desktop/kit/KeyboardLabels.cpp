/*
 * Turns key codes into key labels, asking for the current layout on each call and keeping nothing
 * between calls. character() goes by what the key prints, and aboveTab() adds a fixed fallback to
 * it. keyLabel() goes by the keysym name instead and maps it through keyLabelOfKeysym().
 */
#include "desktop/kit/KeyboardLabels.h"

#include <utility>

#include "core/text/Unicode.h"
#include "platform/KeyboardLayout.h"

namespace scrivlet::kit::KeyboardLabels {

std::optional<std::string> character(std::uint16_t keyCode) {
    const auto layout = platform::KeyboardLayout::current();
    if (!layout) return std::nullopt;
    const auto printed = layout->printedText(keyCode);
    if (!printed) return std::nullopt;
    // The trimmed text is only a view, so printed has to live until upper() has run.
    const std::string_view trimmed = text::trim(*printed, text::TrimSet::whitespaceAndNewlines);
    if (trimmed.empty()) return std::nullopt;
    return text::upper(trimmed);
}

std::string aboveTab() {
    const auto layout = platform::KeyboardLayout::current();
    // With no layout known, iso is false and character() gives none, so the grave accent is
    // returned.
    const bool iso = layout && layout->isISO();
    if (auto label = character(iso ? kISOSectionKey : kGraveKey)) return *label;
    return iso ? "\xC2\xA7" : "`";  // "§" on ISO keyboards, the grave accent elsewhere
}

std::string keyLabelOfKeysym(std::string_view keysymName) {
    static constexpr std::pair<std::string_view, std::string_view> kPrinted[] = {
        {"Control_L", "Ctrl"}, {"Control_R", "Ctrl"}, {"Alt_L", "Alt"},     {"Alt_R", "Alt"},
        {"ISO_Level3_Shift", "AltGr"}, {"Super_L", "Super"}, {"Super_R", "Super"},
    };
    // Names must match exactly: "Control_R" gives "Ctrl", while "Return" comes back unchanged.
    for (const auto& [name, label] : kPrinted) {
        if (name == keysymName) return std::string(label);
    }
    return std::string(keysymName);
}

std::optional<std::string> keyLabel(std::uint16_t keyCode) {
    const auto layout = platform::KeyboardLayout::current();
    if (!layout) return std::nullopt;
    const auto name = layout->keysymName(keyCode);
    if (!name) return std::nullopt;
    return keyLabelOfKeysym(*name);
}

}  // namespace scrivlet::kit::KeyboardLabels
