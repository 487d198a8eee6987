// The notes' whole pass over one answer: the reply split into text and note lines, the notes
// filtered against the real edit, and for AI prompts the choice notes.
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "core/notes/ChoiceNotes.h"
#include "core/language/RewriteTrailer.h"
#include "core/notes/TruthfulNotes.h"

using namespace scrivlet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Run r = fuzz::run(data, size);
    const std::size_t in = r.draft.size() + r.answer.size();
    const RewriteTrailer::Split split = RewriteTrailer::split(r.answer);
    std::vector<std::string> notes =
        RewriteTrailer::truthful(split.chips, r.draft, split.body, r.mode != RewriteMode::aiPrompt);
    if (r.mode == RewriteMode::aiPrompt) notes = RewriteTrailer::flaggingAdditions(notes, r.draft, split.body);
    std::size_t out = 0;
    for (const std::string& n : notes) out += n.size();
    // The program's own lines (a described diff, the meaning warnings) add a bounded amount.
    fuzz::checkGrowth(out, in, 4, 16384);
    return 0;
}
