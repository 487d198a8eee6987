#include "core/account/Reports.h"

#include <nlohmann/json.hpp>

#include "core/account/Account.h"
#include "core/account/AccountCalls.h"
#include "core/account/AccountProfile.h"
#include "core/account/AuthorisedCall.h"
#include "core/account/Signals.h"
#include "platform/Defaults.h"

namespace scrivlet::Account {
namespace {

using json = nlohmann::json;

platform::Defaults defaults() { return platform::Defaults::standard(); }

}  // namespace

void reportReady() {
    if (defaults().boolValue(Signals::kExcludedKey) || defaults().boolValue(kReadyReportedKey)) return;
    try {
        ensureRegistered();
    } catch (...) {
        return;
    }
    const auto answer = authorisedCall("POST", "v1/onboarding", 15, json{{"step", "ready"}});
    if (answer && answer->status == 200) defaults().setBool(kReadyReportedKey, true);
}

void contribute(const Contribution& c) {
    if (!defaults().boolValue(kContributeKey)) return;
    if (!installToken() || c.draft.empty() || c.rewrite.empty()) return;
    // A deletion the person asked for comes first; while it cannot be completed nothing new goes up.
    if (!retryContributionDeletion()) return;
    json body = {{"draft", c.draft}, {"rewrite", c.rewrite}, {"mode", c.mode}, {"model", c.model}};
    if (c.surface) body["surface"] = *c.surface;
    if (c.registerLabel) body["register"] = *c.registerLabel;
    authorisedCall("POST", "v1/contribute", 15, body);
}

std::optional<long long> forgetContributions() {
    const auto top = objectOn200(authorisedCall("DELETE", "v1/contribute", 30));
    if (!top) return std::nullopt;
    const auto removed = top->find("removed");
    if (removed == top->end() || !removed->is_number_integer()) return std::nullopt;
    return removed->get<long long>();
}

void setContributing(bool on) {
    defaults().setBool(kContributeKey, on);
    if (on) return;
    defaults().setBool(kDeletionPendingKey, true);
    retryContributionDeletion();
}

bool retryContributionDeletion() {
    if (!defaults().boolValue(kDeletionPendingKey)) return true;
    if (!forgetContributions()) return false;
    defaults().remove(kDeletionPendingKey);
    return true;
}

std::optional<std::string> sendFeedback(const std::string& message, const std::string& version) {
    const auto result = post("v1/feedback", json{{"message", message}, {"version", version}});
    if (result.ok) return std::nullopt;
    return stringMember(result.top, "message").value_or("That did not send. Check your connection and try again.");
}

std::string feedbackLine() {
    const auto shown = profile();
    if (shown && shown->signedIn && shown->email && !shown->email->empty()) {
        return "It goes straight to the people who make Lumeno, and we can write back to " + *shown->email + ".";
    }
    return "It goes straight to the people who make Lumeno. Log in and we can write back.";
}

}  // namespace scrivlet::Account
