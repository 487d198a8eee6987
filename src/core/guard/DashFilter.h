#pragma once
// The dash rule and the stream's dash filter.
//
// One rule for every place that settles a dash: an em or en dash between two figures, spaces
// allowed, becomes "-" without spaces ("9 – 5" → "9-5"); a dash that opens the text or a line
// (after any indentation, which is kept) becomes "-" and the spaces after it one space
// ("— item" → "- item"); every other dash is left to the caller's own treatment.
#include <optional>
#include <string>
#include <string_view>

namespace scrivlet::OutputGuard {

enum class DashRole { range, bullet, other };

bool isPunctuationDash(char32_t c);  // the em dash U+2014 or the en dash U+2013
bool isFigure(char32_t c);           // a numeric character (Unicode number property)

DashRole dashRole(bool opensLine, bool figureBefore, bool figureAfter);

// The whole text with the rule applied to its range and bullet dashes; every other dash stays
// as it is, with its spaces.
std::string applyingDashRule(std::string_view text);

// The filter of streamed text: the same rule, and every other dash becomes a comma followed by
// one space. Spaces at the end of a piece, and a dash after a figure, are held until the next
// character shows what they are, or until `flush()`.
struct DashFilter {
    int pendingSpaces = 0;
    bool justDashed = false;
    std::optional<char32_t> lastEmitted;

    std::string filter(std::string_view piece);
    std::string flush();

private:
    enum class Held { none, hyphenUnlessFigure, commaUnlessFigure };

    void emit(std::string& out, char32_t c);
    void emitPendingSpaces(std::string& out);
    void resolveHeld(std::string& out, bool figureFollows);
    void take(std::string& out, char32_t c);

    Held held_ = Held::none;
    int heldSpaces_ = 0;
    bool atLineStart_ = true;
    bool collapseSpaces_ = false;
    std::string partial_;  // bytes of a UTF-8 sequence the last piece did not finish
};

}  // namespace scrivlet::OutputGuard
