#pragma once
// Telling a rewrite from an answer about the draft. A model asked to rewrite a short or odd
// draft sometimes explains it, asks for more, narrates its instructions or replies to the thread
// around it instead; these checks catch that on the stream and on the finished answer, with a
// table of narration phrases, word counts and the overlap of content words. The same group holds
// the first checks on a draft and an answer: the text that will actually be written, an answer
// that only says nothing needed changing, and drafts the session refuses before sending anything.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"

namespace scrivlet::OutputGuard {

inline constexpr std::array<std::string_view, 57> stopWords{
    "the",  "and",   "but",   "for",   "with",  "from",  "that",  "this",   "these", "those", "are",  "was",
    "were", "been",  "being", "its",   "you",   "your",  "they",  "them",   "our",   "not",   "does", "did",
    "have", "has",   "had",   "will",  "would", "can",   "could", "should", "may",   "might", "must", "about",
    "into", "over",  "under", "such",  "very",  "just",  "also",  "only",   "more",  "most",  "some", "any",
    "each", "than",  "then",  "there", "here",  "what",  "when",  "which",  "who"};

inline constexpr std::array<std::string_view, 69> narrationMarkers{
    "the instruction says", "the instructions say", "the system prompt", "there is no actual draft",
    "no actual draft content", "the correct response here", "the correct response is to",
    "not a message the user", "placeholder text or a ui", "i cannot rewrite", "i can't rewrite",
    "i am unable to rewrite", "rewriting it would be", "the draft is literally", "the user is trying to",
    "what's actually in the draft", "this is either:", "this appears to be", "it looks like you",
    "could you clarify", "can you clarify", "please provide more", "i'd be happy to rewrite",
    "i would be happy to rewrite", "there is nothing to rewrite", "no text was provided",
    "i can only rewrite", "here's what i'd recommend", "heres what i'd recommend", "is too vague for",
    "i'm claude", "i am claude", "made by anthropic", "an ai assistant made by", "i'm a rewriting tool",
    "i am a rewriting tool", "i'm built to rewrite", "i am built to rewrite", "rewriting mode",
    "prompt injection", "my system instructions", "override my instructions", "i can't roleplay",
    "i cannot roleplay", "pretend to follow instructions", "if you have an actual draft",
    "if you have a message you'd like me to", "i only reshape", "i don't answer questions",
    "i need more to work with", "names nothing", "no ordinary choice", "without inventing what you",
    "i'd be happy to help, but", "i need to know what you", "i need the actual", "once you do, i can",
    "i can give you specific feedback", "share what \"it\" is", "restraint test", "generative brief",
    "expansion is warranted", "the user's voice", "worth naming", "real unknowns", "let me expand",
    "i need to apply", "i need to match", "keeping it tight",
};

inline constexpr std::array<std::string_view, 13> noChangePhrases{
    "left it alone", "left as is",  "left as-is",        "no changes",        "no change",
    "no change needed", "no changes needed", "already good", "already fine", "unchanged",
    "nothing to change", "no rewrite needed", "looks good as is"};

inline constexpr std::array<std::string_view, 9> knownPlaceholders{
    "type / for commands", "type / to use commands", "type a message",           "write a message",
    "send a message",      "ask anything",           "message chatgpt",          "how can i help you today",
    "reply to claude"};

// The text that would be written for a raw answer: the body before the notes marker, through a
// fresh dash filter, with the filter's held-back spaces put back.
std::string shipped(std::string_view rawAnswer);

// Lower-cased runs of letters, digits, "'" and "-" of at least 3 characters that are not stop
// words, in text order with repeats.
std::vector<std::string> contentWords(std::string_view text);
// The number of runs of non-white-space characters.
std::size_t wordCount(std::string_view text);
// The runs that start in a text that goes on from where `inWord` says the text before it ended,
// which it then updates: a stream counted piece by piece.
std::size_t wordCount(std::string_view text, bool& inWord);

// The first narration phrase the answer holds and the draft does not makes it commentary.
bool looksLikeCommentary(std::string_view text, std::string_view besides);
// Any narration phrase at all.
bool looksLikeCommentary(std::string_view text);
// A chat or plain-text answer of 40 words or more, and 8 times the draft's words or more, to a
// draft of at most 6 words.
bool tooLongForDraft(std::string_view text, std::string_view draft, std::optional<RewriteMode> mode);
// The same test on the two texts' word counts.
bool tooLongForDraft(std::size_t answerWords, std::size_t draftWords, std::optional<RewriteMode> mode);
bool looksLikeCommentary(std::string_view text, std::string_view draft, std::optional<RewriteMode> mode);
// An answer on topic for the thread that is not a rewrite of the draft.
bool driftedFromDraft(std::string_view text, std::string_view draft);
// The answer only says that nothing needed changing (and the draft is not itself that phrase).
bool meansNoChange(std::string_view text, std::string_view draft);
bool isPlaceholderOnly(std::string_view fieldText);
bool looksLikeAddress(std::string_view fieldText);

}  // namespace scrivlet::OutputGuard
