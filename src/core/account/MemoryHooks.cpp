#include "core/account/MemoryHooks.h"

#include "core/account/Signals.h"
#include "core/memory/AccountSeam.h"

namespace scrivlet::Account {

void installMemoryHooks() { Memory::AccountSeam::setForgetSignals([] { Signals::forget(); }); }

}  // namespace scrivlet::Account
