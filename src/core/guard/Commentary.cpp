#include "core/guard/Commentary.h"

#include <algorithm>
#include <unordered_set>

#include "core/guard/DashFilter.h"
#include "core/language/RewriteTrailer.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

bool isStopWord(std::string_view w) { return std::find(stopWords.begin(), stopWords.end(), w) != stopWords.end(); }

using text::contains;

// The share of the draft's content words (repeats counted) found among the answer's.
struct Overlap {
    std::size_t shared = 0;
    std::size_t of = 0;
    double share() const { return of ? static_cast<double>(shared) / static_cast<double>(of) : 0.0; }
};

Overlap overlap(std::string_view text, std::string_view draft) {
    const std::vector<std::string> c = contentWords(draft);
    const std::vector<std::string> answerWords = contentWords(text);
    const std::unordered_set<std::string> answer(answerWords.begin(), answerWords.end());
    Overlap o;
    o.of = c.size();
    for (const std::string& w : c) o.shared += answer.count(w);
    return o;
}

// Lower-cased, with only letters, digits, spaces and hyphens left, trimmed of spaces.
std::string bare(std::string_view text) {
    const std::string low = text::lower(text);
    std::string out;
    std::size_t i = 0;
    bool inLetter = false;
    while (i < low.size()) {
        const std::size_t start = i;
        const char32_t c = text::nextScalar(low, i);
        const bool keep = text::isLetter(c) || text::isNumber(c) || c == U' ' || c == U'-' ||
                          (inLetter && text::isMark(c));
        inLetter = keep && c != U' ' && c != U'-';
        if (keep) out.append(low, start, i - start);
    }
    const std::size_t b = out.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return out.substr(b, out.find_last_not_of(' ') - b + 1);
}

}  // namespace

std::string shipped(std::string_view rawAnswer) {
    const RewriteTrailer::Split parts = RewriteTrailer::split(rawAnswer);
    DashFilter filter;
    std::string out = filter.filter(parts.body);
    out += filter.flush();
    return out;
}

std::vector<std::string> contentWords(std::string_view text) {
    const std::string low = text::lower(text);
    std::vector<std::string> out;
    std::string run;
    std::size_t length = 0;  // characters in the run
    const auto finish = [&] {
        if (length >= 3 && !isStopWord(run)) out.push_back(run);
        run.clear();
        length = 0;
    };
    std::size_t i = 0;
    while (i < low.size()) {
        const std::size_t start = i;
        const char32_t c = text::nextScalar(low, i);
        if (text::isLetter(c) || text::isNumber(c) || c == U'\'' || c == U'-') {
            run.append(low, start, i - start);
            ++length;
        } else if (!run.empty() && text::isMark(c)) {
            run.append(low, start, i - start);  // a combining mark is part of the character before it
        } else {
            finish();
        }
    }
    finish();
    return out;
}

std::size_t wordCount(std::string_view text) {
    bool inWord = false;
    return wordCount(text, inWord);
}

std::size_t wordCount(std::string_view text, bool& inWord) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = text::nextScalar(text, i);
        const bool space = text::isWhiteSpace(c) || text::isNewline(c);
        if (!space && !inWord) ++count;
        inWord = !space;
    }
    return count;
}

bool looksLikeCommentary(std::string_view text, std::string_view besides) {
    const std::string answer = text::lower(text);
    const std::string draft = text::lower(besides);
    return std::any_of(narrationMarkers.begin(), narrationMarkers.end(),
                       [&](std::string_view m) { return contains(answer, m) && !contains(draft, m); });
}

// With nothing beside it, every narration phrase counts.
bool looksLikeCommentary(std::string_view text) { return looksLikeCommentary(text, std::string_view{}); }

bool tooLongForDraft(std::size_t answerWords, std::size_t draftWords, std::optional<RewriteMode> mode) {
    if (!mode || (*mode != RewriteMode::chat && *mode != RewriteMode::generic)) return false;
    return draftWords <= 6 && answerWords >= 40 && answerWords >= 8 * draftWords;
}

bool tooLongForDraft(std::string_view text, std::string_view draft, std::optional<RewriteMode> mode) {
    if (!mode || (*mode != RewriteMode::chat && *mode != RewriteMode::generic)) return false;
    return tooLongForDraft(wordCount(text), wordCount(draft), mode);
}

bool looksLikeCommentary(std::string_view text, std::string_view draft, std::optional<RewriteMode> mode) {
    if (looksLikeCommentary(text, draft)) return true;
    if (tooLongForDraft(text, draft, mode)) return true;
    const std::size_t n = wordCount(text);
    const Overlap o = overlap(text, draft);
    if (o.of == 0) return false;
    const std::size_t d = wordCount(draft);
    if (n < d && o.of >= 4 && o.shared == 0) return true;
    if (n >= 26) return o.share() < 0.15;
    return false;
}

bool driftedFromDraft(std::string_view text, std::string_view draft) {
    if (looksLikeCommentary(text)) return false;
    const std::size_t n = wordCount(text);
    const Overlap o = overlap(text, draft);
    if (o.of == 0 || n < 26) return false;
    return o.share() < 0.15;
}

bool meansNoChange(std::string_view text, std::string_view draft) {
    const std::string answer = bare(text);
    if (std::find(noChangePhrases.begin(), noChangePhrases.end(), answer) == noChangePhrases.end()) return false;
    return answer != bare(draft);
}

bool isPlaceholderOnly(std::string_view fieldText) {
    const std::string t = text::lower(text::trim(fieldText));
    return t.empty() || std::find(knownPlaceholders.begin(), knownPlaceholders.end(), t) != knownPlaceholders.end();
}

bool looksLikeAddress(std::string_view fieldText) {
    const std::string_view t = text::trim(fieldText);
    if (t.empty()) return false;
    const std::string low = text::lower(t);
    for (std::string_view start : {"http://", "https://", "file://", "ftp://", "about:", "localhost"})
        if (low.rfind(start, 0) == 0) return true;
    if (t.front() == '/' || t.substr(0, 2) == "~/") return true;
    if (contains(t, " ")) return false;
    const std::size_t dot = low.rfind('.');
    if (dot == std::string::npos || dot + 1 == low.size()) return false;
    const std::string_view after = std::string_view(low).substr(dot + 1);
    const std::vector<std::string_view> chars = text::graphemes(after);
    if (chars.size() < 2) return false;
    return std::all_of(chars.begin(), chars.end(), [](std::string_view ch) {
        std::size_t i = 0;
        const char32_t c = text::nextScalar(ch, i);
        return text::isLetter(c) || text::isNumber(c);
    });
}

}  // namespace scrivlet::OutputGuard
