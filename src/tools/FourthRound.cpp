/*
 * Feeds one constant table of cases to the common runner for fidelity rows.
 */
#include "tools/FourthRound.h"

#include "tools/FidelityRun.h"
#include "tools/cases/FourthRoundCases.h"

namespace scrivlet::FourthRound {

void run(const tools::Check& check) { tools::runFidelityRows(cases::kFourthRoundRows, check); }

}  // namespace scrivlet::FourthRound
