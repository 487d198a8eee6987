#include "desktop/kit/KeyboardLabels.h"

#include "core/text/Unicode.h"
#include "platform/KeyboardLayout.h"

namespace scrivlet::kit::KeyboardLabels {

std::optional<std::string> character(std::uint16_t keyCode) {
    const auto layout = platform::KeyboardLayout::current();
    if (!layout) return std::nullopt;
    const auto printed = layout->printedText(keyCode);
    if (!printed) return std::nullopt;
    const std::string_view trimmed = text::trim(*printed, text::TrimSet::whitespaceAndNewlines);
    if (trimmed.empty()) return std::nullopt;
    return text::upper(trimmed);
}

std::string aboveTab() {
    const auto layout = platform::KeyboardLayout::current();
    const bool iso = layout && layout->isISO();
    if (auto label = character(iso ? kISOSectionKey : kGraveKey)) return *label;
    return iso ? "\xC2\xA7" : "`";  // "§" on ISO keyboards, the grave accent elsewhere
}

}  // namespace scrivlet::kit::KeyboardLabels
