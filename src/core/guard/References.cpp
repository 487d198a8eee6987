#include "core/guard/References.h"

#include <algorithm>

#include "core/guard/Extractors.h"
#include "core/language/GuardText.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

using guardtext::Char;

constexpr std::string_view openers = "([{<\"'`";
constexpr std::string_view trailingMarks = ".,;:!?)]}>\"'`";

bool isOneOf(std::string_view set, std::string_view character) {
    return character.size() == 1 && set.find(character.front()) != std::string_view::npos;
}

bool bodyChar(const Char& c, std::string_view text) { return isReferenceBody(c.in(text)); }

// The end (byte offset) of the reference that starts at character index i: it runs over
// reference-body characters and loses its trailing punctuation.
std::size_t referenceEnd(const std::vector<Char>& chars, std::size_t i, std::string_view text) {
    std::size_t j = i + 1;
    while (j < chars.size() && bodyChar(chars[j], text)) ++j;
    while (j > i + 1 && isOneOf(trailingMarks, chars[j - 1].in(text))) --j;
    return j;  // one past the last character of the token
}

// Whether an occurrence of a reference ending at byte `end` of `text` stands whole: what follows
// it is nothing the finder would keep inside a handle. Trailing punctuation the finder strips
// ("@ana." or "@release.sh.") does not count as more of the handle.
bool standsWhole(std::string_view text, std::size_t end) {
    if (end >= text.size()) return true;
    // A handle never runs over white space, so only the stretch up to the next one matters.
    std::string_view rest = text.substr(end);
    rest = rest.substr(0, std::min(rest.size(), rest.find_first_of(" \t\n\r")));
    const std::vector<Char> chars = guardtext::characters(rest);
    std::size_t j = 0;
    while (j < chars.size() && bodyChar(chars[j], rest)) ++j;
    while (j > 0 && isOneOf(trailingMarks, chars[j - 1].in(rest))) --j;
    return j == 0;
}

// The first case-insensitive occurrence of the reference in the text that stands whole.
std::optional<text::Span> findWhole(std::string_view text, std::string_view reference) {
    const auto re = guardtext::builtPattern(text::Regex::escape(reference), text::Regex::caseInsensitive);
    if (!re) return std::nullopt;
    std::size_t from = 0;
    while (from <= text.size()) {
        const auto m = re->find(text, from);
        if (!m) return std::nullopt;
        if (standsWhole(text, m->whole.end)) return m->whole;
        from = m->whole.begin + 1;
        while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
    }
    return std::nullopt;
}

bool holdsWhole(const std::string& lowText, std::string_view lowReference) {
    std::size_t from = 0;
    while (true) {
        const std::size_t at = lowText.find(lowReference, from);
        if (at == std::string::npos) return false;
        if (standsWhole(lowText, at + lowReference.size())) return true;
        from = at + 1;
    }
}

}  // namespace

bool isReferenceBody(std::string_view character) {
    if (character.empty()) return false;
    std::size_t i = 0;
    const char32_t first = text::nextScalar(character, i);
    if (text::isLetter(first) || text::isNumber(first)) return true;
    i = 0;
    while (i < character.size()) {
        const char32_t c = text::nextScalar(character, i);
        if (c >= 0x80 || referenceBody.find(static_cast<char>(c)) == std::string_view::npos) return false;
    }
    return true;
}

std::vector<std::string> references(std::string_view text) {
    std::vector<std::string> out;
    if (text.find_first_of("@#") == std::string_view::npos) return out;
    const std::vector<Char> chars = guardtext::characters(text);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const std::string_view c = chars[i].in(text);
        if (c != "@" && c != "#") continue;
        if (i > 0) {
            const Char& before = chars[i - 1];
            if (!text::isWhiteSpace(before.first) && !isOneOf(openers, before.in(text))) continue;
        }
        if (c == "#" && (i + 1 >= chars.size() || !guardtext::isLetterOrNumber(chars[i + 1].first))) continue;
        const std::size_t j = referenceEnd(chars, i, text);
        if (j - i < 2) continue;
        const std::string token = text::lower(text.substr(chars[i].begin, chars[j - 1].end - chars[i].begin));
        guardtext::addOnce(out, token);
    }
    return out;
}

std::string restoringReferences(std::string_view draft, std::string_view rewrite) {
    std::string result(rewrite);
    for (const std::string& reference : references(draft)) {
        const auto inDraft = findWhole(draft, reference);
        if (!inDraft) continue;
        const std::string_view spelling = draft.substr(inDraft->begin, inDraft->size());
        const auto inRewrite = findWhole(result, spelling);
        if (!inRewrite) continue;
        if (std::string_view(result).substr(inRewrite->begin, inRewrite->size()) != spelling)
            result.replace(inRewrite->begin, inRewrite->size(), spelling);
    }
    return result;
}

std::vector<std::string> droppedReferences(std::string_view draft, std::string_view rewrite) {
    std::vector<std::string> out;
    const std::vector<std::string> refs = references(draft);
    if (refs.empty()) return out;
    const std::string low = text::lower(rewrite);
    for (const std::string& reference : refs)
        if (!holdsWhole(low, reference)) out.push_back(reference);
    return out;
}

RestoredMentions restoringDroppedMentions(std::string_view draft, std::string_view rewrite) {
    RestoredMentions result{std::string(rewrite), {}};
    for (const std::string& reference : droppedReferences(draft, rewrite)) {
        if (reference.front() != '@') continue;
        const auto inDraft = findWhole(draft, reference);
        if (!inDraft) continue;
        const std::string spelling(draft.substr(inDraft->begin, inDraft->size()));
        const std::string_view name = std::string_view(spelling).substr(1);
        if (text::graphemeCount(name) < 2) continue;
        // Only the name ignores case: over the letter classes of the look-arounds it made the
        // pattern eight times larger and slower to build, and every draft brings new names.
        const std::string pattern =
            "(?<![\\p{L}\\p{N}@_./])(?i:" + text::Regex::escape(name) + ")(?![\\p{L}\\p{N}_])";
        const auto re = guardtext::builtPattern(pattern, text::Regex::none);
        if (!re) continue;
        const auto m = re->find(result.text);
        if (!m) continue;
        result.text.replace(m->whole.begin, m->whole.size(), spelling);
        result.restored.push_back(spelling);
    }
    return result;
}

std::optional<std::string> mentionNote(const std::vector<std::string>& restored) {
    if (restored.empty()) return std::nullopt;
    return "put back " + quotedList(restored) + " as you typed " + (restored.size() == 1 ? "it" : "them") +
           ": the rewrite had dropped the @";
}

}  // namespace scrivlet::OutputGuard
