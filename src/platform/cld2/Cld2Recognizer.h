#pragma once
// The platform language recogniser backed by CLD2 (Compact Language Detector 2, libcld2).
//
// CLD2 answers the top languages with the percentage of the text in each, a normalised score (how
// typical the text is of the language; around 1000 and above for ordinary text) and a reliability
// flag, but no probability. The probability this recogniser reports is calibrated against the
// prompt assembly's threshold of 0.65, on 112 short drafts of 20 to 110 characters
// in 23 languages (chat lines, e-mail openers, AI prompts, slang, product words, names, code):
//
//   - no language at all: no hypothesis; CLD2 unsure (is_reliable false): 0.5 × percent, always
//     below 0.65;
//   - text whose letters are mostly outside the Latin script (Cyrillic, Greek, Arabic, Hebrew,
//     Devanagari, CJK, Thai, ...): percent, since the script decides there and the word lists of
//     the fallback are all Latin;
//   - Latin-script text: percent × min(1, score / 920).
//
// So Latin text passes at a normalised score of about 617 and above. On the sample: 102 right
// answers pass (a mixed draft, Portuguese with an English lead-in, read as Portuguese, counted
// right); the three wrong answers (a list of names read as Portuguese at score 384, Portuguese
// slang full of English tech words read as Czech at 594 and as English at 552) all fall below the
// threshold, where the word lists decide; four right answers fall below it too (scores 512 to 578),
// and the word lists recover two of them (Italian, Portuguese); CLD2 gave no answer for three.
// (percent is CLD2's share of the text, 0 to 1.) tests/cld2 keeps 35 of these drafts as a check.
#include <memory>

#include "platform/LanguageRecognizer.h"

namespace scrivlet::platform {

class Cld2Recognizer final : public LanguageRecognizer {
public:
    std::optional<LanguageHypothesis> dominantLanguage(std::string_view text) const override;

    // The raw CLD2 reading behind a hypothesis, for diagnostics and calibration.
    struct Reading {
        std::string code;  // BCP 47 ("iw" and the other old codes of CLD2 are mapped to today's)
        int percent = 0;
        double normalizedScore = 0;
        bool reliable = false;
        bool mostlyLatin = true;
    };
    static std::optional<Reading> read(std::string_view text);
    static double probability(const Reading& reading);
};

// Installs a Cld2Recognizer as LanguageRecognizer::current().
void installCld2Recognizer();

}  // namespace scrivlet::platform
