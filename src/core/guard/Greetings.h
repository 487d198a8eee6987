#pragma once
// The opening greeting and the closing of a message are the user's own: their greeting word,
// their closing word, their name under it, and no greeting or sign-off they did not write.
// These repairs put the draft's greeting and closing word back and take off an invented sign-off
// or a greeting addressed to the user themselves; the detectors tell the guard that an email lost
// its greeting or its sign-off. The recognisers they build on (greeting, closingWord, signOff)
// are in OutputGuardReaders.h.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace scrivlet::OutputGuard {

// Words an email may open with.
inline constexpr std::array<std::string_view, 25> openingWords{
    "hi",   "hey",   "hello", "yo",     "hiya",  "morning", "afternoon", "evening", "good",
    "dear", "greetings", "ola", "olá",  "oi",    "hola",    "bonjour",   "salut",   "hallo",
    "ciao", "bom",   "boa",   "buenos", "buenas", "hej",    "cześć"};

// Greeting words of a first line that greets the signer.
inline constexpr std::array<std::string_view, 13> selfGreetingWords{
    "hi", "hey", "hello", "olá", "ola", "oi", "hola", "bonjour", "salut", "hallo", "ciao", "cześć", "hej"};

// Phrases of a standing rule that asks for a sign-off.
inline constexpr std::array<std::string_view, 7> signOffRuleWords{
    "sign off", "sign-off", "signoff", "sign with", "signature", "close with", "end with"};

std::string restoringGreeting(std::string_view draft, std::string_view output);
std::string restoringClosingWord(std::string_view draft, std::string_view output);
bool rulesAskForSignOff(const std::optional<std::string>& rules);
std::string strippingInventedSignOff(std::string_view draft, std::string_view output,
                                     const std::optional<std::string>& signer);
std::string strippingSelfGreeting(std::string_view text, const std::optional<std::string>& signer,
                                  std::string_view draft);
bool droppedSignOff(std::string_view draft, std::string_view output);
bool droppedGreeting(std::string_view draft, std::string_view output);

}  // namespace scrivlet::OutputGuard
