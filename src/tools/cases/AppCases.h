#pragma once
// Per-app shares of the usage statistics and the built-in profiles of known applications. Plain
// data shared by the guard suite and the statistics and profile tests.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::cases {

struct ShareCounts {
    std::map<std::string, long long> counts;
    std::size_t limit;
};

inline const ShareCounts kBusiestApps = {{{"Slack", 48}, {"Mail", 24}, {"Notion", 8}}, 8};
inline constexpr std::string_view kBusiestApp = "Slack";
inline constexpr double kSecondShare = 0.3;
inline const ShareCounts kTiedApps = {{{"Bear", 3}, {"Arc", 3}}, 8};
inline constexpr std::string_view kTieFirst = "Arc";
inline const ShareCounts kCappedApps = {{{"a", 5}, {"b", 4}, {"c", 3}}, 2};

// Bundle identifiers of the profile checks.
inline constexpr std::string_view kNewTeams = "com.microsoft.teams2";
inline const std::vector<std::string_view> kNotEnhanced = {"com.tinyspeck.slackmacgap", "com.google.Chrome",
                                                           "com.microsoft.teams"};
inline constexpr std::string_view kNotion = "notion.id";
inline constexpr std::string_view kMail = "com.apple.mail";
inline constexpr std::string_view kGrokApp = "ai.x.GrokApp";
inline constexpr std::string_view kGrokBot = "com.anysphere.sand";
inline constexpr std::string_view kGrokBotName = "Grok Bot";
inline const std::vector<std::string_view> kChatApps = {"ai.perplexity.mac", "com.google.GeminiMacOS",
                                                        "com.microsoft.copilot-mac", "ai.mistral.lechat"};
inline const std::vector<std::string_view> kCodingAgents = {"com.todesktop.230313mzl4w4u92", "com.exafunction.windsurf"};
inline constexpr std::string_view kCometBrowser = "ai.perplexity.comet";
inline constexpr std::string_view kVSCode = "com.microsoft.VSCode";
inline constexpr std::string_view kTelegram = "ru.keepcoder.Telegram";
inline constexpr std::string_view kUnknownApp = "com.example.nobody-knows-this";

}  // namespace scrivlet::cases
