/*
 * Each round hands its tables of rows to the shared runner, which reports them through the check
 * callback.
 */
#include "tools/FidelityChecks.h"

#include "tools/FidelityRun.h"
#include "tools/cases/FidelityCases.h"

namespace scrivlet::GuardChecks {

void fidelity(const tools::Check& check) {
    // The runner groups rows within one table only, so each table has to begin with a named row.
    tools::runFidelityRows(cases::kFidelityRows, check);
    tools::runFidelityRows(cases::kFidelityNoteRows, check);
}

void fidelitySecondRound(const tools::Check& check) {
    tools::runFidelityRows(cases::kSecondRoundRows, check);
    tools::runFidelityRows(cases::kSecondRoundMoreRows, check);
}

void fidelityThirdRound(const tools::Check& check) { tools::runFidelityRows(cases::kThirdRoundRows, check); }

}  // namespace scrivlet::GuardChecks
