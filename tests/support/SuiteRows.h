#pragma once
// Walks the guard suite's fidelity rows of one operation with a module test's own call of it, so
// that each case is written once and judged as the suite judges it.
#include <gtest/gtest.h>

#include "tools/cases/AllFidelityRows.h"
#include "tools/cases/FidelityExpect.h"

namespace scrivlet::suite {

template <class Call>
void expectSuiteRows(cases::FidelityOp op, Call call) {
    const auto rows = cases::fidelityRowsFor(op);
    EXPECT_FALSE(rows.empty());
    for (const auto* row : rows) {
        const cases::FidelityOutcome out = call(*row);
        EXPECT_TRUE(cases::passes(*row, out)) << (row->name.empty() ? row->draft : std::string(row->name)) << "\n  got "
                                              << out.text.value_or(cases::joinedLines(out.list, " | "));
    }
}

}  // namespace scrivlet::suite
