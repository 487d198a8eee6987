#pragma once
// The pieces every diagnostic's report is made of: the rule between sections, labels padded so
// that values line up, texts of other applications cut to their first characters, shown safely or
// without their invisible characters, counts of characters, and the reader of a number of seconds
// from the command line. Lines go out through printLine (CheckPrinter.h), one flushed line at a time.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/CommandLine.h"

namespace scrivlet::tools {

inline constexpr std::size_t kRuleWidth = 78;

// `width` copies of "─" (U+2500).
std::string rule(std::size_t width = kRuleWidth);
// The label followed by spaces up to `width` characters (a longer label is kept whole).
std::string padded(std::string_view label, std::size_t width);
// The first `n` characters (grapheme clusters) of the text.
std::string cut(std::string_view text, std::size_t n);
// The number of characters of the text, in decimal.
std::string charCount(std::string_view text);
// The debug form of a text: between double quotes, with its control characters escaped.
std::string debugForm(std::string_view text);
// A text of another application printed as it stands, line feeds kept, with every other control
// character and direction override escaped as in the debug form.
std::string shown(std::string_view text);
// Which invisible formatting characters withoutInvisibles drops: the zero-width characters and
// direction marks (U+200B–U+200F), or those and the direction embeddings and overrides too
// (U+202A–U+202E).
enum class Invisibles { zeroWidthAndMarks, withOverrides };
// The text without every character (grapheme cluster) that holds one of those scalars, as some
// applications put them into their names: a character such a scalar joins goes with it.
std::string withoutInvisibles(std::string_view text, Invisibles which = Invisibles::zeroWidthAndMarks);
// "true" or "false".
std::string_view yesNo(bool value);
// The current local time as "HH:mm:ss".
std::string localTime();

// A number of seconds as the diagnostics take it: a finite number whose whole part fits a signed
// 64-bit integer, so that it can be printed as whole seconds. Anything else counts as no number.
std::optional<double> seconds(std::optional<double> number);
// The seconds after the first occurrence of the flag; none when absent, last, not a number or out
// of range.
std::optional<double> secondsAfter(const CommandLine::Args& args, std::string_view flag);
// The number truncated toward zero, in decimal (a number out of the 64-bit range, or not finite,
// is clamped to the range, NaN to 0; the seconds reader above never lets one through).
std::string wholeNumber(double number);

}  // namespace scrivlet::tools
