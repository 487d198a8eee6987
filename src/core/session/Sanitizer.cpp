#include "core/session/Sanitizer.h"

#include <vector>

#include "core/guard/DashFilter.h"
#include "core/text/Regex.h"
#include "core/text/Unicode.h"

namespace scrivlet::Sanitizer {
namespace {

// Each replacement is one plain pass from left to right over the whole text.
std::string literalReplaced(std::string_view text, std::string_view from, std::string_view to) {
    return text::Regex::cached(text::Regex::escape(from)).replaceAll(text, to);
}

std::string withoutFence(std::string text) {
    if (!text.starts_with("```")) return text;
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    for (auto feed = rest.find('\n'); feed != std::string_view::npos; feed = rest.find('\n')) {
        lines.push_back(rest.substr(0, feed));
        rest.remove_prefix(feed + 1);
    }
    lines.push_back(rest);
    if (lines.size() < 2 || text::trim(lines.back(), text::TrimSet::whitespace) != "```") return text;
    std::string inner;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        if (i > 1) inner += '\n';
        inner += lines[i];
    }
    return text::trimmed(inner);
}

}  // namespace

std::string replacePunctuationDashes(std::string_view text) {
    std::string out = OutputGuard::applyingDashRule(text);
    for (std::string_view dash : {std::string_view("\u2014"), std::string_view("\u2013")}) {
        const std::string d(dash);
        out = literalReplaced(out, " " + d + " ", ", ");
        out = literalReplaced(out, d + " ", ", ");
        out = literalReplaced(out, " " + d, ",");
    }
    out = literalReplaced(out, ",,", ",");
    out = literalReplaced(out, " ,", ",");
    out = literalReplaced(out, ",.", ".");
    out = literalReplaced(out, ",:", ":");
    return out;
}

std::string clean(std::string_view answer) {
    std::string text = withoutFence(text::trimmed(answer));
    text = replacePunctuationDashes(text);
    if (text::graphemeCount(text) >= 3 && text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        const std::string_view inner = std::string_view(text).substr(1, text.size() - 2);
        if (inner.find('"') == std::string_view::npos) return std::string(inner);
    }
    return text;
}

}  // namespace scrivlet::Sanitizer
