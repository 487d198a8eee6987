#pragma once
// Sign-offs and greetings kept or lost, the closings the e-mail prompt offers in English and in
// another language, and sentence counts. Plain data shared by the guard suite and the guard and
// prompt tests.
#include <string_view>
#include <vector>

#include "tools/cases/RegisterCases.h"

namespace scrivlet::cases {

inline const std::vector<SignOffCase> kLaterSignOffCases = {
    {"the same closing reworded for the register passes", kSarahDraft,
     "Hi Sarah,\n\nCould you confirm it works for marketing as well?\n\nThank you,\nBruno", false},
    {"a one-word closing still passes on the word alone", "can you be at the door please? cheers",
     "Can you be at the door, please? Cheers", false},
};

inline constexpr std::string_view kUpdateDraft =
    "hi all, just wanted to give a quick update on the project which is that we are a bit behind because the designs "
    "came in late";
inline const std::vector<SignOffCase> kGreetingCases = {
    {"a dropped greeting is caught", kUpdateDraft,
     "We are running a bit behind schedule because the designs arrived late.", true},
    {"a kept greeting passes", kUpdateDraft,
     "Hi all,\n\nA quick update: we are a bit behind because the designs arrived late.", false},
    {"a draft with no greeting is not asked for one", "the designs came in late so we are behind",
     "The designs arrived late, so we are behind.", false},
};

// The closings the English e-mail tail offers and the German one never shows; what the German tail
// says instead, and what both say of a closing the draft already has.
inline const std::vector<std::string_view> kEnglishClosings = {"Kind regards,", "Cheers,"};
inline constexpr std::string_view kThanksQuoted = "\"Thanks,\"";
inline constexpr std::string_view kNoEnglishClosing = "Never an English closing";
inline constexpr std::string_view kReuseStated = "reused, never replaced";
struct ClosingPhrase {
    std::string_view check;  // after "an English" or "a German"
    std::string_view phrase;
};
inline const std::vector<ClosingPhrase> kClosingPhrases = {
    {" email prompt adds a closing when the draft has none", "Add one on its own line at the end"},
    {" email prompt keeps an existing closing rather than upgrading it", "Keep the closing that is there"},
    {" email prompt adds a name only under an existing closing", "on the line under that closing"},
};

struct SentenceCase {
    std::string_view name;
    std::string_view text;
    int count;
};
inline const std::vector<SentenceCase> kSentenceCases = {
    {"a two-sentence Korean note counts as two",
     "\uC548\uB155\uD558\uC138\uC694, \uACAC\uC801\uC11C\uB97C \uBCF4\uB0C5\uB2C8\uB2E4. \uAC10\uC0AC\uD569\uB2C8\uB2E4.", 2},
    {"CJK full stops count",
     "\u898B\u7A4D\u66F8\u3092\u6DFB\u4ED8\u3057\u307E\u3059\u3002\u3088\u308D\u3057\u304F\u304A\u9858\u3044\u3057\u307E\u3059\u3002", 2},
    {"a trailing ellipsis is one ending, not three", "Hold on...", 1},
    {"a comma run-on with no full stop counts as one", "buenos dias, adjunto el presupuesto, gracias, bruno", 1},
    {"a three-sentence email counts as three", "One. Two! Three?", 3},
    {"an empty draft has no sentences", "", 0},
};

}  // namespace scrivlet::cases
