/*
 * Reads UTF-8 text as grapheme clusters, scalars, UTF-16 units and words, and also trims, changes
 * case, normalises, classifies and escapes it. Many functions handle ASCII bytes directly and turn
 * to decoding or ICU only for the rest. Cluster slicing runs through forEachGraphemeEnd, which
 * cuts the text where two neighbouring scalars settle the matter and hands the doubtful stretches
 * to IcuGraphemes. Case mapping and normalisation replace bad sequences first and give back
 * otherwise unchanged text when ICU fails. The break iterators are per-thread state that keeps its
 * last text, so set the text before walking one. Returned views point into the caller's buffer,
 * which must outlive them.
 */
#include "core/text/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#include "core/text/Strings.h"
#include "core/text/Utf8Internal.h"

namespace scrivlet::text {

using detail::asciiPrefix;
using detail::decodeNext;
using detail::decodePrevious;
using detail::isAscii;
using detail::Utf8Text;

namespace {

// ICU's break iterators and string pieces take int32_t lengths.
constexpr std::size_t kMaxIcuLength = 0x7FFFFFF0;

// --- Break iterators ------------------------------------------------------------------------

// One iterator of each kind per thread: creating one costs far more than resetting its text.
// None of the functions below calls out of this file while an iterator is in use, so a
// per-thread instance is never used twice at once.
template <icu::BreakIterator* (*create)(const icu::Locale&, UErrorCode&)>
icu::BreakIterator* perThreadBreaker() {
    // The lambda runs once per thread for each create function, so a failed creation is remembered
    // as null and not tried again on that thread. Callers must test for null and must not delete
    // the result.
    thread_local std::unique_ptr<icu::BreakIterator> bi = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(create(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return bi.get();
}

icu::BreakIterator* characterBreaker() { return perThreadBreaker<&icu::BreakIterator::createCharacterInstance>(); }
icu::BreakIterator* wordBreaker() { return perThreadBreaker<&icu::BreakIterator::createWordInstance>(); }

// ICU's character break iterator over a whole text, set up at first use: most texts never need
// it. pieceEnds() reports the cluster ends inside one piece cut at certain boundaries; since the
// iterator sees the whole text, no piece pays for a fresh UText and setText().
class IcuGraphemes {
public:
    // Stores only the view, so constructing one for a text that never needs ICU costs almost
    // nothing; ready() does the real work at the first pieceEnds() call.
    explicit IcuGraphemes(std::string_view s) : s_(s) {}
    IcuGraphemes(const IcuGraphemes&) = delete;
    IcuGraphemes& operator=(const IcuGraphemes&) = delete;

    // Calls f(end) for every cluster end in (a, b], a and b being boundaries; false when f stopped.
    template <class F>
    bool pieceEnds(std::size_t a, std::size_t b, F& f) {
        if (!ready()) {
            // No break data (or a text beyond int32_t offsets): one cluster per scalar.
            std::size_t i = a;
            // Cutting the view at b keeps a sequence from being decoded across the end of the
            // piece, so the last offset reported is b itself.
            const std::string_view upto = s_.substr(0, b);
            while (i < b) {
                decodeNext(upto, i);
                if (!f(i)) return false;
            }
            return true;
        }
        std::size_t last = a;
        // following(a) gives the first boundary after a, so the start of the piece is not
        // reported. For a piece from 1 to 5 with ICU boundaries at 4 and 5, f gets 4 inside the
        // loop and 5 from the return after it.
        for (int32_t p = bi_->following(static_cast<int32_t>(a)); p != icu::BreakIterator::DONE; p = bi_->next()) {
            const auto end = static_cast<std::size_t>(p);
            // The end of the piece is left to the final return, which reports b once whether or
            // not ICU also has a boundary there.
            if (end >= b) break;
            // Keeps the reported offsets strictly rising, so f never sees an empty cluster.
            if (end > last) {
                last = end;
                if (!f(end)) return false;
            }
        }
        return f(b);
    }

private:
    bool ready() {
        if (state_ == 0) {
            // Marked unavailable before the first step that can fail, so every early return below
            // leaves it that way and later pieces take the scalar fallback without trying the
            // setup again.
            state_ = 2;
            // The length test is also what makes the int32_t casts in pieceEnds() lossless.
            bi_ = s_.size() < kMaxIcuLength ? characterBreaker() : nullptr;
            if (!bi_) return false;
            ut_.emplace(s_);
            if (!ut_->ok()) return false;
            UErrorCode status = U_ZERO_ERROR;
            bi_->setText(ut_->get(), status);
            if (U_FAILURE(status)) return false;
            state_ = 1;
        }
        return state_ == 1;
    }

    std::string_view s_;
    // Borrowed from the thread's cache, never owned here.
    icu::BreakIterator* bi_ = nullptr;
    // The iterator reads the text through this UText, so it has to stay alive for as long as bi_
    // is walked.
    std::optional<Utf8Text> ut_;
    int state_ = 0;  // 0 not yet set up, 1 ready, 2 unavailable
};

// How a scalar takes part in grapheme breaking, as far as the shortcut below needs to know.
enum class BreakClass : unsigned char { other, control, cr, lf, complex };

// ASCII is sorted by value alone, which spares the property lookup for the commonest characters;
// their only special cases are the controls.
BreakClass breakClass(char32_t c) {
    if (c < 0x80) {
        if (c == '\r') return BreakClass::cr;
        if (c == '\n') return BreakClass::lf;
        return (c < 0x20 || c == 0x7F) ? BreakClass::control : BreakClass::other;
    }
    switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_OTHER: return BreakClass::other;
    case U_GCB_CONTROL: return BreakClass::control;
    case U_GCB_CR: return BreakClass::cr;
    case U_GCB_LF: return BreakClass::lf;
    default: return BreakClass::complex;  // Extend, ZWJ, Prepend, SpacingMark, RI, Hangul…
    }
}

// A boundary that no rule can remove: after or before a control (except inside CR LF), or between
// two scalars of break class Other. The rules that look further back (emoji ZWJ sequences,
// regional indicator pairs, Indic conjuncts) only look through Extend, ZWJ, Linker and RI
// scalars, so they never reach across such a boundary either.
bool certainBoundary(BreakClass a, BreakClass b) {
    // Has to come before the control tests, which would otherwise answer true for CR followed by
    // LF and split the pair.
    if (a == BreakClass::cr && b == BreakClass::lf) return false;
    if (a == BreakClass::control || a == BreakClass::cr || a == BreakClass::lf) return true;
    if (b == BreakClass::control || b == BreakClass::cr || b == BreakClass::lf) return true;
    // "a" then "b" is certain. "e" then U+0301 is not, since the mark is complex, and neither is
    // U+0301 then "b": a complex scalar on either side leaves the decision to ICU.
    return a == BreakClass::other && b == BreakClass::other;
}

// Calls f(end) with the end byte offset of every grapheme cluster of s, in order, until f
// returns false. The text is cut at certain boundaries; a piece of one scalar (or CR LF) is one
// cluster, and only the pieces around combining marks, joiners, flags and the like go through
// ICU's break iterator.
template <class F>
void forEachGraphemeEnd(std::string_view s, F&& f) {
    const std::size_t n = s.size();
    std::size_t pieceStart = 0, scalarsInPiece = 0, i = 0;
    BreakClass previous = BreakClass::other;
    IcuGraphemes icu(s);
    const auto flush = [&](std::size_t end) {
        // A piece of two scalars that ends in LF can only be CR LF, because certainBoundary() cuts
        // before an LF that follows anything else.
        if (scalarsInPiece == 1 || (scalarsInPiece == 2 && previous == BreakClass::lf)) return f(end);
        return icu.pieceEnds(pieceStart, end, f);
    };
    while (i < n) {
        const std::size_t start = i;
        const unsigned char b = static_cast<unsigned char>(s[i]);
        BreakClass cls;
        if (isAscii(b)) {
            cls = breakClass(b);
            ++i;
        } else {
            cls = breakClass(decodeNext(s, i));
        }
        // Take "a", "e", U+0301, "b" at bytes 0, 1, 2 and 4. The cut at 1 reports 1 directly;
        // nothing is certain around the mark, so bytes 1 to 5 form one piece and ICU reports 4 and
        // 5. The start > 0 test keeps an empty cluster from being reported before the first
        // scalar.
        if (start > 0 && certainBoundary(previous, cls)) {
            if (!flush(start)) return;
            pieceStart = start;
            scalarsInPiece = 0;
        }
        ++scalarsInPiece;
        previous = cls;
    }
    // The last piece has no following scalar to close it. An empty text reports no ends at all.
    if (n > 0) flush(n);
}

std::size_t crlfCount(std::string_view s) {
    std::size_t count = 0;
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        const void* r = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
        if (!r) break;
        // Steps over the CR alone, so in "\r\r\n" the second CR is still found and the count is 1.
        p = static_cast<const char*>(r) + 1;
        if (p < end && *p == '\n') ++count;
    }
    return count;
}

// --- Scalar helpers ---------------------------------------------------------------------------

bool isLineOrParagraphBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool inTrimSet(char32_t c, TrimSet set) {
    switch (set) {
    case TrimSet::whitespaceAndNewlines:
        // ASCII white space is spelled out so that the property lookup is made only from U+0080
        // up.
        return c == ' ' || c == '\t' || (c >= 0x0A && c <= 0x0D) || (c >= 0x80 && u_isUWhiteSpace(static_cast<UChar32>(c)));
    case TrimSet::whitespace:
        // This test must come first: U+0085, U+2028 and U+2029 have the White_Space property and
        // would be accepted by the next line.
        if (isLineOrParagraphBreak(c)) return false;
        return c == ' ' || c == '\t' || (c >= 0x80 && u_isUWhiteSpace(static_cast<UChar32>(c)));
    case TrimSet::spacesAndTabs:
        return c == ' ' || c == '\t';
    case TrimSet::spacesTabsAndLineBreaks:
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }
    return false;
}

// Gives one bit per general category, so a test for several categories is a single AND.
std::uint32_t categoryMask(char32_t c) { return U_GET_GC_MASK(static_cast<UChar32>(c)); }

bool hasProperty(char32_t c, UProperty p) { return u_hasBinaryProperty(static_cast<UChar32>(c), p) != 0; }

bool allAscii(std::string_view s) { return asciiPrefix(s.data(), s.size()) == s.size(); }

std::size_t utf16Units(char32_t c) { return c >= 0x10000 ? 2 : 1; }

// The sum of weight(c) over the scalars of s; runs of ASCII, which weigh one each, are counted
// in bulk.
template <class Weight>
std::size_t sumOverScalars(std::string_view s, Weight weight) {
    const std::size_t n = s.size();
    std::size_t i = 0, sum = 0;
    while (i < n) {
        if (isAscii(static_cast<unsigned char>(s[i]))) {
            // At least one byte long, since the current byte is ASCII, so the loop always
            // advances. The weight function is not asked about ASCII; one that gave it anything
            // but 1 would be ignored.
            const std::size_t k = asciiPrefix(s.data() + i, n - i);
            i += k;
            sum += k;
            continue;
        }
        sum += weight(decodeNext(s, i));
    }
    return sum;
}

}  // namespace

// --- Counting and slicing -------------------------------------------------------------------

std::size_t graphemeCount(std::string_view s) {
    // In ASCII the only cluster longer than one byte is CR LF, so "a\r\nb" has 4 - 1 = 3 clusters.
    if (allAscii(s)) return s.size() - crlfCount(s);
    std::size_t count = 0;
    forEachGraphemeEnd(s, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string_view graphemePrefix(std::string_view s, std::size_t n) {
    // Needed because the counter below starts matching at 1: with n = 0 it would never match and
    // the whole text would come back.
    if (n == 0) return s.substr(0, 0);
    std::size_t seen = 0, end = s.size();
    forEachGraphemeEnd(s, [&](std::size_t e) {
        if (++seen == n) {
            end = e;
            return false;
        }
        return true;
    });
    return s.substr(0, end);
}

std::string_view graphemeSuffix(std::string_view s, std::size_t n) {
    if (n == 0) return s.substr(s.size());
    // A short suffix of a long text: only the last n + 1 boundaries are kept, in a ring indexed by
    // each boundary's number, rather than a list of every boundary of the text.
    constexpr std::size_t kRing = 64;
    if (n < kRing) {
        std::array<std::size_t, kRing> ring{};
        std::size_t boundaries = 1;  // the text's start is the first
        forEachGraphemeEnd(s, [&](std::size_t e) {
            // Boundary k lies in slot k % (n + 1), and the zero-filled array already holds
            // boundary 0. For "abcd" and n = 2 the slots end as 3, 4, 2; count is 4, boundary 4 -
            // 2 = 2 sits in slot 2, and the suffix starts at byte 2: "cd".
            ring[boundaries++ % (n + 1)] = e;
            return true;
        });
        const std::size_t count = boundaries - 1;
        // Covers the empty text too, and keeps count - n from wrapping below zero.
        if (n >= count) return s;
        return s.substr(ring[(count - n) % (n + 1)]);
    }
    // The list holds at least the leading 0, so taking 1 from its size cannot wrap.
    const std::vector<std::size_t> b = graphemeBoundaries(s);
    const std::size_t count = b.size() - 1;
    if (n >= count) return s;
    return s.substr(b[count - n]);
}

std::vector<std::size_t> graphemeBoundaries(std::string_view s) {
    std::vector<std::size_t> out;
    out.reserve(s.size() / 2 + 2);
    out.push_back(0);
    forEachGraphemeEnd(s, [&](std::size_t e) {
        out.push_back(e);
        return true;
    });
    return out;
}

void forEachGrapheme(std::string_view s, const std::function<bool(std::string_view)>& f) {
    std::size_t start = 0;
    forEachGraphemeEnd(s, [&](std::size_t e) {
        const bool more = f(s.substr(start, e - start));
        // Moved on before returning, so the next cluster starts where this one ended.
        start = e;
        return more;
    });
}

std::vector<std::string_view> graphemes(std::string_view s) {
    std::vector<std::string_view> out;
    forEachGrapheme(s, [&](std::string_view g) {
        out.push_back(g);
        return true;
    });
    return out;
}

std::size_t utf16Length(std::string_view s) { return sumOverScalars(s, utf16Units); }

std::size_t utf16Offset(std::string_view s, std::size_t byteOffset) {
    const std::size_t limit = std::min(byteOffset, s.size());
    // One ASCII byte is one UTF-16 unit, so within this prefix the two offsets are equal and
    // decoding can start after it.
    const std::size_t head = asciiPrefix(s.data(), limit);
    if (head == limit) return limit;
    std::size_t i = head, units = head;
    while (i < limit) {
        std::size_t next = i;
        // Decodes from the whole text rather than from the part before limit, so a sequence that
        // limit cuts through is recognised whole. In "a😀b", byte offset 5 gives 1 + 2 = 3 units,
        // while offset 3 falls inside the emoji and gives 1.
        const char32_t c = decodeNext(s, next);
        if (next > limit) break;  // limit falls inside this sequence: count up to its start
        units += utf16Units(c);
        i = next;
    }
    return units;
}

std::size_t byteOffsetOfUtf16(std::string_view s, std::size_t utf16Offset) {
    const std::size_t n = s.size();
    const std::size_t head = asciiPrefix(s.data(), std::min(utf16Offset, n));
    // Either the target lies within the ASCII prefix or the whole text is ASCII, where a target
    // past the end clamps to n.
    if (head == utf16Offset || head == n) return head;
    std::size_t i = head, units = head;
    while (i < n && units < utf16Offset) {
        std::size_t next = i;
        const char32_t c = decodeNext(s, next);
        const std::size_t w = utf16Units(c);
        // In "a😀b", offset 2 would need 1 + 2 = 3 units, so the result stays at byte 1; offset 3
        // gives byte 5.
        if (units + w > utf16Offset) break;  // inside a surrogate pair: round down
        units += w;
        i = next;
    }
    return i;
}

std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    // Enough for any input: a sequence of one to three bytes gives one unit and one of four bytes
    // gives two, so units never outnumber bytes.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (isAscii(b)) {
            out.push_back(static_cast<char16_t>(b));
            ++i;
            continue;
        }
        const char32_t c = decodeNext(s, i);
        if (c >= 0x10000) {
            // The lead surrogate goes first, then the trail: U+1F600 becomes D83D DE00.
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        char32_t c = s[i++];
        if (U16_IS_LEAD(c)) {
            // The bounds test comes first because a lead surrogate may be the last unit.
            if (i < n && U16_IS_TRAIL(s[i])) {
                c = U16_GET_SUPPLEMENTARY(c, s[i]);
                ++i;
            } else {
                // Only the lead is consumed, so the unit after it is still read on its own: D83D
                // followed by "a" gives U+FFFD and then "a".
                c = 0xFFFD;
            }
        } else if (U16_IS_TRAIL(c)) {
            c = 0xFFFD;
        }
        detail::appendUtf8(out, c);
    }
    return out;
}

std::size_t scalarCount(std::string_view s) {
    return sumOverScalars(s, [](char32_t) { return std::size_t{1}; });
}

std::vector<char32_t> scalars(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) out.push_back(decodeNext(s, i));
    return out;
}

std::string fromScalar(char32_t c) {
    std::string out;
    detail::appendUtf8(out, c);
    return out;
}

char32_t nextScalar(std::string_view s, std::size_t& i) {
    // A U+0000 in the text also returns 0, so callers should detect the end by the offset and not
    // by the value.
    if (i >= s.size()) {
        i = s.size();
        return 0;
    }
    return decodeNext(s, i);
}

char32_t previousScalar(std::string_view s, std::size_t& i) {
    if (i > s.size()) i = s.size();
    if (i == 0) return 0;
    return decodePrevious(s, i);
}

bool isValidUtf8(std::string_view s) { return detail::validUtf8(s); }

std::string sanitizeUtf8(std::string_view s) {
    std::string storage;
    const std::string_view w = detail::wellFormed(s, storage);
    // wellFormed() may answer with s itself or with a view of storage. The same pointer and size
    // mean that nothing was replaced, so s is copied and storage is not used.
    if (w.data() == s.data() && w.size() == s.size()) return std::string(s);
    return storage;
}

// --- Trimming -------------------------------------------------------------------------------

std::string_view trimStart(std::string_view s, TrimSet set) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (isAscii(b)) {
            if (!inTrimSet(b, set)) break;
            ++i;
            continue;
        }
        // These two sets hold ASCII only, so any byte from 0x80 up ends the trimming without being
        // decoded.
        if (set == TrimSet::spacesAndTabs || set == TrimSet::spacesTabsAndLineBreaks) break;
        // Decoded through a copy of the offset, so i stays in front of a character that is not in
        // the set.
        std::size_t next = i;
        if (!inTrimSet(decodeNext(s, next), set)) break;
        i = next;
    }
    return s.substr(i);
}

std::string_view trimEnd(std::string_view s, TrimSet set) {
    std::size_t i = s.size();
    while (i > 0) {
        // Looking at the last byte is enough to tell ASCII apart: no byte of a multi-byte UTF-8
        // sequence is below 0x80.
        const unsigned char b = static_cast<unsigned char>(s[i - 1]);
        if (isAscii(b)) {
            if (!inTrimSet(b, set)) break;
            --i;
            continue;
        }
        if (set == TrimSet::spacesAndTabs || set == TrimSet::spacesTabsAndLineBreaks) break;
        std::size_t prev = i;
        if (!inTrimSet(decodePrevious(s, prev), set)) break;
        i = prev;
    }
    return s.substr(0, i);
}

std::string_view trim(std::string_view s, TrimSet set) { return trimEnd(trimStart(s, set), set); }

// Trimming one end is enough, since nothing is left only when every character was white space; it
// stops at the first one that is not.
bool isBlank(std::string_view s) { return trimStart(s, TrimSet::whitespaceAndNewlines).empty(); }

// --- Case -----------------------------------------------------------------------------------

namespace {

enum class CaseOp { lower, upper, title, fold };

// src views either s or storage, so storage must live until the return. Every fallback returns
// src, which means the text comes back well formed but with its case unchanged.
std::string mapCase(std::string_view s, CaseOp op) {
    std::string storage;
    const std::string_view src = detail::wellFormed(s, storage);
    if (src.size() >= kMaxIcuLength) return std::string(src);
    std::string out;
    out.reserve(src.size() + src.size() / 8);
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    const icu::StringPiece piece(src.data(), static_cast<int32_t>(src.size()));
    switch (op) {
    // The empty locale name selects ICU's root locale, which keeps the result independent of the
    // system's language.
    case CaseOp::lower: icu::CaseMap::utf8ToLower("", 0, piece, sink, nullptr, status); break;
    case CaseOp::upper: icu::CaseMap::utf8ToUpper("", 0, piece, sink, nullptr, status); break;
    case CaseOp::fold: icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, piece, sink, nullptr, status); break;
    case CaseOp::title: {
        // ICU sets its own text on this iterator, so whatever it held before is lost and words()
        // must set its text again.
        icu::BreakIterator* words = wordBreaker();
        if (!words) return std::string(src);
        icu::CaseMap::utf8ToTitle("", 0, words, piece, sink, nullptr, status);
        break;
    }
    }
    if (U_FAILURE(status)) return std::string(src);
    return out;
}

}  // namespace

std::string lower(std::string_view s) {
    // For ASCII the root-locale mapping changes only A to Z, so the byte-wise form gives the same
    // result without ICU.
    if (allAscii(s)) return asciiLower(s);
    return mapCase(s, CaseOp::lower);
}

std::string upper(std::string_view s) {
    if (allAscii(s)) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
        return out;
    }
    return mapCase(s, CaseOp::upper);
}

std::string capitalizedFirst(std::string_view s) {
    // The rest is cut at the size of the original cluster, not of its upper-case form, because the
    // two can differ: "ßa" becomes "SS" plus "a".
    const std::string_view first = graphemePrefix(s, 1);
    std::string out = upper(first);
    out.append(s.substr(first.size()));
    return out;
}

// Has no ASCII shortcut, because even plain text needs the word iterator to find where words
// begin.
std::string capitalizedWords(std::string_view s) { return mapCase(s, CaseOp::title); }

std::string caseFolded(std::string_view s) {
    if (allAscii(s)) return asciiLower(s);
    return mapCase(s, CaseOp::fold);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (allAscii(a) && allAscii(b)) {
        // Length can decide only when both sides are ASCII. Folding may change the byte count
        // elsewhere: the Kelvin sign U+212A takes three bytes and folds to the one-byte "k".
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
            if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
            if (x != y) return false;
        }
        return true;
    }
    // Folding does not normalise, so a composed "é" and "e" with U+0301 still compare as
    // different.
    return mapCase(a, CaseOp::fold) == mapCase(b, CaseOp::fold);
}

// --- Character classes ----------------------------------------------------------------------

bool isLetter(char32_t c) { return (categoryMask(c) & U_GC_L_MASK) != 0; }
bool isMark(char32_t c) { return (categoryMask(c) & U_GC_M_MASK) != 0; }
bool isControl(char32_t c) { return (categoryMask(c) & U_GC_CC_MASK) != 0; }
bool isFormat(char32_t c) { return (categoryMask(c) & U_GC_CF_MASK) != 0; }
bool isOtherSymbol(char32_t c) { return (categoryMask(c) & U_GC_SO_MASK) != 0; }
bool isPrivateUse(char32_t c) { return (categoryMask(c) & U_GC_CO_MASK) != 0; }
bool isDigit(char32_t c) { return (categoryMask(c) & U_GC_ND_MASK) != 0; }
bool isNumber(char32_t c) { return (categoryMask(c) & U_GC_N_MASK) != 0; }
// Marks are included so that an accent written as a separate scalar, as in "e" with U+0301, does
// not end a run of letters.
bool isAlphanumeric(char32_t c) { return (categoryMask(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0; }
bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }
bool isNewline(char32_t c) { return isLineOrParagraphBreak(c); }
bool isPunctuation(char32_t c) { return (categoryMask(c) & U_GC_P_MASK) != 0; }
bool isSymbol(char32_t c) { return (categoryMask(c) & U_GC_S_MASK) != 0; }
bool isUppercase(char32_t c) { return hasProperty(c, UCHAR_UPPERCASE); }
bool isLowercase(char32_t c) { return hasProperty(c, UCHAR_LOWERCASE); }
bool isEmoji(char32_t c) { return hasProperty(c, UCHAR_EMOJI); }
bool isEmojiPresentation(char32_t c) { return hasProperty(c, UCHAR_EMOJI_PRESENTATION); }
bool isExtendedPictographic(char32_t c) { return hasProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC); }

bool isEmojiGrapheme(std::string_view grapheme) {
    if (grapheme.empty()) return false;
    std::size_t i = 0;
    char32_t previous = 0;
    int regionalIndicators = 0;
    while (i < grapheme.size()) {
        const char32_t c = decodeNext(grapheme, i);
        if (c >= 0x1F1E6 && c <= 0x1F1FF) ++regionalIndicators;
        // No ASCII scalar has this property, so the lookup is skipped for them.
        if (c >= 0x80 && isEmojiPresentation(c)) return true;
        // The selector counts only straight after an Emoji scalar. A digit has that property, so
        // "1" with U+FE0F is an emoji here while "1" alone is not.
        if (c == 0xFE0F && previous != 0 && isEmoji(previous)) return true;
        // Catches a keycap written without U+FE0F. With the selector present, as in "1", U+FE0F,
        // U+20E3, the test above has already answered.
        if (c == 0x20E3 && ((previous >= '0' && previous <= '9') || previous == '#' || previous == '*'))
            return true;
        previous = c;
    }
    return regionalIndicators >= 2;
}

// --- Normalisation --------------------------------------------------------------------------

namespace {

std::string normalize(std::string_view s, bool composed) {
    if (allAscii(s)) return std::string(s);
    std::string storage;
    const std::string_view src = detail::wellFormed(s, storage);
    if (src.size() >= kMaxIcuLength) return std::string(src);
    UErrorCode status = U_ZERO_ERROR;
    // A shared instance that belongs to ICU and must not be deleted.
    const icu::Normalizer2* n =
        composed ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || !n) return std::string(src);
    const icu::StringPiece piece(src.data(), static_cast<int32_t>(src.size()));
    // Text already in the wanted form is copied as it is, which saves the rewriting pass.
    if (n->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(src);
    // A failed check is not final. ICU calls do nothing when handed a failed status, so it is
    // cleared before normalising for real.
    status = U_ZERO_ERROR;
    std::string out;
    out.reserve(src.size() + src.size() / 4);
    icu::StringByteSink<std::string> sink(&out);
    n->normalizeUTF8(0, piece, sink, nullptr, status);
    if (U_FAILURE(status)) return std::string(src);
    return out;
}

}  // namespace

std::string nfc(std::string_view s) { return normalize(s, true); }
std::string nfd(std::string_view s) { return normalize(s, false); }

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Both must be ASCII for this shortcut, since normalisation leaves ASCII alone. With one side
    // outside it the texts may still match: U+212A becomes "K" under NFC.
    if (allAscii(a) && allAscii(b)) return false;
    return nfc(a) == nfc(b);
}

// --- Words ----------------------------------------------------------------------------------

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    if (s.empty()) return out;
    const auto holdsWordCharacter = [](std::string_view piece) {
        std::size_t i = 0;
        while (i < piece.size()) {
            const unsigned char b = static_cast<unsigned char>(piece[i]);
            if (isAscii(b)) {
                // Setting bit 0x20 folds "A" (0x41) onto "a" (0x61), so one range covers both
                // cases. The neighbours stay out: "@" becomes 0x60 and "[" becomes 0x7B, just
                // outside "a" to "z".
                if ((b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z')) return true;
                ++i;
                continue;
            }
            const char32_t c = decodeNext(piece, i);
            if (isLetter(c) || isNumber(c)) return true;
        }
        return false;
    };
    icu::BreakIterator* bi = s.size() < kMaxIcuLength ? wordBreaker() : nullptr;
    // The iterator reads the text through this object, so it has to outlive the loop below.
    Utf8Text ut(s);
    UErrorCode status = U_ZERO_ERROR;
    if (bi && ut.ok()) bi->setText(ut.get(), status);
    // Without a usable iterator the whole text counts as one word, provided it holds a letter or a
    // number.
    if (!bi || !ut.ok() || U_FAILURE(status)) {
        if (holdsWordCharacter(s)) out.push_back(s);
        return out;
    }
    std::size_t start = 0;
    // Segments cover the text without gaps, spaces and punctuation included. "Hi, you" breaks at
    // 2, 3, 4 and 7, giving "Hi", ",", " " and "you", of which the first and last are kept.
    for (int32_t b = bi->next(); b != icu::BreakIterator::DONE; b = bi->next()) {
        const std::size_t end = std::min(static_cast<std::size_t>(b), s.size());
        if (end <= start) continue;
        const std::string_view piece = s.substr(start, end - start);
        if (holdsWordCharacter(piece)) out.push_back(piece);
        // Moves on even when the segment was dropped, otherwise the next word would begin with the
        // punctuation before it.
        start = end;
    }
    return out;
}

namespace {
// Appends the scalar in the debug form's escaped spelling when it is in the escape set (answers
// true), else appends nothing (answers false). Double quotes and backslashes are left to callers.
bool appendEscapedControl(std::string& out, char32_t c) {
    switch (c) {
        case U'\n': out += "\\n"; return true;
        case U'\r': out += "\\r"; return true;
        case U'\t': out += "\\t"; return true;
        case U'\0': out += "\\0"; return true;
        default: break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
        out += buf;
        return true;
    }
    return false;
}
}  // namespace

std::string debugQuoted(std::string_view s) {
    std::string out = "\"";
    // Works on decoded scalars, so bad bytes show up as U+FFFD in the output.
    for (char32_t c : scalars(s)) {
        // Doubling backslashes keeps a typed backslash and "n" distinct from a real line feed: the
        // first is written with two backslashes, the second with one.
        if (c == U'\\') out += "\\\\";
        else if (c == U'"') out += "\\\"";
        else if (!appendEscapedControl(out, c)) out += fromScalar(c);
    }
    out += '"';
    return out;
}

std::string terminalSafe(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : scalars(s)) {
        // These two must be caught before appendEscapedControl(), which would spell them out.
        // Quotes and backslashes pass unchanged, so this form is for showing text and cannot be
        // decoded back with certainty.
        if (c == U'\n' || c == U'\t') out += fromScalar(c);
        else if (!appendEscapedControl(out, c)) out += fromScalar(c);
    }
    return out;
}

}  // namespace scrivlet::text
