#include "core/guard/RepairPipeline.h"

#include <algorithm>

#include "core/guard/CaseRepairs.h"
#include "core/guard/CourtesyDetectors.h"
#include "core/guard/CurrencyTimeRepairs.h"
#include "core/guard/Emoji.h"
#include "core/guard/GeneratorPromptRepairs.h"
#include "core/guard/Greetings.h"
#include "core/guard/MessageRepairs.h"
#include "core/guard/ParameterRepairs.h"
#include "core/guard/PromptContentRepairs.h"
#include "core/guard/VoiceDetectors.h"
#include "core/guard/WordFormRepairs.h"
#include "core/language/FixedPatterns.h"
#include "core/language/OutputGuardReaders.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

// A rule that gives a name for something ("write our company name as acme labs").
constexpr FixedPattern ruleNamePattern{
    "ruleName", R"re(\bnames? (?:as|is) ['"\x{2018}\x{201C}]?([a-z0-9][a-z0-9&.\- ]*[a-z0-9]))re"};
// A rule that asks emails to open with a word ("open emails with 'dear'").
constexpr FixedPattern greetingRulePattern{
    "greetingRule",
    R"re((?:open|start|begin)s?(?: every| all| each)?(?: emails?| messages?)? with ['"\x{2018}\x{201C}]?([a-z]+))re"};
constexpr FixedPattern commaBeforeFlag{"commaBeforeFlag", R"re(,\s*(?=--[a-z]))re"};

// Whether the rule text holds any of the words (a fixed table or a list written at the call).
template <class Words>
bool mentionsAny(const std::string& ruleText, const Words& words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return textops::contains(ruleText, w); });
}

bool hasCasedLetter(std::string_view text) {
    for (char32_t c : text::scalars(text))
        if (text::isLetter(c) && (text::isLowercase(c) || text::isUppercase(c))) return true;
    return false;
}

}  // namespace

std::vector<std::string> ruleLines(const std::optional<std::string>& text) {
    std::vector<std::string> out;
    if (!text) return out;
    const std::string low = text::lower(*text);
    for (std::string_view line : textops::lines(low))
        if (textops::startsWith(line, "- ")) out.emplace_back(line.substr(2));
    return out;
}

bool rulesForbidExclamation(const std::vector<std::string>& team, const std::vector<std::string>& own) {
    for (const std::string& line : team)
        if (textops::contains(line, "exclamation")) return mentionsAny(line, noExclamation);
    return std::any_of(own.begin(), own.end(), [](const std::string& line) { return mentionsAny(line, noExclamation); });
}

std::string strippingExclamation(std::string_view text) {
    std::vector<std::string> rebuilt;
    bool inCode = false;
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(' ', from);
        const std::string_view piece = text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        if (textops::contains(piece, "://") ||
            (piece.size() >= 2 && textops::startsWith(piece, "`") && textops::endsWith(piece, "`"))) {
            rebuilt.emplace_back(piece);
        } else {
            std::string out;
            for (char c : piece) {
                if (c == '`') inCode = !inCode;
                if (c != '!' || inCode) {
                    out += c;
                    continue;
                }
                // "?!" ends as "?"; any other run of marks becomes one full stop. Only the marks
                // taken out are touched, so "?." in code such as "a?.b" stays as typed.
                if (textops::endsWith(out, "?") || textops::endsWith(out, ".")) continue;
                out += '.';
            }
            rebuilt.push_back(std::move(out));
        }
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    return textops::join(rebuilt, " ");
}

std::optional<std::string> ruleGreetingWord(const std::vector<std::string>& lines) {
    static const text::Regex* re = compiled(greetingRulePattern);
    if (!re) return std::nullopt;
    for (const std::string& line : lines) {
        const auto m = re->find(line);
        if (!m) continue;
        const std::string_view word = m->group(line, 1);
        if (std::find(ruleGreetingWords.begin(), ruleGreetingWords.end(), word) != ruleGreetingWords.end())
            return text::capitalizedFirst(word);
    }
    return std::nullopt;
}

std::string applyingGreetingWord(std::string_view word, std::string_view text) {
    const auto span = greeting(text);
    if (!span) return std::string(text);
    if (text::lower(text.substr(span->begin, span->size())) == text::lower(word)) return std::string(text);
    const std::string_view after = text.substr(span->end);
    if (after.size() < 2 || after[0] != ' ') return std::string(text);
    std::size_t i = 1;
    const char32_t next = text::nextScalar(after, i);
    if (!text::isUppercase(next)) return std::string(text);
    std::string out(text);
    out.replace(span->begin, span->size(), word);
    return out;
}

std::vector<std::string> ruleNames(const std::vector<std::string>& ruleLines) {
    static const text::Regex* nameRule = compiled(ruleNamePattern);
    std::vector<std::string> names;
    if (nameRule)
        for (const std::string& line : ruleLines)
            if (const auto m = nameRule->find(line)) names.emplace_back(m->group(line, 1));
    return names;
}

std::string repairingDetails(std::string_view draft, std::string_view output, const RepairOptions& o) {
    const std::string asked = o.asked ? text::lower(*o.asked) : std::string();
    const std::vector<std::string> teamLines = ruleLines(o.teamRules);
    const std::vector<std::string> ownLines = ruleLines(o.rules);
    std::vector<std::string> allLines = teamLines;
    allLines.insert(allLines.end(), ownLines.begin(), ownLines.end());

    // Where the gate words are sought: the user's instruction, the personal rule lines (not the
    // block's preamble, which speaks of additions and sign-offs in general) and the team's lines.
    const std::string ruleText = asked + "\n" + textops::join(ownLines, "\n") + "\n" + textops::join(teamLines, "\n");
    const auto off = [&](std::initializer_list<std::string_view> words) { return mentionsAny(ruleText, words); };
    const bool english = !o.language || textops::startsWith(text::lower(*o.language), "english");
    const bool askedNothing = asked.empty();
    std::string text(output);

    if (o.mode == RewriteMode::aiPrompt) {
        if (!isFlagStyle(o.target, o.surface, draft)) {
            if (askedNothing) {
                text = strippingAddedDeliverables(draft, text);
                if (rulesAskForShortPrompts(allLines)) text = shorteningToRule(draft, text);
            }
            // A flag the writer typed is an instruction to the tool: one the rewrite dropped goes
            // back, whatever the surface, rather than vanishing without a word.
            text = restoringDroppedFlags(draft, text);
        } else {
            text = restoringParameters(draft, text);
            text = parametersLast(draft, text);
            static const text::Regex* comma = compiled(commaBeforeFlag);
            if (comma) text = comma->replaceAll(text, " ");
            if (o.surface != SurfaceKind::videoGen && !off({"quality"})) text = strippingFiller(draft, text);
            if (rulesForbidStyle(allLines)) text = strippingStyleWords(draft, text);
            if (askedNothing) {
                text = strippingAskBack(draft, text);
                if (!off({"detail"})) text = strippingAddedContent(draft, text);
            }
        }
    }

    text = strippingRuleName(draft, text, ruleNames(allLines));
    if (!off({"currency"})) text = restoringCurrency(draft, text);
    if (!off({"caps", "capital", "lower"})) text = keepingEmphasis(draft, text);
    if (o.mode == RewriteMode::aiPrompt) return text;

    const bool email = o.mode == RewriteMode::email;
    const bool chat = o.mode == RewriteMode::chat;
    if (!off({"time"})) text = restoringTimes(draft, text);
    text = restoringCc(draft, text);
    if (!off({"greet"}))
        text = strippingImpersonalSalutation(draft, text, email ? std::optional<std::string>("Hello,") : std::nullopt);
    if (askedNothing) {
        text = keepingWeAsk(draft, text);
        text = restoringAgain(draft, text);
        if (chat) text = splittingMergedQuestions(draft, text);
    }
    if (chat && !off({"list", "bullet", "number", "lines"})) text = inliningShortList(draft, text);
    if (!off({"greet"})) text = restoringGreeting(draft, text);
    if (email) {
        if (!off({"sign", "clos"})) text = restoringClosingWord(draft, text);
        if (!o.isSelection && !rulesAskForSignOff(o.rules) && !off({"sign"}))
            text = strippingInventedSignOff(draft, text, o.signer);
    }

    if (o.formality != Formality::casual) {
        if (!o.isSelection && hasCasedLetter(draft) && !off({"lower", "casual"})) {
            if (english) text = expandingShorthand(text);
            text = capitalisingSentences(text, english);
        }
    } else if (!o.isSelection) {
        text = keepingOneWordReply(draft, text);
    }
    if (email && !o.isSelection && english) {
        if (o.formality == Formality::casual && !off({"lower"})) text = capitalisingI(text);
        if (o.formality == Formality::formal && !off({"greet"})) text = formalisingEmail(draft, text);
    }
    if (english && !off({"formal", "contraction"})) {
        const bool contracts = chat || ((email || o.mode == RewriteMode::generic) && o.formality != Formality::formal);
        if (contracts) text = restoringContractions(draft, text);
    }
    if (!off({"spell", "british", "american", "us english", "uk english"})) text = restoringSpelling(draft, text);
    if (english && !off({"number", "digit"})) text = restoringDigits(draft, text);
    if (rulesForbidExclamation(teamLines, ownLines)) text = strippingExclamation(text);
    if (email && !o.isSelection) {
        std::optional<std::string> word = ruleGreetingWord(teamLines);
        if (!word) word = ruleGreetingWord(ownLines);
        if (word) text = applyingGreetingWord(*word, text);
    }
    return text;
}

std::vector<FixedPattern> detectorAndRepairPatterns() {
    return {urgentNow,       askedYou,         modalPronoun,    askedInDraft,      deadlineNow,
            demandPattern,   consequencePattern, receivedClaim, draftReceived,     laughterPattern,
            loneI,           loneU,            formalSalutation, spokenOpener,     askBackPattern,
            contentTail,     limitPattern,     fileDeliverable, draftNumber,       longWord,
            capitalsPattern, ccRequest,        ccWord,          impersonalSalutation, weRequest,
            youRequest,      firstPerson,      mergedQuestions, listMarker,        ruleNamePattern,
            greetingRulePattern, commaBeforeFlag};
}

}  // namespace scrivlet::OutputGuard
