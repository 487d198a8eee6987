#pragma once
// A sub-suite of the guard suite: 48 checks of the output guard's repairs and the change notes,
// over requests that keep their person, a dropped "again", impersonal salutations
// and closings, standing and team rules steering the repairs, figures, style words, chat
// questions and AI prompts, meaning notes, and the "chose:" lines of AI prompts.
#include "tools/CheckPrinter.h"

namespace scrivlet::FifthRound {

// Reports each of the 48 checks through `check`, in order, whatever the outcomes; prints
// nothing else.
void run(const tools::Check& check);

}  // namespace scrivlet::FifthRound
