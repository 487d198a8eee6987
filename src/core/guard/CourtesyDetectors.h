#pragma once
// Whether a rewrite kept the force of what the writer said: their apologies and thanks, a firm
// line that must not turn polite, the number of things they ask, their casual shorthand, a demand
// with its deadline and consequence, and no escalation they never mentioned. Each detector takes
// the draft and the rewrite and returns the offending items (empty when the rewrite passes);
// `askCount` counts. `changedMeaningNotes` turns two of them into warnings for the user.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"
#include "core/language/FixedPatterns.h"

namespace scrivlet::OutputGuard {

inline constexpr std::array<std::string_view, 6> runUpApologies{
    "sorry to bother", "sorry for bothering", "sorry to ping", "sorry for the ping", "sorry to interrupt",
    "sorry for the spam"};
inline constexpr std::array<std::string_view, 4> apologyWords{"sorry", "apologies", "apologise", "apologize"};
inline constexpr std::array<std::string_view, 14> thanksWords{
    "thanks", "thank", "thx", "ty", "tks", "appreciate", "appreciated", "grateful", "obrigado", "obrigada",
    "gracias", "merci", "danke", "grazie"};
inline constexpr std::array<std::string_view, 29> hedges{
    "appreciate it if", "would appreciate", "we'd appreciate", "i'd appreciate", "if you could", "if you would",
    "would you mind", "kindly", "refrain", "perhaps", "possibly", "if possible", "if you can", "i was wondering",
    "we were wondering", "we'll need to", "we will need to", "we would need to", "we may need to",
    "we might need to", "i'll need to", "i will need to", "i may need to", "we'll have to", "we will have to",
    "we may have to", "we might have to", "i'll have to", "i may have to"};
inline constexpr std::array<std::string_view, 3> pleaseWords{"please", "pls", "plz"};
inline constexpr std::array<std::string_view, 12> askMarkers{
    "let me know", "lmk", "please", "pls", "plz", "can you", "could you", "can u", "would you", "will you",
    "do you mind", "would it be possible"};
inline constexpr std::array<std::string_view, 21> shorthand{
    "u", "ur", "lmk", "b4", "wknd", "rn", "idk", "btw", "tmrw", "thx", "np", "omg", "gonna", "wanna", "ya",
    "cuz", "bc", "nvm", "jk", "ofc", "obv"};
inline constexpr std::array<std::string_view, 9> deadlineWords{
    "now", "right now", "immediately", "right away", "at once", "asap", "as soon as possible", "without delay",
    "straight away"};
inline constexpr std::array<std::string_view, 16> eventWords{
    "complaint", "lodge", "notice", "legal action", "lawyer", "solicitor", "attorney", "ombudsman", "escalate",
    "escalating", "chargeback", "dispute", "sue", "court", "regulator", "trading standards"};

// The words askedYou and askedInDraft begin with, and those modalPronoun begins with: a text
// without a word that starts so is not searched.
inline constexpr std::array<std::string_view, 4> askingModals{"could", "can", "would", "will"};
inline constexpr std::array<std::string_view, 3> modalPronouns{"we", "i", "they"};
// A request put to the reader; group 2 is its verb.
inline constexpr FixedPattern askedYou{
    "askedYou", R"re((?<![\p{L}])(could|can|would|will)\s+you\s+(?:please\s+|kindly\s+)?(\p{L}+))re",
    text::Regex::caseInsensitive};
// A pronoun with a modal of possibility; groups: pronoun, modal, verb.
inline constexpr FixedPattern modalPronoun{
    "modalPronoun", R"re((?<![\p{L}])(we|i|they)\s+(can|could|might|may|would|should)\s+(?:be\s+able\s+to\s+)?(\p{L}+))re",
    text::Regex::caseInsensitive};
// The writer asking in the could-you form themselves ("can u", "would you").
inline constexpr FixedPattern askedInDraft{
    "askedInDraft", R"re((?<![\p{L}])(could|can|would|will)\s+(you|u)(?![\p{L}]))re", text::Regex::caseInsensitive};
// "now" followed only by punctuation, a please word or the end: a deadline, not "we're now live".
inline constexpr FixedPattern deadlineNow{
    "deadlineNow", R"re((?<![\p{L}])now(?=\s*(?:[.!?,;]|please|pls|plz|$)))re", text::Regex::caseInsensitive};
inline constexpr FixedPattern demandPattern{
    "demand", R"re((?<![\p{L}])(?:i|we)\s+(want|need|demand|expect|require|insist)(?![\p{L}]))re",
    text::Regex::caseInsensitive};
inline constexpr FixedPattern consequencePattern{
    "consequence", R"re((?<![\p{L}])or\s+(?:else\s+)?(?:we|i)(?:'ll|\s+will)?\s+(\p{L}{3,}))re",
    text::Regex::caseInsensitive};
inline constexpr FixedPattern receivedClaim{
    "receivedClaim",
    R"re((?<![\p{L}])(?:i|we)\s+(?:have|'ve|had)\s+(?:now\s+|just\s+|since\s+)?(?:received|got|been\s+(?:sent|given|told)))re",
    text::Regex::caseInsensitive};
inline constexpr FixedPattern draftReceived{
    "draftReceived", R"re(receiv|(?<![\p{L}])got(?![\p{L}])|been sent|been told|been given)re",
    text::Regex::caseInsensitive};

// At most an apology word, then a thanks word, that the rewrite dropped.
std::vector<std::string> droppedCourtesy(std::string_view draft, std::string_view output);
// Hedges the rewrite added, then could-you requests that replaced instructions, then modal options
// that replaced commitments (each match lower-cased).
std::vector<std::string> softenedFirmness(std::string_view draft, std::string_view output);
// How many sentences of the text ask something (end with "?" or hold an ask marker).
int askCount(std::string_view text);
// Shorthand words of the draft the rewrite no longer has.
std::vector<std::string> lostShorthand(std::string_view draft, std::string_view output);
// A lost deadline word, a demand ("I want") turned into a question, consequences ("or we cancel")
// that disappeared.
std::vector<std::string> softenedDemand(std::string_view draft, std::string_view output);
// Escalation words, and a claim of something received, that the rewrite invented.
std::vector<std::string> addedEvents(std::string_view draft, std::string_view output);
// Warnings for the user when a softened demand or an invented event is written anyway; none for
// prompts to an AI.
std::vector<std::string> changedMeaningNotes(std::string_view draft, std::string_view output, RewriteMode mode);

}  // namespace scrivlet::OutputGuard
