/*
 * Puts single details of the draft back into the output by comparing the two texts with patterns
 * and word counts, then editing the output at byte offsets. Every repair is a free function that
 * takes the draft and the output as views and returns a new string, and none reads a result of
 * another. Each first tests whether its case applies and hands back the output unchanged when it
 * does not, or when a fixed pattern it needs is unavailable. Edits are made only where a place in
 * the output can be tied to the draft: the same word, name, verb or occurrence number.
 */
#include "core/guard/MessageRepairs.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/language/GuardText.h"
#include "core/language/OutputGuardReaders.h"
#include "core/language/RewriteDiff.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

// Patterns built from words of the draft or the rewrite are compiled for the call only
// (Regex::tryCompile), so that the shared pattern cache does not grow with every answer; their
// letter classes stay outside the case-insensitive groups, where they would take milliseconds to
// build.

namespace scrivlet::OutputGuard {

namespace {

std::string upperFirst(std::string_view s) { return text::capitalizedFirst(s); }

// Empty text counts as not upper case, so callers need no test of their own before choosing the
// case of a replacement.
bool startsUpper(std::string_view s) { return !s.empty() && guardtext::isUpperCharacter(text::graphemePrefix(s, 1)); }

}  // namespace

// Works on counts, not positions: for each distinct capital word of the draft, the output must
// hold at least as many copies in capitals as the draft does, as far as it uses the word at all.
std::string keepingEmphasis(std::string_view draft, std::string_view output) {
    static const text::Regex* capitals = compiled(capitalsPattern);
    if (!capitals) return std::string(output);
    std::vector<std::string> words;
    for (const text::Match& m : capitals->findAll(draft)) words.emplace_back(m.str(draft));
    if (words.empty()) return std::string(output);

    // Counts the draft's letter runs of three or more, the same minimum length the capitals
    // pattern has, so the two numbers can be compared.
    std::size_t runs = 0, length = 0;
    guardtext::forEachCharacter(draft, [&](const guardtext::Char& c) {
        if (text::isLetter(c.first)) {
            ++length;
            return;
        }
        if (length >= 3) ++runs;
        length = 0;
    });
    // A run that reaches the end of the draft has no character after it to close it, so it is
    // counted here.
    if (length >= 3) ++runs;
    // A draft typed in capitals is not emphasis: only a few capital words among many count.
    const double share = 0.4 * static_cast<double>(runs);
    const double count = static_cast<double>(words.size());
    // With 10 runs the share is 4.0, so four capital words still count as emphasis and five do
    // not. Below five runs the share is under 2.0 and a fixed limit applies instead: at most two
    // capital words.
    if (share >= 2.0 ? count > share : words.size() >= 3) return std::string(output);

    std::string text(output);
    std::vector<std::string> seen;
    for (const std::string& word : words) {
        // `words` keeps repeats because `wanted` is counted from it; `seen` makes sure a repeated
        // word is handled once.
        if (std::find(seen.begin(), seen.end(), word) != seen.end()) continue;
        seen.push_back(word);
        const auto wanted = static_cast<std::size_t>(std::count(words.begin(), words.end(), word));
        auto re = text::Regex::tryCompile("(?<![\\p{L}\\p{N}])(?i:" + text::Regex::escape(word) + ")(?![\\p{L}\\p{N}])");
        if (!re) continue;
        const std::vector<text::Match> matches = re->findAll(text);
        const auto exact = static_cast<std::size_t>(
            std::count_if(matches.begin(), matches.end(), [&](const text::Match& m) { return m.str(text) == word; }));
        // If the draft has "NOT" twice and the output has "NOT" once and "not" twice, wanted is 2
        // and exact is 1, so only the first "not" is changed.
        if (wanted <= exact) continue;
        std::size_t toChange = wanted - exact;
        // The new text is built beside the old one, because the match offsets refer to `text` and
        // must stay valid until the loop ends.
        std::string changed;
        std::size_t at = 0;
        for (const text::Match& m : matches) {
            if (toChange == 0) break;
            // `at` does not move here, so a word already in capitals is copied along with the next
            // stretch.
            if (m.str(text) == word) continue;
            changed.append(text, at, m.whole.begin - at);
            changed += word;
            at = m.whole.end;
            --toChange;
        }
        changed.append(text, at, std::string::npos);
        text = std::move(changed);
    }
    return text;
}

std::string restoringCc(std::string_view draft, std::string_view output) {
    static const text::Regex* request = compiled(ccRequest);
    static const text::Regex* word = compiled(ccWord);
    if (!request || !word) return std::string(output);
    const auto asked = request->find(draft);
    if (!asked || !asked->matched(1) || !asked->matched(2)) return std::string(output);
    const std::string cc(asked->group(draft, 1));
    const std::string name(asked->group(draft, 2));
    std::string text(output);

    if (const auto used = word->find(text)) {
        const std::string_view written = used->str(text);
        if (written == cc) return text;
        // A capital first letter alone is accepted, as at the start of a sentence: "Cc" stands for
        // a draft's "cc", while "CC" is replaced by it.
        if (written.size() == cc.size() && written.substr(1) == cc.substr(1) && startsUpper(written) &&
            text::lower(written.substr(0, 1)) == text::lower(cc.substr(0, 1)))
            return text;
        text.replace(used->whole.begin, used->whole.size(), cc);
        return text;
    }

    // Reached only when the output has no cc at all. The verb must be followed by the draft's own
    // name, and an "in" between them lies outside both groups, so it is dropped: "Please copy in
    // Anna" becomes "Please cc Anna".
    auto copy = text::Regex::tryCompile("(?<![\\p{L}])(?i:(copy|copying|copied|include|including|loop|looping|add|adding)(?:\\s+in)?(\\s+(?:the\\s+)?" +
                       text::Regex::escape(name) + "))(?![\\p{L}])");
    if (!copy) return text;
    const auto phrase = copy->find(text);
    if (!phrase) return text;
    const std::string ccAsTyped = startsUpper(phrase->group(text, 1)) ? upperFirst(cc) : cc;
    text.replace(phrase->whole.begin, phrase->whole.size(), ccAsTyped + std::string(phrase->group(text, 2)));
    return text;
}

std::string strippingImpersonalSalutation(std::string_view draft, std::string_view output,
                                          const std::optional<std::string>& replacement) {
    // A draft with a greeting of its own, or with words of a formal address, may have led to the
    // salutation, so nothing is stripped.
    if (greeting(draft)) return std::string(output);
    const std::string lowDraft = text::lower(draft);
    if (textops::contains(lowDraft, "sir") || textops::contains(lowDraft, "madam") ||
        textops::contains(lowDraft, "whom") || textops::startsWith(lowDraft, "dear"))
        return std::string(output);
    static const text::Regex* salutation = compiled(impersonalSalutation);
    if (!salutation) return std::string(output);
    const auto m = salutation->find(output);
    if (!m || m->whole.begin != 0) return std::string(output);
    const std::string_view rest = text::trim(output.substr(m->whole.end));
    // An answer that is nothing but the salutation is kept, since stripping it would leave no
    // message.
    if (rest.empty()) return std::string(output);
    // The body now opens the message or follows the new greeting, so "Dear Team, please send it"
    // gives "Please send it".
    const std::string body = guardtext::isLowerCharacter(text::graphemePrefix(rest, 1)) ? upperFirst(rest) : std::string(rest);
    return replacement ? *replacement + "\n\n" + body : body;
}

std::string keepingWeAsk(std::string_view draft, std::string_view output) {
    static const text::Regex* we = compiled(weRequest);
    static const text::Regex* you = compiled(youRequest);
    static const text::Regex* me = compiled(firstPerson);
    if (!we || !you || !me) return std::string(output);
    const std::vector<text::Match> draftWe = we->findAll(draft);
    const std::size_t outputWe = we->count(output);
    const std::size_t draftYou = you->count(draft);
    const std::vector<text::Match> outputYou = you->findAll(output);
    // All three signs are needed: the draft asks with "we", the output does so less often, and the
    // output has more "you" requests than the draft. Otherwise there is no evidence that a "we"
    // was turned into a "you".
    if (draftWe.empty() || outputWe >= draftWe.size() || outputYou.size() <= draftYou) return std::string(output);

    struct Request {
        std::string phrase;  // the modal, a space and "we", as the draft wrote them
        std::string verb;
    };
    std::vector<Request> requests;
    for (const text::Match& m : draftWe)
        requests.push_back({std::string(draft.substr(m.whole.begin, m.group(draft, 1).size() + 3)),
                            text::lower(m.group(draft, 2))});

    std::string text(output);
    // From the last request to the first, so the places of the earlier ones stay valid.
    for (auto it = outputYou.rbegin(); it != outputYou.rend() && !requests.empty(); ++it) {
        const std::string verb = text::lower(it->group(output, 2));
        // The verb ties the two requests together: "can we review this" in the draft turns "Could
        // you review this?" into "Can we review this?", but leaves "Could you send it?" alone.
        const auto request =
            std::find_if(requests.begin(), requests.end(), [&](const Request& r) { return r.verb == verb; });
        if (request == requests.end()) continue;
        // Only the rest of this clause is looked at, so a "me" in a later sentence does not block
        // the change.
        std::size_t clauseEnd = it->whole.end;
        while (clauseEnd < output.size() && std::string_view(".?!,;\n").find(output[clauseEnd]) == std::string_view::npos)
            ++clauseEnd;
        // "Could you send me the numbers?" asks for the writer, not for a shared task.
        if (me->search(output.substr(it->whole.end, clauseEnd - it->whole.end))) continue;
        // The modal plus the four characters of " you"; a "please" and the verb after it stay as
        // the output has them.
        const std::size_t length = it->group(output, 1).size() + 4;
        const std::string lowered = text::lower(request->phrase);
        text.replace(it->whole.begin, length, startsUpper(output.substr(it->whole.begin)) ? upperFirst(lowered) : lowered);
        // One draft request accounts for one change; the phrase was copied before its entry goes.
        requests.erase(request);
    }
    return text;
}

namespace {

// Looked for as plain substrings of the lower-cased output, so "repeat" also covers "repeated" and
// "re-" covers "re-send".
constexpr std::array<std::string_view, 7> againSaidOtherwise{"once more", "one more time", "another", "repeat",
                                                             "re-",       "resend",        "recur"};

}  // namespace

std::string restoringAgain(std::string_view draft, std::string_view output) {
    // Only counts and the word before the one "again" are needed, so the words stream past.
    const auto count = [](std::string_view text, std::string_view key) {
        std::size_t n = 0;
        RewriteDiff::forEachWord(text, [&](const RewriteDiff::WordParts& w) { n += w.key == key; });
        return n;
    };
    // How many times the draft says "again", how it spells the first, and the word before it.
    std::size_t agains = 0;
    std::optional<RewriteDiff::Word> before, previous;
    std::string again;
    RewriteDiff::forEachWord(draft, [&](const RewriteDiff::WordParts& w) {
        if (w.key == "again") {
            if (agains++ == 0) {
                again = w.letters;
                before = std::move(previous);
            }
        } else if (agains == 0) {
            previous = RewriteDiff::Word{std::string(w.raw), std::string(w.key), std::string(w.letters)};
        }
    });
    // With more than one "again" in the draft it would be unclear which was dropped, and with one
    // in the output there is nothing to restore.
    if (agains != 1 || count(output, "again") != 0) return std::string(output);
    const std::string lowered = text::lower(output);
    for (std::string_view phrase : againSaidOtherwise)
        if (textops::contains(lowered, phrase)) return std::string(output);

    if (!before) return std::string(output);
    // Here "again" opens a new sentence or clause, so the word before it is no anchor for it.
    if (!before->raw.empty() && std::string_view(".?!:;").find(before->raw.back()) != std::string_view::npos)
        return std::string(output);
    // How many times the word's key comes up in the draft, and how many of those up to "again".
    std::size_t n = 0, inDraft = 0;
    bool seen = false;
    RewriteDiff::forEachWord(draft, [&](const RewriteDiff::WordParts& w) {
        seen = seen || w.key == "again";
        if (w.key != before->key) return;
        ++inDraft;
        if (!seen) ++n;
    });
    // Equal counts let the nth occurrence in the draft stand for the nth in the output. For "can
    // you send it again because it failed", the anchor is "it", n is 1 and inDraft is 2, so "Could
    // you send it because it failed?" gets "again" after its first "it".
    if (count(output, before->key) != inDraft) return std::string(output);

    auto re = text::Regex::tryCompile("(?<![\\p{L}\\p{N}'])(?i:" + text::Regex::escape(before->letters) + ")(?![\\p{L}\\p{N}])");
    if (!re) return std::string(output);
    const std::vector<text::Match> matches = re->findAll(output);
    // The pattern may find fewer places than the word reader counted, and the index n - 1 below
    // needs n between 1 and the number of matches.
    if (matches.size() < n || n == 0) return std::string(output);
    std::size_t end = matches[n - 1].whole.end;
    // A possessive "'s" stays with its word.
    text::forEachGrapheme(output.substr(end), [&](std::string_view g) {
        if (!text::isLetter(guardtext::scalarAt(g, 0)) && g != "'" && g != "\u2019") return false;
        end += g.size();
        return true;
    });
    std::string text(output);
    text.insert(end, " " + again);
    return text;
}

std::string splittingMergedQuestions(std::string_view draft, std::string_view output) {
    static const text::Regex* merged = compiled(mergedQuestions);
    std::string text(output);
    if (!merged) return text;
    for (const text::Match& m : merged->findAll(draft)) {
        const std::string first(m.group(draft, 1));
        const std::string second(m.group(draft, 2));
        // Without a space `find` gives npos, and the whole second question is taken as its first
        // word.
        const std::string secondWord = second.substr(0, second.find(' '));
        // The output must still run the first question straight into the second's opening word.
        // The match then goes on to the end of that sentence, which the draft's wording of the
        // second question replaces.
        auto tail = text::Regex::tryCompile(text::Regex::escape(first) + "\\s+" + text::Regex::escape(secondWord) + "\\b[^.!?\\n]*[.!?]?",
                           text::Regex::caseInsensitive);
        if (!tail) continue;
        const auto found = tail->find(text);
        if (!found) continue;
        // Both questions follow the case of the match: "How are you can we meet?" becomes "How are
        // you? Can we meet?".
        const bool upper = startsUpper(found->str(text));
        const std::string split =
            (upper ? upperFirst(first) : first) + "? " + (upper ? upperFirst(second) : second) + "?";
        text.replace(found->whole.begin, found->whole.size(), split);
    }
    return text;
}

std::string inliningShortList(std::string_view draft, std::string_view output) {
    std::vector<std::string_view> draftLines;
    for (std::string_view line : textops::lines(draft))
        if (!line.empty()) draftLines.push_back(line);
    // Only a draft with a single non-empty line and at most 40 words qualifies; a longer or
    // multi-line one may well call for a list.
    if (draftLines.size() != 1 || textops::splitAtWhitespace(draft).size() > 40) return std::string(output);

    static const text::Regex* marker = compiled(listMarker);
    if (!marker) return std::string(output);
    std::vector<std::string_view> lines;
    for (std::string_view line : textops::lines(output))
        if (!line.empty()) lines.push_back(line);
    std::size_t items = 0;
    std::vector<std::size_t> others;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (marker->search(lines[k])) ++items;
        else others.push_back(k);
    }
    // One marked line is not taken for a list. Beside the items, only a first line ending in a
    // colon is allowed, so text before or after the list keeps the output as it is.
    if (items < 2) return std::string(output);
    if (!others.empty() &&
        (others.size() != 1 || others[0] != 0 ||
         !textops::endsWith(text::trim(lines[0], text::TrimSet::spacesAndTabs), ":")))
        return std::string(output);

    std::vector<std::string> sentences;
    for (std::string_view line : lines) {
        std::string s = marker->replaceFirst(line, "");
        s = std::string(text::trim(s, text::TrimSet::spacesAndTabs));
        // A full stop is added where the line break was the only separator: "Bring:", "- milk", "-
        // eggs" become "Bring: milk. eggs."
        if (!s.empty() && !textops::endsWith(s, ":") && !textops::endsWith(s, ".") && !textops::endsWith(s, "!") &&
            !textops::endsWith(s, "?"))
            s += ".";
        sentences.push_back(std::move(s));
    }
    return textops::join(sentences, " ");
}

}  // namespace scrivlet::OutputGuard
