#include "core/formats/QuillDelta.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/formats/Formatting.h"
#include "core/formats/WebCustomData.h"
#include "tools/cases/ClipboardCases.h"

namespace scrivlet::Formatting {
namespace {

using nlohmann::json;

const std::string kListDelta(cases::kListDelta);
const std::string kMarksDelta(cases::kMarksDelta);

// The operations of a written delta.
json opsOf(const std::string& delta) {
    const json parsed = json::parse(delta);
    return parsed.at("ops");
}

// The text inserts of a delta with their attributes, for comparing what was written.
std::vector<std::pair<std::string, json>> textInserts(const std::string& delta) {
    std::vector<std::pair<std::string, json>> out;
    for (const auto& op : opsOf(delta)) {
        if (op.at("insert").is_string())
            out.emplace_back(op.at("insert").get<std::string>(), op.value("attributes", json::object()));
    }
    return out;
}

TEST(QuillReadTest, Table) {
    const std::pair<std::string, std::optional<std::string>> rows[] = {
        {kListDelta, std::string(cases::kListMarkdown)},
        {kMarksDelta, std::string(cases::kMarksMarkdown)},
        {R"~({"ops":[{"insert":"just text\n"}]})~", std::nullopt},
        {R"~({"ops":[{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"ordered"}},)~"
         R"~({"insert":"plain\nc"},{"insert":"\n","attributes":{"list":"ordered"}}]})~",
         "1. a\n2. b\nplain\n1. c"},
        {R"~({"ops":[{"insert":"top"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"inner"},{"insert":"\n","attributes":{"list":{"list":"ordered"},"indent":1}},)~"
         R"~({"insert":"deep"},{"insert":"\n","attributes":{"list":"checked","indent":9}}]})~",
         "- top\n  1. inner\n        - deep"},
        {R"~({"ops":[{"insert":"go","attributes":{"link":"javascript:x()","underline":true}},{"insert":" "},{"insert":"ok","attributes":{"link":"https://a.example","underline":true}}]})~",
         "go [ok](https://a.example)"},
        {R"~({"ops":[{"insert":" word ","attributes":{"bold":true}},{"insert":"  ","attributes":{"italic":true}}]})~", " **word**   "},
        {R"~({"ops":[{"insert":"x","attributes":{"bold":true,"italic":true,"code":true,"strike":true}}]})~", "~~***`x`***~~"},
        {R"~({"ops":[{"insert":{"slackemoji":{"name":"smile","unicode":"1f6zz"}}}]})~", ":smile:"},
        {R"~({"ops":[{"insert":{"emoji":"tada"}},{"insert":{"emoji":":+1:"}},{"insert":{"Emoji":"\u2764\ufe0f"}}]})~", ":tada::+1:\u2764\uFE0F"},
        {R"~({"ops":[{"retain":3},{"delete":1},{"insert":"a","attributes":"bogus"},{"insert":7},{"insert":{"image":"x"}},{"insert":"b","attributes":{"bold":1}}]})~", std::nullopt},
        {R"~({"ops":[{"insert":"x","attributes":{"bold":true}},{"insert":"\n\n\n"}]})~", "**x**"},
        {"not json", std::nullopt},
        {R"~({"ops":{}})~", std::nullopt},
        {R"~({"ops":[1]})~", std::nullopt},
        {R"~([{"ops":[]}])~", std::nullopt},
    };
    for (const auto& [delta, markdown] : rows) EXPECT_EQ(markdownFromQuillDelta(delta), markdown) << delta;
}

TEST(QuillWriteTest, ListsAndCodeBecomeAttributes) {
    const std::string delta = quillDelta(cases::kListMarkdown, {});
    const std::vector<std::pair<std::string, json>> expected = {
        {"Questions:", json::object()}, {"\n", json::object()},
        {"Is it ", json::object()},      {"MAU", {{"code", true}}},
        {"?", json::object()},           {"\n", {{"list", "bullet"}}},
        {"Why DAU?", json::object()},    {"\n", {{"list", "bullet"}}},
    };
    EXPECT_EQ(textInserts(delta), expected);
    EXPECT_EQ(delta.find("- Is"), std::string::npos);
    // And it reads back as the same Markdown.
    EXPECT_EQ(markdownFromQuillDelta(delta), cases::kListMarkdown);
}

// A link goes on at most eight pieces of its text; the rest go out without it.
TEST(QuillWriteTest, ALinkOverManyPiecesStopsAtEight) {
    const json link = {{"link", "https://a.example"}};
    const json boldLink = {{"bold", true}, {"link", "https://a.example"}};
    const std::vector<std::pair<std::string, json>> expected = {
        {"1", link},  {"2", boldLink}, {"3", link},  {"4", boldLink},       {"5", link},
        {"6", boldLink}, {"7", link},  {"8", boldLink}, {"9", json::object()}, {"10", {{"bold", true}}},
        {"\n", json::object()},
    };
    EXPECT_EQ(textInserts(quillDelta("[1**2**3**4**5**6**7**8**9**10**](https://a.example)", {})), expected);
}

TEST(QuillWriteTest, EmbedsGoBackAsTheFieldsOwnObjects) {
    const auto embeds = quillEmbeds(kMarksDelta);
    ASSERT_EQ(embeds.size(), 2u);
    EXPECT_EQ(json::parse(embeds.at("\U0001F44B")), json::parse(R"~({"slackemoji":{"name":"wave","unicode":"1f44b"}})~"));
    EXPECT_EQ(json::parse(embeds.at(":partyparrot:")), json::parse(R"~({"slackemoji":{"name":"partyparrot"}})~"));

    const std::string delta = quillDelta(cases::kMarksRewrite, embeds);
    const json expected = json::parse(R"~([
        {"insert":"Updated","attributes":{"bold":true}},{"insert":" "},
        {"insert":"old","attributes":{"strike":true}},{"insert":" and "},
        {"insert":"key","attributes":{"underline":true}},{"insert":" "},
        {"insert":{"slackemoji":{"name":"wave","unicode":"1f44b"}}},{"insert":" "},
        {"insert":{"slackemoji":{"name":"partyparrot"}}},{"insert":"\n"}])~");
    EXPECT_EQ(opsOf(delta), expected);
    EXPECT_EQ(embedOverhead(cases::kEmbedOverheadText, embeds), cases::kEmbedOverhead);
    EXPECT_EQ(embedOverhead("x :partyparrot::partyparrot:", embeds), 24u);
}

TEST(QuillWriteTest, TheLongestTokenAtAPlaceWins) {
    const EmbedTable embeds = {
        {":a:", R"~({"emoji":"a"})~"},
        {":a:b:", R"~({"emoji":"ab"})~"},
        {"", R"~({"emoji":"never"})~"},          // an empty token would match everywhere
        {":bad:", "{not json"},                 // an unreadable embed is left as text
    };
    const json expected = json::parse(R"~([
        {"insert":"x "},{"insert":{"emoji":"ab"}},{"insert":" "},{"insert":{"emoji":"a"}},{"insert":" "},
        {"insert":":bad:","attributes":{"italic":true}},{"insert":"\n"}])~");
    EXPECT_EQ(opsOf(quillDelta("x :a:b: :a: *:bad:*", embeds)), expected);
}

TEST(QuillWriteTest, LinesAndMarks) {
    struct WriteCase {
        const char* markdown;
        const char* ops;
    };
    const WriteCase rows[] = {
        {cases::kNestedMarks.data(),
         R"~([{"insert":"bold ","attributes":{"bold":true}},{"insert":"gone","attributes":{"bold":true,"strike":true}},{"insert":"\n"}])~"},
        {cases::kIndentedItem.data(),
         R"~([{"insert":"top"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"inner"},{"insert":"\n","attributes":{"list":"bullet","indent":1}}])~"},
        {"3. third", R"~([{"insert":"third"},{"insert":"\n","attributes":{"list":"ordered"}}])~"},
        {"# Title", R"~([{"insert":"# Title"},{"insert":"\n"}])~"},
        {"see [docs](https://d.example) and [x](ftp://y)",
         R"~([{"insert":"see "},{"insert":"docs","attributes":{"link":"https://d.example"}},{"insert":" and [x](ftp://y)"},{"insert":"\n"}])~"},
        {"`**not bold**`", R"~([{"insert":"**not bold**","attributes":{"code":true}},{"insert":"\n"}])~"},
        {"", R"~([{"insert":"\n"}])~"},
        {"a\n\nb", R"~([{"insert":"a"},{"insert":"\n"},{"insert":"\n"},{"insert":"b"},{"insert":"\n"}])~"},
        {"          - deep", R"~([{"insert":"deep"},{"insert":"\n","attributes":{"list":"bullet","indent":4}}])~"},
    };
    for (const auto& c : rows) EXPECT_EQ(opsOf(quillDelta(c.markdown, {})), json::parse(c.ops)) << c.markdown;
}

TEST(QuillReadTest, OverDeepOrOversizedDeltasAreRefused) {
    std::string deep = R"~({"ops":[{"insert":)~";
    for (int i = 0; i < 100000; ++i) deep += R"~({"emoji":)~";
    deep += "1";
    for (int i = 0; i < 100000; ++i) deep += "}";
    deep += "}]}";
    EXPECT_FALSE(quillOps(deep).has_value());
    EXPECT_TRUE(quillEmbeds(deep).empty());
    EXPECT_FALSE(quillOps(std::string(kMaxDeltaBytes + 1, ' ')).has_value());
    // Braces inside strings are not nesting.
    const std::string braces = R"~({"ops":[{"insert":")~" + std::string(200, '{') + R"~(\"","attributes":{"bold":true}}]})~";
    EXPECT_EQ(markdownFromQuillDelta(braces), "**" + std::string(200, '{') + "\"**");
}

TEST(QuillHelpersTest, EmbedTokensAndListKinds) {
    const std::pair<const char*, std::optional<std::string>> tokens[] = {
        {R"~({"slackemoji":{"name":"wave","unicode":"1f44b"}})~", "\U0001F44B"},
        {R"~({"slackemoji":{"unicode":"1f469-200d-1f4bb"}})~", "\U0001F469\u200D\U0001F4BB"},
        {R"~({"slackemoji":{"name":":x:","unicode":"d800"}})~", ":x:"},
        {R"~({"slackemoji":{"name":"y","unicode":"---"}})~", ":y:"},
        {R"~({"slackemoji":{"unicode":"110000"}})~", std::nullopt},
        {R"~({"image":"a","emojiName":"z"})~", ":z:"},
        {R"~({"emoji":5})~", std::nullopt},
        {R"~({"mention":{"id":"U1"}})~", std::nullopt},
    };
    for (const auto& [embed, token] : tokens) EXPECT_EQ(embedToken(json::parse(embed)), token) << embed;

    EXPECT_EQ(listKind("bullet"), "bullet");
    EXPECT_EQ(listKind("unchecked"), "bullet");
    EXPECT_EQ(listKind(json{{"list", "ordered"}}), "ordered");
    EXPECT_EQ(listKind("check"), std::nullopt);
    EXPECT_EQ(listKind(1), std::nullopt);
}

TEST(QuillTextyTest, ReadsWithListsAndMeasures) {
    const auto read = readTexty(kListDelta);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->style.hasLists);
    EXPECT_EQ(read->style.fontFamily, std::nullopt);
    EXPECT_EQ(visibleLength(read->markdown, std::nullopt, read->style, false),
              std::string(cases::kListVisible).size());
    const auto marks = readTexty(kMarksDelta);
    ASSERT_TRUE(marks.has_value());
    EXPECT_FALSE(marks->style.hasLists);
    EXPECT_FALSE(readTexty(R"~({"ops":[{"insert":"plain"}]})~").has_value());
}

TEST(QuillTextyTest, TheClipboardContainerCarriesTheDeltaUnchanged) {
    const ChromiumCustomData::Table table{{std::string(cases::kTextyType), kListDelta}};
    EXPECT_EQ(ChromiumCustomData::decode(ChromiumCustomData::encode(table)), table);
}

}  // namespace
}  // namespace scrivlet::Formatting
