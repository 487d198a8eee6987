#include "core/account/TeamRoster.h"

#include <nlohmann/json.hpp>

#include "core/account/AuthorisedCall.h"
#include "core/text/Dates.h"

namespace scrivlet::Account {
namespace {

using nlohmann::json;

long long countAt(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<long long>() : 0;
}

}  // namespace

Roster rosterFromJson(const json& top) {
    Roster roster;
    if (const auto owner = top.find("owner"); owner != top.end() && owner->is_boolean()) roster.owner = owner->get<bool>();
    if (const auto list = top.find("devices"); list != top.end() && list->is_array()) {
        for (const auto& item : *list) {
            if (!item.is_object()) continue;
            Device device;
            device.id = stringMember(item, "id").value_or("");
            if (const auto seen = stringMember(item, "seen")) device.seen = text::parseIso8601(*seen);
            if (const auto mine = item.find("thisMac"); mine != item.end() && mine->is_boolean()) device.isThisComputer = mine->get<bool>();
            device.name = stringMember(item, "name");
            device.email = stringMember(item, "email");
            roster.devices.push_back(std::move(device));
        }
    }
    if (const auto team = top.find("team"); team != top.end() && team->is_object()) {
        TeamUsage usage;
        if (const auto daily = team->find("daily"); daily != team->end() && daily->is_array()) {
            for (const auto& day : *daily) {
                if (!day.is_object()) continue;
                if (const auto key = stringMember(day, "day")) usage.daily.emplace_back(*key, countAt(day, "rewrites"));
            }
        }
        if (const auto per = team->find("perDevice"); per != team->end() && per->is_object()) {
            for (const auto& [id, counts] : per->items()) {
                if (counts.is_object()) usage.perDevice[id] = DeviceUsage{countAt(counts, "rewrites"), countAt(counts, "days")};
            }
        }
        roster.usage = std::move(usage);
    }
    return roster;
}

std::optional<Roster> devices() {
    const auto top = objectOn200(authorisedCall("GET", "v1/devices", 15));
    if (!top) return std::nullopt;
    return rosterFromJson(*top);
}

}  // namespace scrivlet::Account
