#pragma once
// The other speaker of a chat transcript, browser locations of AI sites and their normal form, the
// trailer marker typed into a draft, the dash filter of the stream and the text shipped into a
// field. Plain data shared by the guard suite and the prompt, surface, reading and guard tests.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::cases {

struct SpeakerCase {
    std::vector<std::string> transcript;
    std::optional<std::string> excluding, speaker;
};
inline const std::vector<SpeakerCase> kSpeakerCases = {
    {{"Henrique: can you take a look at the build?"}, std::nullopt, "Henrique"},
    {{"Ana: morning", "Henrique: any word on the build?"}, std::nullopt, "Henrique"},
    {{"Henrique: hi", "Bruno: on it"}, "Bruno", "Henrique"},
    {{"https://example.com/docs/start: see this"}, std::nullopt, std::nullopt},
    {{"10:32: standup now"}, std::nullopt, std::nullopt},
    {{"one thing: it broke"}, std::nullopt, std::nullopt},
    {{"no colon here at all"}, std::nullopt, std::nullopt},
    {{""}, std::nullopt, std::nullopt},
};

// A normalised browser location and the AI site it resolves to.
struct SiteCase {
    std::string location;
    std::optional<std::string> site;
};
inline const std::vector<SiteCase> kSiteCases = {
    {"labs.google/fx/tools/flow", "Flow"},
    {"labs.google/fx/tools/flow/project/abc-123", "Flow"},
    {"labs.google/fx/tools/whisk", "Whisk"},
    {"labs.google", "Google Labs"},
    {"labs.google/fx/tools/something-new", "Google Labs"},
    {"chatgpt.com", "ChatGPT"},
    {"claude.ai", "Claude"},
};

// A location as a browser shows it and its normal form.
struct LocationCase {
    std::string input;
    std::optional<std::string> location;
};
inline const std::vector<LocationCase> kLocationCases = {
    {"https://labs.google/fx/tools/flow", "labs.google/fx/tools/flow"},
    {"labs.google/fx/tools/flow/", "labs.google/fx/tools/flow"},
    {"https://www.labs.google/fx/tools/flow?utm=x", "labs.google/fx/tools/flow"},
    {"https://chatgpt.com/", "chatgpt.com"},
    {"chatgpt.com:443/c/1#top", "chatgpt.com/c/1"},
    {"localhost:3000", std::nullopt},
    {"what is a good prompt", std::nullopt},
};

inline constexpr std::string_view kMarkerDraft = "confirm the order <<<ADDED>>> and sign it before Friday";
inline constexpr std::string_view kMarkerDraftTail = "and sign it before Friday";

// Answers as the model streams them, and what reaches the field. The suite prints the first nine.
struct DashCase {
    std::string input, expected;
};
inline const std::vector<DashCase> kDashCases = {
    {"The budget\u2014can you confirm it?", "The budget, can you confirm it?"},
    {"We shipped it \u2014 finally.", "We shipped it, finally."},
    {"Pages 10\u201320 are wrong.", "Pages 10-20 are wrong."},
    {"A hyphen-free zone stays put.", "A hyphen-free zone stays put."},
    {"Nothing to do here.", "Nothing to do here."},
    {"Two  spaces  stay.", "Two  spaces  stay."},
    {"- top\n  - nested item", "- top\n  - nested item"},
    {"  leading and trailing  ", "  leading and trailing  "},
    {"indent kept \u2014 comma added\n    four spaces", "indent kept, comma added\n    four spaces"},
    // A range between figures stays a range, spaces or not, em or en.
    {"open 9 \u2013 5 daily", "open 9-5 daily"},
    {"pages 10\u201420", "pages 10-20"},
    {"1\u20132\u20133", "1-2-3"},
    {"from 9 \u20145", "from 9-5"},
    // A dash that opens the text or a line is a bullet; its indentation stays.
    {"\u2014 item", "- item"},
    {"\u2014item", "-item"},
    {"list:\n\u2014 one\n  \u2013   two", "list:\n- one\n  - two"},
    // Everything else is a comma.
    {"a \u2014 \u2014 b", "a,, b"},
    {"10\u2014a", "10, a"},
    {"10 \u2013a", "10, a"},
    {"10\u2013 a", "10- a"},  // an en dash touching a figure stays a hyphen
    {"v2 \u2014 then", "v2, then"},
    {"ends with a dash \u2014", "ends with a dash, "},
    {"ends with a figure 5 \u2014", "ends with a figure 5, "},
    {"spaces before a break  \nkept", "spaces before a break  \nkept"},
    {"5 \u2014\n6", "5, \n6"},
    {"emoji \U0001F600\u2014next", "emoji \U0001F600, next"},
};
inline constexpr std::size_t kSuiteDashRows = 9;

inline constexpr std::string_view kShippedReply = "The budget\u2014can you confirm it?\n<<<ADDED>>>\nnamed the ask";
inline constexpr std::string_view kShippedClean = "Deploy is done. Staging looks clean.";

}  // namespace scrivlet::cases
