#pragma once
// What the write paths share and nobody else needs: the field's element, the clock, key presses
// and the give-back that leaves a text on the clipboard for the user.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "core/formats/WriteResults.h"
#include "core/foundation/Models.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/SyntheticKeys.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"

namespace scrivlet {
class ClipboardScope;
}

namespace scrivlet::TextWriter::detail {

// A quoted thread is probed by its first characters; fields are read back up to this many.
inline constexpr std::size_t kThreadProbe = 120;
inline constexpr std::size_t kReadLimit = 8000;

inline void pause(double seconds) { platform::Clock::current().sleep(platform::Seconds(seconds)); }
inline platform::MonoTime now() { return platform::Clock::current().monotonic(); }
inline double since(platform::MonoTime start) { return platform::Seconds(now() - start).count(); }

// ⌘A (noted in the trail), ⌘V (quiet), Delete (noted) and the plain keys the paths press.
void selectAll(std::source_location from = std::source_location::current());
void paste();
// Waits until the desktop's selection has not changed for a quarter of a second, at most 1.5 s:
// an editor tells of its selection a moment after it changed.
void awaitSelectionSettled();
void press(Keys::Code code, Keys::Modifiers modifiers = {});

// Whether the element is one paragraph of a document: a text object inside another text object,
// as a word processor shows each paragraph of its page. There select-all takes the whole
// document, not the paragraph that was read, so a write or an undo selects the paragraph alone.
bool isDocumentParagraph(const platform::AXElement& element);
// Whether the kind writes its draft over the draft's own range alone (a selection, or the user's
// part of a reply selected where it stands), so that what lies outside that range is the field's
// rest; otherwise the draft is found by its text, or the field is written whole.
bool writesOverItsRange(const Composer& composer);
// Selects the field's whole text for a paste: select-all and up to `settle` seconds for it to
// take (cut short once the field reports a selection covering `expected`, or its text), unless the field is one paragraph of a document, or the select-all reached past it (another
// text object beside it reports a selection): then the field's own text selection is set over
// all of its text instead. False, with nothing left selected beyond the field, when that
// selection did not take or the field does not read as `expected` (when given): nothing may be
// pasted then.
bool selectWholeField(const platform::AXElement& element, double settle, std::optional<std::string_view> expected);

inline std::optional<std::int32_t> pidOf(const std::optional<WriteTarget>& target) {
    return target ? std::optional<std::int32_t>(target->pid) : std::nullopt;
}
// Whether keys may go to the target now, without a log line: no target, or it is the frontmost
// application and, given the field's element, the application's focused window is the field's
// own (when both windows read). Asked right before every key burst, since another application or
// window can come forward during any wait between two bursts.
bool targetInFront(const std::optional<WriteTarget>& target, const platform::AXElement& element = {});
// The target is in front and its focused element is the element: a key such as the undo goes
// to it and to nothing else. Without a target, true.
bool focusedIn(const std::optional<WriteTarget>& target, const platform::AXElement& element);
// The same as a last check before keys: logs and throws WriteException(WriteError::appChanged)
// when it does not hold, first putting back the clipboard `scope` already took, 0.1 s later.
void requireInFront(const std::optional<WriteTarget>& target, const platform::AXElement& element,
                    ClipboardScope* scope = nullptr);

// Refuses to write over a field the user changed since the rewrite was asked for: logs the two
// lengths (in characters), leaves the rewrite's plain text on the clipboard for the user (no
// scope: it stays there) and throws WriteException(WriteFailure::fieldChanged()).
[[noreturn]] void refuseChangedField(std::string_view text, std::string_view was, std::string_view now);

// Sends no key to a terminal where they would reach something other than the text to replace:
// logs `why`, leaves the rewrite on the clipboard (no scope: it stays there) and throws
// WriteException(WriteFailure::keysWithheld(why)).
[[noreturn]] void withholdKeys(std::string_view rewrite, std::string_view why);

// Leaves the text on the clipboard for 30 s with the log line, then puts the user's clipboard
// back (taking over any restore still pending, so the user's own items come back).
void giveBack(std::string_view text, std::string_view logLine);

// The field's current value as the composer was read: a leading placeholder stripped.
std::optional<std::string> liveValue(const platform::AXElement& element, const Composer& composer);

// Whether the application's focused element (`focused`, as just read) is elsewhere than the
// composer: not the composer's element nor inside it, and holding nothing of the draft.
bool focusMovedAway(const platform::AXElement& element, const platform::AXElement& focused, std::string_view draft);
// Selects `words` in a block of a field from `at` (UTF-16) in its own text: the caret put there
// through the block's text, then character steps proven by copying (an editor may answer a range
// set that way and take it only later, or never). The copy, or none.
std::optional<std::string> selectInBlock(const platform::AXElement& block, std::size_t at, std::string_view words,
                                         const std::optional<WriteTarget>& target, const platform::AXElement& element,
                                         ClipboardScope& scope);

// A copy that proves where the selection stands after the program's own steps: the copy key
// after them, answered in the application's own time. A busy application may answer well after
// the copy key's usual wait; a step taken before it answered would go one step too far (and its
// late answer would read as another program's copy), so the wait ends only when it answers or
// after kStepCopyCeiling seconds.
inline constexpr double kStepCopyCeiling = 5.0;
std::optional<std::string> copyAfterSteps();

// A browser's editor whose select-all began in a list's item keeps that item, emptied, below what
// it pasted: the text written gains an empty bullet. The caret stands at the end of the pasted
// words, just above it: a step right into it and a Delete there join it into the last written
// line (a Delete forward from above does not reach into another list). True when the field then
// reads as `written`, or held nothing stray (or only what `before`, the field's text before the
// paste, ended with too); false when an emptied block stays.
bool dropStrayEmptyBlock(std::string_view written, std::string_view before, const Composer& composer,
                         const platform::AXElement& element);

// The lines of a text (pieces between line feeds) that hold more than white space; at least 1:
// how many paragraphs ⇧⌥↓ must take in to select it from the top.
int filledLines(std::string_view text);
// Where the user's own part of a reply stands in the field's text it was read from: the byte
// range of `selectedRange` when the composer carries it, else the draft's first occurrence.
struct ReplyPart {
    std::string before;  // the field's text above the user's part, as it was read
    std::string after;   // and below it
};
std::optional<ReplyPart> replyPart(const Composer& composer, std::string_view full, std::string_view draft);
// Selects exactly the user's part of a reply between `before` and `after` by the editor's own
// paragraph keys and proves it by copying: from the top of the field down over the part, or, when
// something stands above it, from the end up over the part and what is below it, then down over
// the part alone. The keys are counted by where the editor stops (some stop at empty paragraphs
// too), not by the lines of the text. Answers the copied selection, or none (the caret may have
// moved, nothing else) after logging why.
std::optional<std::string> selectReplyPart(std::string_view part, const ReplyPart& around,
                                           const std::optional<WriteTarget>& target, const platform::AXElement& element,
                                           ClipboardScope& scope);
// The field's text read as the composer's text was read: its value, or its text gathered from
// its objects and blocks.
std::optional<std::string> readAsRead(const platform::AXElement& element, const Composer& composer);
// Whether the field's text reads as the part between `around`, exactly outside it.
std::optional<std::string> middleOf(std::string_view now, const ReplyPart& around);

// Web mail keeps each line of the user's part in a division of its own, beside a bare line break
// before the quote: a paste over several divisions takes that break with it, or unwraps or wraps
// the divisions, which no read of the tree shows. So lines of divisions are written one at a time
// inside their own divisions when the part keeps its number of lines: each division's words
// selected through its own text and pasted over as inline HTML. The application's own HTML (a
// copy of the whole field) must then be the same outside the lines as before; else the pastes are
// taken back with the application's own undo. `notLines` when the part is not such lines or the
// field's copy gives no HTML (nothing was written); `takenBack` when the field is as it was again; `left` when it could not be brought
// back (the caller puts it back its own way).
enum class LinesWritten { notLines, written, takenBack, left };
LinesWritten writeLines(const Composer& composer, const platform::AXElement& element, std::string_view now,
                        std::string_view to, std::string_view toHtml, const std::optional<WriteTarget>& target,
                        ClipboardScope& scope);

// A selection grown a paragraph at a time can end past the last paragraph's break, at the start
// of the block below it (as the mail client's ⇧⌥↓ does): a paste of blocks there merges that block
// into the pasted ones. While the copied selection ends with a break, one ⇧← takes it out (an
// empty line below the part is a second break), copied again each time; a step that took a word
// is stepped forward again. At most three steps.
void keepNextBlockOut(std::string_view copied);
// The HTML to paste over a reply's selected paragraphs: over one paragraph its last block goes as
// bare words, pasted over that paragraph's words inside it; over several, the paste replaces
// whole paragraphs, and every line goes as a block of its own (bare words after the blocks would
// land outside any paragraph, beside the quote); lines of divisions keep the last one bare.
std::string replyPasteHTML(const std::string& html, std::string_view selected);

// What a revert did, for the write paths that must know whether the original is already on the
// clipboard.
struct RevertOutcome {
    bool restored = false;
    bool leftOnClipboard = false;
    bool appLeft = false;     // a frontmost check stopped it
    bool focusMoved = false;  // the focus check stopped it: another element of the application has the focus
};
// Whether a write path stopped because its application (or its window) left the front.
bool stoppedByAppChange(const WriteException& e);
RevertOutcome revertDetailed(std::string_view original, const Composer& composer, const std::optional<WriteTarget>& target);
// The revert of a terminal program's input line: the line it holds now is cleared and the
// original typed back, as the rewrite was written.
RevertOutcome revertTUILine(std::string_view original, const Composer& composer, const std::optional<WriteTarget>& target);
// The revert of a terminal selection rewritten in place: the typed line goes back to the draft.
RevertOutcome revertTerminalSelection(const Composer& composer, const std::optional<WriteTarget>& target);

// After a paste that did not verify: revert when the field no longer holds the draft, leave it
// when it does, and give `giveBackText` back on the clipboard when it cannot be read.
void afterUnverifiedPaste(const platform::AXElement& element, const Composer& composer,
                          const std::optional<WriteTarget>& target, std::string_view draft, std::string_view original,
                          std::string_view giveBackText);

}  // namespace scrivlet::TextWriter::detail
