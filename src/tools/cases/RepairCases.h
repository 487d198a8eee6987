#pragma once
// Strikethrough and underline in the HTML clipboard format, drift and commentary on a normal
// reply, the rollback of a reply fragment, a rewrite appended instead of replacing the draft,
// invented blank lines and replies that promise something. Plain data shared by the guard suite
// and the format, write-back and guard tests.
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::cases {

inline const std::string kCopiedLinkAddress = "https://example.com/x";
inline const std::string kCopiedHtml =
    "<p>was <s>old</s>, now <u>new</u> <span style=\"text-decoration:line-through\">gone</span> <img "
    "data-stringify-type=\"emoji\" data-stringify-emoji=\":wave:\" alt=\":wave:\" src=\"x.png\"> <a href=\"" +
    kCopiedLinkAddress + "\"><u>link</u></a></p>";
inline const std::string kCopiedMarkdown = "was ~~old~~, now <u>new</u> ~~gone~~ :wave: [link](" + kCopiedLinkAddress + ")";
inline constexpr std::string_view kMarksToHtml = "was ~~old~~, now <u>new</u> & 1 < 2";
inline constexpr std::string_view kMarksToPlain = "~~old~~ and <u>new</u>";

inline constexpr std::string_view kNormalReply =
    "Hi Marcus, thanks for this. That works for us, and Tuesday morning my time suits best. I will send an invitation "
    "across shortly so it is in both calendars.";

// A reply typed above a quoted thread of 191 characters.
inline constexpr std::string_view kReplyFragment = "thanks, that works for us";
inline const std::string kFragmentThread(191, 'x');

// Whether a field's value after a write holds the draft beside the rewrite.
struct AppendCase {
    std::string_view name;
    std::string draft, rewritten, after;
    bool both;
};
inline const std::vector<AppendCase>& appendCases() {
    static const std::string selection =
        "make this clearer, tightening the wording and cutting anything redundant while keeping the same meaning and "
        "structure";
    static const std::vector<AppendCase> rows = {
        {"a light edit is not an append", "can you confirm the budget before we lock the date",
         "Can you confirm the budget before we lock the date?", "Can you confirm the budget before we lock the date?",
         false},
        {"a duplicated draft still is", "ship notes\nfixed the mail bug\nstill need to test slack",
         "Ship notes: fixed the Mail bug, still to test Slack.",
         "ship notes\nfixed the mail bug\nstill need to test slack\nShip notes: fixed the Mail bug, still to test Slack.",
         true},
        {"a selection rewrite that opens on the draft is not an append", "make this clearer", selection,
         "fix this. fix this." + selection, false},
    };
    return rows;
}

// A draft without blank lines and the output that gained one.
inline constexpr std::string_view kOneBlock = "line one\nline two\nline three";
inline constexpr std::string_view kGainedBlank = "line one\n\nline two\nline three";

inline const std::vector<std::string> kPromises = {"hey, will take a look at the build", "hi Henrique, on it",
                                                   "hey, I'll get to it today", "hi, no problem"};
inline const std::vector<std::string> kNotPromises = {"hey Henrique, saw your message about the build",
                                                      "hi Marcus, about the deck", "hey, morning"};

}  // namespace scrivlet::cases
