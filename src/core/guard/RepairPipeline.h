#pragma once
// The deterministic repairs that run once on every model answer, in their fixed order, after the
// early repairs and before the checks that may ask for a retry. The pipeline never retries and
// never fails: it puts back the details the model changed (currency, generator parameters, times,
// cc requests, the writer's "we", a dropped "again", greetings, closings and sign-offs, case,
// contractions, spelling, digits, exclamation marks), each repair only where the mode, the
// register, the language, the selection and the user's standing rules allow it. A rule, or the
// user's own instruction for the run, that mentions what a repair would undo switches it off.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"
#include "core/language/FixedPatterns.h"

namespace scrivlet::OutputGuard {

struct RepairOptions {
    RewriteMode mode = RewriteMode::generic;
    Formality formality = Formality::neutral;
    std::optional<SurfaceKind> surface;             // an AI prompt's surface; none counts as text chat
    PromptTarget target = PromptTarget::unknown;
    std::optional<std::string> language;            // the draft's language name; none counts as English
    bool isSelection = false;                       // the rewrite replaces a selection
    std::optional<std::string> signer;              // the signer's first name
    std::optional<std::string> rules;               // the personal standing-rules block of the run
    std::optional<std::string> asked;               // the user's own instruction for this run
    std::optional<std::string> teamRules;           // the team's rule lines ("- " each)
};

inline constexpr std::array<std::string_view, 6> noExclamation{
    "no exclamation", "never use exclamation", "without exclamation", "avoid exclamation",
    "don't use exclamation", "do not use exclamation"};
inline constexpr std::array<std::string_view, 5> ruleGreetingWords{"dear", "hi", "hello", "hey", "good"};

// The "- " lines of a rules text, lower-cased, without the "- ".
std::vector<std::string> ruleLines(const std::optional<std::string>& text);
// The team decides first: its first line about exclamation marks settles it; only without one do
// the person's own lines count.
bool rulesForbidExclamation(const std::vector<std::string>& team, const std::vector<std::string>& own);
// Every "!" outside code and links made a full stop (a run of them one full stop; "?!" becomes "?").
std::string strippingExclamation(std::string_view text);
// The greeting word a rule asks emails to open with ("Dear"), or none.
std::optional<std::string> ruleGreetingWord(const std::vector<std::string>& lines);
// The text's opening greeting replaced by the word when a name follows it ("Hi Maria," becomes
// "Dear Maria,"); otherwise the text unchanged.
std::string applyingGreetingWord(std::string_view word, std::string_view text);

std::string repairingDetails(std::string_view draft, std::string_view output, const RepairOptions& options);
// The names rule lines spell out ("write our name as acme labs"): the first of each line, as
// typed, in line order.
std::vector<std::string> ruleNames(const std::vector<std::string>& ruleLines);

// Every fixed pattern of the detectors, repairs and instruction builders declared beside this
// pipeline, so that one test can compile them all.
std::vector<FixedPattern> detectorAndRepairPatterns();

}  // namespace scrivlet::OutputGuard
