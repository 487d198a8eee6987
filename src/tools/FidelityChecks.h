#pragma once
// The fidelity sections of the guard suite: the output guard's detectors and repairs that keep a
// rewrite faithful to its draft, and the change notes held to the real edit, in three rounds.
#include "tools/CheckPrinter.h"

namespace scrivlet::GuardChecks {

// Emoji, invented names, the speaker, softeners, mixed languages, change notes, the Casual
// register's wording, added deliverables and filler.
void fidelity(const tools::Check& check);
// Figures, lost details, courtesy, firmness, asks, generator parameters, greetings and closings,
// capitals and shorthand, the registers, choices in notes and the retry.
void fidelitySecondRound(const tools::Check& check);
// Mixed languages, swearing, contractions, spelling, formal email, Casual work left undone and
// image notes.
void fidelityThirdRound(const tools::Check& check);

}  // namespace scrivlet::GuardChecks
