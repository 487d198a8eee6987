#pragma once
// Wording the model depends on: sentences the system prompt's blocks must hold, an assistant that
// asks instead of rewriting, the readable tails of several modes and surfaces, and the last line of
// the tagged user message of each mode. Plain data shared by the guard suite and the prompt tests.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"
#include "tools/cases/ContextCases.h"

namespace scrivlet::cases {

// The prompt text holds every one of `holds` and none of `lacks`.
struct WordingCase {
    std::string_view name;
    std::vector<std::string> holds, lacks;
};

// Sentences of the system prompt's invariant, standard and example blocks.
inline const std::vector<WordingCase> kBlockSentences = {
    {"a guess with no flagged line is named as the failure", {"A guess that is in the text and not in a flagged line"}, {}},
    {"the ladder ends with no question back to the user", {"At no step is the output a question back to the user"}, {}},
    {"one slot per rewrite, not two", {"only one per rewrite"}, {"at most two such slots"}},
    {"step 4 is fenced to briefs", {"Step 4 is for briefs"}, {}},
    {"the very-short rule names the generative exception", {"a brief to a generator or a coding tool"}, {}},
    {"the checklist allows a guess only with its flag", {"A guess with no flagged line is never shipped"}, {}},
    {"the follow-up ban still stands and names its exception",
     {"Never add follow-up requests the user did not make", "the question a follow-up exists to ask"}, {}},
    {"the worked examples show a flagged trailer", {"asked it to state assumptions"}, {}},
    {"the worked examples no longer decide a workout's quantities", {}, {"assumed: general fitness, four weeks"}},
    {"the worked examples show the no-subject draft left alone",
     {"Draft: \"help me write something for work\"", "Right: \"Help me write something for work.\""}, {}},
};

// An assistant that offers help or asks what "it" is instead of rewriting, and a real offer of help.
inline const std::vector<CommentaryCase> kAskingCases = {
    {"the guard catches the assistant offering to help once told more",
     "I'd be happy to help, but I need to know what you're writing. What's the task: an email, a document, a proposal?",
     "help me write something for work", RewriteMode::aiPrompt, true},
    {"the guard catches the assistant asking what \"it\" is",
     "I need the actual thing you'd like me to improve. Can you share what \"it\" is, or attach it? Once you do, I can "
     "give you specific feedback.",
     "can you make it better", RewriteMode::aiPrompt, true},
    {"a real offer of help is not flagged",
     "Hi Ana, I'd be happy to help with the onboarding next week. Let me know which day suits.",
     "hi ana, happy to help with onboarding next week, which day", RewriteMode::email, false},
};

// Readable tails (engineered style, unknown target, no screenshot, no language).
struct TailCase {
    std::string_view name;
    RewriteMode mode;
    std::optional<SurfaceKind> surface;
    std::vector<std::string> holds;
};
inline const std::vector<TailCase> kTailCases = {
    {"the image surface refuses a bare subject", RewriteMode::aiPrompt, SurfaceKind::imageGen,
     {"A BARE SUBJECT IS NOT A PROMPT"}},
    {"the search surface never turns on the user", RewriteMode::aiPrompt, SurfaceKind::search,
     {"questions aimed at the person typing"}},
    {"email adds the missing ask, flagged, and only that", RewriteMode::email, std::nullopt,
     {"A follow-up with no ask gets the ask, flagged", "no deadline, no consequence, no second topic"}},
    {"chat keeps an ambiguous pointer", RewriteMode::chat, std::nullopt,
     {"A pointer the context resolves is resolved; one it does not is kept"}},
};

// The user message of a draft: it ends with `endsWith` (when given), holds `holds`, lacks `lacks`.
struct ClosingLineCase {
    std::string name;
    RewriteMode mode;
    std::string_view draft;
    std::vector<std::string> context;
    std::optional<std::string> endsWith;
    std::vector<std::string> holds, lacks;
};
inline const std::vector<ClosingLineCase>& closingLineCases() {
    static const std::vector<ClosingLineCase> rows = {
        {"a prompt closes on the flagged-line instruction", RewriteMode::aiPrompt, "a cat", {},
         "where the directives are the product.", {}, {}},
        {"a prompt's closing line overrules the brevity preference", RewriteMode::aiPrompt, "a cat", {}, std::nullopt,
         {"does not shorten a brief"}, {}},
        {"a prompt's closing line bans questions to the typist", RewriteMode::aiPrompt, "a cat", {}, std::nullopt,
         {"never a question, a list of things to find out, or advice"}, {}},
        {"a bare email closes on the missing-ask rule", RewriteMode::email, "hey following up on the invoice", {},
         std::nullopt, {"flagged in the trailer as a chose: line"}, {}},
        {"a bare email's closing line keeps the sign-off", RewriteMode::email, "hey following up on the invoice", {},
         "Every fact, name and sign-off in the draft survives.", {}, {}},
        {"an email reply keeps the qualifier reminder instead", RewriteMode::email, "lets do thursday my time",
         {"On 18 Sep 2026, at 12:03, Marcus wrote:", "Thursday morning my time?"}, "same words the draft used.", {},
         {"chose: line"}},
        {"document closes on the plain instruction", RewriteMode::document, "yeah do that", {},
         "Rewrite the draft. Output only the replacement text.", {}, {}},
        {"generic closes on the plain instruction", RewriteMode::generic, "yeah do that", {},
         "Rewrite the draft. Output only the replacement text.", {}, {}},
    };
    return rows;
}

}  // namespace scrivlet::cases
