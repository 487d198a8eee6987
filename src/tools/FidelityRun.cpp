/*
 * Turns rows of test data into checks. A row names an operation, which is run on the row's draft
 * and output and gives an outcome in one common type, whether the result was a text, a list or a
 * yes or no. The row's expectation then judges that outcome, and the row's detail setting decides
 * what is printed beside the check. Rows without a name are folded into the named row before them,
 * so one printed check can stand for several operations.
 */
#include "tools/FidelityRun.h"

#include "tools/cases/FidelityExpect.h"
#include "tools/cases/FidelityOptions.h"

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
#include "tools/SuiteText.h"
#include "core/prompts/Rules.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::tools {
namespace {

using cases::Expect;
using cases::FidelityOp;
using cases::FidelityRow;
using Op = FidelityOp;
using Outcome = cases::FidelityOutcome;

// These three wrap the kinds of result an operation can have, so one judge serves them all. The
// function named text does not get in the way of text::graphemes below, because a name before ::
// is looked up only among namespaces, types and templates.
Outcome text(std::optional<std::string> value) { return cases::textOutcome(std::move(value)); }
Outcome list(std::vector<std::string> value) { return cases::listOutcome(std::move(value)); }
Outcome truth(bool value) { return cases::truthOutcome(value); }

// The switch has no default, which lets a compiler warn when an operation is added without a case
// here.
Outcome outcomeOf(const FidelityRow& row) {
    const std::string_view d = row.draft, o = row.output;
    namespace G = OutputGuard;
    namespace T = RewriteTrailer;
    switch (row.op) {
        // The row's one flag serves several operations, such as this one, capitalisingSentences,
        // inventedNames and truthful, so it has to be read together with the row's op.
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
        case Op::repairingDetails: return text(G::repairingDetails(d, o, cases::repairOptionsOf(row)));
        // The one operation that fills both halves of the outcome: the list holds what was
        // restored and the text is the repaired answer, so an expectation can look at either.
        // detailOf treats it apart for the same reason and shows the text.
        case Op::restoringDroppedMentions: {
            auto restored = G::restoringDroppedMentions(d, std::string(o));
            Outcome out = list(std::move(restored.restored));
            out.text = std::move(restored.text);
            return out;
        }
        // This and the next two work on the draft alone; the row's output has no part in their
        // result.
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
            // Asks with a fixed true instead of the row's flag. The prefix is cut off by its
            // length, so this may be done only to lines that isProgramNote has accepted.
            for (const auto& line : T::truthful(row.notes, d, o, true))
                if (T::isProgramNote(line)) notes.push_back(line.substr(T::programNotePrefix.size()));
            return list(std::move(notes));
        }
        case Op::flaggingAdditions: return list(T::flaggingAdditions(row.notes, d, o));
        case Op::groupedChoices: return list(T::groupedChoices(row.notes, 110, 3));
        case Op::describe: return list(RewriteDiff::describe(d, o, 3));
        // Repairs the output first and describes the difference between the draft and the repaired
        // text, so a change that the repair has undone does not count as an edit.
        case Op::describeRepaired: return list(RewriteDiff::describe(d, G::repairingDetails(d, o, cases::repairOptionsOf(row)), 3));
        case Op::reflected:
            // The row must carry at least one note, as at(0) throws on an empty list. An empty
            // draft stands for having no draft at all and is passed as nullopt, not as an empty
            // text.
            return text(T::reflected(row.notes.at(0), o, d.empty() ? std::nullopt : std::optional<std::string>(d)));
        case Op::signOffChange: return text(T::signOffChange(d, o));
        case Op::mentionNote: return text(G::mentionNote(row.notes));
        case Op::changedSpeaker: return text(G::changedSpeaker(d, o));
        case Op::fidelityInstruction:
            return text(G::fidelityInstruction(d, o, row.known, row.mode, row.surface, row.language, row.formality));
        case Op::casualUndoneInstruction: return text(G::casualUndoneInstruction(d, o));
        case Op::formalityInstruction: {
            // A formality without an instruction gives an outcome without text, which is different
            // from an empty text.
            const auto paragraph = instruction(row.formality);
            return text(paragraph ? std::optional<std::string>(*paragraph) : std::nullopt);
        }
        case Op::rulesAskForEmoji: return truth(G::rulesAskForEmoji(std::string(d)));
        case Op::rulesAskForSignOff: return truth(G::rulesAskForSignOff(std::string(d)));
        case Op::lostEnglishPart: return truth(G::lostEnglishPart(d, o, row.language));
        case Op::anyEmoji: {
            // Goes by graphemes, so an emoji made of several code points is judged whole. An empty
            // draft answers false.
            bool any = false;
            for (const auto& character : text::graphemes(d)) any = any || G::isEmoji(character);
            return truth(any);
        }
        case Op::gainedAnAsk: {
            // The draft must already ask something: going from 1 ask to 2 answers true, while 0 to
            // 2 and 2 to 2 answer false.
            const int before = G::askCount(d);
            return truth(before >= 1 && G::askCount(o) > before);
        }
        case Op::noAddedAsk: {
            // The opposite of gainedAnAsk. A draft without asks passes whatever the output holds,
            // so 0 to 2 answers true and 1 to 2 answers false.
            const int before = G::askCount(d);
            return truth(before == 0 || G::askCount(o) <= before);
        }
    }
    // Reached only when op holds a value that has no case above; the row is then judged on an
    // empty outcome.
    return {};
}

std::string detailOf(const FidelityRow& row, const Outcome& out) {
    switch (row.detail) {
        case cases::Detail::none: return "";
        case cases::Detail::result:
            // Lists are printed as lists and other outcomes as their text, with "nil" where there
            // is none. The mentions operation returns a list too, but its repaired text is what
            // gets printed.
            if (out.isList && row.op != Op::restoringDroppedMentions) return GuardChecks::listText(cases::linesOf(row, out.list));
            return GuardChecks::orNone(out.text, "nil");
        case cases::Detail::joined:
            // With detailAll the whole list is joined; otherwise linesOf chooses the lines for
            // this row.
            return text::join(row.detailAll ? out.list : cases::linesOf(row, out.list), row.detailJoin);
    }
    return "";
}

}  // namespace

// Each turn of the loop handles one named row and the nameless rows after it. With the names A,
// "", "", B, rows 0 to 2 make the check A and the next turn starts at row 3.
void runFidelityRows(const std::vector<cases::FidelityRow>& rows, const Check& check) {
    for (std::size_t i = 0; i < rows.size();) {
        const auto& row = rows[i];
        const Outcome out = outcomeOf(row);
        bool passed = cases::passes(row, out);
        // Taken from the named row alone, so when a nameless row is the one that fails, the
        // printed detail still shows the named row's result.
        const std::string detail = detailOf(row, out);
        std::size_t next = i + 1;
        // The loop goes on counting after a failure, though it evaluates nothing more. Stopping
        // early would leave a nameless row to start the next turn and be reported as a check with
        // no name.
        for (; next < rows.size() && rows[next].name.empty(); ++next)
            if (passed) passed = cases::passes(rows[next], outcomeOf(rows[next]));
        check(row.name, passed, detail);
        i = next;
    }
}

}  // namespace scrivlet::tools
