// The learnt profile kept in step with the account: compared as a whole document with what the
// service last held, pushed when it changed here, taken from the service when the service's copy
// is the one to keep.
#include <atomic>
#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"

#include "core/account/AccountData.h"
#include "core/account/AuthorisedCall.h"
#include "core/memory/Memory.h"
#include "core/text/Dates.h"

namespace scrivlet::AccountData {
namespace {

using json = nlohmann::json;

std::atomic<bool> adopting{false};

std::optional<std::string> localDocument() {
    std::lock_guard memory(Memory::lock());
    return Memory::cloudDocument();
}

void storePushed(const std::optional<std::string>& document) {
    if (document) defaults().setData(kProfilePushedKey, *document);
    else defaults().remove(kProfilePushedKey);
}

// When the document's profile was last distilled.
std::optional<text::TimePoint> updatedOf(const std::optional<std::string>& document) {
    if (!document) return std::nullopt;
    const auto parsed = platform::parseJson(*document);
    if (!parsed.is_object() || !parsed.contains("profile") || !parsed["profile"].is_object()) return std::nullopt;
    const auto& updated = parsed["profile"].value("updated", json());
    return updated.is_string() ? text::parseIso8601(updated.get<std::string>()) : std::nullopt;
}

}  // namespace

bool isAdopting() { return adopting.load(); }

void scheduleProfilePush() {
    if (owner()) schedule(Job::profile, 20);
}

void putProfile(const std::optional<std::string>& document) {
    if (!document) return;
    const auto parsed = platform::parseJson(*document);
    if (parsed.is_discarded()) return;
    const auto answer = Account::jsonCall("PUT", "v1/profile", json{{"profile", parsed}});
    if (!answer.ok) return;
    storePushed(document);
    if (const auto updated = Account::stringMember(answer.top, "updated")) defaults().setString(kProfileServerUpdatedKey, *updated);
}

void adopt(const std::optional<std::string>& document, const std::optional<std::string>& updated, bool newOwner) {
    adopting = true;
    Memory::adoptCloud(document, newOwner);
    adopting = false;
    storePushed(localDocument());
    if (updated) defaults().setString(kProfileServerUpdatedKey, *updated);
    else defaults().remove(kProfileServerUpdatedKey);
    announce();
}

void forgetProfileIfAsked() {
    if (!defaults().boolValue(kForgetProfileKey)) return;
    if (!Account::jsonCall("DELETE", "v1/profile").ok) return;
    defaults().remove(kForgetProfileKey);
    storePushed(localDocument());
    defaults().remove(kProfileServerUpdatedKey);
}

void syncProfile(Mode mode) {
    if (defaults().boolValue(kForgetProfileKey)) return;  // the deletion has to go through first
    const auto answer = Account::jsonCall("GET", "v1/profile");
    if (!answer.ok || Account::stringMember(answer.top, "owner") != owner()) return;

    std::optional<std::string> theirs;
    if (const auto it = answer.top.find("profile"); it != answer.top.end() && it->is_object()) {
        theirs = it->dump(-1, ' ', false, json::error_handler_t::replace);
    }
    const auto theirUpdated = Account::stringMember(answer.top, "updated");
    const auto mine = localDocument();
    const auto pushed = defaults().data(kProfilePushedKey);
    const bool localChanged = mine && (!pushed || *pushed != *mine);
    const bool accountUnchanged = theirUpdated == defaults().stringValue(kProfileServerUpdatedKey);

    switch (mode) {
    case Mode::first: {
        const auto mineWeight = Memory::cloudWeight(mine);
        if (theirs && Memory::cloudWeight(theirs) >= mineWeight) adopt(theirs, theirUpdated, false);
        else if (mineWeight < 1) storePushed(mine);
        else putProfile(mine);
        return;
    }
    case Mode::switched:
        adopt(theirs, theirUpdated, true);
        return;
    case Mode::same:
        if (!mine) {
            // The memory file could not be read here: the account's copy is what the user learnt.
            if (theirs) adopt(theirs, theirUpdated, false);
        } else if (localChanged && !accountUnchanged && theirs) {
            const auto localDate = updatedOf(mine);
            const auto theirDate = updatedOf(theirs);
            if (localDate && (!theirDate || *localDate > *theirDate)) putProfile(mine);
            else adopt(theirs, theirUpdated, false);
        } else if (localChanged) {
            putProfile(mine);
        } else if (!accountUnchanged) {
            adopt(theirs, theirUpdated, false);
        }
        return;
    }
}

}  // namespace scrivlet::AccountData
