#pragma once
// Finding the text field the user is writing in, in the frontmost application, and describing it
// as a Composer.
//
// The search runs in steps of rising cost: the element that worked last time in the same window,
// the focused element, a bounded scored walk of the whole tree, and finally a one-time nudge of
// the application followed by short retries. Each instance is used by one thread only (the rewrite
// session's on the main thread, the typing pill's on its own queue) and keeps its cache and its
// nudged processes without locks.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/foundation/AppProfiles.h"
#include "core/formats/RichText.h"
#include "core/foundation/Models.h"
#include "core/prompts/QuotedReply.h"
#include "desktop/fields/SelectionCopy.h"
#include "platform/Accessibility.h"

namespace scrivlet {

class ComposerLocator {
public:
    // One locate's limits, made once at its start and handed to every step: the whole locate ends
    // by the search's 1.5 s plus the 0.9 s of retries after the nudge, and at the first
    // accessibility call that waits out its time-out (an application that stopped answering makes
    // every later call wait as long).
    class Deadline {
    public:
        static constexpr platform::Seconds kSearch{1.5};
        static constexpr platform::Seconds kAfterNudge{0.9};
        static constexpr platform::Seconds kWhole{kSearch + kAfterNudge};

        static Deadline start();
        platform::MonoTime at() const { return at_; }
        // A call made on this thread since the start waited out its time-out.
        bool timedOut() const;
        // The time is up, or a call timed out.
        bool over() const;
        // The time left, never below zero.
        platform::Seconds left() const;

    private:
        platform::MonoTime at_{};
        std::uint64_t timeoutsBefore_ = 0;
    };

    // `readsFormatting`: whether describing a field may read its rich formats through synthetic
    // copies (true for rewrites; false for probes, which must never post keys or use the clipboard).
    explicit ComposerLocator(bool readsFormatting) : readsFormatting_(readsFormatting) {}

    bool readsFormatting() const { return readsFormatting_; }

    // The composer of the application: an attempt, two more 120 ms apart, then (once per process
    // for this locator, and never for the applications that need no nudge) the nudge and up to six
    // attempts 150 ms apart. A found composer may be empty. Blocks the calling thread.
    // All of it within one Deadline.
    std::optional<Composer> locate(std::int32_t pid, const AppProfile& profile);
    // One attempt: the cached element, the focused element, the search; within the deadline given
    // (a fresh one when none is).
    std::optional<Composer> attemptLocate(std::int32_t pid, const AppProfile& profile);
    std::optional<Composer> attemptLocate(std::int32_t pid, const AppProfile& profile, const Deadline& deadline);
    void forgetCache() { cache_.clear(); }

    // The composer of one element; none for a sensitive field.
    std::optional<Composer> describe(const platform::AXElement& element, const AppProfile& profile);

    // The focused window's frame in screen points with a bottom-left origin; none when it cannot
    // be read or is 1 point high or less.
    static std::optional<Rect> focusedWindowRect(std::int32_t pid);
    // Whether the focused element lists "AXSelectedText".
    static bool exposesSelection(std::int32_t pid);
    // A composer made of the focused element's selected text alone (the terminals' path); none,
    // with one log line, when nothing of at least 3 characters is selected or the field is
    // sensitive.
    static std::optional<Composer> selectionComposer(std::int32_t pid, bool isTerminal);
    // Stores copied formats (HTML, else the web custom "slack/texty" Quill delta) in the composer;
    // `what` names the copied thing in the log.
    static void takeFormatting(const TextWriter::CopiedFormats& formats, Composer& composer, std::string_view what);

    // The visible text under an element, trimmed, from a depth-first walk of at most 2000 nodes
    // and 14 levels below it. An element's own text is read where it has one, each object
    // character in it replaced by the text of the child object it stands for; elsewhere its
    // children are. "AXStaticText" runs and links are inline and join as they are; every other
    // object is a block (a paragraph, a list item, a division) on lines of its own. Collecting
    // stops once `limit` characters are gathered; the last run is kept whole, so the result may
    // run past the limit.
    static std::string descendantText(const platform::AXElement& element, std::size_t limit);
    // The same walk, with the blocks and (when `styling`) the styled runs and links written as HTML
    // as well (RichText::BlockText): what a rich paste needs to put the field back as it was. A
    // division is written as one, any other block that is neither a list nor an item as a paragraph.
    struct Blocks {
        std::string text;
        std::string html;
        bool styled = true;     // every text's styling was read (or none was asked for)
        bool complete = true;   // the walk reached every object (no limit, depth or budget cut it)
        bool objects = false;   // an object that shows no words (an image) is part of the field
        bool links = true;      // every link's address was read (or no styling was asked for)
        // The first element the field shows that a write of its words cannot reproduce (inline
        // code, a heading, a quote, preformatted text), named as the user reads it, and where it
        // begins in `text`.
        struct Unkept {
            std::size_t at = 0;
            std::string what;
        };
        std::optional<Unkept> unkept;
        // An object character whose object could not be told apart from the runs of text beside
        // it: the text read around it may hold the wrong words.
        bool unmatched = false;
        // Where each outermost block begins in `text` (trimmed as it is) and in `html`.
        std::vector<RichText::BlockText::Start> starts;
        // The byte ranges of `text` that block quotes show, in order: a mail's quoted thread.
        std::vector<QuotedReply::Span> quoted;
        // The byte ranges of `text` that blocks the page marks as a mail's signature show (by
        // their class, where the application tells it), in order.
        std::vector<QuotedReply::Span> signatures;
    };
    static Blocks descendantBlocks(const platform::AXElement& element, std::size_t limit, bool styling);
    // Whether the composer was read as its blocks (a rich field whose text sits in paragraph
    // objects, its `originalHTML` those blocks as read): its undo is done only when a read of the
    // field gives the same HTML again.
    static bool readAsBlocks(const Composer& composer);
    // Where a block's words stand in its field's text as read through its blocks (each block on a
    // line of its own; a list item's line begins with the list's marker where its own text begins
    // with its label): the byte offset in `text` of `words`, which stand in the block between
    // `before` and `after`; none unless exactly one line holds the block's text so.
    static std::optional<std::size_t> wordsInBlockLine(std::string_view text, std::string_view before,
                                                       std::string_view words, std::string_view after);
    // The one block of the field whose own text reads as the line `before` + `words` + `after` of
    // the field's text read through its blocks (a list item's label for the line's marker), and
    // where `words` begin in that text (UTF-16); none when no block or more than one does, or the
    // walk (400 elements, 8 levels) did not reach them all.
    struct BlockSpot {
        platform::AXElement block;
        std::size_t at = 0;
    };
    static std::optional<BlockSpot> blockHolding(const platform::AXElement& field, std::string_view before,
                                                 std::string_view words, std::string_view after);
    // Whether the value, trimmed, is the (non-blank) placeholder itself.
    static bool isOnlyPlaceholder(std::string_view value, const std::optional<std::string>& placeholder);
    // The value without a leading copy of the placeholder; "" when it is only the placeholder.
    static std::string stripPlaceholder(std::string_view value, const std::optional<std::string>& placeholder);

    // A terminal's screen, with its text: the focused text area, else its largest text area
    // holding more than 200 characters (the first of two equally long ones), found in a walk of at
    // most 4000 nodes and 14 levels.
    struct TerminalScreen {
        platform::AXElement element;
        std::string text;
    };
    static std::optional<TerminalScreen> terminalScreen(std::int32_t pid);
    // A terminal's real input field, when it has one: the first text field or area whose value is
    // text and settable, within 3000 nodes and 12 levels.
    static std::optional<platform::AXElement> terminalInput(std::int32_t pid);

    // A one-line diagnosis of why the element is or is not a composer.
    static std::string explain(const platform::AXElement& element, const AppProfile& profile);
    struct FocusedDescription {
        std::string role;         // "none" when no focused element can be read
        std::string placeholder;  // the hint text, or ""
    };
    static FocusedDescription focusedDescription(std::int32_t pid);

private:
    // Whether describing a field of this profile may copy its formats (keys and the clipboard).
    bool mayCopyFormats(const AppProfile& profile) const;
    // One attempt, read call by call.
    std::optional<Composer> attemptReading(std::int32_t pid, const AppProfile& profile, const Deadline& deadline);
    // Reads the styling of a whole field through accessibility: a field that shows bold, italic or
    // underlined words is described with its formatting, as a copied one is, so that the rewrite
    // keeps the styling and the undo puts it back. Posts no key and leaves the clipboard alone.
    static void readStyling(const platform::AXElement& element, Composer& composer);
    // A page's field of blocks whose selection stands in a block's own text: read as that
    // selection (true), or refused when it reaches into another block or stands beside an object
    // (true, the composer unreadable); false when no block holds selected words.
    static bool readSelectionInBlock(const platform::AXElement& field, Composer& composer);
    // The styling of the stretches (UTF-16 ranges of the text the selection was read in) over the
    // selected words at `range`, taken as the selection's own formatting.
    static void takeSelectionStyling(const std::vector<RichText::StyledStretch>& stretches, Range16 range,
                                     std::string_view selected, Composer& c);
    // Takes a rich field's blocks as its formatting (the HTML its write and undo paste); false,
    // with a log line, when the field holds what a paste cannot put back.
    static bool takeBlocks(const Blocks& blocks, Composer& composer);
    // Cuts a reply read as its blocks to the user's part, the byte range [from, to) of its text,
    // wherever it stands (its HTML and Markdown with the draft), so that neither the request nor a
    // paste carries the quoted thread or the signature; false, with a log line, when the part does
    // not stand in blocks of its own.
    static bool cutToDraft(const Blocks& blocks, Composer& composer, std::size_t from, std::size_t to);
    // A mail reply's user's part, wherever it stands, as the draft; the thread, the signature and
    // every embedded object left out. False when the user's words stand in several places.
    static bool readOwnPart(Composer& composer, const QuotedReply::Own& own);
    // Marks the composer unreadable, with a log line (and, for an element the user can name, the
    // message saying so), when the blocks read hold in the draft what a write cannot reproduce
    // or an object that could not be matched.
    // `mailPart`: the user's part of a mail reply in the text read, where its thread was split off.
    static void refuseUnkept(const Blocks& blocks, Composer& composer,
                             std::optional<std::pair<std::size_t, std::size_t>> mailPart);

    struct CacheKey {
        std::int32_t pid = 0;
        std::string window;  // the focused window's title, or ""
        auto operator<=>(const CacheKey&) const = default;
    };

    std::optional<platform::AXElement> search(const platform::AXElement& app, const AppProfile& profile,
                                              const std::optional<platform::AXElement>& focused,
                                              const Deadline& deadline);
    // Pauses between attempts, never past the deadline; false when the deadline is over.
    static bool pauseWithin(const Deadline& deadline, platform::Seconds pause);

    bool readsFormatting_;
    std::map<CacheKey, platform::AXElement> cache_;
    std::set<std::int32_t> nudged_;
};

}  // namespace scrivlet
