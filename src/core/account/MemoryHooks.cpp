#include "core/account/MemoryHooks.h"

#include "core/account/AccountData.h"
#include "core/account/Signals.h"
#include "core/account/Stats.h"
#include "core/account/Team.h"
#include "core/memory/AccountSeam.h"

namespace scrivlet::Account {

void installMemoryHooks() {
    Memory::AccountSeam::setForgetSignals([] { Signals::forget(); });
    Memory::AccountSeam::setResetStats([] { Stats::reset(); });
    AccountData::installHooks();
    installTeamHooks();
}

}  // namespace scrivlet::Account
