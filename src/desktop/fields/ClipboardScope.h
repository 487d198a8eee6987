#pragma once
// The user's clipboard, saved before the program copies or pastes through it and put back
// afterwards, and with it the user's selection where the desktop keeps one apart (X11's PRIMARY,
// which a select-all replaces), on the same rules. The saved clipboard is pending from the moment
// it is taken: however the program ends between taking it and putting it back (a signal, Quit, a
// logout), the user's clipboard comes back. One scheduled restore at most is pending in the whole
// process: a scope that stashes while an earlier scope's restore is still scheduled takes that
// restore over (the earlier one then does nothing), so overlapping operations end with the user's
// own clipboard, restored once.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Pasteboard.h"

namespace scrivlet {

class ClipboardScope {
public:
    using Snapshot = std::vector<platform::PasteboardItem>;

    ClipboardScope();
    // A scope that ends without restore() left the clipboard as it is on purpose (a rewrite
    // handed to the user there): its snapshot is no longer pending.
    ~ClipboardScope();
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;

    // Saves every item and type of the pasteboard, byte for byte (or takes over the scheduled
    // restore's snapshot). From here on the snapshot is pending.
    void stash();
    // Puts the snapshot back on the main queue after the delay, unless a later scope takes the
    // restore over first, in one change of the pasteboard. An empty snapshot leaves the pasteboard
    // as it is then, and so does a pasteboard whose change count moved since the program's own
    // last write (or, when it wrote nothing, since this call): someone copied something newer, and
    // that is kept.
    void restore(platform::Seconds after);

    // Puts the program's items on the clipboard for a paste, in one change. A copy another
    // program made since the program last knew the clipboard (the saved clipboard, the
    // application's answer to the copy key, the program's own last write) is never written over
    // unseen: it becomes what is put back afterwards.
    static void write(Snapshot items);
    // Right before the program's copy key: a copy another program made since is kept the same way
    // (the application's answer replaces it).
    static void beforeCopyKey();
    // The application answered the program's copy key: `text` is its answer, read while the change
    // count was `count` (after the program's own write, the program's doing, put back over like
    // the write).
    static void answered(std::int64_t count, std::optional<std::string> text);
    // The application answered the copy key when it was pressed once more, the first answer mixed
    // up with another program's copy: `held` is what the clipboard held between the two presses
    // and `first` the text the first press read. What of them is not the answer is that program's
    // copy and goes back afterwards: the whole of `held`, else the text the first press read (the
    // application answered over the rest). Then as answered().
    static void answeredAgain(std::int64_t count, std::optional<std::string> text, Snapshot held,
                              const std::optional<std::string>& first);
    // The application's answer could not be told from another program's copy: what the clipboard
    // holds is kept as the user's newest copy (it goes back afterwards), nothing as the program's.
    static void notAnswered();
    // The application did not answer the program's copy key in time, and its answer may still
    // land, holding words of `fieldText` (the text of the field the key went to). Until the
    // operation's clipboard is put back, a clipboard whose words are found in that text is taken
    // for that answer (the program's doing, put back over) and not for another program's copy.
    static void awaitLateAnswer(std::string_view fieldText);
    // Whether the clipboard changed hands since the program's own last write (not to a clipboard
    // manager holding the same text): a paste made since may have carried someone else's copy.
    static bool takenSinceOwnWrite();
    // Right before the paste key: when another program copied since the program's own write, its
    // copy becomes what is put back afterwards and the program's items go on the clipboard again,
    // so a paste never carries someone else's text and their copy is not lost.
    static void beforePaste();

    const Snapshot& saved() const { return *saved_; }
    // Whether a snapshot is pending: a scope between stash() and restore(), or a restore
    // scheduled and not yet done (read under the scopes' lock).
    static bool hasPending();
    // Puts the pending snapshot back now, from any thread: the oldest scope still between
    // stash() and restore() holds what the user had, else the scheduled restore.
    static void restoreNow();
    // A write refused midway with nothing of it left in the field (the user left the
    // application): the innermost scope still between stash() and restore() puts the user's
    // clipboard back after the delay, as its own restore() would. Nothing when no scope is open.
    static void restoreOpen(platform::Seconds after);
    // The program ends (a signal, Quit, a logout), from any thread: no key and no clipboard write
    // of a write still under way goes out any more (a paste now would put the user's clipboard
    // into the field), and the pending snapshot goes back.
    static void end();
    // Before a short-lived mode returns, on the main thread: turns the main queue until no restore
    // is pending, at most `turning`, then runs any left (a long give-back) at once.
    static void settle(platform::Seconds turning);

    struct Token;
    struct Selection;

private:
    std::shared_ptr<Token> token_;                      // this scope's identity in the pending list
    std::shared_ptr<const Snapshot> saved_;
    std::shared_ptr<const Selection> selection_;        // the user's selection (X11's PRIMARY)
};

}  // namespace scrivlet
