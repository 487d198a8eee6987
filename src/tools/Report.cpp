/*
 * Makes the small strings that diagnostics print and turns command-line numbers into seconds that
 * fit a 64-bit integer. Widths and cuts go by grapheme cluster, so an accented letter built from
 * two scalars still takes one column of padding. seconds and wholeNumber truncate first and then
 * test against the same limit, so a number the first lets through is printed by the second without
 * clamping.
 */
#include "tools/Report.h"

#include <cmath>

#include "core/text/Dates.h"
#include "core/text/Unicode.h"
#include "platform/Clock.h"

namespace scrivlet::tools {
namespace {
// 2^63, exactly representable: a whole number fits a signed 64-bit integer when it lies in
// [-2^63, 2^63).
constexpr double kLimit = 9223372036854775808.0;
}  // namespace

std::string rule(std::size_t width) {
    std::string out;
    // U+2500 takes three bytes in UTF-8, so the default width of 78 reserves 234 bytes.
    out.reserve(width * 3);
    for (std::size_t i = 0; i < width; ++i) out += "\u2500";
    return out;
}

std::string padded(std::string_view label, std::size_t width) {
    std::string out(label);
    const std::size_t have = text::graphemeCount(label);
    if (have < width) out.append(width - have, ' ');
    return out;
}

std::string cut(std::string_view text, std::size_t n) { return std::string(text::graphemePrefix(text, n)); }

std::string charCount(std::string_view text) { return std::to_string(text::graphemeCount(text)); }

std::string debugForm(std::string_view text) { return text::debugQuoted(text); }

std::string shown(std::string_view text) { return text::terminalSafe(text); }

std::string withoutInvisibles(std::string_view text, Invisibles which) {
    const auto invisible = [which](char32_t c) {
        return (c >= 0x200B && c <= 0x200F) || (which == Invisibles::withOverrides && c >= 0x202A && c <= 0x202E);
    };
    std::string out;
    for (std::string_view character : text::graphemes(text)) {
        bool drop = false;
        for (char32_t c : text::scalars(character)) drop = drop || invisible(c);
        if (!drop) out += character;
    }
    return out;
}

std::string_view yesNo(bool value) { return value ? "true" : "false"; }

std::string localTime() { return text::formatLocalTimeOfDay(platform::Clock::current().now()); }

std::optional<double> seconds(std::optional<double> number) {
    if (!number || !std::isfinite(*number)) return std::nullopt;
    const double whole = std::trunc(*number);
    // The two ends differ: 2^63 is one past INT64_MAX and is refused, while -2^63 is INT64_MIN
    // itself and passes.
    if (whole >= kLimit || whole < -kLimit) return std::nullopt;
    // The fraction stays: 2.7 comes back as 2.7, since the truncated value serves the range test
    // alone.
    return number;
}

std::optional<double> secondsAfter(const CommandLine::Args& args, std::string_view flag) {
    return seconds(CommandLine::numberAfter(args, flag));
}

std::string wholeNumber(double number) {
    if (std::isnan(number)) return "0";
    const double whole = std::trunc(number);
    // Infinities pass through trunc unchanged and end here. Both tests must come before the cast,
    // because converting a double outside the integer's range is undefined behaviour.
    if (whole >= kLimit) return std::to_string(INT64_MAX);
    if (whole < -kLimit) return std::to_string(INT64_MIN);
    return std::to_string(static_cast<std::int64_t>(whole));
}

}  // namespace scrivlet::tools
