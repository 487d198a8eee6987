#pragma once
// The three first challenges (rewrite an email, an AI prompt, a message): their table, whether
// the usage statistics show each one done, and whether the overview still shows their card.
// Main thread only.
#include <array>
#include <string>
#include <vector>

namespace scrivlet::Challenges {

inline constexpr const char* kClosedKey = "overview.challenges.closed";
inline constexpr const char* kCelebratedKey = "overview.challenges.celebrated";

struct Candidate {
    std::string name;      // the app's display name
    std::string bundleID;  // the app table's identifier of the app
};

// One row of the table: what the overview builds a challenge from.
struct Definition {
    std::string title;
    std::vector<Candidate> candidates;  // in the order the card names them
    std::string fallback;               // the hint when none of them is installed
    std::string defaultApp;             // the app shown when none of them is installed
    std::vector<std::string> keys;      // lower-case fragments of place names
};

// The three challenges in the order the card shows them.
const std::array<Definition, 3>& table();

struct Challenge {
    std::string title;
    std::string hint;  // where to try it
    std::string app;   // the app the card shows for it
    std::vector<std::string> keys;
    bool operator==(const Challenge&) const = default;
};

// The challenge of a row, given the display names of its installed candidates, in the row's order.
Challenge make(const Definition& definition, const std::vector<std::string>& installed);

// "in Outlook or Mail" for two or more names (later ones unused), "in Mail" for one, else the fallback.
std::string hint(const std::vector<std::string>& names, const std::string& fallback);
// Per challenge: some place the statistics counted a rewrite in names one of its keys.
std::vector<bool> done(const std::vector<Challenge>& challenges);
// Whether the card still shows: not closed for good, and not celebrated with every challenge done.
bool shown(const std::vector<Challenge>& challenges);

}  // namespace scrivlet::Challenges
