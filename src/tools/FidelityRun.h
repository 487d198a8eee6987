#pragma once
// Evaluates fidelity rows: each row's operation on its draft and answer, judged by the row's
// expectation, reported through the suite's check operation with the row's detail.
#include <vector>

#include "tools/CheckPrinter.h"
#include "tools/cases/FidelityRow.h"

namespace scrivlet::tools {

// The rows in order, one check per named row. A row without a name goes on the check before it:
// it is tried only while that check holds, and the check holds only when it does too.
void runFidelityRows(const std::vector<cases::FidelityRow>& rows, const Check& check);

}  // namespace scrivlet::tools
