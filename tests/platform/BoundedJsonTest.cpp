// The reader for outside JSON: nesting beyond the limit is refused before the parser (which
// recurses per level) sees it, and strings cannot fake or hide brackets.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/BoundedJson.h"

namespace scrivlet::platform {
namespace {

std::string nested(std::size_t levels, const std::string& open = "[", const std::string& close = "]") {
    std::string s;
    for (std::size_t i = 0; i < levels; ++i) s += open;
    s += "1";
    for (std::size_t i = 0; i < levels; ++i) s += close;
    return s;
}

TEST(BoundedJson, RefusesNestingBeyondTheLimitAndReadsEverythingWithin) {
    struct Case {
        std::string text;
        bool readable;
    };
    const Case cases[] = {
        {nested(64), true},
        {nested(65), false},
        {R"({"x": )" + nested(63) + "}", true},
        {R"({"x": )" + nested(64) + "}", false},
        {nested(300000), false},  // a few hundred kilobytes that would overflow the stack
        {nested(64, R"({"a":)", "}"), true},
        {nested(65, R"({"a":)", "}"), false},
        // Brackets inside strings, and escaped quotes, are text.
        {R"({"x": ")" + std::string(100, '[') + R"(\"[[[", "y": [1]})", true},
        {R"(["\\", )" + nested(64) + "]", false},
        {"{\"x\": 1", false},  // not JSON at all
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        EXPECT_EQ(!parseJson(c.text).is_discarded(), c.readable);
        EXPECT_EQ(!parseOrderedJson(c.text).is_discarded(), c.readable);
    }
}

TEST(BoundedJson, AnObjectOrNone) {
    EXPECT_EQ(parseJsonObject(R"({"id": 7})"), nlohmann::json({{"id", 7}}));
    for (const std::string& text :
         std::vector<std::string>{"[1]", "7", "\"text\"", "null", "{", R"({"x": )" + nested(64) + "}"})
        EXPECT_EQ(parseJsonObject(text), std::nullopt) << text.substr(0, 20);
}

TEST(BoundedJson, KeepsTheOrderOfMembersWhenAsked) {
    const auto value = parseOrderedJson(R"({"b": 1, "a": 2})");
    ASSERT_TRUE(value.is_object());
    EXPECT_EQ(value.begin().key(), "b");
}

}  // namespace
}  // namespace scrivlet::platform
