#include "core/text/KeyScrub.h"

#include <gtest/gtest.h>

#include "core/text/Unicode.h"
#include "support/HiddenKey.h"

namespace scrivlet::text {
namespace {

constexpr const char* kKey = "sk-ant-api03-AbCdEfGhIjKlMnOpQrStUvWxYz0123456789-END";

TEST(KeyScrub, AKeyWithWhatShowsNothingBetweenItsCharactersIsFoundAndCoveredWhole) {
    const KeyScrub scrub(kKey);
    for (const auto& shape : testing::hiddenKeyShapes()) {
        SCOPED_TRACE(shape.what);
        EXPECT_EQ(scrub("bring the notes. " + testing::hiddenKey(kKey, shape) + " ok"), "bring the notes. [key] ok");
        // Capitals, as a sentence's start makes them, and a part of the key.
        EXPECT_EQ(scrub("S" + testing::hiddenKey(std::string(kKey).substr(1, 30), shape) + "!"), "[key]!");
    }
    // A tab or a line feed shows: the runs either side are each too short.
    const std::string broken = testing::hiddenKey(std::string(kKey).substr(0, 24), {"", 12, "\n"});
    EXPECT_EQ(scrub(broken), broken);
}

TEST(KeyScrub, EveryRunOfSixteenOrMoreInAnyCaseOrEncodingAndNothingElse) {
    const KeyScrub scrub(kKey);
    const std::string key = kKey;
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"key " + key + " end", "key [key] end"},
        {"<" + key.substr(3) + ">", "<[key]>"},
        {key.substr(0, 40) + "!", "[key]!"},
        {"a" + key.substr(20, 16) + "b", "a[key]b"},
        {"a" + key.substr(20, 15) + "b", "a" + key.substr(20, 15) + "b"},  // fifteen are not a run
        {"SK-ANT-API03-ABCDEFGHIJKLMNOP", "[key]"},
        {"sk%2Dant%2dapi03%2DAbCd rest", "[key] rest"},
        {"%73%6B%2D%61%6E%74%2D%61%70%69%30%33%2D%41%62%43 x", "[key] x"},
        {key + key, "[key]"},
        {key + " and " + key.substr(30), "[key] and [key]"},
        {"an ordinary text, sk-ant- and 0123456789", "an ordinary text, sk-ant- and 0123456789"},
        {"100%", "100%"},
        {"\u200B\x1b[1m" + key + "\u200B", "\u200B\x1b[1m[key]"},  // what hid behind the key's end goes with it
        {"caf\u00E9 \u05E9\u200B\u05DC", "caf\u00E9 \u05E9\u200B\u05DC"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(scrub(c.in), c.out) << c.in;
    EXPECT_EQ(KeyScrub()("any " + key), "any " + key);
    EXPECT_EQ(KeyScrub("short-key")("a SHORT-KEY b short-ke"), "a [key] b short-ke");
}

// A stream's pieces, scrubbed as their joined text: whatever the cuts, no run is passed on, and
// everything else is, in order, once flushed.
TEST(KeyScrub, AStreamHoldsBackEachPiecesEndUntilTheNext) {
    const KeyScrub scrub(kKey);
    const std::string key = kKey;
    // With what shows nothing inside it, and a control string left open over many pieces.
    const std::string text = "Before \u00E9 " + key + " between " + key.substr(10, 20) + " after \U0001F600. " +
                             testing::hiddenKey(key, testing::hiddenKeyShapes()[0]) + " x" + testing::hiddenKey(key, testing::hiddenKeyShapes()[2]) + " " +
                             key.substr(0, 10) + "\x1b]0;" + std::string(9000, 't') + "\x07" + key.substr(10, 10) + ".";
    const std::string expected = "Before \u00E9 [key] between [key] after \U0001F600. [key] x[key] [key].";
    for (std::size_t size : {1u, 2u, 7u, 15u, 16u, 17u, 40u, 5000u}) {
        KeyScrub::Stream stream(scrub);
        std::string passed;
        for (std::size_t at = 0; at < text.size(); at += size) {
            const std::string piece = stream.take(text.substr(at, size));
            EXPECT_TRUE(text::isValidUtf8(piece)) << "a piece of " << size << " cut a character";
            passed += piece;
            EXPECT_EQ(passed.find(key.substr(0, 16)), std::string::npos) << size;
        }
        passed += stream.flush();
        EXPECT_EQ(passed, expected) << size;
    }
}

}  // namespace
}  // namespace scrivlet::text
