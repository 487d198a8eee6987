#pragma once
// What the memory asks of the account. Forgetting: the usage statistics reset, the account's copy
// of the profile marked for deletion, a sync pass soon after, and the queued usage signals
// dropped. Distilling: whether an install token is at hand, and the authorised call to the
// service. The account module sits above the memory, so it installs these calls at start-up; until
// it does, each does nothing (no token, nothing sent). Each call is installed on its own, so the
// account can fill them in one by one; an empty function puts the do-nothing back.
//
// Thread-safe. The memory never calls them while it holds its lock.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace scrivlet::Memory::AccountSeam {

// Forgets the usage statistics here and on the service.
void resetStats();
void setResetStats(std::function<void()> call);

// Sets "data.forget.profile" in the defaults the account data uses, so the next sync pass deletes
// the account's copy of the learnt profile.
void markProfileForDeletion();
void setMarkProfileForDeletion(std::function<void()> call);

// Asks for one sync pass after the delay (seconds); a later request replaces an earlier one.
void scheduleRefresh(double after);
void setScheduleRefresh(std::function<void(double)> call);

// Drops the queued usage signals and their counters.
void forgetSignals();
void setForgetSignals(std::function<void()> call);

// Whether the account holds a usable install token right now.
bool hasInstallToken();
void setHasInstallToken(std::function<bool()> call);

// What the service answered: the HTTP status and the body.
struct ServiceAnswer {
    int status = 0;
    std::string body;
};
using AuthorisedCall = std::function<std::optional<ServiceAnswer>(std::string_view method, std::string_view path,
                                                                  double timeout, const nlohmann::json& body)>;
// One authorised JSON call of the service (origin + path, the idle time-out, the bearer token);
// none when nothing was sent (no usable token, the origin refused) or the transfer failed.
std::optional<ServiceAnswer> authorisedCall(std::string_view method, std::string_view path, double timeout,
                                            const nlohmann::json& body);
void setAuthorisedCall(AuthorisedCall call);

}  // namespace scrivlet::Memory::AccountSeam
