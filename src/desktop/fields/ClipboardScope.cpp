#include "desktop/fields/ClipboardScope.h"

#include <chrono>
#include <mutex>

#include "core/foundation/Log.h"
#include "platform/MainQueue.h"

namespace scrivlet {

struct ClipboardScope::Token {};

namespace {

// The one lock of all scopes, and the scope whose restore is pending with its snapshot and the
// change count the program's own write left.
struct Pending {
    std::mutex mutex;
    std::shared_ptr<ClipboardScope::Token> token;
    std::shared_ptr<const ClipboardScope::Snapshot> saved;
    std::int64_t ownCount = 0;
};

Pending& pending() {
    static auto* p = new Pending;
    return *p;
}

// Puts the snapshot back unless something newer was copied since the program's own write: a
// copy or cut the user made meanwhile wins over the older clipboard.
void putBack(const ClipboardScope::Snapshot& snapshot, std::int64_t ownCount) {
    if (snapshot.empty()) return;
    auto pasteboard = platform::Pasteboard::current();
    if (pasteboard->changeCount() != ownCount) {
        Log::line("  clipboard: something newer was copied meanwhile — it stays, the saved clipboard is not put back");
        return;
    }
    pasteboard->replaceItems(snapshot);
    // Where a clipboard manager runs, it keeps a copy from now on: the user's clipboard outlives
    // this process however it ends.
    pasteboard->saveToManager();
}

}  // namespace

ClipboardScope::ClipboardScope()
    : token_(std::make_shared<Token>()), saved_(std::make_shared<const Snapshot>()) {}

void ClipboardScope::stash() {
    auto& p = pending();
    std::lock_guard lock(p.mutex);
    if (p.token) {
        saved_ = p.saved;
        p.token.reset();
        p.saved.reset();
        Log::line("  clipboard: took over an earlier scope's pending restore");
        return;
    }
    saved_ = std::make_shared<const Snapshot>(platform::Pasteboard::current()->items());
}

void ClipboardScope::restore(platform::Seconds after) {
    // What the program wrote last (the staged text, or the copy it asked for) is what may be
    // replaced; anything after it is someone else's.
    const auto ownCount = platform::Pasteboard::current()->changeCount();
    auto& p = pending();
    {
        std::lock_guard lock(p.mutex);
        p.token = token_;
        p.saved = saved_;
        p.ownCount = ownCount;
    }
    platform::MainQueue::current().postAfter(after, [token = token_] {
        auto& p = pending();
        std::shared_ptr<const Snapshot> snapshot;
        std::int64_t ownCount = 0;
        {
            std::lock_guard lock(p.mutex);
            if (p.token != token) return;
            p.token.reset();
            snapshot = std::move(p.saved);
            ownCount = p.ownCount;
        }
        putBack(*snapshot, ownCount);
    });
}

bool ClipboardScope::hasPending() {
    auto& p = pending();
    std::lock_guard lock(p.mutex);
    return p.token != nullptr;
}

void ClipboardScope::restoreNow() {
    auto& p = pending();
    std::shared_ptr<const Snapshot> snapshot;
    std::int64_t ownCount = 0;
    {
        std::lock_guard lock(p.mutex);
        if (!p.token) return;
        p.token.reset();
        snapshot = std::move(p.saved);
        ownCount = p.ownCount;
    }
    putBack(*snapshot, ownCount);
}

void ClipboardScope::settle(platform::Seconds turning) {
    auto& queue = platform::MainQueue::current();
    auto& clock = platform::Clock::current();
    const auto until = clock.monotonic() + std::chrono::duration_cast<platform::MonoTime::duration>(turning);
    while (hasPending() && clock.monotonic() < until) queue.runFor(platform::Seconds(0.02));
    restoreNow();
}

}  // namespace scrivlet
