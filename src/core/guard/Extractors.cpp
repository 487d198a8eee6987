#include "core/guard/Extractors.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/guard/Capitals.h"
#include "core/guard/CurrencyTimeRepairs.h"
#include "core/guard/InventedNames.h"
#include "core/language/GuardText.h"
#include "core/text/Strings.h"
#include "core/text/TermStarts.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

std::optional<double> readNumber(std::string_view digits) {
    std::string plain;
    plain.reserve(digits.size());
    for (char c : digits)
        if (c != ',') plain.push_back(c);
    double v = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    if (ec != std::errc() || end != plain.data() + plain.size() || plain.empty()) return std::nullopt;
    return v;
}

std::string_view trimHorizontal(std::string_view s) { return text::trim(s, text::TrimSet::whitespace); }

// The factor a scale suffix after a number stands for ("8k", "2m", "1.5bn"), in any case.
std::optional<double> scaleOf(std::string_view suffix) {
    const std::string s = text::lower(suffix);
    if (s == "k") return 1000;
    if (s == "m" || s == "mn") return 1000000;
    if (s == "bn" || s == "b") return 1000000000;
    return std::nullopt;
}

template <std::size_t N>
std::optional<double> lookUp(const std::array<NamedValue, N>& table, std::string_view word) {
    for (const auto& e : table)
        if (e.word == word) return e.value;
    return std::nullopt;
}

}  // namespace

const std::vector<CalendarEntry>& calendar() {
    static const std::vector<CalendarEntry> table{
        {"monday", {"monday", "mon"}},
        {"tuesday", {"tuesday", "tue", "tues"}},
        {"wednesday", {"wednesday", "wed", "weds"}},
        {"thursday", {"thursday", "thu", "thur", "thurs"}},
        {"friday", {"friday", "fri"}},
        {"saturday", {"saturday", "sat"}},
        {"sunday", {"sunday", "sun"}},
        {"january", {"january", "jan"}},
        {"february", {"february", "feb"}},
        {"march", {"march"}},
        {"april", {"april", "apr"}},
        {"may", {"may"}},
        {"june", {"june", "jun"}},
        {"july", {"july", "jul"}},
        {"august", {"august", "aug"}},
        {"september", {"september", "sep", "sept"}},
        {"october", {"october", "oct"}},
        {"november", {"november", "nov"}},
        {"december", {"december", "dec"}},
    };
    return table;
}

const std::vector<CalendarEntry>& relativeDays() {
    static const std::vector<CalendarEntry> table{
        {"tomorrow", {"tomorrow", "tmrw", "tmr", "tmw", "2moro", "tomoz"}},
        {"today", {"today"}},
        {"tonight", {"tonight", "tonite", "2nite"}},
        {"yesterday", {"yesterday", "yday"}},
        {"weekend", {"weekend", "wknd", "wkend"}},
        {"eod", {"eod", "end of day", "end of the day"}},
        {"eow", {"eow", "end of week", "end of the week"}},
    };
    return table;
}

std::optional<double> cardinalValue(std::string_view word) { return lookUp(cardinalWords, word); }
std::optional<double> ordinalValue(std::string_view word) { return lookUp(ordinalWords, word); }

bool sameNumber(double a, double b) { return std::fabs(a - b) < 0.0001; }

namespace {

std::vector<Figure> figuresOf(std::string_view text) {
    static const text::Regex* const re = compiled(figurePattern);
    std::vector<Figure> out;
    if (!re || text.empty()) return out;
    guardtext::Utf16Mapper map(text);
    const bool whole = re->forEachMatch(text, [&](const text::Match& m) {
        if (!m.matched(2)) return;
        const auto number = readNumber(m.group(text, 2));
        if (!number) return;
        Figure f;
        f.raw = std::string(m.str(text));
        f.values.push_back(*number);
        if (const auto scale = scaleOf(trimHorizontal(m.group(text, 3)))) f.values.push_back(*number * *scale);
        if (m.matched(1)) f.currency = std::string(m.group(text, 1));
        f.bytes = m.whole;
        f.range = map.range(m.whole);
        out.push_back(std::move(f));
    });
    if (!whole) out.clear();
    return out;
}

}  // namespace

std::shared_ptr<const std::vector<Figure>> figures(std::string_view text) {
    // The fidelity checks read the figures of the draft and of the rewrite twice each; for long
    // texts those of the last two are kept, and handed out shared rather than copied.
    if (text.size() < 4096) return std::make_shared<const std::vector<Figure>>(figuresOf(text));
    struct Kept {
        std::string text;
        std::shared_ptr<const std::vector<Figure>> figures;
    };
    thread_local std::vector<Kept> kept;  // most recent last
    for (std::size_t k = 0; k < kept.size(); ++k)
        if (kept[k].text == text) return kept[k].figures;
    if (kept.size() >= 2) kept.erase(kept.begin());
    kept.push_back(Kept{std::string(text), std::make_shared<const std::vector<Figure>>(figuresOf(text))});
    return kept.back().figures;
}

std::vector<double> values(std::string_view text) {
    std::vector<double> out;
    const auto all = figures(text);
    for (const Figure& f : *all) out.insert(out.end(), f.values.begin(), f.values.end());
    for (const std::string& w : words(text)) {
        if (auto v = cardinalValue(w)) out.push_back(*v);
        else if (auto o = ordinalValue(w)) out.push_back(*o);
    }
    return out;
}

void forEachWord(std::string_view text, const std::function<void(std::string_view)>& f) {
    const std::string low = text::lower(text);
    bool inWord = false;
    std::size_t start = 0, i = 0;
    while (i < low.size()) {
        const std::size_t at = i;
        const char32_t c = text::nextScalar(low, i);
        // A combining mark belongs to the character it follows, so it continues a word.
        const bool part = text::isLetter(c) || text::isNumber(c) || (inWord && text::isMark(c));
        if (part && !inWord) start = at;
        if (!part && inWord) f(std::string_view(low).substr(start, at - start));
        inWord = part;
    }
    if (inWord) f(std::string_view(low).substr(start));
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    forEachWord(text, [&](std::string_view w) { out.emplace_back(w); });
    return out;
}

bool isEnumeration(const Figure& figure, std::string_view text) {
    const std::size_t begin = std::min(figure.bytes.begin, text.size());
    const std::size_t end = std::min(figure.bytes.end, text.size());
    const char next = end < text.size() ? text[end] : '\0';
    const char previous = begin > 0 ? text[begin - 1] : '\n';
    if (previous == '(' && next == ')' && !figure.values.empty() && figure.values.front() <= 20) return true;
    if (next != '.' && next != ')') return false;
    std::size_t k = begin;
    while (k > 0 && (text[k - 1] == ' ' || text[k - 1] == '\t')) --k;
    return k == 0 || text[k - 1] == '\n';
}

namespace {

// The runs of letters and numbers of a text (what "[\p{L}\p{N}]+" matches), as views.
std::vector<std::string_view> letterNumberRuns(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0, start = std::string_view::npos;
    while (i < text.size()) {
        const std::size_t at = i;
        const char32_t c = text::nextScalar(text, i);
        const bool part = text::isLetter(c) || text::isNumber(c);
        if (part && start == std::string_view::npos) start = at;
        if (!part && start != std::string_view::npos) {
            out.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        }
    }
    if (start != std::string_view::npos) out.push_back(text.substr(start));
    return out;
}

}  // namespace

std::vector<DateTerm> dateTerms(std::string_view text, bool relative, bool anyCase) {
    std::vector<DateTerm> out;
    for (std::string_view typed : letterNumberRuns(text)) {
        if (typed.size() > 9) continue;  // longer than "wednesday": no calendar word
        const std::string low = text::lower(typed);
        for (const CalendarEntry& entry : calendar()) {
            if (std::find(entry.forms.begin(), entry.forms.end(), low) == entry.forms.end()) continue;
            if (!anyCase && std::find(caseOnly.begin(), caseOnly.end(), low) != caseOnly.end()) {
                std::size_t i = 0;
                const char32_t first = text::nextScalar(typed, i);
                if (!(text::isLetter(first) && text::isUppercase(first))) break;
            }
            out.push_back({std::string(entry.canon), std::string(typed)});
            break;
        }
    }
    if (relative) {
        // Every form of every relative day, sought in one pass over the text.
        static const std::vector<std::string_view> forms = [] {
            std::vector<std::string_view> all;
            for (const CalendarEntry& entry : relativeDays()) all.insert(all.end(), entry.forms.begin(), entry.forms.end());
            return all;
        }();
        const std::vector<bool> found = hasEach(forms, text);
        std::size_t k = 0;
        for (const CalendarEntry& entry : relativeDays()) {
            const std::size_t first = k;
            k += entry.forms.size();
            for (std::size_t f = first; f < k; ++f) {
                if (found[f]) {
                    out.push_back({std::string(entry.canon), std::string(forms[f])});
                    break;
                }
            }
        }
    }
    return out;
}

std::vector<std::string> urls(std::string_view text) {
    static const text::Regex* const re = compiled(urlPattern);
    std::vector<std::string> out;
    if (!re) return out;
    static constexpr std::string_view edge = ".,;:!?\"'";
    for (const text::Match& m : re->findAll(text)) {
        std::string_view link = m.str(text);
        while (!link.empty() && edge.find(link.front()) != std::string_view::npos) link.remove_prefix(1);
        while (!link.empty() && edge.find(link.back()) != std::string_view::npos) link.remove_suffix(1);
        out.emplace_back(link);
    }
    return out;
}

bool forEachMoney(std::string_view text, const std::function<void(const Money&)>& f) {
    static const text::Regex* const re = compiled(moneyPattern);
    if (!re || text.empty()) return re != nullptr;
    guardtext::Utf16Mapper map(text);
    Money money;
    return re->forEachMatch(text, [&](const text::Match& m) {
        if (!m.matched(3)) return;
        const auto number = readNumber(m.group(text, 3));
        if (!number) return;
        money.raw.assign(m.str(text));
        money.values.assign(1, *number);
        if (const auto scale = scaleOf(m.group(text, 4))) money.values.push_back(*number * *scale);
        std::string word = m.matched(5) ? text::lower(m.group(text, 5)) : m.matched(1) ? text::lower(m.group(text, 1)) : "";
        if (word.size() >= 4 && word.back() == 's') word.pop_back();
        money.marking = std::string(m.group(text, 2)) + "|" + word;
        money.bytes = m.whole;
        money.range = map.range(m.whole);
        f(money);
    });
}

std::vector<Money> monies(std::string_view text) {
    std::vector<Money> out;
    if (!forEachMoney(text, [&](const Money& m) { out.push_back(m); })) out.clear();
    return out;
}

namespace {

// The whole-word search has() makes, on a text whose "’" are already straightened.
bool matchesTerm(std::string_view term, std::string_view straight) {
    const std::string pattern = "(?<![\\p{L}\\p{N}])" + text::Regex::escape(term) + "(?![\\p{L}\\p{N}])";
    const auto re = guardtext::builtPattern(pattern, text::Regex::caseInsensitive);
    return re && re->search(straight);
}

}  // namespace

bool has(std::string_view term, std::string_view text) { return hasEach(std::span(&term, 1), text)[0]; }

bool hasAny(std::span<const std::string_view> terms, std::string_view text) {
    const std::vector<bool> found = hasEach(terms, text);
    return std::find(found.begin(), found.end(), true) != found.end();
}

std::vector<bool> hasEach(std::span<const std::string_view> terms, std::string_view text) {
    // The detectors ask many terms of the same, possibly long, text: it is copied only when it has
    // a "’" to straighten.
    std::string storage;
    const std::string_view straight = guardtext::straightApostrophes(text, storage);
    const std::size_t n = straight.size();

    // An ASCII term in a text whose letters are all ASCII can only match where the text holds it
    // byte for byte, ignoring ASCII case: no other character folds to an ASCII letter. Where it
    // does, the characters either side decide when they are ASCII (a letter or digit there
    // forbids the match, anything else allows it); a character outside ASCII beside it, a term
    // outside ASCII, or a letter outside ASCII anywhere in the text leaves it to the pattern.
    enum class Answer : unsigned char { open, yes, ask, outside };
    std::vector<Answer> answers(terms.size(), Answer::open);
    std::vector<std::string> lowered(terms.size());
    std::size_t longest = 0, open = 0;
    for (std::size_t k = 0; k < terms.size(); ++k) {
        const std::string_view t = terms[k];
        if (t.empty() || !text::isAscii(t)) {
            answers[k] = Answer::outside;
            continue;
        }
        lowered[k].resize(t.size());
        std::transform(t.begin(), t.end(), lowered[k].begin(), [](char c) { return text::asciiLower(c); });
        longest = std::max(longest, t.size());
        ++open;
    }

    // Every term sought in one pass over the text, lower-cased a block at a time.
    std::vector<std::string_view> sought(terms.size());
    for (std::size_t k = 0; k < terms.size(); ++k)
        if (answers[k] == Answer::open) sought[k] = lowered[k];
    const text::TermStarts starts(sought);
    std::size_t scanned = 0;  // where the search for letters outside ASCII has come to
    if (open > 0)
        text::forEachLoweredBlock(straight, longest - 1, [&](std::string_view block, std::size_t start, std::size_t own,
                                                              bool outsideAscii) {
            if (!outsideAscii) scanned = std::max(scanned, start + own);
            while (scanned < start + own) {
                if (static_cast<unsigned char>(straight[scanned]) < 0x80) {
                    ++scanned;
                    continue;
                }
                if (text::isLetter(text::nextScalar(straight, scanned))) {
                    // Every term not yet found goes to the pattern.
                    for (Answer& a : answers)
                        if (a == Answer::open) a = Answer::ask;
                    return false;
                }
            }
            starts.forEach(block, own, [&](std::size_t k, std::size_t at) {
                if (answers[k] != Answer::open) return true;
                const std::size_t i = start + at, j = i + lowered[k].size();
                const char before = i > 0 ? straight[i - 1] : ' ';
                const char after = j < n ? straight[j] : ' ';
                if (text::isAsciiLetterOrDigit(before) || text::isAsciiLetterOrDigit(after)) return true;
                const auto outside = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
                answers[k] = outside(before) || outside(after) ? Answer::ask : Answer::yes;
                return --open > 0;
            });
            return open > 0;
        });

    std::vector<bool> out(terms.size(), false);
    for (std::size_t k = 0; k < terms.size(); ++k)
        out[k] = answers[k] == Answer::yes || (answers[k] == Answer::ask && matchesTerm(terms[k], straight)) ||
                 (answers[k] == Answer::outside && !guardtext::certainlyAbsent(terms[k], straight) &&
                  matchesTerm(terms[k], straight));
    return out;
}

std::vector<std::string> sentences(std::string_view text) {
    std::vector<std::string> pieces;
    std::string current;
    const auto finish = [&] {
        const std::string_view t = trimHorizontal(current);
        if (!t.empty()) pieces.emplace_back(t);
        current.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t c = text::nextScalar(text, i);
        if (c == U'\n') {
            finish();
            continue;
        }
        current.append(text, start, i - start);
        if (c == U'.' || c == U'?' || c == U'!') finish();
    }
    finish();
    std::vector<std::string> out;
    for (std::string& p : pieces) {
        std::size_t k = 0;
        bool letter = false;
        while (k < p.size() && !letter) letter = text::isLetter(text::nextScalar(p, k));
        if (letter) out.push_back(std::move(p));
    }
    return out;
}

std::string quotedList(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) out += (k + 1 == items.size()) ? " and " : ", ";
        out += "\"" + items[k] + "\"";
    }
    return out;
}

std::vector<FixedPattern> fixedPatterns() {
    return {
        figurePattern, moneyPattern, urlPattern, clockPattern, nameWordPattern, wordPattern,
    };
}

}  // namespace scrivlet::OutputGuard
