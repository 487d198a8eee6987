#pragma once
// The rich text a chat application puts on the clipboard: a Quill delta under the web custom type
// "slack/texty", inside the browser engine's web custom data. Plain data shared by the guard suite
// and the format tests.
#include <string_view>

namespace scrivlet::cases {

// A line, then two bullet items whose list attribute sits on their line feeds; "MAU" is code.
inline constexpr std::string_view kListDelta =
    R"({"ops":[{"insert":"Questions:\n"},{"insert":"Is it "},{"insert":"MAU","attributes":{"code":true}},{"insert":"?"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"Why DAU?"},{"insert":"\n","attributes":{"list":"bullet"}}]})";
inline constexpr std::string_view kListMarkdown = "Questions:\n- Is it `MAU`?\n- Why DAU?";
inline constexpr std::string_view kListVisible = "Questions:\nIs it MAU?\nWhy DAU?";
inline constexpr std::string_view kTextyType = "slack/texty";

// A struck word, an underlined word, a standard emoji embed and a custom one with a name only.
inline constexpr std::string_view kMarksDelta =
    R"({"ops":[{"insert":"old","attributes":{"strike":true}},{"insert":" and "},{"insert":"key","attributes":{"underline":true}},{"insert":" "},{"insert":{"slackemoji":{"name":"wave","unicode":"1f44b"}}},{"insert":" "},{"insert":{"slackemoji":{"name":"partyparrot"}}},{"insert":"\n"}]})";
inline constexpr std::string_view kMarksMarkdown = "~~old~~ and <u>key</u> \U0001F44B :partyparrot:";
inline constexpr std::string_view kMarksRewrite = "**Updated** ~~old~~ and <u>key</u> \U0001F44B :partyparrot:";
inline constexpr std::string_view kEmbedOverheadText = "hi :partyparrot: \U0001F44B";
inline constexpr std::size_t kEmbedOverhead = 12;  // ":partyparrot:" is one character in the editor
inline constexpr std::string_view kNestedMarks = "**bold ~~gone~~**";
inline constexpr std::string_view kIndentedItem = "- top\n  - inner";

}  // namespace scrivlet::cases
