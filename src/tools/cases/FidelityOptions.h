#pragma once
// The repair pipeline's arguments of a fidelity row: its mode, register, surface, target,
// language and signer, its personal rules as the rules block for "Mail", and its team rule as one
// "- " line.
#include "core/guard/RepairPipeline.h"
#include "core/prompts/Rules.h"
#include "tools/cases/FidelityRow.h"

namespace scrivlet::cases {

inline OutputGuard::RepairOptions repairOptionsOf(const FidelityRow& row) {
    OutputGuard::RepairOptions o;
    o.mode = row.mode;
    o.formality = row.formality;
    o.surface = row.surface;
    o.target = row.target;
    o.language = row.language;
    o.signer = row.signer;
    if (!row.rules.empty()) o.rules = Rules::personalBlock(row.rules, "Mail");
    if (row.teamRule) o.teamRules = "- " + *row.teamRule;
    return o;
}

}  // namespace scrivlet::cases
