#include "core/formats/WebCustomData.h"

#include <gtest/gtest.h>

namespace scrivlet::ChromiumCustomData {
namespace {

using Bytes = std::vector<std::uint8_t>;

void putU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

TEST(WebCustomDataTest, EncodesTheLayout) {
    EXPECT_EQ(encode({}), (Bytes{4, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(encode({{"a", "b"}}), (Bytes{0x14, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x61, 0, 0, 0, 1, 0, 0, 0, 0x62, 0, 0, 0}));
    // Three units take two padding bytes; two units none; a character beyond the BMP is two units.
    EXPECT_EQ(encode({{"abc", "xy"}}), (Bytes{0x18, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0,
                                             2, 0, 0, 0, 'x', 0, 'y', 0}));
    EXPECT_EQ(encode({{"k", "\U0001F44B"}}),
              (Bytes{0x14, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'k', 0, 0, 0, 2, 0, 0, 0, 0x3D, 0xD8, 0x4B, 0xDC}));
}

TEST(WebCustomDataTest, KeysAreWrittenInOrder) {
    const auto bytes = encode({{"b", "2"}, {"a", "1"}, {"\u00E9", "3"}});
    const auto decoded = decode(bytes);
    EXPECT_EQ(decoded, (Table{{"a", "1"}, {"b", "2"}, {"\u00E9", "3"}}));
    EXPECT_EQ(bytes[12], 'a');
    EXPECT_EQ(bytes[28], 'b');
}

TEST(WebCustomDataTest, RoundTripsTables) {
    const Table tables[] = {
        {},
        {{"", ""}},
        {{"slack/texty", R"({"ops":[{"insert":"hi \ud83d\udc4b\n"}]})"}, {"text/x-other", "a\0b"}},
        {{"k\U0001F44B", std::string(1000, 'x')}, {"abc", "\u00E9\u0301"}, {"ab", ""}},
    };
    for (const auto& table : tables) {
        const auto bytes = encode(table);
        EXPECT_EQ(bytes.size() % 4, 0u);
        EXPECT_EQ(decode(bytes), table);
        EXPECT_EQ(encode(decode(bytes)), bytes);
    }
}

TEST(WebCustomDataTest, DecodesDamagedDataCautiously) {
    Table three;
    for (int i = 0; i < 3; ++i) three["key" + std::to_string(i)] = "value number " + std::to_string(i);
    const auto full = encode(three);

    // Cut in the middle of the third value: the first two entries survive.
    const auto thirdValue = full.size() - 12;
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(thirdValue));
    EXPECT_EQ(decode(cut), (Table{{"key0", "value number 0"}, {"key1", "value number 1"}}));

    EXPECT_TRUE(decode({}).empty());
    EXPECT_TRUE(decode({4, 0, 0, 0, 1, 0, 0}).empty());

    // A count of 64 is suspicious even with every entry present; 63 is read.
    for (std::uint32_t count : {63u, 64u}) {
        Table many;
        for (std::uint32_t i = 0; i < count; ++i) many["k" + std::to_string(100 + i)] = "v";
        EXPECT_EQ(decode(encode(many)).size(), count == 63 ? 63u : 0u);
    }

    // A length far past the end is refused without reading or allocating it.
    Bytes huge;
    putU32(huge, 0);
    putU32(huge, 1);
    putU32(huge, 0xFFFFFFFF);
    EXPECT_TRUE(decode(huge).empty());

    // A lone surrogate becomes U+FFFD; a later duplicate key replaces the earlier value.
    Bytes odd;
    putU32(odd, 0);
    putU32(odd, 2);
    for (int i = 0; i < 2; ++i) {
        putU32(odd, 1);
        odd.insert(odd.end(), {'k', 0, 0, 0});
        putU32(odd, 1);
        odd.insert(odd.end(), {0x00, static_cast<std::uint8_t>(i == 0 ? 0xD8 : 0x00), 0, 0});
    }
    EXPECT_EQ(decode(odd), (Table{{"k", std::string("\0", 1)}}));
    odd.resize(odd.size() - 16);
    EXPECT_EQ(decode(odd), (Table{{"k", "\uFFFD"}}));
}

}  // namespace
}  // namespace scrivlet::ChromiumCustomData
