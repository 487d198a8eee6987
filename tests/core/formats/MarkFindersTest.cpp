// The mark finders must find exactly what their patterns find: same marks, same contents, same
// addresses, and for several finders at once what one alternation of the patterns finds. Lines
// are made of the pieces that make marks open, close, fail and cross line ends.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/formats/MarkdownPatterns.h"
#include "core/text/Regex.h"

namespace scrivlet::formats::patterns {
namespace {

std::vector<std::string> madeLines() {
    static const std::vector<std::string> pieces{"*", "**", "a", "b", " ", "<u>", "</u>", "[", "]", "(", ")",
                                                 "https://x.y", "mailto:m", "\"", "`", "~~", "\r", "\n", "\u2028",
                                                 "&lt;u&gt;", "&lt;/u&gt;", "\u00e9", "_", "\t"};
    std::mt19937 random(18);
    std::vector<std::string> lines;
    for (int k = 0; k < 4000; ++k) {
        std::string line;
        const int n = 1 + static_cast<int>(random() % 14);
        for (int i = 0; i < n; ++i) line += pieces[random() % pieces.size()];
        lines.push_back(line);
    }
    return lines;
}

std::vector<Mark> all(const MarkFinder& f, std::string_view s) {
    std::vector<Mark> out;
    for (auto m = f.next(s, 0); m; m = f.next(s, m->whole.end)) {
        out.push_back(*m);
        if (m->whole.end >= s.size()) break;
    }
    return out;
}

TEST(MarkFinders, FindWhatTheirPatternsFind) {
    const text::Regex underline("<u>(.+?)</u>");
    const text::Regex escapedUnderline("&lt;u&gt;(.+?)&lt;/u&gt;");
    const text::Regex anyLink(R"re(\[([^\]]+)\]\(([^)\s]+)\))re");
    const std::vector<std::pair<const MarkFinder*, const text::Regex*>> pairs{
        {&codeMarks(), &codeSpan()},         {&boldMarks(), &bold()},
        {&italicMarks(), &italic()},         {&strikeMarks(), &strike()},
        {&underlineMarks(), &underline},     {&escapedUnderlineMarks(), &escapedUnderline},
        {&linkMarks(), &link()},             {&anyLinkMarks(), &anyLink}};
    for (const std::string& line : madeLines()) {
        for (const auto& [finder, re] : pairs) {
            const auto expected = re->findAll(line);
            const auto found = all(*finder, line);
            ASSERT_EQ(found.size(), expected.size()) << re->pattern() << " on " << line;
            for (std::size_t k = 0; k < found.size(); ++k) {
                EXPECT_EQ(found[k].whole, expected[k].whole) << re->pattern() << " on " << line;
                EXPECT_EQ(found[k].inner, *expected[k].groups[0]) << re->pattern() << " on " << line;
                if (expected[k].groups.size() > 1) { EXPECT_EQ(found[k].address, expected[k].groups[1]) << line; }
            }
        }
    }
}

TEST(MarkFinders, SeveralAtOnceFindWhatOneAlternationFinds) {
    const text::Regex alternation(codeSpan().pattern() + "|" + bold().pattern() + "|" + italic().pattern() + "|" +
                                  strike().pattern() + "|<u>(.+?)</u>|" + link().pattern());
    // The alternation's group that holds each finder's contents.
    const std::size_t innerGroup[] = {1, 2, 3, 4, 5, 6};
    for (const std::string& line : madeLines()) {
        FirstMarks marks(line, {&codeMarks(), &boldMarks(), &italicMarks(), &strikeMarks(), &underlineMarks(),
                                &linkMarks()});
        std::vector<std::pair<Mark, std::size_t>> found;
        std::size_t kind = 0;
        for (auto m = marks.next(0, kind); m; m = marks.next(m->whole.end, kind)) {
            found.emplace_back(*m, kind);
            if (m->whole.end >= line.size()) break;
        }
        const auto expected = alternation.findAll(line);
        ASSERT_EQ(found.size(), expected.size()) << line;
        for (std::size_t k = 0; k < found.size(); ++k) {
            EXPECT_EQ(found[k].first.whole, expected[k].whole) << line;
            EXPECT_TRUE(expected[k].matched(innerGroup[found[k].second])) << line;
        }
    }
}

}  // namespace
}  // namespace scrivlet::formats::patterns
