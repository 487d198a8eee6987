#include "core/guard/NarrationWatch.h"

#include <algorithm>

#include "core/guard/Commentary.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

// The offset at which a trailing UTF-8 sequence that the next piece may still complete starts
// (the text's size when there is none). The bytes from there wait for the next piece, so every
// scalar is decoded as it is in the whole text.
std::size_t unfinishedTail(std::string_view s) {
    const std::size_t n = s.size();
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto b = static_cast<unsigned char>(s[n - back]);
        if (b < 0x80) return n;
        if (b < 0xC0) continue;  // a continuation byte: look further back for its lead
        const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        return back < need ? n - back : n;
    }
    return n;
}

const std::size_t longestMarker = [] {
    std::size_t n = 0;
    for (std::string_view m : narrationMarkers) n = std::max(n, m.size());
    return n;
}();

}  // namespace

// The stream is read once: each piece's new text is lower-cased and counted as it arrives, and
// only the stretch where a phrase could newly have appeared is searched. Lower-casing is
// per character except for a final sigma, and the phrases are ASCII, so the pieces' lower-cased
// text holds a phrase exactly when the whole answer's does; a phrase already in the stream was
// in the draft (else the watch would have tripped), so only new occurrences can trip it.
bool NarrationWatch::take(std::string_view piece, std::string_view draft, std::optional<RewriteMode> mode) {
    if (tripped) return false;
    if (!draftRead_ || draft.data() != draftData_ || draft.size() != draftSize_) {
        draftRead_ = true;
        draftData_ = draft.data();
        draftSize_ = draft.size();
        loweredDraft_ = text::lower(draft);
        draftWords_ = wordCount(draft);
    }
    seen.append(piece);
    const std::size_t searchFrom = lowered_.size() >= longestMarker ? lowered_.size() - longestMarker + 1 : 0;
    const std::size_t end = unfinishedTail(seen);
    if (end > done_) {
        const std::string_view fresh = std::string_view(seen).substr(done_, end - done_);
        lowered_ += text::lower(fresh);
        words_ += wordCount(fresh, inWord_);
        done_ = end;
    }
    const std::string_view window = std::string_view(lowered_).substr(std::min(searchFrom, lowered_.size()));
    const bool commentary = std::any_of(narrationMarkers.begin(), narrationMarkers.end(), [&](std::string_view m) {
        return text::contains(window, m) && !text::contains(loweredDraft_, m);
    });
    // An unfinished sequence at the end reads as one more non-space character.
    const std::size_t words = words_ + (done_ < seen.size() && !inWord_ ? 1 : 0);
    if (commentary || tooLongForDraft(words, draftWords_, mode)) {
        tripped = true;
        return false;
    }
    return true;
}

}  // namespace scrivlet::OutputGuard
