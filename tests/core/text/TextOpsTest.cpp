#include "core/text/TextOps.h"

#include <gtest/gtest.h>

#include "core/text/Unicode.h"

namespace scrivlet::textops {
namespace {

// The pieces between the scalars that have the White_Space property, read one scalar at a time.
std::vector<std::string> byProperty(std::string_view s) {
    std::vector<std::string> out;
    std::size_t start = 0, i = 0;
    while (i < s.size()) {
        const std::size_t at = i;
        if (text::isWhiteSpace(text::nextScalar(s, i))) {
            if (at > start) out.emplace_back(s.substr(start, at - start));
            start = i;
        }
    }
    if (start < s.size()) out.emplace_back(s.substr(start));
    return out;
}

TEST(SplitAtWhitespace, CutsAtWhiteSpaceScalarsOnly) {
    // Every ASCII byte between letters, then the white space and near misses beyond ASCII, and
    // broken UTF-8 next to spaces.
    std::string text;
    for (int b = 0; b < 0x80; ++b) text += std::string("a") + static_cast<char>(b) + "b";
    text += "x\u0085y\u00A0z\u2028w\u200Bv\u3000u\u180Et \xE2\x80 \xFF\xC0\x80\t\xE2";
    std::vector<std::string> pieces;
    forEachWhitespacePiece(text, [&](std::string_view p) { pieces.emplace_back(p); });
    EXPECT_EQ(pieces, byProperty(text));
    const std::vector<std::string_view> split = splitAtWhitespace(text);
    EXPECT_EQ(std::vector<std::string>(split.begin(), split.end()), byProperty(text));
    // Cut at the six ASCII separators, the two spaces and the tab among the broken bytes and
    // four beyond ASCII (next line, no-break space, line separator, ideographic space).
    EXPECT_EQ(byProperty(text).size(), 14u);
    EXPECT_TRUE(splitAtWhitespace(" \t\n ").empty());
}

}  // namespace
}  // namespace scrivlet::textops
