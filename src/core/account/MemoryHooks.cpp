#include "core/account/MemoryHooks.h"

#include "core/account/Account.h"
#include "core/account/AccountData.h"
#include "core/account/AuthorisedCall.h"
#include "core/account/Signals.h"
#include "core/account/Stats.h"
#include "core/account/Team.h"
#include "core/memory/AccountSeam.h"

namespace scrivlet::Account {

void installDistillation() {
    Memory::AccountSeam::setHasInstallToken([] { return installToken().has_value(); });
    Memory::AccountSeam::setAuthorisedCall(
        [](std::string_view method, std::string_view path, double timeout,
           const nlohmann::json& body) -> std::optional<Memory::AccountSeam::ServiceAnswer> {
            auto response = authorisedCall(method, path, timeout, body);
            if (!response) return std::nullopt;
            return Memory::AccountSeam::ServiceAnswer{response->status, std::move(response->body)};
        });
}

void installMemoryHooks() {
    Memory::AccountSeam::setForgetSignals([] { Signals::forget(); });
    Memory::AccountSeam::setResetStats([] { Stats::reset(); });
    installDistillation();
    AccountData::installHooks();
    installTeamHooks();
}

}  // namespace scrivlet::Account
