// The output guard's whole pass over one answer, as a run takes it: the stream watch and dash
// filter piece by piece, then the emoji strip, the repairs, the references put back and the
// fidelity check on the whole.
#include <optional>
#include <string>

#include "FuzzInput.h"
#include "core/guard/DashFilter.h"
#include "core/guard/Emoji.h"
#include "core/guard/NarrationWatch.h"
#include "core/guard/References.h"
#include "core/guard/RepairPipeline.h"
#include "core/guard/RetryInstruction.h"

using namespace scrivlet;

// Runs the stages on one fuzzed answer in the order the program takes them, with each repair
// working on the text the one before it returned.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Run r = fuzz::run(data, size);
    // Growth is measured against draft and answer together, because the later steps also take text
    // from the draft.
    const std::size_t in = r.draft.size() + r.answer.size();

    OutputGuard::NarrationWatch watch;
    OutputGuard::DashFilter dashes;
    std::string streamed;
    // Pieces are 1 to 17 bytes long: switches 16 gives 17, switches 17 gives 1 again. The cut
    // ignores character borders, so a multi-byte character may arrive in two pieces.
    const std::size_t piece = 1 + r.switches % 17;
    for (std::size_t at = 0; at < r.answer.size(); at += piece) {
        const std::string_view p = r.answer.substr(at, piece);
        if (watch.take(p, r.draft, r.mode)) streamed += dashes.filter(p);
    }
    // Text the filter still holds back after the last piece comes out here, so the size check must
    // follow the flush.
    streamed += dashes.flush();
    fuzz::checkGrowth(streamed.size(), in);

    OutputGuard::RepairOptions options;
    options.mode = r.mode;
    options.isSelection = (r.switches & 1) != 0;
    // One number drives several choices: switches 5 means a selection, the emoji flag off,
    // imageGen for an AI prompt, and pieces of 6 bytes.
    if (r.mode == RewriteMode::aiPrompt) options.surface = (r.switches & 4) ? SurfaceKind::imageGen : SurfaceKind::textChat;
    // Starts again from the whole answer and not from the streamed text.
    const std::string cleaned = OutputGuard::strippingAddedEmoji(r.draft, r.answer, (r.switches & 2) != 0);
    fuzz::checkGrowth(cleaned.size(), in);
    std::string repaired = OutputGuard::repairingDetails(r.draft, cleaned, options);
    fuzz::checkGrowth(repaired.size(), in);
    repaired = OutputGuard::restoringReferences(r.draft, repaired);
    fuzz::checkGrowth(repaired.size(), in);
    repaired = OutputGuard::restoringDroppedMentions(r.draft, repaired).text;
    fuzz::checkGrowth(repaired.size(), in);
    const auto instruction = OutputGuard::fidelityInstruction(r.draft, repaired, "", r.mode, options.surface,
                                                              std::string("English"), Formality::neutral);
    if (instruction) fuzz::checkGrowth(instruction->size(), in, 8, 16384);
    return 0;
}
