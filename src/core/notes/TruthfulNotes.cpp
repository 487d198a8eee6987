#include "core/notes/TruthfulNotes.h"

#include <algorithm>
#include <array>
#include <set>

#include "core/guard/InventedNames.h"
#include "core/language/FixedPatterns.h"
#include "core/language/NoteText.h"
#include "core/language/RewriteDiff.h"
#include "core/language/RewriteTrailer.h"
#include "core/notes/ChoiceNotes.h"
#include "core/notes/DiffDescription.h"
#include "core/notes/MeaningNotes.h"
#include "core/notes/NoteClaims.h"
#include "core/notes/NotePatterns.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::RewriteTrailer {

namespace {

constexpr std::array<std::string_view, 13> vaguePhrases{
    "small things", "small fixes", "minor",      "tidied",       "tidy",        "cleaned up", "polished",
    "tweaked",      "small tweaks", "the wording", "a few things", "light edit", "light touch"};
constexpr std::array<std::string_view, 2> additionMarkers{"added", "add "};
constexpr std::array<std::string_view, 7> greetingSubjects{"greeting", "sign-off", "sign off", "signoff",
                                                           "closing",  "your name", "salutation"};
constexpr std::array<std::string_view, 3> signOffMentions{"sign", "closing", "name"};
constexpr std::string_view noChange = "left it alone";
constexpr std::string_view openQuote = "\u201C";

constexpr std::array<std::string_view, 27> americanStems{
    "capitaliz", "normaliz",  "organiz",   "summariz",  "prioritiz", "emphasiz",    "apologiz",
    "standardiz", "finaliz",  "personaliz", "recogniz", "realiz",    "minimiz",     "maximiz",
    "categoriz", "formaliz",  "specializ", "customiz",  "optimiz",   "generaliz",   "neutraliz",
    "italiciz",  "moderniz",  "characteriz", "utiliz",  "verbaliz",  "visualiz"};

// The American stems with their British forms, each also with a capital first letter.
struct StemSpelling {
    std::string american;
    std::string british;
};

const std::vector<StemSpelling>& stemSpellings() {
    static const std::vector<StemSpelling> table = [] {
        std::vector<StemSpelling> out;
        for (std::string_view stem : americanStems) {
            const std::string british = std::string(stem.substr(0, stem.size() - 1)) + "s";
            out.push_back({std::string(stem), british});
            out.push_back({text::capitalizedFirst(stem), text::capitalizedFirst(british)});
        }
        return out;
    }();
    return table;
}

template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& parts) {
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view p) { return textops::contains(text, p); });
}

bool isChangeLine(const std::string& line) { return !isProgramNote(line) && !isFlagged(line); }

// The text with every run of white space and line breaks made one space, and none at the ends.
std::string collapsed(std::string_view text) {
    std::string out;
    textops::forEachWhitespacePiece(text, [&](std::string_view piece) {
        if (!out.empty()) out += ' ';
        out += piece;
    });
    return out;
}

bool claimsAddedGreeting(const std::string& lower) {
    return containsAny(lower, additionMarkers) && containsAny(lower, greetingSubjects);
}

bool isVague(const std::string& line) {
    return isChangeLine(line) && !textops::contains(line, openQuote) && !textops::contains(line, "\"") &&
           containsAny(text::lower(line), vaguePhrases);
}

std::size_t changeLineCount(const std::vector<std::string>& lines) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), isChangeLine));
}

// A described swap or cut that names a content word the model's own lines do not.
bool namesSomethingNew(const std::string& described, const std::string& joined) {
    if (!textops::startsWith(described, "changed ") && !textops::startsWith(described, "cut ")) return false;
    const std::size_t quote = described.find(openQuote);
    if (quote == std::string::npos) return false;
    const std::vector<std::string> words = notetext::cutWords(std::string_view(described).substr(quote), [](char32_t c) {
        return text::isLetter(c) || text::isNumber(c) || c == U'\'';
    });
    const bool content = std::any_of(words.begin(), words.end(), [](const std::string& w) {
        return notetext::length(w) >= 3 && !RewriteDiff::isFunctionWord(w);
    });
    if (!content) return false;
    return std::none_of(words.begin(), words.end(),
                        [&](const std::string& w) { return w != "to" && notetext::containsWholeWord(joined, w); });
}

bool isSubset(const std::set<std::string>& part, const std::set<std::string>& whole) {
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

}  // namespace

std::vector<std::string> truthful(const std::vector<std::string>& lines, std::string_view draft,
                                  std::string_view rewrite, bool meaning) {
    const std::size_t programNotes = static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return isProgramNote(l);
    }));

    // Nothing changed: whatever the model claimed goes, and the panel says so.
    if (collapsed(draft) == collapsed(rewrite)) {
        if (programNotes == lines.size()) return lines;
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (isProgramNote(l)) out.push_back(l);
        out.emplace_back(noChange);
        return out;
    }

    // One word diff serves every claim, the description and the meaning notes of this pass.
    const RewriteDiff::Summary diff = RewriteDiff::summary(draft, rewrite);

    // Program notes are the program's own findings and always stay; model lines must hold.
    static const text::Regex* const leakedParameter = OutputGuard::compiled(leakedParameterPattern);
    std::vector<std::string> list;
    for (const std::string& l : lines) {
        if (isProgramNote(l)) {
            list.push_back(l);
            continue;
        }
        const std::string lower = text::lower(l);
        if (text::lower(text::trim(l, text::TrimSet::whitespace)) == noChange) continue;
        if (leakedParameter && leakedParameter->search(l)) continue;
        if (claimsAddedGreeting(lower)) continue;
        if (!holds(l, draft, rewrite, diff)) continue;
        list.push_back(l);
    }

    const std::optional<std::string> draftText{std::string(draft)};
    std::vector<std::string> shown;
    for (const std::string& l : list) {
        if (isFlagged(l)) {
            if (auto r = reflected(l, rewrite, draftText)) shown.push_back(std::move(*r));
        } else if (isChangeLine(l) && !textops::contains(l, openQuote)) {
            shown.push_back(britishSpelling(l));
        } else {
            shown.push_back(l);
        }
    }
    list = std::move(shown);

    if (const std::optional<std::string> signOff = signOffChange(draft, rewrite)) {
        const bool mentioned = std::any_of(list.begin(), list.end(), [](const std::string& l) {
            return containsAny(text::lower(l), signOffMentions);
        });
        if (!mentioned) list.push_back(*signOff);
    }

    const std::vector<std::string> described = RewriteDiff::describe(diff, draft, rewrite, 3);
    if (!described.empty()) list.erase(std::remove_if(list.begin(), list.end(), isVague), list.end());

    if (list.size() == programNotes) {
        list.insert(list.end(), described.begin(), described.end());
    } else {
        std::vector<std::string> lowered;
        for (const std::string& l : list) lowered.push_back(text::lower(l));
        const std::string joined = textops::join(lowered, " ");
        for (const std::string& d : described)
            if (changeLineCount(list) < 3 && namesSomethingNew(d, joined)) list.push_back(d);
    }

    if (!meaning) return list;
    const std::vector<std::string> warnings = meaningChanges(diff, draft, rewrite);
    for (const std::string& w : warnings) {
        const std::set<std::string> named = notetext::quotedPhrases(w);
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::string& l) {
                                      if (!isChangeLine(l)) return false;
                                      const std::set<std::string> phrases = notetext::quotedPhrases(l);
                                      return !phrases.empty() && isSubset(phrases, named);
                                  }),
                   list.end());
    }
    std::vector<std::string> out;
    for (const std::string& w : warnings) out.push_back(std::string(programNotePrefix) + w);
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

std::optional<std::string> reflected(std::string_view line, std::string_view rewrite,
                                     const std::optional<std::string>& draft) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::string(line);
    const std::string_view label = line.substr(0, colon + 1);
    std::vector<std::string_view> items;
    for (std::string_view piece : textops::splitAt(line.substr(colon + 1), ',')) {
        const std::string_view item = text::trim(piece, text::TrimSet::whitespace);
        if (!item.empty()) items.push_back(item);
    }

    // The draft's words and the lower-cased rewrite are read for the first item that names
    // something: items of short words alone ("a, b") need neither.
    std::vector<std::string> draftWords;
    std::string lowRewrite;
    bool read = false;

    std::vector<std::string_view> kept;
    for (std::string_view item : items) {
        std::vector<std::string> content;
        for (std::string& w : notetext::letterWords(item))
            if (notetext::length(w) >= 4 && !stopWords().count(w)) content.push_back(std::move(w));
        if (content.empty()) {
            kept.push_back(item);
            continue;
        }
        if (!read) {
            if (draft) draftWords = notetext::letterWords(*draft + " " + OutputGuard::expandedAbbreviations(*draft));
            lowRewrite = text::lower(rewrite);
            read = true;
        }
        // Everything the item names was in the draft: nothing was guessed or chosen.
        const bool allKnown = !draftWords.empty() && std::all_of(content.begin(), content.end(), [&](const std::string& c) {
            return std::any_of(draftWords.begin(), draftWords.end(), [&](const std::string& d) { return sameStem(d, c); });
        });
        if (allKnown) continue;
        const bool shows = std::any_of(content.begin(), content.end(), [&](const std::string& c) {
            return textops::contains(lowRewrite, text::graphemePrefix(c, 5));
        });
        if (shows) kept.push_back(item);
    }
    if (kept.empty()) return std::nullopt;
    if (kept.size() == items.size()) return std::string(line);
    return std::string(label) + " " + textops::join(kept, ", ");
}

std::string britishSpelling(std::string_view line) {
    static const text::Regex* const trigger = OutputGuard::compiled(britishTriggerPattern);
    static const std::array<const text::Regex*, britishWords.size()> wordPatterns = [] {
        std::array<const text::Regex*, britishWords.size()> out{};
        for (std::size_t k = 0; k < britishWords.size(); ++k) out[k] = OutputGuard::compiled(britishWords[k].pattern);
        return out;
    }();
    if (!trigger || !trigger->search(line)) return std::string(line);
    std::string out(line);
    for (const StemSpelling& s : stemSpellings()) out = textops::replaceAll(out, s.american, s.british);
    for (std::size_t k = 0; k < britishWords.size(); ++k) {
        const text::Regex* re = wordPatterns[k];
        if (!re) continue;
        out = re->replaceAll(out, [&](const text::Match& m, std::string_view t) {
            return std::string(britishWords[k].british) + std::string(m.group(t, 1));
        });
    }
    return out;
}

}  // namespace scrivlet::RewriteTrailer
