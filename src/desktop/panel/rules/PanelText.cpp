/*
 * Turns plain values into the panel's strings and widths. Almost everything here is a pure
 * function of its arguments; the one shared state is the process-wide badge style, which the width
 * functions take as a parameter instead of reading. Widths build on each other: brandRoom feeds
 * registerWorkingWidth, which feeds registerWidth.
 */
#include "desktop/panel/rules/PanelText.h"
#include "core/text/Strings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace scrivlet::panel {

std::string bulleted(const std::vector<std::string>& lines) {
    std::string out;
    const std::size_t n = std::min<std::size_t>(lines.size(), 5);
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += '\n';
        out += kBullet;
        out += lines[i];
    }
    return out;
}

namespace FollowUpExamples {
const std::array<std::string_view, 6>& prompt() {
    static constexpr std::array<std::string_view, 6> list{"shorter",     "add examples",    "ask for step-by-step",
                                                          "more detail", "add constraints", "in English"};
    return list;
}
const std::array<std::string_view, 6>& message() {
    static constexpr std::array<std::string_view, 6> list{"shorter",     "friendlier",  "more direct",
                                                          "in English",  "less formal", "add a deadline"};
    return list;
}
std::string_view at(double t, bool isPrompt) {
    const auto& list = isPrompt ? prompt() : message();
    // Not a number or beyond any count reads as the start: the index stays in the list.
    const double steps = std::isfinite(t) ? std::floor(std::max(t, 0.0) / kInterval) : 0;
    // The remainder is taken on the double, since casting a huge step count to an integer would be
    // undefined. At t = 10, 6 whole steps leave index 0, the first example again.
    const auto index = static_cast<std::size_t>(std::fmod(steps, double(list.size())));
    return list[index];
}
}  // namespace FollowUpExamples

namespace {
// Atomic, so a read on one thread may overlap a set on another. Widths computed earlier keep the
// old style until the caller computes them again.
std::atomic<BadgeStyle> currentStyle{BadgeStyle::chevron};
}

std::optional<BadgeStyle> badgeStyleFromRaw(std::string_view raw) {
    if (raw == "square") return BadgeStyle::square;
    if (raw == "chevron") return BadgeStyle::chevron;
    if (raw == "none") return BadgeStyle::none;
    return std::nullopt;
}

std::string_view rawValue(BadgeStyle style) {
    switch (style) {
        case BadgeStyle::square: return "square";
        case BadgeStyle::chevron: return "chevron";
        case BadgeStyle::none: break;
    }
    // Reached by none and by a value outside the enumerators, so each result reads back through
    // badgeStyleFromRaw.
    return "none";
}

BadgeStyle badgeStyle() { return currentStyle.load(); }
void setBadgeStyle(BadgeStyle style) { currentStyle.store(style); }

// The 72 floor holds up to a name width of 58; 60.2 gives 61 + 14 = 75.
double cellWidth(double widestToneName) { return std::max(72.0, std::ceil(widestToneName) + 14); }
double brandRoom(BadgeStyle style) { return style == BadgeStyle::none ? 24 : 47; }
double registerWorkingWidth(BadgeStyle style, double cell) { return brandRoom(style) + 3 * cell + 2; }
// With the chevron, cell 72 and hint 38: 47 + 216 + 2 = 265 while working, then 351.
double registerWidth(BadgeStyle style, double cell, double hint) {
    return registerWorkingWidth(style, cell) + hint + 6 + 38 + 4;
}
double promptWidth(BadgeStyle style) { return style == BadgeStyle::none ? 258 : 281; }

std::string geometryLine(double cell, double registerW, double promptW) {
    return text::format("popover geometry: cell=%.0fx%.0f (widest label fits) register=%.0fx%.0f prompt=%.0fx%.0f",
                        cell, 42.0, registerW, kRegisterBodyHeight, promptW, kLineBodyHeight);
}

}  // namespace scrivlet::panel
