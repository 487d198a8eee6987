/*
 * Hands its fixed table of cases to the runner shared with other rounds.
 */
#include "tools/FifthRound.h"

#include "tools/FidelityRun.h"
#include "tools/cases/FifthRoundCases.h"

namespace scrivlet::FifthRound {

void run(const tools::Check& check) { tools::runFidelityRows(cases::kFifthRoundRows, check); }

}  // namespace scrivlet::FifthRound
