/*
 * Keeps and compares prints of long values: up to 2048 UTF-16 units on each side of a stretch are
 * held word for word, and what lies farther out as one hash per side. take() records all of it.
 * same() checks the length and the stretch, then hands over to outsideSame(), which works out from
 * the value's present length where the text after the stretch begins. hashOfRange() serves both
 * the prints and KeptText::read(), which hashes a long value whole and keeps a shorter one as
 * text.
 */
#include "desktop/fields/FieldPrint.h"

#include <algorithm>
#include <string_view>

#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/TextWriter.h"

namespace scrivlet::TextWriter {

using platform::AXElement;

namespace {

// The neighbourhood kept exactly on each side of a stretch, and the piece a hash reads at a time,
// in UTF-16 units.
constexpr std::size_t kNear = 2048;
constexpr std::size_t kPiece = 65536;

constexpr std::uint64_t kHashStart = 14695981039346656037ull;
constexpr std::uint64_t kHashPrime = 1099511628211ull;

// Folds bytes into a running hash, so a value fed in several pieces gives the same result as its
// joined bytes fed at once. The multiplication wraps on overflow, as unsigned arithmetic defines.
std::uint64_t hashOn(std::uint64_t h, std::string_view bytes) {
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= kHashPrime;
    }
    return h;
}

platform::Accessibility& ax() { return *platform::Accessibility::current(); }

std::string quoted(std::string_view s) { return text::debugQuoted(text::graphemePrefix(s, 60)); }

// Two readings of a neighbourhood, quoted from a little before where they first differ.
std::string differing(std::string_view is, std::string_view was) {
    // mismatch stops at the end of the shorter string, so where one reading is a prefix of the
    // other, the shorter length counts as the place of difference.
    const auto first = std::ranges::mismatch(is, was).in1 - is.begin();
    // A difference at byte 50 starts the quote at byte 30, then moves back over UTF-8 continuation
    // bytes so that it does not begin inside a character.
    std::size_t from = first > 20 ? static_cast<std::size_t>(first) - 20 : 0;
    while (from > 0 && (static_cast<unsigned char>(is[from]) & 0xC0) == 0x80) --from;
    // Both strings hold the same bytes up to the difference, so the offset found in `is` is a
    // character start in `was` too.
    return quoted(is.substr(from)) + " where it read " + quoted(was.substr(std::min(from, was.size())));
}

}  // namespace

// An empty range reads nothing and gives the start value, so a side with no far text compares
// equal as long as it still has none.
std::optional<std::uint64_t> hashOfRange(const AXElement& element, Range16 range) {
    std::uint64_t h = kHashStart;
    // Pieces are cut from the range's own start, so the same text read at another place of the
    // value (after a write changed its length before it) is cut, and hashed, the same way.
    for (std::size_t at = range.location; at < range.end(); at += kPiece) {
        // The last piece is cut at the range's end: 70000 units are read as 65536 and then 4464.
        const auto piece = ax().stringForRange(element, Range16{at, std::min(kPiece, range.end() - at)});
        if (!piece) return std::nullopt;
        h = hashOn(h, *piece);
    }
    return h;
}

bool isLongField(const AXElement& element, ReadStrategy strategy) {
    if (strategy != ReadStrategy::axValue) return false;
    const auto count = ax().numberOfCharacters(element);
    // An unknown count gives false, and KeptText::read() then reads the field as ordinary text.
    return count && *count >= kLongField;
}

std::optional<StretchPrint> StretchPrint::take(const AXElement& element, Range16 stretch) {
    return AX::inOneBatch([&]() -> std::optional<StretchPrint> {
        const auto length = ax().numberOfCharacters(element);
        // An end equal to the length is allowed: the stretch then has empty text after it.
        if (!length || stretch.end() > *length) return std::nullopt;
        StretchPrint p;
        p.length_ = *length;
        p.stretch_ = stretch;
        // Clamping keeps the subtractions below from going under zero. A stretch at 500 keeps all
        // 500 units before it; one at 5000 keeps 2048 and leaves the first 2952 to the hash.
        p.nearBeforeUnits_ = std::min(kNear, stretch.location);
        p.nearAfterUnits_ = std::min(kNear, *length - stretch.end());
        auto before = ax().stringForRange(element, Range16{stretch.location - p.nearBeforeUnits_, p.nearBeforeUnits_});
        auto own = ax().stringForRange(element, stretch);
        auto after = ax().stringForRange(element, Range16{stretch.end(), p.nearAfterUnits_});
        const auto farBefore = hashOfRange(element, Range16{0, stretch.location - p.nearBeforeUnits_});
        const std::size_t farFrom = stretch.end() + p.nearAfterUnits_;
        const auto farAfter = hashOfRange(element, Range16{farFrom, *length - farFrom});
        // A print with one part unread would later be compared by a default value, so a single
        // failed read gives none.
        if (!before || !own || !after || !farBefore || !farAfter) return std::nullopt;
        p.nearBefore_ = std::move(*before);
        p.stretchText_ = std::move(*own);
        p.nearAfter_ = std::move(*after);
        p.farBefore_ = *farBefore;
        p.farAfter_ = *farAfter;
        return p;
    });
}

std::optional<Range16> StretchPrint::stretchNow(const AXElement& element) const {
    const auto now = ax().numberOfCharacters(element);
    // The text outside is taken to have kept its length, so any growth or loss is laid to the
    // stretch. With 40000 units kept and a stretch of 100, outside is 39900, and a value of 40050
    // now gives a stretch of 150 at the same start.
    const std::size_t outside = length_ - stretch_.length;
    if (!now || *now < outside) return std::nullopt;
    return Range16{stretch_.location, *now - outside};
}

bool StretchPrint::outsideSame(const AXElement& element, std::string* why) const {
    return AX::inOneBatch([&] {
        const auto at = stretchNow(element);
        if (!at) {
            if (why) *why = "the field is shorter than the text that stood around the draft";
            return false;
        }
        // A range that cannot be read differs from any kept text, even an empty one, and is quoted
        // as empty.
        const auto differs = [&](const char* where, const std::optional<std::string>& is, const std::string& was) {
            if (is == was) return false;
            if (why) *why = std::string("the text ") + where + " the draft reads " + differing(is.value_or(""), was);
            return true;
        };
        // The neighbourhoods come before the hashes because their difference can be quoted, while
        // a changed hash tells only the side.
        if (differs("before", ax().stringForRange(element, Range16{stretch_.location - nearBeforeUnits_, nearBeforeUnits_}),
                    nearBefore_) ||
            differs("after", ax().stringForRange(element, Range16{at->end(), nearAfterUnits_}), nearAfter_))
            return false;
        const std::size_t farFrom = at->end() + nearAfterUnits_;
        const auto now = ax().numberOfCharacters(element).value_or(0);
        if (hashOfRange(element, Range16{0, stretch_.location - nearBeforeUnits_}) != farBefore_) {
            if (why) *why = "the text more than " + std::to_string(kNear) + " characters before the draft changed";
            return false;
        }
        // farFrom is tested first because the unsigned now - farFrom would wrap to a huge length
        // if it were the larger.
        if (farFrom > now || hashOfRange(element, Range16{farFrom, now - farFrom}) != farAfter_) {
            if (why) *why = "the text more than " + std::to_string(kNear) + " characters after the draft changed";
            return false;
        }
        return true;
    });
}

bool StretchPrint::same(const AXElement& element, std::string* why) const {
    return AX::inOneBatch([&] {
        const auto length = ax().numberOfCharacters(element);
        // With the length equal, stretchNow() gives back the kept stretch, so outsideSame()
        // compares at the kept offsets. An unreadable count fails here and is reported as 0.
        if (length != length_) {
            if (why) *why = "the field holds " + std::to_string(length.value_or(0)) + " characters where it held " + std::to_string(length_);
            return false;
        }
        if (const auto own = ax().stringForRange(element, stretch_); own != stretchText_) {
            if (why) *why = "the draft's stretch reads " + quoted(own.value_or("")) + " where it read " + quoted(stretchText_);
            return false;
        }
        return outsideSame(element, why);
    });
}

std::optional<KeptText> KeptText::read(const AXElement& element, ReadStrategy strategy) {
    return AX::inOneBatch([&]() -> std::optional<KeptText> {
        // The form is chosen anew at each reading, so a field that crosses the limit between two
        // readings has text in only one of them and compares unequal.
        if (isLongField(element, strategy)) {
            const auto length = ax().numberOfCharacters(element);
            const auto hash = length ? hashOfRange(element, Range16{0, *length}) : std::nullopt;
            if (!hash) return std::nullopt;
            return KeptText{std::nullopt, *length, *hash};
        }
        auto text = readField(element, strategy);
        if (!text) return std::nullopt;
        return KeptText{std::move(text), 0, 0};
    });
}

}  // namespace scrivlet::TextWriter
