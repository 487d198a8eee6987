#include "desktop/fields/ClipboardScope.h"

#include <mutex>

#include "core/foundation/Log.h"
#include "platform/MainQueue.h"

namespace scrivlet {

struct ClipboardScope::Token {};

namespace {

// The one lock of all scopes, and the scope whose restore is pending with its snapshot.
struct Pending {
    std::mutex mutex;
    std::shared_ptr<ClipboardScope::Token> token;
    std::shared_ptr<const ClipboardScope::Snapshot> saved;
};

Pending& pending() {
    static auto* p = new Pending;
    return *p;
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
    auto& p = pending();
    {
        std::lock_guard lock(p.mutex);
        p.token = token_;
        p.saved = saved_;
    }
    platform::MainQueue::current().postAfter(after, [token = token_, snapshot = saved_] {
        auto& p = pending();
        {
            std::lock_guard lock(p.mutex);
            if (p.token != token) return;
            p.token.reset();
            p.saved.reset();
        }
        if (snapshot->empty()) return;
        auto pasteboard = platform::Pasteboard::current();
        pasteboard->clear();
        pasteboard->writeItems(*snapshot);
    });
}

bool ClipboardScope::hasPending() {
    auto& p = pending();
    std::lock_guard lock(p.mutex);
    return p.token != nullptr;
}

}  // namespace scrivlet
