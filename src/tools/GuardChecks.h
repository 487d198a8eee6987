#pragma once
// Sections of the guard suite, each a fixed run of checks over one topic, reported through the
// suite's check operation. A section never stops early and leaves the process as it found it,
// apart from the settings store the suite runs on.
#include <string>

#include "tools/CheckPrinter.h"

namespace scrivlet::GuardChecks {

// The system prompt's invariant, standard and example blocks expanded from the local block folder;
// without the folder, the blocks' placeholders.
std::string systemPromptBlocks();

// A note the program made next to a line the model wrote, as the caret panel shows them.
void panelNotes(const tools::Check& check);
// The model a rewrite runs on with the switches, the settings store's read-back, the model picker.
void modelChoice(const tools::Check& check);
// Minimal edits that leave mentions and channels alone and rebuild the rewrite.
void mentionEdits(const tools::Check& check);
// What counts as a reference to keep.
void references(const tools::Check& check);
// The change-note trailer: body and note lines, flagged lines, the length cap, and the flag
// prefixes the system prompt teaches (read from the local prompt blocks).
void changeNoteTrailers(const tools::Check& check);

}  // namespace scrivlet::GuardChecks
