/*
 * Settles a raw answer in a fixed order: controls and outer white space, then a surrounding fence,
 * then dashes, then one pair of quotes. Each step works on the text the one before it left, and no
 * state is kept between calls.
 */
#include "core/session/Sanitizer.h"

#include <vector>

#include "core/guard/DashFilter.h"
#include "core/text/OutsideText.h"
#include "core/text/Strings.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::Sanitizer {
namespace {

std::string withoutFence(std::string text) {
    if (!text.starts_with("```")) return text;
    const std::vector<std::string_view> lines = textops::lines(text);
    // A single line has no separate closing fence, and the range below needs two lines at least.
    // An unclosed fence leaves the text as it came.
    if (lines.size() < 2 || text::trim(lines.back(), text::TrimSet::whitespace) != "```") return text;
    const std::vector<std::string_view> inner(lines.begin() + 1, lines.end() - 1);
    return text::trimmed(text::join(inner, "\n"));
}

}  // namespace

std::string replacePunctuationDashes(std::string_view text) {
    // Runs before the comma rules, which would otherwise turn "9 – 5" into "9, 5".
    std::string out = OutputGuard::applyingDashRule(text);
    for (std::string_view dash : {std::string_view("\u2014"), std::string_view("\u2013")}) {
        const std::string d(dash);
        out = text::replaceAll(out, " " + d + " ", ", ");
        out = text::replaceAll(out, d + " ", ", ");
        out = text::replaceAll(out, " " + d, ",");
    }
    // A comma already before the dash doubles up: "yes, — but" has become "yes,, but".
    out = text::replaceAll(out, ",,", ",");
    out = text::replaceAll(out, " ,", ",");
    out = text::replaceAll(out, ",.", ".");
    out = text::replaceAll(out, ",:", ":");
    return out;
}

std::string clean(std::string_view answer) {
    // Control characters and escape sequences go first, so that none of them hides a fence, a
    // quote or white space at the ends.
    std::string text = withoutFence(text::trimmed(text::withoutControls(answer)));
    text = replacePunctuationDashes(text);
    if (text::graphemeCount(text) >= 3 && text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        const std::string_view inner = std::string_view(text).substr(1, text.size() - 2);
        // With a quote inside, as in "Yes" or "no", the outer two are not one pair, so they stay.
        if (inner.find('"') == std::string_view::npos) return std::string(inner);
    }
    return text;
}

}  // namespace scrivlet::Sanitizer
