#pragma once
// Writing a finished rewrite into another application's field, verifying that it landed, and
// taking it back on request. Four paths: the whole field (anchored or word edits, the value set,
// select-all and a staged paste), a selection or the user's part of a reply above a quoted
// thread, the input line of a full-screen program in a terminal, and the undo.
//
// Every operation blocks its calling thread with bounded waits on Clock::current() (8 ms polls,
// 40 ms settles, 0.3 s and 0.9 s waits) and must not run on the main thread of the interactive
// program, which never waits for the write lock below. Every failure is thrown as
// WriteException, holding a WriteError or a WriteFailure. No synthetic key goes to an application
// that is no longer frontmost, and nothing is pasted over text not proven to be the draft.
//
// Units: edit offsets, selected ranges and the undo's stretch lengths are UTF-16; box lengths,
// Delete counts and excerpt lengths are characters (grapheme clusters).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/WordEdits.h"
#include "core/formats/WriteResults.h"
#include "core/foundation/Models.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Workspace.h"

namespace scrivlet::TextWriter {

// --- the write lock --------------------------------------------------------------------------

// One process-wide, re-entrant lock around every write and every revert, so an undo or a rerun
// never presses keys while a write is still pressing its own, and the staged rich-paste values
// (stagedHTML, stagedCustom) are set and read only by its holder. A waiting thread polls in 8 ms
// steps of Clock::current(), so a virtual clock keeps moving while it waits. A holder may hop to
// the main thread; the main thread itself never takes it.
class WriteLock {
public:
    WriteLock();
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    // Whether the calling thread holds the lock.
    static bool heldByCurrentThread();
};

// --- the dispatcher --------------------------------------------------------------------------

// Writes a finished rewrite by the path the composer calls for (a rich paste first staging its
// HTML and custom types, then the terminal input line, a paste over the draft only, a reply's
// fragment, a selection, or the whole field), under the write lock for the whole call.
// `knownOriginal` goes to the whole-field path.
Result write(std::string_view text, const Composer& composer, const std::optional<std::string>& knownOriginal,
             const std::optional<WriteTarget>& target);

// --- the whole field -------------------------------------------------------------------------

// Writes the rewrite over the whole field: anchored edits, word edits (at most 12), the value set,
// then select-all and a staged paste. `knownOriginal` is the field's text when the rewrite was
// asked for, when the caller knows it; the composer's draft otherwise.
Result replaceWholeField(std::string_view text, const Composer& composer, const std::optional<std::string>& knownOriginal,
                         const std::optional<WriteTarget>& target);

// Whether the draft holds something a whole-field write would lose, so the writer rebuilds the
// rewrite from word edits: soft line breaks (a chat composer), links, or a handle or channel.
bool rebuildsFromEdits(const Composer& composer, std::string_view original);

// Applies the edits from the last to the first, each through the accessibility selection and a
// one-edit paste (or a Delete), and checks that the field then reads as `expecting`. False when
// the application refused a selection, the target left the front, or the field reads otherwise;
// edits already made stay.
bool applyEdits(const std::vector<Edit>& edits, const platform::AXElement& element, const Composer& composer,
                const std::optional<WriteTarget>& target, std::string_view expecting);

// The seconds waited until the element's value is exactly the text; none after 0.3 s.
std::optional<double> awaitValue(const platform::AXElement& element, std::string_view expected);

// What a paste is compared against so that a paste that did nothing is not taken for one that
// landed: the field's text read before the paste's first key, and the text written. A hit counts
// only when the field's text then differs from `before` or equals `written`, both compared in the
// squashed form (OutputGuard::squashed: white space runs as one space; case, quotes and Markdown
// marks kept), so a rewrite that changes only capitals or marks still counts.
struct LandingBaseline {
    std::string before;
    std::string written;
};

// The element in which the needle shows (the given one or the application's focused element)
// within 0.9 s, or within 4 s while the field still reads as at the first look; none otherwise.
std::optional<platform::AXElement> awaitLanded(const platform::AXElement& element, std::string_view needle,
                                               ReadStrategy strategy, std::optional<std::int32_t> pid,
                                               const std::optional<LandingBaseline>& baseline = std::nullopt);
// awaitLanded() after a paste through the clipboard. When another program took the clipboard
// since the program's write, the application may have pasted that copy instead, even after the
// field showed the rewrite: the field is read again once it is still, and a copy it holds is
// pasted over once by `pasteOver`.
std::optional<platform::AXElement> awaitPasteLanded(const platform::AXElement& element, std::string_view needle,
                                                    ReadStrategy strategy, std::optional<std::int32_t> pid,
                                                    const std::optional<LandingBaseline>& baseline,
                                                    const std::function<std::optional<platform::AXElement>()>& pasteOver);
// A paste over a selection of a long value is verified in the stretch it went over alone: the
// value from a little before the selection to a little past it, read before the paste.
struct StretchLanding {
    Range16 selection;
    std::size_t margin = 0;  // UTF-16 units read on each side
    std::string before;
};
std::optional<StretchLanding> stretchLanding(const platform::AXElement& element, Range16 selection);
// awaitPasteLanded() for such a paste: the needle shows within the stretch the rewrite now fills
// and its margins, and the stretch no longer reads as before (or the rewrite is the draft).
std::optional<platform::AXElement> awaitStretchPasteLanded(const platform::AXElement& element, const StretchLanding& landing,
                                                           std::string_view rewrite,
                                                           const std::function<std::optional<platform::AXElement>()>& pasteOver);
// Whether the element's descendant text holds the needle within 0.9 s.
bool awaitDescendantText(const platform::AXElement& element, std::string_view needle);
// The values of the element's static-text descendants, each followed by one space (at most 1200
// elements, depth 14).
std::string collectDescendantText(const platform::AXElement& element);
// The three diagnostic lines of a write that did not verify (built only when the log is on).
void logUnverified(const platform::AXElement& element, std::string_view text, const std::optional<WriteTarget>& target);

// The field's text as a write path reads it back: "AXValue", or the descendant text; none when
// the field cannot be read at all.
std::optional<std::string> readField(const platform::AXElement& element, ReadStrategy strategy);

// --- a selection and a reply's top -----------------------------------------------------------

Result replaceSelection(std::string_view rewrite, const Composer& composer, const std::optional<WriteTarget>& target);
Result replaceReplyTop(std::string_view rewrite, const Composer& composer, const std::optional<WriteTarget>& target);
bool selectionStillHolds(std::string_view draft, const platform::AXElement& element, bool byCopy);
// Selects the draft in the element's value: at `at` when the value holds it there, else at its
// first occurrence.
bool reselect(std::string_view draft, const platform::AXElement& element, std::optional<Range16> at = std::nullopt);
// Whether a selection (or copy) is the draft: never for an empty or blank selection.
bool selectionMatches(std::string_view selected, std::string_view draft);
// Whether the draft above a quoted thread was replaced by the rewrite.
bool replyTopDraftReplaced(std::string_view now, std::string_view draft, std::string_view rewrite);

// --- a terminal program's input line ---------------------------------------------------------

// A terminal's selection: rewritten in place only when it is the typed, unsubmitted text of the
// line the cursor stands on (cleared by BackSpace, pasted, read back); any other selection, or a
// rewrite of more than one line, is left as it is with the rewrite on the clipboard
// (WriteFailure::notInPlace).
Result replaceTerminalSelection(std::string_view rewrite, const Composer& composer, const std::optional<WriteTarget>& target);
Result replaceTUILine(std::string_view rewrite, const Composer& composer, const std::optional<WriteTarget>& target);

// The input box of the program running in terminal `pid`, read fresh, only where keys sent to
// the terminal would reach it and nothing else: the foreground of every terminal the application
// runs is a program of its own (not a shell, an editor, a pager, a multiplexer or a remote login:
// which tab is in front cannot be told), the terminal's cursor stands right after the box's text
// and the box ends the screen. Otherwise none, and `why` (when given) says what is in the way, in
// words for the user. Asked before the box is taken and before every Delete burst.
struct ProgramBox {
    platform::AXElement screen;
    std::string text;
};
std::optional<ProgramBox> programBox(std::int32_t pid, std::string* why = nullptr);
// programBox's `why` when the screen shows no box at all (or cannot be read).
inline constexpr std::string_view kNoBoxOnScreen = "no input box at the bottom of the screen";
// Why keys for a typed line or a box may not go to terminal `pid`: none when every terminal of it
// runs `wanted` in its foreground; else what runs there instead (its name), for the log and the
// user.
std::optional<std::string> foregroundBlocks(std::int32_t pid, platform::TerminalJob::Kind wanted);

// The input line cut at its image chips: one more stretch than chips, old and new.
struct TUIImagePlan {
    std::vector<std::string> old;
    std::vector<std::string> rewritten;
    std::vector<std::string> images;

    bool operator==(const TUIImagePlan&) const = default;
};
std::optional<TUIImagePlan> tuiImagePlan(std::string_view original, std::string_view rewrite,
                                         const std::vector<std::string>& mentions);
// `field` is the box's screen element: with it, keys go only while its window has the focus.
Result replaceTUIAroundImages(const TUIImagePlan& plan, std::string_view rewrite, std::string_view original,
                              std::int32_t pid, const std::optional<WriteTarget>& target, platform::MonoTime started,
                              const platform::AXElement& field = {});
// The text cut into pieces of at most `size` characters (at the last space when there is one),
// every line break at the start of the piece after it. `size` is at least 1.
std::vector<std::string> tuiPieces(std::string_view text, std::size_t size);

// --- the undo --------------------------------------------------------------------------------

// Puts the field back to `original` by the gentlest strategy that fits, retrying once. Never
// throws. True when it saw the field restored (a verified set or paste, or the practice field);
// false when a frontmost check stopped it, when it left the field alone, and when it left the text
// on the clipboard for the user.
bool revert(std::string_view original, const Composer& composer, const std::optional<WriteTarget>& target);
// The same, saying how it ended: restored, the text left on the clipboard (for 30 s), the field
// left as it is, or stopped because the application left the front.
Reverted revertReported(std::string_view original, const Composer& composer, const std::optional<WriteTarget>& target);
// Waits until the element's value stops changing (40 ms polls), at most `within`; at once when
// its first read equals `known`, the value read earlier (at the trigger). Answers the value it
// read last (none when the field could not be read then).
std::optional<std::string> awaitStable(const platform::AXElement& element, platform::Seconds within,
                                       std::optional<std::string_view> known = std::nullopt);

}  // namespace scrivlet::TextWriter
