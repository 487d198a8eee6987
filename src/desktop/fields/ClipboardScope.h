#pragma once
// The user's clipboard, saved before the program copies or pastes through it and put back
// afterwards. One restore at most is pending in the whole process: a scope that stashes while an
// earlier scope's restore is still pending takes that restore over (the earlier one then does
// nothing), so overlapping operations end with the user's own clipboard, restored once.
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/Pasteboard.h"

namespace scrivlet {

class ClipboardScope {
public:
    using Snapshot = std::vector<platform::PasteboardItem>;

    ClipboardScope();
    // Saves every item and type of the pasteboard, byte for byte (or takes over the pending
    // restore's snapshot).
    void stash();
    // Puts the snapshot back on the main queue after the delay, unless a later scope takes the
    // restore over first, in one change of the pasteboard. An empty snapshot leaves the pasteboard
    // as it is then, and so does a pasteboard whose change count moved since this call: someone
    // copied something newer, and that is kept.
    void restore(platform::Seconds after);

    const Snapshot& saved() const { return *saved_; }
    // Whether a restore is scheduled and not yet done (read under the scopes' lock).
    static bool hasPending();
    // Runs the pending restore now, from any thread (when the program ends).
    static void restoreNow();
    // Before a short-lived mode returns, on the main thread: turns the main queue until no restore
    // is pending, at most `turning`, then runs any left (a long give-back) at once.
    static void settle(platform::Seconds turning);

    struct Token;

private:
    std::shared_ptr<Token> token_;                      // this scope's identity as the pending one
    std::shared_ptr<const Snapshot> saved_;
};

}  // namespace scrivlet
