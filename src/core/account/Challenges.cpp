#include "core/account/Challenges.h"

#include <algorithm>

#include "core/account/Stats.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "platform/Defaults.h"

namespace scrivlet::Challenges {

namespace {
// The busiest places a check reads; a place below them does not complete a challenge.
constexpr std::size_t kPlacesRead = 200;
}  // namespace

const std::array<Definition, 3>& table() {
    static const std::array<Definition, 3> rows = {{
        {"Rewrite an email",
         {{"Outlook", "com.microsoft.Outlook"},
          {"Mail", "com.apple.mail"},
          {"Spark", "com.readdle.SparkDesktop"},
          {"Superhuman", "com.superhuman.electron"},
          // The mail applications of the Linux desktop.
          {"Thunderbird", "org.mozilla.Thunderbird"},
          {"Evolution", "org.gnome.Evolution"},
          {"Geary", "org.gnome.Geary"}},
         "in any email, even in the browser",
         "Mail",
         {"mail", "outlook", "spark", "superhuman", "thunderbird", "evolution", "geary"}},
        {"Rewrite an AI prompt",
         {{"ChatGPT", "com.openai.chat"}, {"Claude", "com.anthropic.claudefordesktop"}, {"Perplexity", "ai.perplexity.mac"}},
         "in ChatGPT, Claude or Gemini in your browser",
         "ChatGPT",
         {"chatgpt", "claude", "gemini", "perplexity", "copilot", "midjourney"}},
        {"Rewrite a message",
         {{"Slack", "com.tinyspeck.slackmacgap"},
          {"Teams", "com.microsoft.teams2"},
          {"WhatsApp", "net.whatsapp.WhatsApp"},
          {"Discord", "com.hnc.Discord"},
          {"Telegram", "ru.keepcoder.Telegram"},
          {"Messages", "com.apple.MobileSMS"},
          // Chat applications of the Linux desktop the rows above do not already reach through
          // their Linux builds (Slack, Telegram and Discord do).
          {"Signal", "org.signal.Signal"},
          {"Element", "im.riot.Element"}},
         "in any chat app",
         "Messages",
         {"slack", "whatsapp", "teams", "messages", "discord", "telegram", "signal", "element"}},
    }};
    return rows;
}

Challenge make(const Definition& definition, const std::vector<std::string>& installed) {
    return {definition.title, hint(installed, definition.fallback),
            installed.empty() ? definition.defaultApp : installed.front(), definition.keys};
}

std::string hint(const std::vector<std::string>& names, const std::string& fallback) {
    if (names.empty()) return fallback;
    if (names.size() == 1) return "in " + names[0];
    return "in " + names[0] + " or " + names[1];
}

std::vector<bool> done(const std::vector<Challenge>& challenges) {
    std::vector<std::string> places;
    for (const Stats::Share& share : Stats::shares(Stats::current().apps, kPlacesRead)) places.push_back(text::lower(share.app));
    std::vector<bool> out;
    out.reserve(challenges.size());
    for (const Challenge& challenge : challenges) {
        out.push_back(std::any_of(places.begin(), places.end(), [&](const std::string& place) {
            return std::any_of(challenge.keys.begin(), challenge.keys.end(),
                               [&](const std::string& key) { return text::contains(place, key); });
        }));
    }
    return out;
}

bool shown(const std::vector<Challenge>& challenges) {
    const platform::Defaults defaults = platform::Defaults::standard();
    if (defaults.boolValue(kClosedKey)) return false;
    if (!defaults.boolValue(kCelebratedKey)) return true;
    const std::vector<bool> finished = done(challenges);
    return std::find(finished.begin(), finished.end(), false) != finished.end();
}

}  // namespace scrivlet::Challenges
