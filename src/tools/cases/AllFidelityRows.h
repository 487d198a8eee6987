#pragma once
// Every fidelity row of the guard suite and the repair pipeline's flag rows, for the module tests
// that walk the rows of one operation.
#include <vector>

#include "tools/cases/FidelityCases.h"
#include "tools/cases/FifthRoundCases.h"
#include "tools/cases/FourthRoundCases.h"

namespace scrivlet::cases {

// The rows that call `op`, in table order. A row that goes on the check before is included: it is
// a case of its own.
inline std::vector<const FidelityRow*> fidelityRowsFor(FidelityOp op) {
    std::vector<const FidelityRow*> out;
    for (const auto* table : {&kFidelityRows, &kFidelityNoteRows, &kSecondRoundRows, &kSecondRoundMoreRows,
                              &kThirdRoundRows, &kFourthRoundRows, &kFifthRoundRows, &kDroppedFlagRows})
        for (const auto& row : *table)
            if (row.op == op) out.push_back(&row);
    return out;
}

}  // namespace scrivlet::cases
