#pragma once
// A sub-suite of the guard suite: 48 checks of the output guard's repairs and the change notes,
// over handles put back, currency marking, softened demands and invented events, abbreviated days,
// the note filter, capitals and emphasis, diff descriptions, choices added to AI prompts, times
// and cc, shape, and figures and flags.
#include "tools/CheckPrinter.h"

namespace scrivlet::FourthRound {

// Reports each of the 48 checks through `check`, in order, whatever the outcomes; prints
// nothing else.
void run(const tools::Check& check);

}  // namespace scrivlet::FourthRound
