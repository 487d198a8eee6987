#pragma once
// When the writer rebuilds a rewrite from minimal edits instead of writing the field whole: only
// when there is something to protect. Plain data shared by the guard suite and the write-back tests.
#include <string_view>
#include <vector>

namespace scrivlet::cases {

struct EditsPathCase {
    std::string_view name;
    bool chat;  // a chat composer (soft line breaks)
    bool link;  // the composer carries one link, "the link"
    std::string_view draft;
    bool taken;
};

inline constexpr std::string_view kEditsPathLinkText = "the link";
inline constexpr std::string_view kEditsPathLinkAddress = "https://example.com/a";

inline const std::vector<EditsPathCase> kEditsPathCases = {
    {"an @ opens the path", false, false, "ping @bruno", true},
    {"a # opens it too", false, false, "posted in #launch", true},
    {"and a link with neither", false, true, "here is the link man", true},
    {"plain prose does not", false, false, "here is the link man", false},
    {"a chat composer qualifies with nothing visible in it", true, false, "here is the link man", true},
    {"and the same draft outside a chat does not", false, false, "here is the link man", false},
    {"a Markdown heading is not a channel", false, false, "# Standup\nauth is done", false},
};

}  // namespace scrivlet::cases
