#pragma once
// The watch over one streamed answer: it stops taking pieces as soon as the stream reads like
// commentary about the draft, or grows too long for a short chat draft, so that a wrong answer
// never reaches the field before the guard has seen the whole of it. The session makes a new
// watch for every run; once tripped it stays tripped, and the guard then treats the answer as
// commentary without testing it again.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/Enums.h"

namespace scrivlet::OutputGuard {

class NarrationWatch final {
public:
    std::string seen;      // every piece accepted so far, concatenated
    bool tripped = false;  // never cleared

    // Takes one piece of the stream (after the session's run-token test). True when the piece
    // may go on to the dash filter and the writer; false when the watch is, or now becomes,
    // tripped, in which case the piece is dropped. The draft is the run's, the same text for
    // every piece: its readings are taken again only when it is a different string.
    bool take(std::string_view piece, std::string_view draft, std::optional<RewriteMode> mode);

private:
    // What the tests need of `seen`, kept up to date piece by piece, so that a long answer in
    // small pieces costs time in proportion to its length rather than to its square.
    std::string lowered_;       // the lower-cased text of seen[0, done_)
    std::size_t done_ = 0;      // seen's bytes taken in; the rest is an unfinished UTF-8 sequence
    std::size_t words_ = 0;     // runs of non-white-space in seen[0, done_)
    bool inWord_ = false;
    const char* draftData_ = nullptr;  // the draft the two readings below belong to
    std::size_t draftSize_ = 0;
    bool draftRead_ = false;
    std::string loweredDraft_;
    std::size_t draftWords_ = 0;
};

}  // namespace scrivlet::OutputGuard
