#pragma once
// The team's roster on the service: whether the signed-in person owns the team, the team's
// computers and, for the owner, the team's usage (rewrites per day and per computer).
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace scrivlet::Account {

struct Device {
    std::string id;                                             // "" when the service sent none
    std::optional<std::chrono::system_clock::time_point> seen;  // none when missing or unreadable
    bool isThisComputer = false;                                // the service's "thisMac"
    std::optional<std::string> name;
    std::optional<std::string> email;

    bool operator==(const Device&) const = default;
};

struct DeviceUsage {
    long long rewrites = 0;
    long long days = 0;

    bool operator==(const DeviceUsage&) const = default;
};

struct TeamUsage {
    std::vector<std::pair<std::string, long long>> daily;  // "yyyy-MM-dd" and that day's rewrites
    std::map<std::string, DeviceUsage> perDevice;          // by device id; the "team" object's "perDevice"

    bool operator==(const TeamUsage&) const = default;
};

struct Roster {
    bool owner = false;
    std::vector<Device> devices;
    std::optional<TeamUsage> usage;  // only when the answer holds the "team" object

    bool operator==(const Roster&) const = default;
};

// The roster read from the service's answer object.
Roster rosterFromJson(const nlohmann::json& top);
// GET "v1/devices" (15 s, the install's bearer token); none without a token, on a failed request,
// another status or an answer that is not a JSON object. Blocks: call it off the main thread.
std::optional<Roster> devices();

}  // namespace scrivlet::Account
