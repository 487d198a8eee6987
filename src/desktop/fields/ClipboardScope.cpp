#include "desktop/fields/ClipboardScope.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/foundation/Log.h"
#include "platform/Keys.h"
#include "platform/MainQueue.h"

namespace scrivlet {

struct ClipboardScope::Token {};

// The user's selection as it was saved (none when nobody had selected anything), and how often
// it had changed hands by then.
struct ClipboardScope::Selection {
    std::optional<std::string> text;
    std::int64_t count = 0;
};

namespace {

// A scope between stash() and restore(): the program may have put its own text on the clipboard
// already. `userCount` is the change count the user's clipboard had when it was saved (none when
// the snapshot was taken over from an earlier scope, the clipboard then holding the program's).
struct Open {
    std::shared_ptr<ClipboardScope::Token> token;
    std::shared_ptr<const ClipboardScope::Snapshot> saved;
    std::optional<std::int64_t> userCount;
    std::shared_ptr<const ClipboardScope::Selection> selection;
};

// The one lock of all scopes; the scopes between stash() and restore(), oldest first; and the
// scope whose restore is scheduled, with its snapshot and the change count the program's own
// write left.
struct Pending {
    std::mutex mutex;
    std::vector<Open> open;
    std::shared_ptr<ClipboardScope::Token> token;
    std::shared_ptr<const ClipboardScope::Snapshot> saved;
    std::int64_t ownCount = 0;
    std::optional<std::string> ownText;  // the plain text of that write, when it was the program's
    std::shared_ptr<const ClipboardScope::Selection> selection;
    std::int64_t selectionOwnCount = 0;
    // The program's own last write in the operation under way (none before it writes, as on a
    // copy path, where the clipboard is the other application's answer): what it wrote and the
    // change count the write left. Anything after that count is someone else's copy.
    struct OwnWrite {
        std::int64_t count = 0;
        std::shared_ptr<const ClipboardScope::Snapshot> items;
    };
    std::optional<OwnWrite> own;
    // The clipboard as the program last knew it in the operation under way: the user's as it was
    // saved, the target application's answer to the program's copy key, or the program's own
    // write; the change count it had then and its plain text. A change after that count is
    // another program's copy, unless the clipboard still holds that text (a clipboard manager
    // taking it over).
    struct Known {
        std::int64_t count = 0;
        std::optional<std::string> text;
    };
    std::optional<Known> known;
    // After a copy key the application did not answer in time: the field's text, squashed
    // (squashed()). Its answer may still land, and a clipboard whose words are found there is that
    // answer, the program's doing, until the operation's clipboard is put back.
    std::optional<std::string> lateFrom;
};

Pending& pending() {
    static auto* p = new Pending;
    return *p;
}

void forget(Pending& p, const std::shared_ptr<ClipboardScope::Token>& token) {
    std::erase_if(p.open, [&](const Open& o) { return o.token == token; });
}

void replaceWith(platform::Pasteboard& pasteboard, const std::shared_ptr<const ClipboardScope::Snapshot>& snapshot) {
    pasteboard.putBack(snapshot);
    // Where a clipboard manager runs, it keeps a copy from now on: the user's clipboard outlives
    // this process however it ends.
    pasteboard.saveToManager();
}

// Puts the user's selection back when the program's write replaced it (a select-all selects) and
// nobody selected anything since.
void putBackSelection(platform::Pasteboard& pasteboard, const ClipboardScope::Selection* selection,
                      std::int64_t ownCount) {
    if (!selection || !selection->text || selection->count == ownCount) return;
    if (!pasteboard.putBackSelection(*selection->text, ownCount)) return;
    Log::line("  clipboard: the user's selection is put back");
}

// The plain text of the program's own write, if it had one.
std::optional<std::string> plainOf(const ClipboardScope::Snapshot& items) {
    for (const auto& item : items)
        for (const auto& [type, bytes] : item)
            if (type == platform::PasteboardType::plainText) return std::string(bytes.begin(), bytes.end());
    return std::nullopt;
}

// Text as the clipboard's one item of plain text; no item for none.
ClipboardScope::Snapshot plainItems(const std::optional<std::string>& text) {
    if (!text) return {};
    return {{{std::string(platform::PasteboardType::plainText), {text->begin(), text->end()}}}};
}

// Text without its blanks and embedded objects: a copy of a field's words and the field's own text
// differ in their line breaks and in the objects an editor shows as U+FFFC.
std::string squashed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') continue;
        if (text.compare(i, 3, "\xEF\xBF\xBC") == 0 || text.compare(i, 2, "\xC2\xA0") == 0) {
            i += text[i] == '\xEF' ? 2 : 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Whether the clipboard now holds the late answer to a copy key the application did not answer
// in time: words of the field it was pressed in.
bool holdsLateAnswer(platform::Pasteboard& pasteboard, const std::optional<std::string>& lateFrom) {
    if (!lateFrom) return false;
    const auto text = pasteboard.string(platform::PasteboardType::plainText);
    if (!text) return false;
    const std::string words = squashed(*text);
    return !words.empty() && lateFrom->find(words) != std::string::npos;
}

// Whether the clipboard still holds the program's own write: nobody took it since, or whoever did
// (a clipboard manager that takes over every new clipboard) holds the same text.
bool stillOwn(platform::Pasteboard& pasteboard, std::int64_t ownCount, const std::optional<std::string>& ownText,
              bool askTheDesktop) {
    if (pasteboard.changeCount() == ownCount && (!askTheDesktop || pasteboard.ownsClipboard().value_or(true))) return true;
    return ownText && pasteboard.string(platform::PasteboardType::plainText) == *ownText;
}

// Another program's copy is what the user has now: it is what goes back afterwards.
void keepAsNewer(Pending& p, platform::Pasteboard& pasteboard, std::shared_ptr<const ClipboardScope::Snapshot> newer) {
    for (auto& open : p.open) {
        open.saved = newer;
        open.userCount.reset();  // from here on the program may write over it
    }
    pasteboard.keepAfterAnyEnd(std::move(newer));
}

// When another program copied since the program last knew the clipboard, that copy is what the
// user has now: it becomes what goes back afterwards, whatever the program or the application
// puts there next. True when it did.
bool keepNewerCopy(Pending& p, platform::Pasteboard& pasteboard) {
    if (!p.known || p.open.empty() || pasteboard.sealed()) return false;
    // While the clipboard holds the program's own write, the desktop is asked who owns it: its
    // notice of a new owner, which moves the count, may still be on its way.
    if (stillOwn(pasteboard, p.known->count, p.known->text, p.own.has_value())) return false;
    const auto count = pasteboard.changeCount();
    if (holdsLateAnswer(pasteboard, p.lateFrom)) {
        Log::line("  clipboard: the application answered an earlier copy key late — its answer is the program's doing");
        p.known = Pending::Known{count, pasteboard.string(platform::PasteboardType::plainText)};
        return false;
    }
    keepAsNewer(p, pasteboard, pasteboard.snapshot());
    p.known = Pending::Known{count, std::nullopt};
    return true;
}

// Puts the program's items on the clipboard, never over a copy another program made since the
// program last knew it: that copy is kept first (keepNewerCopy()), and the write is made only
// while the clipboard is still as it was looked at, so a copy landing between the look and the
// write is kept in turn. True when a newer copy was kept.
bool writeOwn(Pending& p, platform::Pasteboard& pasteboard, std::shared_ptr<const ClipboardScope::Snapshot> items) {
    bool kept = false, written = false;
    for (int look = 0; look < 3 && !written; ++look) {
        const auto seen = pasteboard.changeCount();
        kept = keepNewerCopy(p, pasteboard) || kept;
        written = pasteboard.replaceSharedUnlessChanged(items, seen);
    }
    // Copies that keep coming: the last one kept went back, the write goes on.
    if (!written) pasteboard.replaceShared(items);
    const auto count = pasteboard.changeCount();
    p.known = Pending::Known{count, plainOf(*items)};
    p.own = Pending::OwnWrite{count, std::move(items)};
    return kept;
}

// Puts the snapshot back unless something newer was copied since the program's own write: a
// copy or cut the user made meanwhile wins over the older clipboard. The look and the write are
// one step (putBackUnlessChanged()): a copy made at the very moment the snapshot goes back is
// either refused the put-back or made after it, and stays either way.
void putBack(platform::Pasteboard& pasteboard, const std::shared_ptr<const ClipboardScope::Snapshot>& snapshot,
             std::int64_t ownCount, const std::optional<std::string>& ownText,
             const std::optional<std::string>& lateFrom = std::nullopt) {
    if (!snapshot || snapshot->empty()) return;
    bool written = pasteboard.putBackUnlessChanged(snapshot, ownCount);
    if (!written && holdsLateAnswer(pasteboard, lateFrom)) {
        // The application's late answer to the program's copy key is the program's doing too.
        const auto seen = pasteboard.changeCount();
        written = holdsLateAnswer(pasteboard, lateFrom) && pasteboard.putBackUnlessChanged(snapshot, seen);
    }
    if (!written && ownText) {
        // Whoever took the clipboard may be a clipboard manager holding the program's own text:
        // that is still the program's write, put back over as long as it is what was read.
        const auto seen = pasteboard.changeCount();
        written = pasteboard.string(platform::PasteboardType::plainText) == *ownText &&
                  pasteboard.putBackUnlessChanged(snapshot, seen);
    }
    if (!written) {
        Log::line("  clipboard: something newer was copied meanwhile — it stays, the saved clipboard is not put back");
        return;
    }
    pasteboard.saveToManager();
    Log::line("  clipboard: the saved clipboard is put back");
}

// Takes what is pending off the list and puts it back on `pasteboard`.
void restorePending(platform::Pasteboard& pasteboard) {
    auto& p = pending();
    std::optional<Open> open;
    std::shared_ptr<const ClipboardScope::Snapshot> scheduled;
    std::shared_ptr<const ClipboardScope::Selection> selection;
    std::int64_t ownCount = 0, selectionOwnCount = 0;
    std::optional<std::string> ownText;
    {
        std::lock_guard lock(p.mutex);
        if (!p.open.empty()) open = p.open.front();
        p.open.clear();
        scheduled = std::move(p.saved);
        selection = std::move(p.selection);
        ownCount = p.ownCount;
        ownText = p.ownText;
        selectionOwnCount = p.selectionOwnCount;
        p.token.reset();
        p.lateFrom.reset();
    }
    if (open) {
        // A write was under way: whatever changed the clipboard or the selection since they were
        // saved was the program's own doing, so only what is untouched is left as it is.
        if (open->selection) putBackSelection(pasteboard, open->selection.get(), pasteboard.selectionChangeCount());
        if (open->saved->empty() || (open->userCount && pasteboard.changeCount() == *open->userCount)) return;
        Log::line("  clipboard: ending in the middle of a write — the saved clipboard is put back");
        replaceWith(pasteboard, open->saved);
        return;
    }
    if (scheduled) putBack(pasteboard, scheduled, ownCount, ownText);
    putBackSelection(pasteboard, selection.get(), selectionOwnCount);
}

}  // namespace

ClipboardScope::ClipboardScope()
    : token_(std::make_shared<Token>()), saved_(std::make_shared<const Snapshot>()) {}

ClipboardScope::~ClipboardScope() {
    auto& p = pending();
    std::lock_guard lock(p.mutex);
    forget(p, token_);
}

void ClipboardScope::stash() {
    auto pasteboard = platform::Pasteboard::current();
    auto& p = pending();
    std::lock_guard lock(p.mutex);
    forget(p, token_);
    if (pasteboard->sealed()) return;  // the program ends: nothing it writes lands any more
    p.own.reset();  // a new operation: nothing of it is on the clipboard yet
    p.known.reset();
    // A scheduled restore is taken over while the clipboard still holds what that scope wrote;
    // once someone copied since, the clipboard is theirs and is saved as it is now.
    if (p.token && pasteboard->changeCount() == p.ownCount) {
        saved_ = p.saved;
        selection_ = p.selection;
        p.token.reset();
        p.saved.reset();
        p.selection.reset();
        p.open.push_back({token_, saved_, std::nullopt, selection_});
        p.known = Pending::Known{p.ownCount, p.ownText};
        Log::line("  clipboard: took over an earlier scope's pending restore");
        return;
    }
    const auto count = pasteboard->changeCount();
    saved_ = pasteboard->snapshot();
    // From here on the program may own the clipboard with its own text: should it be killed
    // before the snapshot goes back, the snapshot still does.
    pasteboard->keepAfterAnyEnd(saved_);
    const auto selectionCount = pasteboard->selectionChangeCount();
    selection_ = std::make_shared<const Selection>(Selection{pasteboard->selectionText(), selectionCount});
    p.open.push_back({token_, saved_, count, selection_});
    p.known = Pending::Known{count, std::nullopt};
}

void ClipboardScope::write(Snapshot items) {
    auto pasteboard = platform::Pasteboard::current();
    auto& p = pending();
    std::lock_guard lock(p.mutex);
    if (writeOwn(p, *pasteboard, std::make_shared<const Snapshot>(std::move(items))))
        Log::line("  clipboard: another program copied before the program's own write — its copy goes back afterwards");
}

void ClipboardScope::beforeCopyKey() {
    auto pasteboard = platform::Pasteboard::current();
    auto& p = pending();
    std::lock_guard lock(p.mutex);
    if (keepNewerCopy(p, *pasteboard))
        Log::line("  clipboard: another program copied before the copy key — its copy goes back afterwards");
}

void ClipboardScope::answered(std::int64_t count, std::optional<std::string> text) {
    auto& p = pending();
    std::lock_guard lock(p.mutex);
    if (p.open.empty()) return;
    // A copy asked for after the program's own write (a check of what went in) is the program's
    // doing as much as the write was: the saved clipboard goes back over it just the same.
    if (p.own) p.own = Pending::OwnWrite{count, std::make_shared<const ClipboardScope::Snapshot>(plainItems(text))};
    p.known = Pending::Known{count, std::move(text)};
}

void ClipboardScope::answeredAgain(std::int64_t count, std::optional<std::string> text, Snapshot held,
                                   const std::optional<std::string>& first) {
    // A clipboard manager's copy of the answer holds the same text.
    std::optional<Snapshot> newer;
    if (!held.empty() && plainOf(held) != text) newer = std::move(held);
    else if (first && first != text) newer = plainItems(first);
    if (newer) {
        auto pasteboard = platform::Pasteboard::current();
        auto& p = pending();
        std::lock_guard lock(p.mutex);
        if (!p.open.empty() && !pasteboard->sealed()) {
            keepAsNewer(p, *pasteboard, std::make_shared<const Snapshot>(std::move(*newer)));
            Log::line("  clipboard: another program copied as the application answered the copy key — its copy goes back afterwards");
        }
    }
    answered(count, std::move(text));
}

void ClipboardScope::notAnswered() {
    auto pasteboard = platform::Pasteboard::current();
    auto& p = pending();
    std::lock_guard lock(p.mutex);
    keepNewerCopy(p, *pasteboard);
}

bool ClipboardScope::takenSinceOwnWrite() {
    auto pasteboard = platform::Pasteboard::current();
    auto& p = pending();
    std::lock_guard lock(p.mutex);
    return p.own && !pasteboard->sealed() && !stillOwn(*pasteboard, p.own->count, plainOf(*p.own->items), true);
}

void ClipboardScope::beforePaste() {
    auto pasteboard = platform::Pasteboard::current();
    auto& p = pending();
    std::lock_guard lock(p.mutex);
    // The desktop is asked who owns the clipboard where it can tell: its notice of a new owner,
    // which moves the count, may still be on its way.
    if (!p.own || pasteboard->sealed() || stillOwn(*pasteboard, p.own->count, plainOf(*p.own->items), true)) return;
    // Something replaced the program's own write. Another program's copy is what the user has
    // now: it is what goes back afterwards, and the paste carries the program's own text, staged
    // again.
    if (writeOwn(p, *pasteboard, p.own->items))
        Log::line("  clipboard: another program copied during the write — its copy goes back afterwards, the rewrite is staged again");
    else
        Log::line("  clipboard: the rewrite is staged again before the paste");
}

namespace {

// Schedules the put-back of the open scope `token` (its snapshot and the user's selection) after
// the delay: it leaves the open list and becomes the one scheduled restore. `saved` becomes the
// snapshot a newer copy taken during the write put in its place, if any. Called under no lock.
void scheduleRestore(const std::shared_ptr<ClipboardScope::Token>& token,
                     std::shared_ptr<const ClipboardScope::Snapshot>& saved,
                     std::shared_ptr<const ClipboardScope::Selection> selection, platform::Seconds after) {
    auto pasteboard = platform::Pasteboard::current();
    const auto selectionOwnCount = pasteboard->selectionChangeCount();
    auto& p = pending();
    {
        std::lock_guard lock(p.mutex);
        // A newer copy taken during the write replaced what this scope saved.
        for (const auto& open : p.open)
            if (open.token == token) saved = open.saved;
        // What the program wrote last (the staged text, or else the copy it asked for) is what
        // may be replaced; anything after it is someone else's.
        const auto ownCount = p.own ? p.own->count : pasteboard->changeCount();
        p.ownText = p.own ? plainOf(*p.own->items) : std::nullopt;
        p.own.reset();
        p.known.reset();
        forget(p, token);
        if (pasteboard->sealed()) return;  // what was pending went back as the program ended
        p.token = token;
        p.saved = saved;
        p.ownCount = ownCount;
        p.selection = std::move(selection);
        p.selectionOwnCount = selectionOwnCount;
    }
    platform::MainQueue::current().postAfter(after, [token] {
        auto& p = pending();
        std::shared_ptr<const ClipboardScope::Snapshot> snapshot;
        std::shared_ptr<const ClipboardScope::Selection> selection;
        std::int64_t ownCount = 0, selectionOwnCount = 0;
        std::optional<std::string> ownText, lateFrom;
        {
            std::lock_guard lock(p.mutex);
            if (p.token != token) return;
            p.token.reset();
            snapshot = std::move(p.saved);
            selection = std::move(p.selection);
            ownCount = p.ownCount;
            ownText = p.ownText;
            selectionOwnCount = p.selectionOwnCount;
            if (p.open.empty()) lateFrom = std::exchange(p.lateFrom, std::nullopt);
        }
        auto pasteboard = platform::Pasteboard::current();
        putBack(*pasteboard, snapshot, ownCount, ownText, lateFrom);
        putBackSelection(*pasteboard, selection.get(), selectionOwnCount);
    });
}

}  // namespace

void ClipboardScope::restore(platform::Seconds after) { scheduleRestore(token_, saved_, selection_, after); }

void ClipboardScope::restoreOpen(platform::Seconds after) {
    std::optional<Open> innermost;
    {
        auto& p = pending();
        std::lock_guard lock(p.mutex);
        if (!p.open.empty()) innermost = p.open.back();
    }
    if (innermost) scheduleRestore(innermost->token, innermost->saved, innermost->selection, after);
}

void ClipboardScope::awaitLateAnswer(std::string_view fieldText) {
    auto& p = pending();
    std::lock_guard lock(p.mutex);
    if (p.open.empty()) return;
    p.lateFrom = squashed(fieldText);
}

bool ClipboardScope::hasPending() {
    auto& p = pending();
    std::lock_guard lock(p.mutex);
    return p.token != nullptr || !p.open.empty();
}

void ClipboardScope::restoreNow() { restorePending(*platform::Pasteboard::current()); }

void ClipboardScope::end() {
    platform::KeyPoster::install(nullptr);
    auto pasteboard = platform::Pasteboard::current();
    pasteboard->seal();
    restorePending(*pasteboard);
}

void ClipboardScope::settle(platform::Seconds turning) {
    auto& queue = platform::MainQueue::current();
    auto& clock = platform::Clock::current();
    const auto until = clock.monotonic() + std::chrono::duration_cast<platform::MonoTime::duration>(turning);
    while (hasPending() && clock.monotonic() < until) queue.runFor(platform::Seconds(0.02));
    restoreNow();
}

}  // namespace scrivlet
