#include "core/formats/Markup.h"

#include "core/text/StringIds.h"
#include "core/text/Unicode.h"

namespace scrivlet::Formatting {
namespace {

constexpr char32_t kFirstMark = 0xF0000;  // a plane of private use: no text a person types holds it
constexpr std::size_t kMostMarks = 0xFFFE;
constexpr std::string_view kAddress = "](";

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiAlnum(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9'); }

// The length of the tag at `at` ("<name>", "</name>", "<name/>", "<name attributes…>" on one
// line), or 0. A tag's scan ends at the next "<", so the scans of a text never overlap.
std::size_t tagLength(std::string_view s, std::size_t at) {
    std::size_t k = at + 1;
    if (k < s.size() && s[k] == '/') ++k;
    if (k >= s.size() || !isAsciiLetter(s[k])) return 0;
    while (k < s.size() && (isAsciiAlnum(s[k]) || s[k] == '-')) ++k;
    if (k < s.size() && s[k] == '>') return k + 1 - at;
    if (k + 1 < s.size() && s[k] == '/' && s[k + 1] == '>') return k + 2 - at;
    if (k >= s.size() || (s[k] != ' ' && s[k] != '\t')) return 0;
    while (k < s.size() && s[k] != '<' && s[k] != '>' && s[k] != '\n') ++k;
    return k < s.size() && s[k] == '>' ? k + 1 - at : 0;
}

// The length of the link address at `at` ("](" up to its ")", with no space, line break or
// bracket inside), or 0. The scan ends at a bracket, so the scans never overlap.
std::size_t addressLength(std::string_view s, std::size_t at) {
    if (s.substr(at, kAddress.size()) != kAddress) return 0;
    for (std::size_t k = at + kAddress.size(); k < s.size(); ++k) {
        const char c = s[k];
        if (c == ')') return k + 1 - at;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '[' || c == ']' || c == '(' || c == '<') return 0;
    }
    return 0;
}

// The length of a character of the shelf's plane at `at` (its four UTF-8 bytes), or 0.
std::size_t markLength(std::string_view s, std::size_t at) {
    if (at + 3 >= s.size() || static_cast<unsigned char>(s[at]) != 0xF3) return 0;
    const auto b1 = static_cast<unsigned char>(s[at + 1]);
    return b1 >= 0xB0 && b1 <= 0xBF ? 4 : 0;
}

template <class Found>
void eachTag(std::string_view s, Found found) {
    for (std::size_t at = s.find('<'); at != std::string_view::npos; at = s.find('<', at + 1))
        if (const std::size_t n = tagLength(s, at)) found(s.substr(at, n));
}

}  // namespace

std::string MarkupShelf::shelve(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        std::size_t n = 0;
        if (c == '<') n = tagLength(text, at);
        else if (c == ']') n = addressLength(text, at);
        else if (c == '\xF3') n = markLength(text, at);
        if (n == 0) {
            out.push_back(c);
            ++at;
            continue;
        }
        // Past the last character of the plane a new piece stays as it is.
        const std::string_view piece = text.substr(at, n);
        const std::optional<std::size_t> id = held_.size() < kMostMarks ? held_.idOf(piece) : held_.find(piece);
        if (id) out += text::fromScalar(kFirstMark + static_cast<char32_t>(*id));
        else out += piece;
        at += n;
    }
    return out;
}

std::string MarkupShelf::restore(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (markLength(text, at) == 4) {
            std::size_t next = at;
            const std::size_t index = text::nextScalar(text, next) - kFirstMark;
            if (index < held_.size()) {
                out += held_[index];
                at = next;
                continue;
            }
        }
        out.push_back(text[at++]);
    }
    return out;
}

std::optional<std::string> unknownTag(std::string_view draft, std::string_view rewrite, bool rich) {
    if (rewrite.find('<') == std::string_view::npos) return std::nullopt;
    text::StringIds held;
    eachTag(draft, [&](std::string_view tag) { held.idOf(tag); });
    std::optional<std::string> found;
    eachTag(rewrite, [&](std::string_view tag) {
        if (found || held.find(tag) || (rich && (tag == "<u>" || tag == "</u>"))) return;
        found = std::string(tag);
    });
    return found;
}

}  // namespace scrivlet::Formatting
