/*
 * Splits a model's reply at the marker into the rewritten text and a short list of notes about it,
 * and words those notes for display. split cuts the notes into lines, puts the flagged ones first
 * and decides whether they are kept as chips. flagLabel is the one test behind isFlagged, mark and
 * wellFormed, so sorting, labelling and length limits agree on what a flagged line is.
 * safeStreamPrefix serves a reply that is still arriving and holds back text that may turn out to
 * be the marker. Nothing here keeps state between calls.
 */
#include "core/language/RewriteTrailer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/language/GuardText.h"
#include "core/text/Strings.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::RewriteTrailer {

namespace {

constexpr std::array<std::string_view, 5> flagPrefixes{"assumed", "guessed", "invented", "chose", "picked"};
// These labels may be followed by a space as well as a colon, and mark shows them as guesses. The
// other two need the colon, so "picked: blue" is flagged but "picked up the pace" is not.
constexpr std::array<std::string_view, 3> colonOptional{"assumed", "guessed", "invented"};

struct PlainFix {
    std::vector<std::string_view> keys;
    std::string_view plain;
};

// Keys must be lower case, because plain looks for them in a lower-cased line. Order matters too:
// a line naming both "output format" and "constraints" gets the wording of the earlier entry.
const std::vector<PlainFix>& plainFixes() {
    static const std::vector<PlainFix> table{
        {{"success criteria"}, "said what a good answer is"},
        {{"output size", "output length", "length of the output", "word count"}, "said how long it should be"},
        {{"output format"}, "said what shape it should take"},
        {{"named the style", "named a style"}, "described the style you were after"},
        {{"real problem", "actual problem"}, "spelled out the actual problem"},
        {{"constraints"}, "added the limits it should stay within"},
        {{"named the sections"}, "split it into clear parts"},
        {{"the ask up front", "ask first", "ask to the top"}, "put your request first"},
    };
    return table;
}

using text::startsWith;

// Trims the bullet characters a model may put before or after a note line.
std::string_view trimBullets(std::string_view s) { return textops::trimCharacters(s, "-\u2022*\u00B7. "); }

// The display form of a note line: a line of 73 characters or more is cut to 71, trimmed of
// spaces and commas, and ends in an ellipsis.
std::string displayed(const std::string& line) {
    // Counted in graphemes, so a cut never falls inside a character. A cut line has at most 71 of
    // them plus the ellipsis, which keeps it within the 72 that wellFormed allows.
    if (text::graphemeCount(line) < 73) return line;
    std::string_view cut = text::graphemePrefix(line, 71);
    while (!cut.empty() && (cut.back() == ' ' || cut.back() == ',')) cut.remove_suffix(1);
    return std::string(cut) + "\u2026";
}

// Tells a note from a line of rewritten text when the reply has nothing before the marker. A note
// starts with a lower-case letter or a number and has no closing sentence mark.
bool wellFormed(const std::string& line) {
    const std::vector<std::string_view> chars = text::graphemes(line);
    if (chars.empty() || chars.size() > 72) return false;
    std::size_t i = 0;
    const char32_t first = text::nextScalar(chars.front(), i);
    if (!(guardtext::isLowerCharacter(chars.front()) || text::isNumber(first))) return false;
    const std::string_view last = chars.back();
    if (last == "." || last == "?" || last == "!") return false;
    const std::size_t words = textops::splitAt(line, ' ').size();
    return words <= (isFlagged(line) ? 12u : 6u);
}

bool isGuessLabel(std::string_view label) {
    return std::find(colonOptional.begin(), colonOptional.end(), label) != colonOptional.end();
}

// The label a flagged line starts with ("assumed", "chose", …); none for any other line. No label
// is the start of another, so at most one can match.
std::optional<std::string_view> flagLabel(std::string_view line) {
    if (isProgramNote(line)) return std::nullopt;
    const std::string low = text::lower(line);
    for (std::string_view label : flagPrefixes) {
        if (!startsWith(low, label)) continue;
        // A bare label with nothing after it is no flag, and leaving here also keeps the index
        // below in range.
        if (low.size() == label.size()) return std::nullopt;
        const char next = low[label.size()];
        if (next == ':' || (next == ' ' && isGuessLabel(label))) return label;
    }
    return std::nullopt;
}

// Keeps the order within each group: plain A, flagged B, plain C, flagged D becomes B, D, A, C.
void flaggedFirst(std::vector<std::string>& lines) {
    std::vector<std::string> flagged, others;
    for (std::string& l : lines) (isFlagged(l) ? flagged : others).push_back(std::move(l));
    lines = std::move(flagged);
    for (std::string& l : others) lines.push_back(std::move(l));
}

}  // namespace

// Chips may have been shortened by then, but only at the end, so the label at the start still
// marks them.
std::vector<std::string> Split::flagged() const {
    std::vector<std::string> out;
    for (const std::string& c : chips)
        if (isFlagged(c)) out.push_back(c);
    return out;
}

std::vector<std::string> Split::changes() const {
    std::vector<std::string> out;
    for (const std::string& c : chips)
        if (!isFlagged(c)) out.push_back(c);
    return out;
}

bool isProgramNote(std::string_view line) { return startsWith(line, programNotePrefix); }

Split split(std::string_view reply) {
    const std::size_t at = reply.find(marker);
    // Without a marker the reply is returned whole and untrimmed, with no chips.
    if (at == std::string_view::npos) return {std::string(reply), {}};
    Split result;
    result.body = text::trimmed(reply.substr(0, at));
    std::vector<std::string> lines;
    for (std::string_view piece : textops::lines(reply.substr(at + marker.size()))) {
        const std::string_view line = trimBullets(text::trim(piece, text::TrimSet::whitespace));
        if (!line.empty()) lines.emplace_back(line);
    }
    flaggedFirst(lines);
    if (!result.body.empty()) {
        // More than five lines are not taken as notes: all are dropped, not just the surplus, and
        // the body stands alone.
        if (!lines.empty() && lines.size() <= 5)
            for (const std::string& l : lines) result.chips.push_back(displayed(l));
        return result;
    }
    // With no body, one line that fails wellFormed is enough to treat the whole reply as a
    // rewrite.
    bool notesOnly = !lines.empty() && lines.size() <= 5;
    for (const std::string& l : lines) notesOnly = notesOnly && wellFormed(l);
    if (notesOnly) {
        result.chips = std::move(lines);
        return result;
    }
    // A model that wrote the marker first and then its rewrite still has its rewrite written.
    result.body = text::trimmed(textops::replaceAll(reply, marker, ""));
    return result;
}

bool isFlagged(std::string_view line) { return flagLabel(line).has_value(); }

// "Chose: blue" gives "Chose:" and "blue"; "assumed Friday" gives "Guessed:" and "Friday".
std::optional<Mark> mark(std::string_view line) {
    const std::optional<std::string_view> label = flagLabel(line);
    if (!label) return std::nullopt;
    std::string_view rest = line.substr(std::min(label->size(), line.size()));
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    return Mark{isGuessLabel(*label) ? "Guessed:" : "Chose:", text::trimmed(rest, text::TrimSet::whitespace)};
}

std::string marked(std::string_view line) {
    // Has to come before the fallback, since mark returns none for a program note and it would be
    // shown as a change.
    if (isProgramNote(line)) return "Note: " + std::string(line.substr(programNotePrefix.size()));
    if (auto m = mark(line)) return m->glyph + " " + m->text;
    if (text::lower(text::trim(line, text::TrimSet::whitespace)) == "left it alone") return std::string(line);
    return "Changed: " + std::string(line);
}

// A matching key replaces the whole line, not just the words found; a line without one comes back
// as written.
std::string plain(std::string_view line) {
    const std::string low = text::lower(line);
    for (const PlainFix& fix : plainFixes())
        for (std::string_view key : fix.keys)
            if (low.find(key) != std::string::npos) return std::string(fix.plain);
    return std::string(line);
}

std::string safeStreamPrefix(std::string_view text) {
    const std::size_t at = text.find(marker);
    if (at != std::string_view::npos) return std::string(text.substr(0, at));
    // Tries the longest possible start of the marker first, so if the text ends in its first three
    // characters, those three wait for the next call. A whole marker was handled above, hence the
    // limit of one less than its size.
    for (std::size_t k = std::min<std::size_t>(marker.size() - 1, text.size()); k >= 1; --k)
        if (text.substr(text.size() - k) == marker.substr(0, k)) return std::string(text.substr(0, text.size() - k));
    return std::string(text);
}

}  // namespace scrivlet::RewriteTrailer
