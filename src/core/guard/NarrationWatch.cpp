#include "core/guard/NarrationWatch.h"

#include "core/guard/Commentary.h"

namespace scrivlet::OutputGuard {

bool NarrationWatch::take(std::string_view piece, std::string_view draft, std::optional<RewriteMode> mode) {
    if (tripped) return false;
    seen.append(piece);
    // Both tests start over on the whole stream so far: a phrase may straddle two pieces.
    if (looksLikeCommentary(seen, draft) || tooLongForDraft(seen, draft, mode)) {
        tripped = true;
        return false;
    }
    return true;
}

}  // namespace scrivlet::OutputGuard
