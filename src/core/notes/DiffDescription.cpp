#include "core/notes/DiffDescription.h"

#include <algorithm>
#include <array>
#include <set>

#include "core/guard/Shape.h"
#include "core/language/DraftMeasures.h"
#include "core/language/GuardText.h"
#include "core/language/NoteText.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::RewriteDiff {

namespace {

// A phrase as the moved-phrase test compares it: lower case, only letters, digits and spaces,
// so a phrase that moved and gained a capital or a comma is still the same phrase.
std::string comparisonForm(std::string_view phrase) {
    const std::string low = text::lower(phrase);
    std::string out;
    guardtext::forEachCharacter(low, [&](const guardtext::Char& c) {
        if (text::isLetter(c.first) || text::isNumber(c.first) || c.first == U' ') out += c.in(low);
    });
    return out;
}

std::vector<std::string> firstThree(const std::vector<std::string>& items) {
    return {items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, items.size()))};
}

// The phrase without spaces and sentence marks at its ends.
std::string trimQuoteEdges(std::string_view s) { return std::string(textops::trimCharacters(s, " ,.;:!?")); }

// The sentence and line counts of a text, for the split and join lines.
struct Size {
    int sentences = 0;
    int lines = 0;
    int max() const { return std::max(sentences, lines); }
};

Size sizeOf(std::string_view text) { return {Prompts::sentenceCount(text), OutputGuard::lineCount(text)}; }

}  // namespace

std::string quoted(std::string_view phrase, int max) {
    struct QuotePair {
        std::string_view open;
        std::string_view close;
    };
    static constexpr std::array<QuotePair, 5> pairs{{
        {"(", ")"}, {"[", "]"}, {"\"", "\""}, {"\u201C", "\u201D"}, {"'", "'"},
    }};
    std::string t = trimQuoteEdges(phrase);
    for (const QuotePair& p : pairs) {
        const bool self = p.open == p.close;
        const std::size_t opens = notetext::occurrences(t, p.open);
        const std::size_t closes = notetext::occurrences(t, p.close);
        const bool unbalanced = self ? opens % 2 == 1 : opens != closes;
        if (!unbalanced) continue;
        if (textops::startsWith(t, p.open) && (self || opens > closes))
            t.erase(0, p.open.size());
        else if (textops::endsWith(t, p.close))
            t.erase(t.size() - p.close.size());
        t = trimQuoteEdges(t);
    }
    if (t.empty()) t = std::string(textops::trimCharacters(phrase, " \t"));
    const std::vector<std::string_view> words = textops::splitAt(t, ' ');
    if (static_cast<int>(words.size()) <= max) return "\u201C" + t + "\u201D";
    std::vector<std::string_view> first(words.begin(), words.begin() + std::max(max, 0));
    return "\u201C" + textops::join(first, " ") + "\u2026\u201D";
}

std::string listed(const std::vector<std::string>& items) {
    if (items.empty()) return "";
    if (items.size() == 1) return items.front();
    const std::vector<std::string> head(items.begin(), items.end() - 1);
    return textops::join(head, ", ") + " and " + items.back();
}

std::vector<std::string> describe(std::string_view draft, std::string_view rewrite, int limit) {
    return describe(summary(draft, rewrite), draft, rewrite, limit);
}

std::vector<std::string> describe(const Summary& s, std::string_view draft, std::string_view rewrite, int limit) {
    std::vector<std::string> lines;
    const bool mostlyReworded =
        s.draftWords >= 8 && 1.0 - static_cast<double>(s.aligned) / static_cast<double>(s.draftWords) > 0.5;

    if (mostlyReworded) {
        lines.push_back("reworded most of it");
    } else {
        std::vector<std::string> wroteOut, expanded, contracted, spelling, typo, swapLines;
        for (const Edit& e : s.swaps()) {
            switch (kind(e)) {
            case Kind::wroteOut: {
                std::vector<std::string> letters;
                for (const Word& w : e.removed) letters.push_back(w.letters);
                wroteOut.push_back(textops::join(letters, " "));
                break;
            }
            case Kind::expanded: expanded.emplace_back(notetext::trimSentenceMarks(e.removedText())); break;
            case Kind::contracted: contracted.emplace_back(notetext::trimSentenceMarks(e.addedText())); break;
            case Kind::spelling: spelling.emplace_back(notetext::trimPunctuation(e.addedText())); break;
            case Kind::typo: typo.emplace_back(notetext::trimPunctuation(e.addedText())); break;
            case Kind::swap:
                swapLines.push_back("changed " + quoted(e.removedText(), 4) + " to " + quoted(e.addedText(), 4));
                break;
            }
        }
        if (swapLines.size() < 3)
            lines.insert(lines.end(), swapLines.begin(), swapLines.end());
        else
            lines.push_back("reworded " + std::to_string(swapLines.size()) + " phrases");

        const std::vector<Edit> cuts = s.cuts();
        const std::vector<Edit> additions = s.additions();
        std::set<std::string> addedForms;
        for (const Edit& a : additions) addedForms.insert(comparisonForm(a.addedText()));
        std::set<std::string> movedForms;
        std::vector<std::string> moved;
        for (const Edit& c : cuts) {
            const std::string form = comparisonForm(c.removedText());
            if (!addedForms.count(form)) continue;
            movedForms.insert(form);
            if (moved.size() < 2) moved.push_back(quoted(c.removedText(), 4));
        }
        if (!moved.empty()) lines.push_back("moved " + listed(moved));

        std::vector<std::string> cut, added;
        for (const Edit& c : cuts)
            if (!movedForms.count(comparisonForm(c.removedText()))) cut.push_back(quoted(c.removedText(), 4));
        for (const Edit& a : additions)
            if (!movedForms.count(comparisonForm(a.addedText()))) added.push_back(quoted(a.addedText(), 4));
        if (cut.size() >= 3)
            lines.push_back("cut " + std::to_string(cut.size()) + " phrases");
        else if (!cut.empty())
            lines.push_back("cut " + listed(cut));
        if (added.size() >= 3)
            lines.push_back("added " + std::to_string(added.size()) + " words or phrases");
        else if (!added.empty())
            lines.push_back("added " + listed(added));

        if (!typo.empty()) lines.push_back("fixed the spelling of " + listed(firstThree(typo)));
        if (!wroteOut.empty()) lines.push_back("wrote out " + listed(firstThree(wroteOut)));
        if (!expanded.empty()) lines.push_back("wrote out " + listed(firstThree(expanded)));
        if (!contracted.empty()) lines.push_back("contracted " + listed(firstThree(contracted)));
        if (!spelling.empty()) lines.push_back("changed the spelling to " + listed(firstThree(spelling)));
    }

    const Size r = sizeOf(rewrite);
    const Size d = sizeOf(draft);
    if (d.max() < r.max() && r.max() >= 2)
        lines.push_back(d.lines >= r.lines ? "split into " + std::to_string(r.sentences) + " sentences"
                                           : "split into " + std::to_string(r.lines) + " lines");
    else if (r.max() < d.max())
        lines.push_back("joined some sentences");

    if (!mostlyReworded) {
        // Past three distinct words the line names none, so counting stops at the fourth.
        std::vector<std::string> capitals;
        for (const std::string& c : s.capitalised) {
            if (std::find(capitals.begin(), capitals.end(), c) == capitals.end()) capitals.push_back(c);
            if (capitals.size() > 3) break;
        }
        if (capitals.size() > 3)
            lines.push_back("capitalised sentence starts and names");
        else if (!capitals.empty())
            lines.push_back("capitalised " + listed(capitals));

        if (!s.lowercased.empty()) lines.push_back("lower-cased " + listed(firstThree(s.lowercased)));

        std::vector<std::string> apostrophes;
        for (const auto& [was, now] : s.repunctuated)
            if (apostrophes.size() < 3 && textops::contains(now, "'") && !textops::contains(was, "'"))
                apostrophes.emplace_back(notetext::trimSentenceMarks(now));
        if (!apostrophes.empty()) lines.push_back("added the apostrophe in " + listed(apostrophes));

        const std::vector<std::string> marks = punctuationAdded(draft, rewrite);
        if (!marks.empty())
            lines.push_back("added " + listed(marks));
        else if (punctuationRemoved(draft, rewrite) && lines.empty())
            lines.push_back("took out some punctuation");
    }

    if (lines.empty()) lines.push_back("changed the spacing");
    if (static_cast<int>(lines.size()) > std::max(limit, 0)) lines.resize(static_cast<std::size_t>(std::max(limit, 0)));
    return lines;
}

}  // namespace scrivlet::RewriteDiff
