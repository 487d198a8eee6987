#pragma once
// One fidelity case: a draft and a model's answer handed to one repair, detector or note filter
// of the output guard, what its result must show, and what the suite prints beside it. Plain
// data: the guard suite evaluates the rows, and the guard and notes tests walk the rows of their
// own operation.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"

namespace scrivlet::cases {

// The operation a row calls. Repairs of a draft and an answer give a text; detectors give a list;
// a few give an optional text or a truth.
enum class FidelityOp {
    // (draft, output) -> text
    strippingAddedEmoji,  // flag: emoji allowed
    strippingAddedDeliverables,
    strippingFiller,
    strippingAddedCurrency,
    restoringCurrency,
    restoringParameters,
    restoringGreeting,
    strippingInventedSignOff,  // signer
    restoringContractions,
    restoringSpelling,
    keepingOneWordReply,
    formalisingEmail,
    parametersLast,
    keepingWeAsk,
    restoringAgain,
    strippingImpersonalSalutation,  // replacement
    restoringClosingWord,
    strippingStyleWords,
    splittingMergedQuestions,
    strippingAskBack,
    strippingRuleName,  // rules: the rule lines the names are read from
    shorteningToRule,
    strippingAddedContent,
    restoringTimes,
    restoringCc,
    keepingEmphasis,
    repairingDetails,  // mode, formality, surface, target, language, signer, rules, teamRules
    restoringDroppedMentions,  // the text, and the handles put back as the list
    // (text) -> text
    capitalisingSentences,  // flag: English
    expandingShorthand,
    capitalisingI,
    // (draft, output) -> list
    droppedSofteners,
    addedUrgency,
    addedFigures,
    lostDetails,
    addedDates,
    droppedCourtesy,
    softenedFirmness,
    addedAsksToPrompt,
    lostShorthand,
    translatedEnglish,  // language
    censoredSwearing,
    droppedClosingAsk,
    softenedDemand,
    addedEvents,
    changedMeaningNotes,  // mode
    inventedNames,        // known, flag: only names of several words, language
    generatorParameters,  // (draft) -> list
    // notes
    truthful,           // notes, flag: meaning
    meaningNotes,       // the program's own notes of truthful with meaning, without their prefix
    flaggingAdditions,  // notes
    groupedChoices,     // notes are the items; budget 110, at most 3 lines
    describe,           // limit 3
    describeRepaired,   // describe of the draft against repairingDetails of the row
    reflected,          // notes: the one line; draft optional (empty: none) -> optional text
    signOffChange,      // -> optional text
    mentionNote,        // notes: the handles -> optional text
    // -> optional text
    changedSpeaker,
    fidelityInstruction,  // known, mode, surface, language, formality
    casualUndoneInstruction,
    formalityInstruction,  // formality
    // -> truth
    rulesAskForEmoji,    // draft: the rules
    rulesAskForSignOff,  // draft: the rules
    lostEnglishPart,     // language
    anyEmoji,            // draft: every character of it
    gainedAnAsk,         // the draft asks at least once and the output more often
    noAddedAsk,          // the draft asks nothing, or the output no more often
};

// What the result must show. Text results are also checked against `lacks`.
enum class Expect {
    is,              // the text is values[0] (and the list is `listed` when the row names one)
    unchanged,       // the text is the output as given
    startsWith,      // the text starts with values[0]
    endsWith,        // the text ends with values[0]
    holds,           // a text is there and holds every value
    holdsOneOf,      // a text is there and holds at least one value
    absent,          // no text
    listIs,          // the list is exactly the values, in order
    firstIs,         // the list's first item is values[0]
    listHas,         // every value is an item of the list
    someItemHolds,   // some item holds every value (and the items joined hold none of `lacks`)
    noItemHolds,     // no item holds any value
    noItemStarts,    // no item starts with any value
    linesHold,       // the items joined with `join` hold every value and none of `lacks`
    linesHoldOneOf,  // the items joined with `join` hold at least one value
    occursOnce,      // the items joined with `join` hold each value exactly once
    countIn,         // the list has from atLeast to atMost items
    shorterThan,     // every item is shorter than atMost characters
    isTrue,
    isFalse,
};

// Which of a note list's lines the expectation and the detail look at.
enum class Lines { all, chose, model };

// The detail printed beside the check.
enum class Detail {
    none,
    result,  // the text (or "nil" when there is none), or the list in brackets
    joined,  // the lines joined with `detailJoin`
};

// Short names for the tables.
using FO = FidelityOp;
using FE = Expect;

struct FidelityRow {
    std::string_view name = {};  // empty: the row goes on the check before, tried only while it holds
    FidelityOp op = FidelityOp::truthful;
    std::string draft = {};
    std::string output = {};
    Expect expect = Expect::is;
    std::vector<std::string> values = {};
    std::vector<std::string> lacks = {};
    Detail detail = Detail::none;
    // Arguments beyond the draft and the output.
    std::vector<std::string> notes = {};
    bool flag = false;
    std::string known = {};
    std::optional<std::string> language = std::nullopt;
    RewriteMode mode = RewriteMode::chat;
    Formality formality = Formality::neutral;
    std::optional<SurfaceKind> surface = std::nullopt;
    PromptTarget target = PromptTarget::conversational;
    std::optional<std::string> signer = std::nullopt;
    std::vector<std::string> rules = {};  // personal rule texts, as a rules block for "Mail"
    std::optional<std::string> teamRule = std::nullopt;
    std::optional<std::string> replacement = std::nullopt;
    // The expectation's further terms.
    Lines lines = Lines::all;
    std::string_view join = " | ";        // how linesHold and occursOnce join the lines
    std::string_view detailJoin = " | ";  // how a joined detail joins them
    bool everyChose = false;   // linesHold: every line also starts with "chose:"
    bool detailAll = false;    // the joined detail shows every line, not only those the check looks at
    std::optional<std::vector<std::string>> listed = std::nullopt;
    int atLeast = 0;
    int atMost = 1 << 20;
};

}  // namespace scrivlet::cases
