#pragma once
// The caret panel's texts and widths that need no drawing: the bulleted note block, the follow-up
// examples, the brand mark's style and the fixed widths every layout is built from. They are here,
// away from the widgets, so the self-tests reach them without a window system.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::panel {

// The window stands this far outside the visible body on every side.
inline constexpr double kMargin = 34;
// Body heights of a single-line row and of the register layout.
inline constexpr double kLineBodyHeight = 38;
inline constexpr double kRegisterBodyHeight = 62;

// At most the first five lines, each after "•  ", joined by line feeds; empty for no lines.
std::string bulleted(const std::vector<std::string>& lines);
inline constexpr std::string_view kBullet = "\u2022  ";

// The example instructions the empty follow-up field cycles through, one every 1.6 s.
namespace FollowUpExamples {
inline constexpr double kInterval = 1.6;
const std::array<std::string_view, 6>& prompt();
const std::array<std::string_view, 6>& message();
// The example shown t seconds after the field opened.
std::string_view at(double t, bool prompt);
}  // namespace FollowUpExamples

// The look of the brand mark at the start of the row, one for the whole process.
enum class BadgeStyle { square, chevron, none };
std::optional<BadgeStyle> badgeStyleFromRaw(std::string_view raw);  // exact, case-sensitive
std::string_view rawValue(BadgeStyle style);
BadgeStyle badgeStyle();  // chevron until set
void setBadgeStyle(BadgeStyle style);

// The width one register cell gets for the widest of its three tone names.
double cellWidth(double widestToneName);
// B: the room the brand mark takes at the start of the row.
double brandRoom(BadgeStyle style);
// The body width of a register result: B + 3 cells + 2 + the hint + 6 + the undo control (38) + 4.
double registerWidth(BadgeStyle style, double cellWidth, double hintWidth);
// The register layout while working (no hint, no undo control).
double registerWorkingWidth(BadgeStyle style, double cellWidth);
// The prompt layout's base width.
double promptWidth(BadgeStyle style);
// The geometry line logged at launch.
std::string geometryLine(double cellWidth, double registerWidth, double promptWidth);

}  // namespace scrivlet::panel
