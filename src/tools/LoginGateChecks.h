#pragma once
// The guard suite's checks of signing in: the install era and its record, when a rewrite is
// refused for want of a sign-in, when the sign-in window opens at launch, where a sign-in leads,
// the remembered signed-in state, the texts of the sign-in window and card, the welcome back and
// the loopback listener that catches the browser's code.
//
// Checks that state a rule put their case to the gate's pure rule; the others drive the gate's
// real operations against a settings suite of their own, which is emptied before and after and
// never the user's. The gate is process-wide, so nothing else may use it while the checks run.
#include "tools/CheckPrinter.h"

namespace scrivlet::LoginGateChecks {

// The settings suite the store-backed checks run in.
inline constexpr const char* kSuite = "io.harborkit.scrivlet.logingate-check";

using Check = tools::Check;

// Calls `check` once per check, in a fixed order, and never stops early. The two checks of the
// remembered state are left out when an account profile is loaded in this process (the loaded
// profile, not the record, answers then).
void run(const Check& check);

}  // namespace scrivlet::LoginGateChecks
