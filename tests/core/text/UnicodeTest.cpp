/*
 * Checks counting, slicing, offsets, decoding, trimming, casing, classification, normalization,
 * word splitting and escaping of UTF-8 text, mostly through tables of inputs with expected
 * results. One input often goes through several functions that must agree, such as the count, the
 * list and the boundaries of graphemes. Broken UTF-8 has its own table and is also drawn at
 * random, where agreement between functions takes the place of an expected value. Grapheme breaks
 * are compared with ICU's break iterator as well. The random generators have fixed seeds, so a
 * failure repeats.
 */
#include "core/text/Unicode.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace scrivlet::text {
namespace {

// Some named pieces of text, spelled with escapes so the tables say exactly which scalars they hold.
const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";  // 👨‍👩‍👧‍👦
// A flag is a pair of regional indicators: two scalars, eight bytes, four UTF-16 units, one
// grapheme.
const std::string kFrance = "\U0001F1EB\U0001F1F7";                                          // 🇫🇷
const std::string kGermany = "\U0001F1E9\U0001F1EA";                                         // 🇩🇪
const std::string kWaveMedium = "\U0001F44B\U0001F3FD";                                      // 👋🏽
const std::string kEAcute = "\u00E9";                                                        // é
// Canonically equal to kEAcute but one byte longer (3 against 2), so the two never match as plain
// strings.
const std::string kECombining = "e\u0301";                                                   // e + ◌́
const std::string kKeycapOne = "1\uFE0F\u20E3";                                              // 1️⃣
// Differs from kHeartEmoji only by the missing U+FE0F, which is what decides between text and
// emoji display.
const std::string kHeart = "\u2764";                                                         // ❤
const std::string kHeartEmoji = "\u2764\uFE0F";                                              // ❤️
const std::string kGrin = "\U0001F600";                                                      // 😀

// Expected sizes of one text in three units that must not be mixed up. For kFamily, four people
// above U+FFFF take two UTF-16 units each and three joiners take one each, so 11 units, 7 scalars
// and 1 grapheme.
struct CountCase {
    std::string text;
    std::size_t graphemes, utf16, scalars;
};

TEST(UnicodeCounts, GraphemesUtf16AndScalars) {
    const std::vector<CountCase> cases = {
        {"", 0, 0, 0},
        {"abc", 3, 3, 3},
        {"\r\n", 1, 2, 2},
        {"\n\r", 2, 2, 2},
        {"a\r\nb", 3, 4, 4},
        {"\r\n\r\n", 2, 4, 4},
        {kFamily, 1, 11, 7},
        {kFamily + kFamily, 2, 22, 14},
        {kFrance, 1, 4, 2},
        {kFrance + kGermany, 2, 8, 4},
        {kFrance + "\U0001F1E9", 2, 6, 3},  // an odd regional indicator stands alone
        {kECombining, 1, 2, 2},
        {"Cafe\u0301 au lait", 12, 13, 13},
        {"a\u0308\u0301b", 2, 4, 4},
        {kKeycapOne, 1, 3, 3},
        {kHeartEmoji, 1, 2, 2},
        {"\u1100\u1161\u11A8", 1, 3, 3},  // Hangul L V T jamo
        {"Hi " + kWaveMedium + " " + kECombining + "\r\n" + kFrance + "!", 9, 17, 13},
        {"x" + kFamily + "\u0301y\r\n", 4, 16, 12},
        {"\u0600a", 1, 2, 2},  // a prepended concatenation mark joins the next character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(graphemeCount(c.text), c.graphemes);
        EXPECT_EQ(graphemes(c.text).size(), c.graphemes);
        // Boundaries hold both the start and the end, hence one more than the graphemes. Empty
        // text still has the single boundary 0.
        EXPECT_EQ(graphemeBoundaries(c.text).size(), c.graphemes + 1);
        EXPECT_EQ(utf16Length(c.text), c.utf16);
        EXPECT_EQ(toUtf16(c.text).size(), c.utf16);
        EXPECT_EQ(scalarCount(c.text), c.scalars);
        EXPECT_EQ(scalars(c.text).size(), c.scalars);
    }
}

TEST(UnicodeCounts, BoundariesPrefixAndSuffix) {
    const std::string s = "a\r\nb" + kWaveMedium + kFamily + kECombining;
    // Byte offsets: a ends at 1, the \r\n pair at 3, b at 4 and the eight-byte wave at 12. The
    // last two steps are the family and the three bytes of e with its accent.
    const std::vector<std::size_t> expected = {0, 1, 3, 4, 12, 12 + kFamily.size(), s.size()};
    EXPECT_EQ(graphemeBoundaries(s), expected);

    struct Slice {
        std::size_t n;
        std::string prefix, suffix;
    };
    // n counts graphemes, so \r\n and the family are taken whole or not at all. With six graphemes
    // in s, 6 and 99 both give the full text.
    const std::vector<Slice> slices = {
        {0, "", ""},
        {1, "a", kECombining},
        {2, "a\r\n", kFamily + kECombining},
        {4, "a\r\nb" + kWaveMedium, "b" + kWaveMedium + kFamily + kECombining},
        {6, s, s},
        {99, s, s},
    };
    for (const auto& c : slices) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(graphemePrefix(s, c.n), c.prefix);
        EXPECT_EQ(graphemeSuffix(s, c.n), c.suffix);
    }
    // The suffix of a text many times its length, short and long.
    const std::string longer = std::string(100, 'x') + s;
    // longer has 106 graphemes, the last six being s. A suffix of n is therefore n - 6 letters x
    // followed by s: one x for 7, and the whole text for 106. Values of n below 6 would make the
    // subtraction wrap.
    for (std::size_t n : {7, 63, 64, 106})
        EXPECT_EQ(graphemeSuffix(longer, n), std::string(n - 6, 'x') + s) << n;
    const std::vector<std::string_view> gs = graphemes(s);
    ASSERT_EQ(gs.size(), 6u);
    EXPECT_EQ(gs[1], "\r\n");
    EXPECT_EQ(gs[4], kFamily);
}

TEST(UnicodeOffsets, Utf16AndByteOffsetsBothWays) {
    // a(1 byte, 1 unit) 😀(4, 2) é(2, 1) \r \n b
    const std::string s = "a" + kGrin + kEAcute + "\r\nb";
    ASSERT_EQ(s.size(), 10u);
    struct ToUtf16 {
        std::size_t byte, unit;
    };
    // Each byte of a scalar maps to the unit where that scalar starts, so bytes 1 to 4 all give 1.
    // Offsets past the end are clamped to the total of 7 units.
    const std::vector<ToUtf16> forward = {
        {0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1},  // inside 😀 counts as its start
        {5, 3}, {6, 3},                          // inside é
        {7, 4}, {8, 5}, {9, 6}, {10, 7}, {11, 7}, {1000, 7},
    };
    for (const auto& c : forward) EXPECT_EQ(utf16Offset(s, c.byte), c.unit) << "byte " << c.byte;

    struct ToByte {
        std::size_t unit, byte;
    };
    // Going back, only unit 2 lies inside a scalar, because é and the ASCII characters take one
    // unit each. Units past 7 are clamped to the byte length, 10.
    const std::vector<ToByte> backward = {
        {0, 0}, {1, 1}, {2, 1},  // inside the surrogate pair rounds down
        {3, 5}, {4, 7}, {5, 8}, {6, 9}, {7, 10}, {8, 10}, {1000, 10},
    };
    for (const auto& c : backward) EXPECT_EQ(byteOffsetOfUtf16(s, c.unit), c.byte) << "unit " << c.unit;

    EXPECT_EQ(utf16Offset("abc", 2), 2u);
    EXPECT_EQ(byteOffsetOfUtf16("abc", 5), 3u);
    EXPECT_EQ(utf16Offset("", 3), 0u);
    EXPECT_EQ(byteOffsetOfUtf16("", 3), 0u);
}

TEST(UnicodeOffsets, Utf16Conversions) {
    const std::string s = "x" + kGrin + kEAcute;
    EXPECT_EQ(toUtf16(s), u"x\U0001F600\u00E9");
    // The round trip is exact only because s is well-formed; broken input would come back with
    // U+FFFD in it.
    EXPECT_EQ(fromUtf16(toUtf16(s)), s);
    struct Case {
        std::u16string in;
        std::string out;
    };
    // Surrogates pair up only as lead then trail. In the reversed order neither has a partner, so
    // each becomes its own U+FFFD.
    const std::vector<Case> cases = {
        {u"", ""},
        {std::u16string(1, char16_t(0xD800)) + u"x", "\uFFFDx"},   // lone lead
        {std::u16string(1, char16_t(0xDC00)), "\uFFFD"},           // lone trail
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\uFFFD\uFFFD"},
        {u"\U0001F600", kGrin},
    };
    for (const auto& c : cases) EXPECT_EQ(fromUtf16(c.in), c.out);
}

TEST(UnicodeScalars, IterationBothWays) {
    const std::string s = "a" + kGrin + kEAcute;
    // The cursor is a byte offset that both functions move: nextScalar leaves it after the scalar
    // read, previousScalar at its start.
    std::size_t i = 0;
    EXPECT_EQ(nextScalar(s, i), U'a');
    EXPECT_EQ(nextScalar(s, i), U'\U0001F600');
    EXPECT_EQ(i, 5u);
    EXPECT_EQ(nextScalar(s, i), U'\u00E9');
    EXPECT_EQ(i, s.size());
    // At the end the result is 0 and the cursor stays put. A NUL in the text also decodes to 0, so
    // a loop has to stop on the offset and not on the value.
    EXPECT_EQ(nextScalar(s, i), 0u);
    EXPECT_EQ(i, s.size());
    EXPECT_EQ(previousScalar(s, i), U'\u00E9');
    EXPECT_EQ(previousScalar(s, i), U'\U0001F600');
    EXPECT_EQ(i, 1u);
    EXPECT_EQ(previousScalar(s, i), U'a');
    EXPECT_EQ(previousScalar(s, i), 0u);
    EXPECT_EQ(i, 0u);
    // A cursor beyond the text counts as the end: 99 in this seven-byte string still yields the
    // last scalar.
    std::size_t far = 99;
    EXPECT_EQ(previousScalar(s, far), U'\u00E9');

    EXPECT_EQ(fromScalar(U'a'), "a");
    EXPECT_EQ(fromScalar(U'\u00E9'), kEAcute);
    EXPECT_EQ(fromScalar(U'\U0001F600'), kGrin);
    // Surrogates and values above U+10FFFF have no UTF-8 form, so the replacement character is
    // encoded for them.
    EXPECT_EQ(fromScalar(0xD800), "\uFFFD");
    EXPECT_EQ(fromScalar(0x110000), "\uFFFD");
}

// Bytes and the scalars they must decode to, with one U+FFFD for each maximal subpart that cannot
// be completed.
struct BadCase {
    std::string bytes;
    std::vector<char32_t> scalars;
};

const std::vector<BadCase>& badCases() {
    // A maximal subpart is the longest run that could still begin a valid sequence. E2 82 may
    // begin one, so it gives a single U+FFFD. In ED A0 80 the A0 may not follow ED, so the ED
    // stands alone and the two continuation bytes after it count separately, giving three.
    static const std::vector<BadCase> cases = {
        {"\x80", {0xFFFD}},                                  // lone continuation byte
        {"a\x80\xBF" "b", {'a', 0xFFFD, 0xFFFD, 'b'}},         // two of them
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                      // overlong '/'
        {"\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},          // overlong, three bytes
        {"\xF0\x80\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xE2\x82", {0xFFFD}},                              // truncated € (one maximal subpart)
        {"\xE2\x82x", {0xFFFD, 'x'}},
        {"\xF0\x9F\x98", {0xFFFD}},                          // truncated 😀
        {"\xF0\x9F\x98" "\xF0\x9F\x98\x80", {0xFFFD, 0x1F600}},
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},          // encoded surrogate
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // above U+10FFFF
        {"\xFF\xFE", {0xFFFD, 0xFFFD}},
        {"e\xCC", {'e', 0xFFFD}},                            // truncated combining mark
        {std::string("a\0b", 3), {'a', 0, 'b'}},             // NUL is valid
    };
    return cases;
}

TEST(UnicodeInvalid, DecodedAsReplacementPerMaximalSubpart) {
    for (const auto& c : badCases()) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const std::string& s = c.bytes;
        EXPECT_EQ(scalars(s), c.scalars);
        EXPECT_EQ(scalarCount(s), c.scalars.size());
        std::size_t units = 0;
        // Scalars from U+10000 up take a surrogate pair. U+FFFD takes one unit, so F0 9F 98
        // followed by a whole 😀 makes 1 + 2 = 3 units.
        for (char32_t x : c.scalars) units += x >= 0x10000 ? 2 : 1;
        EXPECT_EQ(utf16Length(s), units);
        EXPECT_EQ(toUtf16(s).size(), units);
        EXPECT_EQ(utf16Offset(s, s.size()), units);
        EXPECT_EQ(byteOffsetOfUtf16(s, units), s.size());

        // Backwards decoding agrees with forwards decoding.
        std::vector<char32_t> back;
        // Reading starts at the end and each scalar goes in at the front, so back ends up in text
        // order. The loop relies on previousScalar moving i down at every call.
        std::size_t i = s.size();
        while (i > 0) back.insert(back.begin(), previousScalar(s, i));
        EXPECT_EQ(back, c.scalars);

        // The only well-formed entry in the table is the one holding a NUL, so the NUL serves as
        // the mark of validity. A new well-formed entry without one would need a different test
        // here.
        const bool valid = s.find('\0') != std::string::npos;
        EXPECT_EQ(isValidUtf8(s), valid);
        const std::string clean = sanitizeUtf8(s);
        EXPECT_TRUE(isValidUtf8(clean));
        // Sanitizing turns each bad subpart into a real U+FFFD, which decodes to the same scalar
        // the bad bytes did.
        EXPECT_EQ(scalars(clean), c.scalars);

        const std::size_t g = graphemeCount(s);
        // No entry is empty, so there is at least one grapheme; and a grapheme holds at least one
        // scalar, so there are never more graphemes than scalars.
        EXPECT_GE(g, 1u);
        EXPECT_LE(g, c.scalars.size());
        const auto b = graphemeBoundaries(s);
        EXPECT_EQ(b.front(), 0u);
        EXPECT_EQ(b.back(), s.size());
        EXPECT_EQ(b.size(), g + 1);

        // Everything else survives it and produces well-formed text.
        EXPECT_TRUE(isValidUtf8(lower(s)));
        EXPECT_TRUE(isValidUtf8(upper(s)));
        EXPECT_TRUE(isValidUtf8(capitalizedWords(s)));
        EXPECT_TRUE(isValidUtf8(nfc(s)));
        EXPECT_TRUE(isValidUtf8(nfd(s)));
        (void)trim(s);
        (void)words(s);
    }
}

// The ASCII shortcut of grapheme breaking must agree with ICU's break iterator run over the
// whole text, and nothing may break on random bytes.
std::vector<std::size_t> referenceBoundaries(const std::string& s) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> bi(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText ut = UTEXT_INITIALIZER;
    // The UText reads the bytes of s in place. Its native indexes are byte offsets for UTF-8, so
    // the breaks ICU reports compare directly with graphemeBoundaries.
    utext_openUTF8(&ut, s.data(), static_cast<int64_t>(s.size()), &status);
    bi->setText(&ut, status);
    std::vector<std::size_t> out;
    for (int32_t b = bi->first(); b != icu::BreakIterator::DONE; b = bi->next()) out.push_back(static_cast<std::size_t>(b));
    utext_close(&ut);
    // Guarantees at least one boundary, so that size() - 1 in the caller gives 0 graphemes and
    // cannot wrap around.
    if (out.empty()) out.push_back(0);
    return out;
}

TEST(UnicodeFuzz, GraphemeShortcutMatchesIcu) {
    // Holds characters that take part in joining rules (marks, joiners, jamo, regional indicators,
    // line ends) next to plain ASCII and UTF-8 fragments. Neighbouring fragments may merge: E2 82
    // followed by 80 is the valid U+2080.
    const std::vector<std::string> alphabet = {"a", "Z", " ", "\r", "\n", "\t", "1", "#", "\u0301", "\u200D",
                                               "\uFE0F", "\u20E3", "\U0001F1EB", "\U0001F1F7", "\U0001F468",
                                               "\U0001F3FD", "\u0600", "\u1100", "\u1161", "\u11A8", "\u00E9",
                                               "\u0903", "\u2764", "\u0915", "\u094D", "\u00A0",
                                               "\x80", "\xE2\x82", "\xF0\x9F", "\xC0", "\U0001F466"};
    std::mt19937 rng(12345);
    for (int round = 0; round < 6000; ++round) {
        std::string s;
        // Between 0 and 11 pieces, so empty text is compared too.
        const int n = static_cast<int>(rng() % 12);
        for (int k = 0; k < n; ++k) s += alphabet[rng() % alphabet.size()];
        ASSERT_EQ(graphemeBoundaries(s), referenceBoundaries(s)) << testing::PrintToString(s);
        ASSERT_EQ(graphemeCount(s), referenceBoundaries(s).size() - 1);
    }
}

// No expected results are known for random bytes, so this checks relations between the functions.
// The calls cast to void at the end of each round only have to return.
TEST(UnicodeFuzz, RandomBytesKeepInvariants) {
    std::mt19937 rng(777);
    // Values near the edges of UTF-8's ranges: 80 and BF are the first and last continuation
    // bytes, C2 and DF the first and last two-byte leads, F4 the highest lead, while C0, F5 and FF
    // never occur in valid text.
    const unsigned char interesting[] = {0x00, 0x0A, 0x0D, 0x20, 0x41, 0x7F, 0x80, 0x8F, 0x9F, 0xA0, 0xBF, 0xC0,
                                         0xC2, 0xCC, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (int round = 0; round < 5000; ++round) {
        std::string s;
        const int n = static_cast<int>(rng() % 16);
        for (int k = 0; k < n; ++k) {
            // About one byte in three is drawn from the full range, the others from the list. The
            // elements are one byte wide, so sizeof is also their count.
            s.push_back(static_cast<char>(rng() % 3 == 0 ? static_cast<unsigned char>(rng())
                                                         : interesting[rng() % sizeof interesting]));
        }
        SCOPED_TRACE(testing::PrintToString(s));
        const auto b = graphemeBoundaries(s);
        ASSERT_EQ(b.front(), 0u);
        ASSERT_EQ(b.back(), s.size());
        // Strictly rising boundaries mean that no grapheme is empty and none is reported twice.
        for (std::size_t k = 1; k < b.size(); ++k) ASSERT_LT(b[k - 1], b[k]);
        ASSERT_EQ(graphemeCount(s), b.size() - 1);
        const auto fw = scalars(s);
        std::vector<char32_t> bw;
        std::size_t i = s.size();
        while (i > 0) bw.insert(bw.begin(), previousScalar(s, i));
        ASSERT_EQ(fw, bw);
        const std::size_t units = utf16Length(s);
        ASSERT_EQ(utf16Offset(s, s.size()), units);
        // Runs up to and including s.size(), since the end is a valid offset too.
        for (std::size_t byte = 0; byte <= s.size(); ++byte) {
            const std::size_t u = utf16Offset(s, byte);
            ASSERT_LE(u, units);
            // Both directions round down, so going to units and back can never land after the
            // starting byte. In "a😀", byte 3 gives unit 1, which gives byte 1.
            ASSERT_LE(byteOffsetOfUtf16(s, u), byte);
        }
        ASSERT_TRUE(isValidUtf8(sanitizeUtf8(s)));
        ASSERT_EQ(scalars(sanitizeUtf8(s)), fw);
        ASSERT_TRUE(isValidUtf8(lower(s)));
        ASSERT_TRUE(isValidUtf8(nfc(s)));
        (void)trim(s);
        (void)words(s);
        (void)capitalizedWords(s);
        (void)equalsIgnoringCase(s, s);
    }
}

TEST(UnicodeTrim, NamedSets) {
    struct Case {
        std::string in;
        TrimSet set;
        std::string out;
    };
    using T = TrimSet;
    // Trimming stops at the first scalar outside the set, whatever lies behind it. So "\n x \n" is
    // unchanged under whitespace: the line feeds are not in that set and shield the spaces. The
    // no-break space belongs to whitespace but not to spacesAndTabs.
    const std::vector<Case> cases = {
        {"", T::whitespaceAndNewlines, ""},
        {"   ", T::whitespaceAndNewlines, ""},
        {" \t a b \n\r\n", T::whitespaceAndNewlines, "a b"},
        {"\u00A0x\u3000", T::whitespaceAndNewlines, "x"},  // no-break space and ideographic space
        {"\u00A0x\u3000", T::whitespace, "x"},
        {"\u2028x\u2029\u0085", T::whitespaceAndNewlines, "x"},
        {"\u2028x\u2029\u0085", T::whitespace, "\u2028x\u2029\u0085"},
        {"\n x \n", T::whitespace, "\n x \n"},
        {" \nx\n ", T::spacesAndTabs, "\nx\n"},
        {"\t\u00A0x ", T::spacesAndTabs, "\u00A0x"},
        {"\r\n x\t\r\n", T::spacesTabsAndLineBreaks, "x"},
        {"\u00A0x\u3000", T::spacesTabsAndLineBreaks, "\u00A0x\u3000"},
        {"\v\fx", T::spacesTabsAndLineBreaks, "\v\fx"},
        {"\v\fx", T::whitespaceAndNewlines, "x"},
        {"x\xE2", T::whitespaceAndNewlines, "x\xE2"},  // a bad trailing byte is not white space
        {"\x80 x \x80", T::whitespaceAndNewlines, "\x80 x \x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(trim(c.in, c.set), c.out);
        EXPECT_EQ(trimmed(c.in, c.set), c.out);
    }
    EXPECT_EQ(trimStart("  a  "), "a  ");
    EXPECT_EQ(trimEnd("  a  "), "  a");
    // Only the end is cut, so the same ideographic space survives at the start.
    EXPECT_EQ(trimEnd("\u3000a\u3000", TrimSet::whitespace), "\u3000a");

    // Empty text counts as blank.
    EXPECT_TRUE(isBlank(""));
    EXPECT_TRUE(isBlank(" \n\t\u3000\u00A0\u2028"));
    EXPECT_FALSE(isBlank(" x "));
    EXPECT_FALSE(isBlank("\u200B"));  // zero width space is not White_Space
}

TEST(UnicodeCase, FullMappingWithRootLocale) {
    struct Case {
        std::string in, lowered, uppered;
    };
    // Case mapping can change the length, as with ß to SS or İ to two scalars, so offsets into the
    // input do not carry over to the result. It also depends on context: the last Σ of a word
    // lowers to ς, so text has to be lowered whole and not scalar by scalar.
    const std::vector<Case> cases = {
        {"", "", ""},
        {"Hello, World", "hello, world", "HELLO, WORLD"},
        {"\u0130", "i\u0307", "\u0130"},                   // İ lowers to i + combining dot
        {"\u00DF", "\u00DF", "SS"},                        // ß uppers to SS
        {"stra\u00DFe", "stra\u00DFe", "STRASSE"},
        {"i", "i", "I"},                                   // no Turkish dotted capital I
        {"\uFB01", "\uFB01", "FI"},                         // ﬁ ligature
        {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2", "\u039F\u0394\u039F\u03A3"},  // final sigma
        {"\u00C9T\u00C9", "\u00E9t\u00E9", "\u00C9T\u00C9"},
        {kFamily + "A", kFamily + "a", kFamily + "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(lower(c.in), c.lowered);
        EXPECT_EQ(upper(c.in), c.uppered);
    }
}

TEST(UnicodeCase, Capitalization) {
    struct Case {
        std::string in, first, words;
    };
    // capitalizedFirst changes only the start and keeps the rest, so wORLD stays; capitalizedWords
    // also lowers the remainder of each word. A leading ß becomes SS in the first and the
    // titlecase Ss in the second. A start without case, such as a space or digit, is left alone,
    // and the search does not move on to a later letter.
    const std::vector<Case> cases = {
        {"", "", ""},
        {"hello wORLD", "Hello wORLD", "Hello World"},
        {"\u00E9lan VITAL", "\u00C9lan VITAL", "\u00C9lan Vital"},
        {"e\u0301lan", "E\u0301lan", "E\u0301lan"},
        {"don't STOP", "Don't STOP", "Don't Stop"},
        {"hello-world", "Hello-world", "Hello-World"},
        {"\u00DFa", "SSa", "Ssa"},
        {"  two  spaces", "  two  spaces", "  Two  Spaces"},
        {"123abc x", "123abc x", "123abc X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(capitalizedFirst(c.in), c.first);
        EXPECT_EQ(capitalizedWords(c.in), c.words);
    }
}

TEST(UnicodeCase, EqualsIgnoringCase) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    // Equal texts may differ in scalar count: Straße has six and STRASSE seven, so unequal lengths
    // cannot rule out a match. The sigma pair also sets the final form ς against σ.
    const std::vector<Case> cases = {
        {"", "", true},
        {"abc", "ABC", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        {"Stra\u00DFe", "STRASSE", true},
        {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2", true},
        {"\u00C9", "\u00E9", true},
        {"\u00C9", "e", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal);
        // The comparison must give the same answer with its arguments swapped.
        EXPECT_EQ(equalsIgnoringCase(c.b, c.a), c.equal);
    }
}

TEST(UnicodeClasses, PerScalar) {
    // One bit for each predicate tested below, so a row states the full answer for its scalar: a
    // bit left out means that predicate must return false.
    enum : unsigned {
        L = 1 << 0, M = 1 << 1, Nd = 1 << 2, N = 1 << 3, AN = 1 << 4, WS = 1 << 5, NL = 1 << 6, P = 1 << 7,
        S = 1 << 8, UP = 1 << 9, LO = 1 << 10, EM = 1 << 11, EP = 1 << 12, XP = 1 << 13, CC = 1 << 14,
    };
    struct Case {
        char32_t c;
        unsigned flags;
    };
    // Classes overlap: 7 is at once a decimal digit, a number, alphanumeric and Emoji, and a
    // combining mark is alphanumeric without being a letter. With flags 0, U+200B must be refused
    // by all the predicates.
    const std::vector<Case> cases = {
        {U'a', L | AN | LO},
        {U'Q', L | AN | UP},
        {U'\u00E9', L | AN | LO},
        {U'\u0130', L | AN | UP},
        {U'\u05D0', L | AN},            // Hebrew alef: a letter without case
        {U'\u0301', M | AN},
        {U'7', Nd | N | AN | EM},        // digits have the Emoji property
        {U'\u0663', Nd | N | AN},        // Arabic-Indic three
        {U'\u00BD', N | AN},             // ½
        {U'\u2167', N | AN | UP},        // Roman numeral eight: Nl and Uppercase
        {U' ', WS},
        {U'\u00A0', WS},
        {U'\u3000', WS},
        {U'\n', WS | NL | CC},
        {U'\u000B', WS | NL | CC},
        {U'\u0085', WS | NL | CC},
        {U'\u0001', CC},
        {U'\u007F', CC},
        {U'\u009F', CC},
        {U'\u2028', WS | NL},
        {U'\u2029', WS | NL},
        {U'\u200B', 0},                  // zero width space: a format character
        {U',', P},
        {U'\u201C', P},                  // “
        {U'#', P | EM},
        {U'+', S},
        {U'\u20AC', S},                  // €
        {U'\u00A9', S | EM | XP},        // ©
        {U'\u2764', S | EM | XP},        // ❤
        {U'\U0001F600', S | EM | EP | XP},
        {U'\U0001F1EB', S | EM | EP},    // regional indicator
        {U'\U0001F3FD', S | EM | EP},    // skin tone modifier
    };
    for (const auto& c : cases) {
        // Printed as a decimal number, so a failure for U+00E9 shows 233.
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(isLetter(c.c), (c.flags & L) != 0);
        EXPECT_EQ(isMark(c.c), (c.flags & M) != 0);
        EXPECT_EQ(isDigit(c.c), (c.flags & Nd) != 0);
        EXPECT_EQ(isNumber(c.c), (c.flags & N) != 0);
        EXPECT_EQ(isAlphanumeric(c.c), (c.flags & AN) != 0);
        EXPECT_EQ(isWhiteSpace(c.c), (c.flags & WS) != 0);
        EXPECT_EQ(isNewline(c.c), (c.flags & NL) != 0);
        EXPECT_EQ(isPunctuation(c.c), (c.flags & P) != 0);
        EXPECT_EQ(isSymbol(c.c), (c.flags & S) != 0);
        EXPECT_EQ(isControl(c.c), (c.flags & CC) != 0);
        EXPECT_EQ(isUppercase(c.c), (c.flags & UP) != 0);
        EXPECT_EQ(isLowercase(c.c), (c.flags & LO) != 0);
        EXPECT_EQ(isEmoji(c.c), (c.flags & EM) != 0);
        EXPECT_EQ(isEmojiPresentation(c.c), (c.flags & EP) != 0);
        EXPECT_EQ(isExtendedPictographic(c.c), (c.flags & XP) != 0);
    }
}

TEST(UnicodeClasses, EmojiGraphemes) {
    struct Case {
        std::string grapheme;
        bool emoji;
    };
    // A scalar shown as emoji by default is enough by itself. Others need U+FE0F or a keycap after
    // a base that has the Emoji property, which is why the same endings after the letter a do not
    // count.
    const std::vector<Case> cases = {
        {"", false},
        {"a", false},
        {"1", false},        // Emoji property, but shown as text
        {"#", false},
        {kHeart, false},     // text presentation by default
        {kHeartEmoji, true}, // with U+FE0F
        {kKeycapOne, true},
        {"#\u20E3", true},   // keycap without the selector
        {kFrance, true},
        {kGrin, true},
        {kWaveMedium, true},
        {kFamily, true},
        {"\u00A9", false},
        {"\u00A9\uFE0F", true},
        {"a\uFE0F", false},
        {"a\u20E3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grapheme);
        EXPECT_EQ(isEmojiGrapheme(c.grapheme), c.emoji);
        // Makes sure each sample really is one grapheme, so the answer concerns a single
        // character. The empty string has none and is left out.
        if (!c.grapheme.empty()) {
            EXPECT_EQ(graphemeCount(c.grapheme), 1u);
        }
    }
    // The scalar property alone says yes for 1, while isEmojiGrapheme says no for the same text
    // above.
    EXPECT_TRUE(isEmoji(U'1'));
}

TEST(UnicodeNormalization, CanonicalForms) {
    EXPECT_EQ(nfc(kECombining), kEAcute);
    EXPECT_EQ(nfd(kEAcute), kECombining);
    EXPECT_EQ(nfc(kEAcute), kEAcute);
    EXPECT_EQ(nfc("\u1100\u1161"), "\uAC00");
    EXPECT_EQ(nfd("\uAC00"), "\u1100\u1161");
    EXPECT_EQ(nfc("plain"), "plain");
    EXPECT_EQ(nfc(""), "");

    struct Case {
        std::string a, b;
        bool equal;
    };
    // Canonical order puts the dot below (U+0323) before the dot above (U+0307), so both spellings
    // of q normalize alike. The ﬁ ligature has only a compatibility mapping, which canonical forms
    // leave untouched.
    const std::vector<Case> cases = {
        {kEAcute, kECombining, true},
        {"caf" + kEAcute, "cafe\u0301", true},
        {"\u212B", "\u00C5", true},                // Ångström sign and Å
        {"q\u0307\u0323", "q\u0323\u0307", true},  // combining marks reorder
        {kEAcute, "e", false},
        {"abc", "abd", false},
        {"\uFB01", "fi", false},                   // a compatibility, not canonical, equivalence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(canonicallyEqual(c.a, c.b), c.equal);
        EXPECT_EQ(canonicallyEqual(c.b, c.a), c.equal);
    }
}

TEST(UnicodeWords, WordBreakRules) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    // Segments without letters or digits are dropped, which removes spaces, punctuation and emoji.
    // An apostrophe or full stop stays only between word characters: "e.g." gives "e.g" without
    // its last stop.
    const std::vector<Case> cases = {
        {"", {}},
        {"   ", {}},
        {"Hello, world!", {"Hello", "world"}},
        {"It's 2026 \u2014 caf" + kEAcute + ".", {"It's", "2026", "caf" + kEAcute}},
        {"3.14 and e.g. x", {"3.14", "and", "e.g", "x"}},
        {kGrin + " hi " + kFamily, {"hi"}},
        {"na\u00EFve\r\nline", {"na\u00EFve", "line"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = words(c.text);
        std::vector<std::string> strings(got.begin(), got.end());
        EXPECT_EQ(strings, c.words);
        // The words must be views into the text itself and not into some temporary, so they stay
        // usable only as long as that text does.
        for (auto w : got) {
            EXPECT_GE(w.data(), c.text.data());
            EXPECT_LE(w.data() + w.size(), c.text.data() + c.text.size());
        }
    }
}

}  // namespace
}  // namespace scrivlet::text

namespace scrivlet::text {
namespace {

TEST(DebugQuoted, EscapesEverythingThatCouldActOrReorder) {
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"a\tb\nc\rd", "\"a\\tb\\nc\\rd\""},
        {std::string_view("a\0b", 3), "\"a\\0b\""},
        {"\x1b[31mred", "\"\\u{1b}[31mred\""},
        {"del\x7f", "\"del\\u{7f}\""},
        {"csi\u009b2J", "\"csi\\u{9b}2J\""},
        {"abc\u202Edcba", "\"abc\\u{202e}dcba\""},
        {"x\u2066y\u2069", "\"x\\u{2066}y\\u{2069}\""},
        {"café ✓ \u00A0", "\"café ✓ \u00A0\""},
    };
    for (const auto& c : cases) EXPECT_EQ(debugQuoted(c.in), c.out) << c.in;
}

TEST(Unicode, TerminalSafeKeepsLinesAndEscapesTheRestOfTheDebugSet) {
    // Unlike debugQuoted, this adds no surrounding quotes and leaves quotes and backslashes alone.
    // Line feeds and tabs stay, but a carriage return is escaped, since on a terminal it would let
    // later text overwrite the line.
    const std::pair<std::string, std::string> cases[] = {
        {"a \"b\" \\ c\n\td", "a \"b\" \\ c\n\td"},  // quotes, backslashes, line feeds and tabs as they are
        {"x\x1b[2J\ry", "x\\u{1b}[2J\\ry"},
        {"\u0085\u202Eevil\u2069", "\\u{85}\\u{202e}evil\\u{2069}"},
        {"caf\u00E9 \u00A0\U0001F600", "caf\u00E9 \u00A0\U0001F600"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(terminalSafe(in), out) << in;
}

}  // namespace
}  // namespace scrivlet::text
