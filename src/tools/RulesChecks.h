#pragma once
// The guard suite's opening section: the standing rules grouped into the editor's rows and tabs,
// the rules quiz's questions, renaming a rule, the precedence sentences of the personal and team
// blocks, and the dash ban of the system prompt.
#include "tools/CheckPrinter.h"

namespace scrivlet::GuardChecks {

// Renames land in the rules preview, which is put back as it was; the stored rules are never
// written.
void rulesAndPromptWording(const tools::Check& check);

}  // namespace scrivlet::GuardChecks
