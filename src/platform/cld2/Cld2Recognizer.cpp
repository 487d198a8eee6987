#include "platform/cld2/Cld2Recognizer.h"

#include <cstdio>  // before CLD2's header, which uses FILE without including it

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

#include <algorithm>
#include <climits>

namespace scrivlet::platform {
namespace {

constexpr double kLatinScoreScale = 920.0;

// Decodes one UTF-8 scalar (0xFFFD for a bad sequence) and advances i past it.
char32_t decode(std::string_view s, std::size_t& i) {
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return c;
}

bool isLatinLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 && c != 0x00F7) ||
           (c >= 0x1E00 && c <= 0x1EFF) || (c >= 0x2C60 && c <= 0x2C7F) || (c >= 0xA720 && c <= 0xA7FF);
}

// A rough test for a letter of another script: a scalar in the blocks of the world's scripts,
// leaving out punctuation, symbols, emoji and other non-letters.
bool isOtherScriptLetter(char32_t c) {
    if (c < 0x0370) return false;                  // Latin, IPA, spacing modifiers, combining marks
    if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows, shapes
    if (c >= 0x3000 && c <= 0x303F) return false;  // CJK punctuation
    if (c >= 0xFE00 && c <= 0xFE0F) return false;  // variation selectors
    if (c >= 0xFF00 && c <= 0xFF20) return false;  // full-width punctuation and digits
    if (c >= 0xFFF0 && c <= 0xFFFF) return false;  // specials
    if (c >= 0x1F000) return false;                // emoji and symbols
    return true;
}

std::string modernCode(std::string code) {
    auto dash = code.find('-');
    std::string primary = code.substr(0, dash);
    std::string rest = dash == std::string::npos ? "" : code.substr(dash);
    if (primary == "iw") primary = "he";
    else if (primary == "in") primary = "id";
    else if (primary == "ji") primary = "yi";
    else if (primary == "jw") primary = "jv";
    else if (primary == "mo") primary = "ro";
    return primary + rest;
}

}  // namespace

std::optional<Cld2Recognizer::Reading> Cld2Recognizer::read(std::string_view text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    CLD2::Language language3[3];
    int percent3[3] = {0, 0, 0};
    double score3[3] = {0, 0, 0};
    int textBytes = 0;
    bool reliable = false;
    int validPrefix = 0;
    CLD2::CLDHints hints = {nullptr, nullptr, CLD2::UNKNOWN_ENCODING, CLD2::UNKNOWN_LANGUAGE};
    CLD2::Language top = CLD2::ExtDetectLanguageSummaryCheckUTF8(
        text.data(), static_cast<int>(text.size()), /*is_plain_text=*/true, &hints, /*flags=*/0, language3, percent3,
        score3, /*resultchunkvector=*/nullptr, &textBytes, &reliable, &validPrefix);
    if (top == CLD2::UNKNOWN_LANGUAGE || top == CLD2::TG_UNKNOWN_LANGUAGE) return std::nullopt;

    std::size_t latin = 0, other = 0, i = 0;
    while (i < text.size()) {
        char32_t c = decode(text, i);
        if (isLatinLetter(c)) ++latin;
        else if (isOtherScriptLetter(c)) ++other;
    }

    Reading r;
    r.code = modernCode(CLD2::LanguageCode(top));
    // language3[0] is usually the answer; take its figures when it is, else the answer's own.
    int index = 0;
    for (int k = 0; k < 3; ++k)
        if (language3[k] == top) {
            index = k;
            break;
        }
    r.percent = percent3[index];
    r.normalizedScore = score3[index];
    r.reliable = reliable;
    r.mostlyLatin = other <= latin;
    return r;
}

double Cld2Recognizer::probability(const Reading& r) {
    double share = std::clamp(r.percent / 100.0, 0.0, 1.0);
    if (!r.reliable) return 0.5 * share;
    if (!r.mostlyLatin) return share;
    return share * std::min(1.0, r.normalizedScore / kLatinScoreScale);
}

std::optional<LanguageHypothesis> Cld2Recognizer::dominantLanguage(std::string_view text) const {
    auto r = read(text);
    if (!r) return std::nullopt;
    return LanguageHypothesis{r->code, probability(*r)};
}

void installCld2Recognizer() { LanguageRecognizer::install(std::make_shared<Cld2Recognizer>()); }

}  // namespace scrivlet::platform
