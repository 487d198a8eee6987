#include "tools/FidelityRun.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/guard/CaseRepairs.h"
#include "core/guard/CourtesyDetectors.h"
#include "core/guard/CurrencyTimeRepairs.h"
#include "core/guard/DetailDetectors.h"
#include "core/guard/Emoji.h"
#include "core/guard/GeneratorPromptRepairs.h"
#include "core/guard/Greetings.h"
#include "core/guard/InventedNames.h"
#include "core/guard/MessageRepairs.h"
#include "core/guard/ParameterRepairs.h"
#include "core/guard/PromptContentRepairs.h"
#include "core/guard/References.h"
#include "core/guard/RegisterDetectors.h"
#include "core/guard/RepairPipeline.h"
#include "core/guard/RetryInstruction.h"
#include "core/guard/VoiceDetectors.h"
#include "core/guard/WordFormRepairs.h"
#include "core/language/OutputGuardReaders.h"
#include "core/language/RewriteTrailer.h"
#include "core/notes/ChoiceLines.h"
#include "core/notes/ChoiceNotes.h"
#include "core/notes/DiffDescription.h"
#include "core/notes/NoteClaims.h"
#include "core/notes/TruthfulNotes.h"
#include "core/prompts/Rules.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::tools {
namespace {

using cases::Expect;
using cases::FidelityOp;
using cases::FidelityRow;
using Op = FidelityOp;

struct Outcome {
    std::optional<std::string> text;
    std::vector<std::string> list;
    bool truth = false;
    bool isList = false;
};

Outcome text(std::optional<std::string> value) { return {std::move(value), {}, false, false}; }
Outcome list(std::vector<std::string> value) { return {std::nullopt, std::move(value), false, true}; }
Outcome truth(bool value) { return {std::nullopt, {}, value, false}; }

OutputGuard::RepairOptions optionsOf(const FidelityRow& row) {
    OutputGuard::RepairOptions o;
    o.mode = row.mode;
    o.formality = row.formality;
    o.surface = row.surface;
    o.target = row.target;
    o.language = row.language;
    o.signer = row.signer;
    if (!row.rules.empty()) o.rules = Rules::personalBlock(row.rules, "Mail");
    // A team rule line is a hyphen, a space and the rule.
    if (row.teamRule) o.teamRules = "- " + *row.teamRule;
    return o;
}

Outcome outcomeOf(const FidelityRow& row) {
    const std::string_view d = row.draft, o = row.output;
    namespace G = OutputGuard;
    namespace T = RewriteTrailer;
    switch (row.op) {
        case Op::strippingAddedEmoji: return text(G::strippingAddedEmoji(d, o, row.flag));
        case Op::strippingAddedDeliverables: return text(G::strippingAddedDeliverables(d, o));
        case Op::strippingFiller: return text(G::strippingFiller(d, o));
        case Op::strippingAddedCurrency: return text(G::strippingAddedCurrency(d, o));
        case Op::restoringCurrency: return text(G::restoringCurrency(d, o));
        case Op::restoringParameters: return text(G::restoringParameters(d, o));
        case Op::restoringGreeting: return text(G::restoringGreeting(d, o));
        case Op::strippingInventedSignOff: return text(G::strippingInventedSignOff(d, o, row.signer));
        case Op::restoringContractions: return text(G::restoringContractions(d, o));
        case Op::restoringSpelling: return text(G::restoringSpelling(d, o));
        case Op::keepingOneWordReply: return text(G::keepingOneWordReply(d, o));
        case Op::formalisingEmail: return text(G::formalisingEmail(d, o));
        case Op::parametersLast: return text(G::parametersLast(d, o));
        case Op::keepingWeAsk: return text(G::keepingWeAsk(d, o));
        case Op::restoringAgain: return text(G::restoringAgain(d, o));
        case Op::strippingImpersonalSalutation: return text(G::strippingImpersonalSalutation(d, o, row.replacement));
        case Op::restoringClosingWord: return text(G::restoringClosingWord(d, o));
        case Op::strippingStyleWords: return text(G::strippingStyleWords(d, o));
        case Op::splittingMergedQuestions: return text(G::splittingMergedQuestions(d, o));
        case Op::strippingAskBack: return text(G::strippingAskBack(d, o));
        case Op::strippingRuleName: return text(G::strippingRuleName(d, o, G::ruleNames(row.rules)));
        case Op::shorteningToRule: return text(G::shorteningToRule(d, o));
        case Op::strippingAddedContent: return text(G::strippingAddedContent(d, o));
        case Op::restoringTimes: return text(G::restoringTimes(d, o));
        case Op::restoringCc: return text(G::restoringCc(d, o));
        case Op::keepingEmphasis: return text(G::keepingEmphasis(d, o));
        case Op::repairingDetails: return text(G::repairingDetails(d, o, optionsOf(row)));
        case Op::restoringDroppedMentions: {
            auto restored = G::restoringDroppedMentions(d, o);
            Outcome out = list(std::move(restored.restored));
            out.text = std::move(restored.text);
            return out;
        }
        case Op::capitalisingSentences: return text(G::capitalisingSentences(d, row.flag));
        case Op::expandingShorthand: return text(G::expandingShorthand(d));
        case Op::capitalisingI: return text(G::capitalisingI(d));
        case Op::droppedSofteners: return list(G::droppedSofteners(d, o));
        case Op::addedUrgency: return list(G::addedUrgency(d, o));
        case Op::addedFigures: return list(G::addedFigures(d, o));
        case Op::lostDetails: return list(G::lostDetails(d, o));
        case Op::addedDates: return list(G::addedDates(d, o));
        case Op::droppedCourtesy: return list(G::droppedCourtesy(d, o));
        case Op::softenedFirmness: return list(G::softenedFirmness(d, o));
        case Op::addedAsksToPrompt: return list(G::addedAsksToPrompt(d, o));
        case Op::lostShorthand: return list(G::lostShorthand(d, o));
        case Op::translatedEnglish: return list(G::translatedEnglish(d, o, row.language));
        case Op::censoredSwearing: return list(G::censoredSwearing(d, o));
        case Op::droppedClosingAsk: return list(G::droppedClosingAsk(d, o));
        case Op::softenedDemand: return list(G::softenedDemand(d, o));
        case Op::addedEvents: return list(G::addedEvents(d, o));
        case Op::changedMeaningNotes: return list(G::changedMeaningNotes(d, o, row.mode));
        case Op::inventedNames: return list(G::inventedNames(d, o, row.known, row.flag, row.language));
        case Op::generatorParameters: return list(G::generatorParameters(d));
        case Op::truthful: return list(T::truthful(row.notes, d, o, row.flag));
        case Op::meaningNotes: {
            // The program's own notes only, without their prefix: never a line the model wrote.
            std::vector<std::string> notes;
            for (const auto& line : T::truthful(row.notes, d, o, true))
                if (T::isProgramNote(line)) notes.push_back(line.substr(T::programNotePrefix.size()));
            return list(std::move(notes));
        }
        case Op::flaggingAdditions: return list(T::flaggingAdditions(row.notes, d, o));
        case Op::groupedChoices: return list(T::groupedChoices(row.notes, 110, 3));
        case Op::describe: return list(RewriteDiff::describe(d, o, 3));
        case Op::describeRepaired: return list(RewriteDiff::describe(d, G::repairingDetails(d, o, optionsOf(row)), 3));
        case Op::reflected:
            return text(T::reflected(row.notes.at(0), o, d.empty() ? std::nullopt : std::optional<std::string>(d)));
        case Op::signOffChange: return text(T::signOffChange(d, o));
        case Op::mentionNote: return text(G::mentionNote(row.notes));
        case Op::changedSpeaker: return text(G::changedSpeaker(d, o));
        case Op::fidelityInstruction:
            return text(G::fidelityInstruction(d, o, row.known, row.mode, row.surface, row.language, row.formality));
        case Op::casualUndoneInstruction: return text(G::casualUndoneInstruction(d, o));
        case Op::formalityInstruction: {
            const auto paragraph = instruction(row.formality);
            return text(paragraph ? std::optional<std::string>(*paragraph) : std::nullopt);
        }
        case Op::rulesAskForEmoji: return truth(G::rulesAskForEmoji(std::string(d)));
        case Op::rulesAskForSignOff: return truth(G::rulesAskForSignOff(std::string(d)));
        case Op::lostEnglishPart: return truth(G::lostEnglishPart(d, o, row.language));
        case Op::anyEmoji: {
            bool any = false;
            for (const auto& character : text::graphemes(d)) any = any || G::isEmoji(character);
            return truth(any);
        }
        case Op::gainedAnAsk: {
            const int before = G::askCount(d);
            return truth(before >= 1 && G::askCount(o) > before);
        }
        case Op::noAddedAsk: {
            const int before = G::askCount(d);
            return truth(before == 0 || G::askCount(o) <= before);
        }
    }
    return {};
}

std::vector<std::string> linesOf(const FidelityRow& row, const std::vector<std::string>& all) {
    std::vector<std::string> out;
    for (const auto& line : all) {
        const bool chose = line.starts_with("chose:");
        if (row.lines == cases::Lines::chose && !chose) continue;
        if (row.lines == cases::Lines::model && RewriteTrailer::isProgramNote(line)) continue;
        out.push_back(line);
    }
    return out;
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? std::string(separator) : "") + items[i];
    return out;
}

bool holdsAll(std::string_view text, const std::vector<std::string>& values) {
    return std::ranges::all_of(values, [&](const std::string& v) { return textops::contains(text, v); });
}
bool holdsNone(std::string_view text, const std::vector<std::string>& values) {
    return std::ranges::none_of(values, [&](const std::string& v) { return textops::contains(text, v); });
}
bool holdsOne(std::string_view text, const std::vector<std::string>& values) {
    return std::ranges::any_of(values, [&](const std::string& v) { return textops::contains(text, v); });
}

std::size_t occurrences(std::string_view text, std::string_view needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}

bool passes(const FidelityRow& row, const Outcome& out) {
    const auto& v = row.values;
    const std::string first = v.empty() ? std::string() : v.front();
    const std::string t = out.text.value_or("");
    const bool textClean = holdsNone(t, row.lacks);
    const auto items = linesOf(row, out.list);
    const std::string all = joined(items, row.join);
    switch (row.expect) {
        case Expect::is: return out.text == first && (!row.listed || out.list == *row.listed);
        case Expect::unchanged: return out.text == row.output;
        case Expect::startsWith: return out.text && t.starts_with(first) && textClean;
        case Expect::endsWith: return out.text && t.ends_with(first) && textClean;
        case Expect::holds: return out.text && holdsAll(t, v) && textClean;
        case Expect::holdsOneOf: return out.text && holdsOne(t, v);
        case Expect::absent: return !out.text;
        case Expect::listIs: return items == v;
        case Expect::firstIs: return !items.empty() && items.front() == first;
        case Expect::listHas:
            return std::ranges::all_of(v, [&](const std::string& value) { return std::ranges::count(items, value) > 0; });
        case Expect::someItemHolds:
            return std::ranges::any_of(items, [&](const std::string& item) { return holdsAll(item, v); }) &&
                   holdsNone(joined(items, ""), row.lacks);
        case Expect::noItemHolds:
            return std::ranges::none_of(items, [&](const std::string& item) { return holdsOne(item, v); });
        case Expect::noItemStarts:
            return std::ranges::none_of(items, [&](const std::string& item) {
                return std::ranges::any_of(v, [&](const std::string& value) { return item.starts_with(value); });
            });
        case Expect::linesHold:
            return holdsAll(all, v) && holdsNone(all, row.lacks) &&
                   (!row.everyChose ||
                    std::ranges::all_of(items, [](const std::string& line) { return line.starts_with("chose:"); }));
        case Expect::linesHoldOneOf: return holdsOne(all, v);
        case Expect::occursOnce:
            return std::ranges::all_of(v, [&](const std::string& value) { return occurrences(all, value) == 1; });
        case Expect::countIn:
            return static_cast<int>(items.size()) >= row.atLeast && static_cast<int>(items.size()) <= row.atMost;
        case Expect::shorterThan:
            return std::ranges::all_of(items, [&](const std::string& line) {
                return static_cast<int>(text::graphemeCount(line)) < row.atMost;
            });
        case Expect::isTrue: return out.truth;
        case Expect::isFalse: return !out.truth;
    }
    return false;
}

std::string detailOf(const FidelityRow& row, const Outcome& out) {
    switch (row.detail) {
        case cases::Detail::none: return "";
        case cases::Detail::result:
            if (out.isList && row.op != Op::restoringDroppedMentions) return listDetail(linesOf(row, out.list));
            return textOrNil(out.text);
        case cases::Detail::joined: return joined(linesOf(row, out.list), row.detailJoin);
    }
    return "";
}

}  // namespace

void runFidelityRows(const std::vector<cases::FidelityRow>& rows, const Check& check) {
    for (std::size_t i = 0; i < rows.size();) {
        const auto& row = rows[i];
        const Outcome out = outcomeOf(row);
        bool passed = passes(row, out);
        const std::string detail = detailOf(row, out);
        std::size_t next = i + 1;
        for (; next < rows.size() && rows[next].name.empty(); ++next)
            if (passed) passed = passes(rows[next], outcomeOf(rows[next]));
        check(row.name, passed, detail);
        i = next;
    }
}

}  // namespace scrivlet::tools
