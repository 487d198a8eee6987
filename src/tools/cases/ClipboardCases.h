#pragma once
// The rich text a chat application puts on the clipboard: a Quill delta under the web custom type
// "slack/texty", inside the browser engine's web custom data; and a clipboard restore handed from
// scope to scope. Plain data shared by the guard suite and the format and clipboard tests.
#include <optional>
#include <string_view>
#include <vector>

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

// A restore handed from scope to scope. The clipboard as the user left it is set aside and
// kScopeUserCopy put up; a staging scope stashes that, puts kScopeStaged up and schedules its restore
// kScopeRestoreDelay seconds on; then a third scope takes the steps below in order, each judged
// after it is taken. A wait runs the main queue for kScopeWait seconds.
inline constexpr std::string_view kScopeUserCopy = "what the user had copied";
inline constexpr std::string_view kScopeStaged = "the rewrite";
inline constexpr double kScopeRestoreDelay = 0.05;
inline constexpr double kScopeWait = 0.15;

enum class ScopeStep {
    none,     // nothing is done: the row only judges
    stash,    // the third scope stashes
    paste,    // the clipboard is cleared and `text` put up, then a wait
    restore,  // the third scope restores after kScopeRestoreDelay, then a wait
};

struct ScopeRow {
    std::string_view name;
    ScopeStep step;
    std::string_view text = {};                                // paste: the text put up
    std::optional<bool> pending = std::nullopt;                // whether a restore is pending after the step
    std::optional<std::string_view> clipboard = std::nullopt;  // the plain text on the clipboard after it
};

inline const std::vector<ScopeRow> kScopeHandOverRows = {
    {.name = "a scheduled restore is pending", .step = ScopeStep::none, .pending = true},
    {.name = "the next scope takes it over, pending from its stash on", .step = ScopeStep::stash, .pending = true},
    {.name = "an earlier scope's restore does not fire under a later scope's paste", .step = ScopeStep::paste,
     .text = "the spliced body", .clipboard = "the spliced body"},
    {.name = "the last scope puts back the user's clipboard, not the earlier scope's staging",
     .step = ScopeStep::restore, .clipboard = kScopeUserCopy},
    {.name = "and nothing is left pending", .step = ScopeStep::none, .pending = false},
};

}  // namespace scrivlet::cases
