#pragma once
// What forgetting the memory asks of the account: the usage statistics reset, the account's copy
// of the profile marked for deletion, a sync pass soon after, and the queued usage signals
// dropped. The account module sits above the memory, so it installs these calls at start-up; until
// it does, each does nothing. Each call is installed on its own, so the account can fill them in
// one by one; an empty function puts the do-nothing back.
//
// Thread-safe. The memory never calls them while it holds its lock.
#include <functional>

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

}  // namespace scrivlet::Memory::AccountSeam
