#pragma once
// The output guard's readers that the prompt assembly and the change notes need too, kept here
// once so that they share them:
//
//   greeting(of:), closingWord(in:), signOff(in:)   greetings and sign-offs
//   generatorParameters(in:), valuedFlags           generator parameters
//   rulesForbidStyle(_:)                            the repair pipeline's rule readers
//
// and the one decision both sides share, whether an AI prompt is a flag-style generator prompt
// (isFlagStyle below, used by the prompts' isGenerator and by the repair pipeline). All are pure and may run on any thread; the word tables are built once.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/foundation/Enums.h"
#include "core/text/Regex.h"

namespace scrivlet::OutputGuard {

// --- Greeting and closing tables (lower case) --------------------------------------------------

const std::unordered_set<std::string>& greetingWords();   // 30 first words of a greeting
const std::unordered_set<std::string>& greetingSecond();  // 10 second words of a two-word greeting
const std::unordered_set<std::string>& closingLines();    // 45 closing phrases
const std::vector<std::string>& signOffPhrases();         // 42 phrases, in order (the first that fits wins)

// --- Greetings and sign-offs -------------------------------------------------------------------

// The byte range (into `text`) of the opening greeting word or words ("good morning", "bom dia"),
// without any name or punctuation after them; none when the text does not open with a greeting.
std::optional<text::Span> greeting(std::string_view text);

// The closing phrase held by one of the last two non-empty lines, in the lower-case form of
// closingLines() ("thanks", "best regards"), or none.
std::optional<std::string> closingWord(std::string_view text);

// The sign-off at the end of the text as written there (the closing phrase with what follows it,
// or a short name line), or the empty text when there is none.
std::string signOff(std::string_view text);

// --- Generator parameters ----------------------------------------------------------------------

// The 32 flag names (lower case) whose following word is always their value.
const std::unordered_set<std::string>& valuedFlags();

// The generator parameters of a prompt as typed: the "--" flag entries in text order (each with
// its value when it has one: "--ar 16:9", "--no people, text"), then the "::" weight entries in
// text order. Empty when there are none.
std::vector<std::string> generatorParameters(std::string_view text);

// --- Rule readers of the repair pipeline --------------------------------------------------------

// True when a line contains "style word", "no style", "without style" or "style terms", or
// "style" together with "don't add" or "do not add". The caller passes the lines lower-cased.
bool rulesForbidStyle(const std::vector<std::string>& lines);

// --- Flag-style generator prompts ------------------------------------------------------------

// True when the text holds a known generator flag: "--" at the start or after white space, a name
// that is "no" or one of valuedFlags() (in any letter case), and then white space or the end of
// the text. So "--ar 16:9" and "--no people" count; "--force", "--no-verify" and "--v6" do not.
bool hasKnownGeneratorFlag(std::string_view text);

// Whether an AI prompt is a flag-style prompt for an image or video generator:
//   - a flag-parameterised target, or a picture or video surface (imageGen, videoGen,
//     imageOrVideo): yes;
//   - a chat or coding surface (textChat, codeBuilder, codingAgent; an absent surface counts as
//     textChat, for the prompt and the guard alike): the target alone decides, so no;
//   - any other surface (search, grounded): only when the draft holds a known generator flag.
// Counting any parameter that starts with "--" would give "git push --force" typed to a coding
// tool the picture blocks; hence the known-flag test, shared by the prompt and the guard.
bool isFlagStyle(PromptTarget target, std::optional<SurfaceKind> surface, std::string_view draft);

}  // namespace scrivlet::OutputGuard
