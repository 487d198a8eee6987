#pragma once
// The language of a draft: an English language name ("Portuguese", "French") or none
// when the guess is not safe. Drafts of 20 characters or more go to the installed platform
// recogniser (platform/LanguageRecognizer.h) first and take its answer at a probability of 0.65
// or more; short drafts, drafts the recogniser is unsure of, and every draft while no recogniser is
// installed are scored against small word lists of seven languages. Pure apart from the
// recogniser; the tables are built once; callable from any thread.
#include <optional>
#include <string>
#include <string_view>

namespace scrivlet::LanguageGuess {

// The recogniser's answer counts from this probability up.
inline constexpr double kRecognizerThreshold = 0.65;

std::optional<std::string> detect(std::string_view draft);
// The language from the word lists alone, or none.
std::optional<std::string> name(std::string_view text);
// The English name of a BCP 47 language tag's primary subtag as the en_US locale names it
// ("pt-BR" gives "Portuguese"); none for a code the table does not know.
std::optional<std::string> englishName(std::string_view code);

}  // namespace scrivlet::LanguageGuess
