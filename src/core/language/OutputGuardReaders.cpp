/*
 * Finds the greeting, closing and sign-off of a written text, and the generator flags and weights
 * in it. The greeting comes back as byte offsets, the other finds as strings of their own that
 * outlive the text passed in. The prose readers cut the text into letter runs or trimmed lines and
 * compare these with fixed tables; the flag readers share one table of names. isFlagStyle turns to
 * the draft's own flags when neither target nor surface settles the matter.
 */
#include "core/language/OutputGuardReaders.h"

#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

using textops::isLetter;

const std::unordered_set<std::string>& greetingWords() {
    static const std::unordered_set<std::string> words{
        "hi",    "hey",    "hello",  "dear",   "hiya",    "yo",      "howdy",   "greetings", "morning", "afternoon",
        "evening", "good", "ola",    "olá",    "oi",      "hola",    "bonjour", "salut",     "hallo",   "ciao",
        "bom",   "boa",    "buenos", "buenas", "caro",    "cara",    "querido", "querida",   "estimado", "estimada"};
    return words;
}

// Words that may widen a greeting by one, as in "good morning" or "bom dia". Some of them also
// open a greeting alone, an overlap greeting() has to check for.
const std::unordered_set<std::string>& greetingSecond() {
    static const std::unordered_set<std::string> words{"morning", "afternoon", "evening", "dia",    "tarde",
                                                        "noite",   "dias",      "tardes",  "noches", "day"};
    return words;
}

const std::unordered_set<std::string>& closingLines() {
    static const std::unordered_set<std::string> lines{
        "cheers",       "thanks",       "thank you",       "many thanks",   "thanks again",
        "thanks so much", "best",       "best wishes",     "all the best",  "regards",
        "kind regards", "best regards", "warm regards",    "warmest regards", "sincerely",
        "yours sincerely", "yours faithfully", "yours",    "talk soon",     "speak soon",
        "take care",    "obrigado",     "obrigada",        "cumprimentos",  "com os melhores cumprimentos",
        "atenciosamente", "abraço",     "abraços",         "beijinhos",     "gracias",
        "saludos",      "un saludo",    "atentamente",     "un abrazo",     "merci",
        "cordialement", "bien à vous",  "danke",           "vielen dank",   "viele grüße",
        "mit freundlichen grüßen", "beste grüße", "grazie", "cordiali saluti", "saluti"};
    return lines;
}

// Order matters: signOff() returns at the first phrase that fits, not the longest.
const std::vector<std::string>& signOffPhrases() {
    static const std::vector<std::string> phrases{
        "cheers",      "thanks",      "thank you",   "many thanks", "best",           "best wishes",
        "all the best", "regards",    "kind regards", "warm regards", "sincerely",    "yours",
        "talk soon",   "speak soon",  "obrigado",    "obrigada",    "cumprimentos",   "com os melhores cumprimentos",
        "atenciosamente", "abraço",   "abraços",     "até já",      "beijinhos",      "gracias",
        "saludos",     "un saludo",   "atentamente", "un abrazo",   "merci",          "cordialement",
        "bien à vous", "amitiés",     "à bientôt",   "danke",       "vielen dank",    "viele grüße",
        "mit freundlichen grüßen", "beste grüße", "grazie", "cordiali saluti", "saluti", "a presto"};
    return phrases;
}

// Lower-case names without the dashes. "no" is absent because its value is a list and both readers
// handle it by name.
const std::unordered_set<std::string>& valuedFlags() {
    static const std::unordered_set<std::string> flags{
        "ar",  "aspect", "v",  "version", "style", "s",    "stylize", "chaos", "c",       "q",    "quality",
        "seed", "sameseed", "stop", "iw", "cw",    "sw",   "sv",      "weird", "w",       "niji", "sref",
        "cref", "p",     "profile", "r",  "repeat", "exp", "oref",    "ow",    "motion",  "bs"};
    return flags;
}

namespace {

// Byte offset just past the run of letters that starts at `from`.
std::size_t letterRunEnd(std::string_view s, std::size_t from) {
    std::size_t end = from;
    text::forEachGrapheme(s.substr(from), [&](std::string_view g) {
        // Returning false ends the walk at the first character that is no letter. A start there,
        // or at the end of the text, gives `from` back, which tells the caller that no run was
        // found.
        if (!isLetter(g)) return false;
        end += g.size();
        return true;
    });
    return end;
}

// Words of a sign-off: runs of letters, "'" and "-".
std::vector<std::string_view> signOffWords(std::string_view s) {
    std::vector<std::string_view> out;
    // npos in start means no word is open. A word still open at the end of the text is added after
    // the walk.
    std::size_t start = std::string_view::npos, at = 0;
    text::forEachGrapheme(s, [&](std::string_view g) {
        const bool part = isLetter(g) || g == "'" || g == "-";
        if (part && start == std::string_view::npos) start = at;
        if (!part && start != std::string_view::npos) {
            out.push_back(s.substr(start, at - start));
            start = std::string_view::npos;
        }
        at += g.size();
        return true;
    });
    if (start != std::string_view::npos) out.push_back(s.substr(start));
    return out;
}

// The lines of a text that hold more than spaces and tabs, each trimmed of them.
std::vector<std::string_view> filledLines(std::string_view s) {
    std::vector<std::string_view> kept;
    for (auto line : textops::lines(s)) {
        auto t = text::trim(line, text::TrimSet::spacesAndTabs);
        if (!t.empty()) kept.push_back(t);
    }
    return kept;
}

// The sign-off phrases as case-insensitive literal patterns, in the order of signOffPhrases().
const std::vector<text::Regex>& signOffPatterns() {
    static const std::vector<text::Regex> patterns = [] {
        std::vector<text::Regex> out;
        for (const auto& phrase : signOffPhrases())
            out.emplace_back(text::Regex::escape(phrase), text::Regex::caseInsensitive);
        return out;
    }();
    return patterns;
}

}  // namespace

std::optional<text::Span> greeting(std::string_view s) {
    // The bytes trimStart took off are the offset of the first word, so spans count from the start
    // of s, leading space included.
    const std::size_t firstStart = s.size() - text::trimStart(s).size();
    std::size_t firstEnd = letterRunEnd(s, firstStart);
    if (firstEnd == firstStart) return std::nullopt;
    std::string first = text::lower(s.substr(firstStart, firstEnd - firstStart));
    if (!greetingWords().count(first)) return std::nullopt;

    std::size_t spaces = 0, j = firstEnd;
    while (j < s.size() && s[j] == ' ') {
        ++spaces;
        ++j;
    }
    std::size_t secondEnd = letterRunEnd(s, j);
    std::string second = text::lower(s.substr(j, secondEnd - j));
    // Exactly one space is required: "Good morning" spans 0 to 12, but with two spaces only
    // "Good", 0 to 4. A first word that is itself a time of day is not widened.
    if (spaces == 1 && !second.empty() && greetingSecond().count(second) && !greetingSecond().count(first))
        return text::Span{firstStart, secondEnd};
    return text::Span{firstStart, firstEnd};
}

std::optional<std::string> closingWord(std::string_view s) {
    const std::vector<std::string_view> kept = filledLines(s);
    // Only the last two filled lines count, which leaves room for a name under the closing: with
    // "Best," above "Ana", the upper line trims to "best" and is returned.
    std::size_t from = kept.size() >= 2 ? kept.size() - 2 : 0;
    for (std::size_t k = from; k < kept.size(); ++k) {
        std::string low = text::lower(textops::trimCharacters(kept[k], ",.! "));
        if (closingLines().count(low)) return low;
        // Takes in a closing that shares its line with a name: "Thanks, Ana" is no entry as a
        // whole, but the part before the comma is "thanks".
        if (auto comma = low.find(','); comma != std::string::npos) {
            std::string before = low.substr(0, comma);
            if (closingLines().count(before)) return before;
        }
    }
    return std::nullopt;
}

std::string signOff(std::string_view s) {
    std::string_view trimmedText = text::trim(s);
    if (trimmedText.empty()) return "";
    std::string_view tail = text::graphemeSuffix(trimmedText, 40);

    for (const text::Regex& re : signOffPatterns()) {
        auto matches = re.findAll(tail);
        if (matches.empty()) continue;
        const auto& last = matches.back();
        std::string_view after = textops::trimCharacters(tail.substr(last.whole.end), " ,.!\n");
        // At most one word may follow the phrase, enough for a first name. "Best wishes, Ana"
        // fails on "best", with two words after it, then fits "best wishes" and is returned in its
        // own case.
        if (signOffWords(after).size() < 2) return std::string(tail.substr(last.whole.begin));
    }

    // No phrase fitted, so a short last line is considered as a bare signature. It needs a filled
    // line above it, or a one-line text would be its own sign-off.
    const std::vector<std::string_view> kept = filledLines(trimmedText);
    if (kept.size() < 2) return "";
    std::string_view last = kept.back();
    if (text::graphemeCount(last) > 30) return "";
    for (std::string_view end : {".", "?", "!", ":", ";"})
        if (textops::endsWith(last, end)) return "";
    // One to three words of three or more characters pass: "Ana Silva" counts two, "Jo" none.
    std::size_t longWords = 0;
    for (auto w : signOffWords(last))
        if (text::graphemeCount(w) >= 3) ++longWords;
    if (longWords >= 1 && longWords <= 3) return std::string(last);
    return "";
}

std::vector<std::string> generatorParameters(std::string_view s) {
    static const text::Regex flag("(?<!\\S)--([a-z]+)", text::Regex::caseInsensitive);
    // Anchored at a token's start: unanchored, the search tried every start inside a long token
    // and backtracked over the rest of it from each, which made one long token quadratic.
    static const text::Regex weight("(?<!\\S)\\S+::-?[\\d.]*", text::Regex::caseInsensitive);
    std::vector<std::string> out;
    auto matches = flag.findAll(s);
    for (std::size_t k = 0; k < matches.size(); ++k) {
        const auto& m = matches[k];
        // The region ends at the next flag or line break, so a flag never takes a value from the
        // line below.
        std::size_t regionEnd = k + 1 < matches.size() ? matches[k + 1].whole.begin : s.size();
        std::string_view region = s.substr(m.whole.end, regionEnd - m.whole.end);
        if (auto lf = region.find('\n'); lf != std::string_view::npos) region = region.substr(0, lf);
        std::string entry(m.str(s));
        std::string name = text::lower(m.group(s, 1));
        if (name == "no") {
            std::string_view list = textops::trimCharacters(region, " ,.;");
            if (!list.empty()) entry += " " + std::string(list);
        } else {
            auto pieces = textops::splitAt(region, ' ');
            std::string_view candidate = pieces.empty() ? std::string_view{} : textops::trimCharacters(pieces[0], ",;");
            bool numericOrColon = false;
            for (char32_t c : text::scalars(candidate))
                if (text::isNumber(c) || c == U':') numericOrColon = true;
            // An unlisted flag takes a value only if that holds a number or a colon, so "--tile
            // on" gives just "--tile". A token like "--2x" does not match the flag pattern and can
            // lie in the region, hence the "--" test.
            if (!candidate.empty() && !textops::startsWith(candidate, "--") &&
                (valuedFlags().count(name) || numericOrColon))
                entry += " " + std::string(candidate);
        }
        out.push_back(std::move(entry));
    }
    // Weights follow all flags, whatever the order of the text: "cat::2 --tile" gives "--tile",
    // then "cat::2".
    for (const auto& m : weight.findAll(s)) out.emplace_back(m.str(s));
    return out;
}

bool rulesForbidStyle(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        for (std::string_view phrase : {"style word", "no style", "without style", "style terms"})
            if (textops::contains(line, phrase)) return true;
        // Both parts must stand in the same line, in either order.
        if (textops::contains(line, "style") &&
            (textops::contains(line, "don't add") || textops::contains(line, "do not add")))
            return true;
    }
    return false;
}

bool hasKnownGeneratorFlag(std::string_view s) {
    // Stricter than the pattern in generatorParameters(): the name must be followed by whitespace
    // or the end, so "--no-cache" is not read as "no".
    static const text::Regex flag("(?<!\\S)--([a-z]+)(?=\\s|$)", text::Regex::caseInsensitive);
    for (const auto& m : flag.findAll(s)) {
        std::string name = text::lower(m.group(s, 1));
        if (name == "no" || valuedFlags().count(name)) return true;
    }
    return false;
}

bool isFlagStyle(PromptTarget target, std::optional<SurfaceKind> surface, std::string_view draft) {
    if (target == PromptTarget::flagParameterised) return true;
    // A missing surface counts as text chat and gives false. Without a default label, a compiler
    // can warn about an enumerator not handled here.
    switch (surface.value_or(SurfaceKind::textChat)) {
        case SurfaceKind::imageGen:
        case SurfaceKind::videoGen:
        case SurfaceKind::imageOrVideo: return true;
        case SurfaceKind::textChat:
        case SurfaceKind::codeBuilder:
        case SurfaceKind::codingAgent: return false;
        case SurfaceKind::search:
        case SurfaceKind::grounded: return hasKnownGeneratorFlag(draft);
    }
    return false;
}

}  // namespace scrivlet::OutputGuard
