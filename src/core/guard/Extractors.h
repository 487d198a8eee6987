#pragma once
// The guard's shared extractors: numbers, amounts of money, calendar words, relative days and
// web links found in a text, the word and sentence splitters, the whole-word test and the quoted
// list used in instructions and notes. The detail detectors compare what these find in the draft
// with what they find in the rewrite; the currency and time repairs use the money records.
#include <array>
#include <memory>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/Models.h"
#include "core/language/FixedPatterns.h"
#include "core/text/Regex.h"

namespace scrivlet::OutputGuard {

// One number found in a text.
struct Figure {
    std::string raw;                      // the whole match: "8k", "£500", "3 p.m.", "50%"
    std::vector<double> values;           // the number, then the scaled number when scaled ("8k": 8, 8000)
    std::optional<std::string> currency;  // the symbol typed before the number
    Range16 range;                        // where the match lies, in UTF-16 units
    text::Span bytes;                     // the same place in bytes of the UTF-8 text
};

// One amount found by the money pattern.
struct Money {
    std::string raw;             // the whole match: "£8k", "USD 50", "50 dollars"
    Range16 range;               // UTF-16 units
    std::vector<double> values;  // the number, then the scaled number
    std::string marking;         // symbol as typed + "|" + currency word or code ("$|", "|dollar", "|")
    text::Span bytes;            // bytes of the UTF-8 text
};

// A day, month or relative day named in a text: the table's key and the text that stands for it.
struct DateTerm {
    std::string canon;
    std::string typed;
    bool operator==(const DateTerm&) const = default;
};

struct NamedValue {
    std::string_view word;
    double value;
};

struct CalendarEntry {
    std::string_view canon;
    std::vector<std::string_view> forms;
};

inline constexpr std::array<NamedValue, 32> cardinalWords{{
    {"zero", 0},       {"one", 1},         {"two", 2},         {"three", 3},       {"four", 4},
    {"five", 5},       {"six", 6},         {"seven", 7},       {"eight", 8},       {"nine", 9},
    {"ten", 10},       {"eleven", 11},     {"twelve", 12},     {"thirteen", 13},   {"fourteen", 14},
    {"fifteen", 15},   {"sixteen", 16},    {"seventeen", 17},  {"eighteen", 18},   {"nineteen", 19},
    {"twenty", 20},    {"thirty", 30},     {"forty", 40},      {"fifty", 50},      {"sixty", 60},
    {"seventy", 70},   {"eighty", 80},     {"ninety", 90},     {"hundred", 100},   {"thousand", 1000},
    {"dozen", 12},     {"million", 1000000},
}};

inline constexpr std::array<NamedValue, 17> ordinalWords{{
    {"first", 1},      {"second", 2},      {"third", 3},       {"fourth", 4},      {"fifth", 5},
    {"sixth", 6},      {"seventh", 7},     {"eighth", 8},      {"ninth", 9},       {"tenth", 10},
    {"eleventh", 11},  {"twelfth", 12},    {"thirteenth", 13}, {"fourteenth", 14}, {"fifteenth", 15},
    {"twentieth", 20}, {"thirtieth", 30},
}};

// Calendar forms that are also ordinary English words: dates only when capitalised.
inline constexpr std::array<std::string_view, 6> caseOnly{"mon", "wed", "sat", "sun", "may", "march"};

inline constexpr std::array<std::string_view, 13> currencyWords{
    "pounds", "pound", "dollars", "dollar", "euros", "euro", "quid", "bucks", "gbp", "usd", "eur", "reais", "yen"};

const std::vector<CalendarEntry>& calendar();
const std::vector<CalendarEntry>& relativeDays();

std::optional<double> cardinalValue(std::string_view word);
std::optional<double> ordinalValue(std::string_view word);

inline constexpr FixedPattern figurePattern{
    "figurePattern",
    R"re((?<![\p{L}\p{N}.,/:_])(?<![\p{L}_]-)(?:([£$€¥₹])\s?)?(\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+(?:\.\d+)?)(\s?(?:a\.m\.|p\.m\.)|\p{L}{1,4}|%)?(?![\p{L}\p{N}]))re"};

// The amount starts at its code, its symbol or its first digit: white space is taken only
// between a code or symbol and the number, so a repair that pastes an amount back never carries
// a line break or a second space with it.
inline constexpr FixedPattern moneyPattern{
    "money",
    R"re((?<![\p{L}\p{N}.,/:_])(?:(USD|EUR|GBP|BRL|CAD|AUD|CHF|JPY|INR)\s?)?(?:([£$€¥₹]|R\$|US\$|A\$|C\$)\s?)?(\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+(?:\.\d+)?)(k|m|bn)?(?:\s?(USD|EUR|GBP|BRL|CAD|AUD|CHF|JPY|INR|dollars?|euros?|pounds?|quid|bucks|reais|yen)(?![\p{L}]))?(?![\p{L}\p{N}]))re",
    text::Regex::caseInsensitive};

inline constexpr FixedPattern urlPattern{"urlPattern", R"re((?:https?://|www\.)[^\s<>()\[\]]+)re",
                                         text::Regex::caseInsensitive};

std::shared_ptr<const std::vector<Figure>> figures(std::string_view text);
// Every number the text states, in digits (figure by figure) or in words.
std::vector<double> values(std::string_view text);
// The lower-cased words: runs of letters and numbers.
std::vector<std::string> words(std::string_view text);
// The same words one at a time, kept nowhere (the view handed to f holds until the next call).
void forEachWord(std::string_view text, const std::function<void(std::string_view)>& f);
// True when the figure is a list marker ("1." or "2)" opening a line, "(3)") rather than a quantity.
bool isEnumeration(const Figure& figure, std::string_view text);
std::vector<DateTerm> dateTerms(std::string_view text, bool relative, bool anyCase);
std::vector<std::string> urls(std::string_view text);
std::vector<Money> monies(std::string_view text);
// The same amounts one at a time, in text order, kept nowhere (the one handed to f holds until the
// next call). False when the search gave up: what f was given then counts as nothing found.
bool forEachMoney(std::string_view text, const std::function<void(const Money&)>& f);
// Whether the term occurs in the text as a whole word or phrase, case-insensitively, with "’"
// in the text read as "'".
bool has(std::string_view term, std::string_view text);
inline bool hasWord(std::string_view term, std::string_view text) { return has(term, text); }
// has() for each of the terms, with the same answers: the text is read once for all of them, so
// a list of terms costs about one pass over a long text rather than one pass a term.
std::vector<bool> hasEach(std::span<const std::string_view> terms, std::string_view text);
// Whether has() finds any of the terms, the text read once for all of them.
bool hasAny(std::span<const std::string_view> terms, std::string_view text);
// The sentences of a text, each trimmed, each holding at least one letter.
std::vector<std::string> sentences(std::string_view text);
// "a", "a" and "b", "a", "b" and "c" — the items in straight double quotes.
std::string quotedList(const std::vector<std::string>& items);

// Two numbers are the same figure when they differ by less than 0.0001.
bool sameNumber(double a, double b);

// Every fixed pattern of the guard, so that a test can compile them all.
std::vector<FixedPattern> fixedPatterns();

}  // namespace scrivlet::OutputGuard
