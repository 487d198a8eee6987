#pragma once
// Walks the guard suite's fidelity rows of one operation with a module test's own call of it, so
// that each case is written once and judged as the suite judges it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/text/Strings.h"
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
                                              << out.text.value_or(text::join(out.list, " | "));
    }
}

// The suite's row of `op` named `name`, for a module test that pins more of it than the suite asks.
inline const cases::FidelityRow& suiteRow(cases::FidelityOp op, std::string_view name) {
    for (const auto* row : cases::fidelityRowsFor(op))
        if (row->name == name) return *row;
    throw std::out_of_range("no suite row named " + std::string(name));
}

}  // namespace scrivlet::suite
