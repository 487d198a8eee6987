// Writing a rewrite over a terminal's selection. A terminal pastes at its cursor whatever is
// selected, so the selection is rewritten in place only when it is the typed, unsubmitted text of
// the line the cursor stands on: that text is cleared by BackSpace, counted from what the line
// shows after each round, the rewrite is pasted, and the line must then read the rewrite where
// the draft was. Any other selection is left as it is, the rewrite waiting on the clipboard.
#include "core/foundation/Log.h"
#include "core/guard/ParameterRepairs.h"
#include "core/text/Unicode.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/PasteStaging.h"
#include "desktop/fields/TerminalLine.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/fields/WriterSupport.h"
#include "desktop/fields/WriteTransaction.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

namespace scrivlet::TextWriter {

using platform::AXElement;
using platform::Seconds;

namespace {

constexpr int kRounds = 8;
constexpr double kSettle = 0.6;   // seconds a round waits for the line to show its keys
constexpr double kPoll = 0.03;
constexpr double kLanding = 1.5;  // seconds the paste has to show on the line

std::size_t chars(std::string_view s) { return text::graphemeCount(s); }

// A shell's line editor takes one code point a BackSpace, so the typed line is counted so.
constexpr auto kUnit = TerminalLine::Unit::codePoint;
std::size_t units(std::string_view s) { return text::scalarCount(s); }
// The text after its first `n` code points.
std::string_view afterUnits(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k) text::nextScalar(s, i);
    return s.substr(std::min(i, s.size()));
}

using Left = WriteFailure::Left;

[[noreturn]] void leaveAsItIs(std::string_view rewrite, std::string_view why, Left left) {
    Log::line("  ✗ terminal selection: " + std::string(why) +
              " — the terminal is left as it is; the rewrite is on the clipboard");
    platform::Pasteboard::current()->replaceItems(
        {{{std::string(platform::PasteboardType::plainText), platform::Bytes(rewrite.begin(), rewrite.end())}}});
    throw WriteException(WriteFailure::notInPlace(left));
}

// What the user is told for each way a selection is not the typed line.
Left leftFor(std::string_view why) {
    if (why == TerminalLine::kNoPromptBefore || why == TerminalLine::kOnlyBlanks) return Left::notWholeLine;
    if (why == TerminalLine::kOutsideScreen) return Left::screenChanged;
    return Left::notAtCursor;
}

// Why a line that reads as a prompt's typed line may be something else: none when a shell at its
// prompt is what the terminal runs in its foreground (an editor's line starting "#" or ">" reads
// as a prompt, and so does a script's `read`).
std::optional<std::string> notAtAShell(std::int32_t pid) {
    return foregroundBlocks(pid, platform::TerminalJob::Kind::shellPrompt);
}

class Line {
public:
    // Every key goes through `tx`, the transaction the write or the undo opened for the screen.
    Line(std::string before, const AXElement& element, WriteTransaction& tx)
        : before_(std::move(before)), element_(element), tx_(tx) {}

    // The typed text after the prompt now; none when the screen or the prompt cannot be read.
    std::optional<std::string> now() const {
        auto screen = AX::string(element_, platform::AXAttribute::value);
        return screen ? TerminalLine::typedNow(*screen, before_) : std::nullopt;
    }
    bool inFront() const { return tx_.mayType(); }

    // Replaces the typed text `from` (ending at the cursor) with `to`; throws on every way out but
    // a line read back as `to`.
    void retype(std::string_view from, std::string_view to) const {
        const std::size_t length = units(from);
        std::size_t sent = 0;
        auto shown = now();
        bool cleared = false;
        for (int round = 1; round <= kRounds && !cleared; ++round) {
            if (!shown) giveUp(from, to, sent, "the prompt is no longer on the screen");
            const auto r = TerminalLine::clearingRound(*shown, from, sent, kUnit);
            const std::string prefix = "  clearing the typed line, round " + std::to_string(round) + ": ";
            switch (r.kind) {
                case TerminalLine::Round::Kind::cleared:
                    Log::line(prefix + "the line reads the prompt alone");
                    cleared = true;
                    continue;
                case TerminalLine::Round::Kind::stop:
                    if (sent == 0) detail::refuseChangedField(to, from, *shown);
                    giveUp(from, to, sent, "the line shows other text (" + std::to_string(chars(*shown)) + " chars)");
                case TerminalLine::Round::Kind::spent:
                    Log::line(prefix + std::to_string(chars(*shown)) + " chars still shown, every BackSpace sent — waiting");
                    break;
                case TerminalLine::Round::Kind::send:
                    Log::line(prefix + std::to_string(chars(*shown)) + " chars shown — " + std::to_string(r.count) +
                              "× BackSpace");
                    if (!keys(static_cast<int>(r.count))) {
                        Log::line("  ✗ app changed while clearing");
                        giveUp(from, to, sent + r.count, "");
                    }
                    sent += r.count;
                    break;
            }
            shown = settled(shown);
        }
        if (!cleared) giveUp(from, to, sent, "the line did not clear in " + std::to_string(kRounds) + " rounds");
        Log::line("  cleared " + std::to_string(sent) + " of " + std::to_string(length) + " characters by BackSpace");

        ClipboardScope scope;
        scope.stash();
        stage(to, false, false, {});
        if (!awaitStaged(to)) Log::line("  the clipboard did not read back the rewrite within 0.3 s");
        if (!inFront()) {
            scope.restore(Seconds(0.1));
            giveUp(from, to, sent, "the terminal is no longer in front");
        }
        detail::paste();
        const auto want = OutputGuard::squashed(to);
        std::optional<std::string> read;
        const auto until = detail::now() + std::chrono::duration_cast<platform::MonoTime::duration>(Seconds(kLanding));
        while (!(read = now()) || OutputGuard::squashed(*read) != want) {
            if (detail::now() >= until) break;
            detail::pause(kPoll);
        }
        // The clipboard goes back only once the terminal has read it.
        scope.restore(Seconds(0.4));
        if (read && OutputGuard::squashed(*read) == want) {
            Log::line("  the line reads the rewrite where the draft was (" + std::to_string(chars(to)) + " chars)");
            return;
        }
        if (read && read->empty()) giveUp(from, to, sent, "the paste did not arrive");
        Log::line("  ✗ the line reads otherwise after the paste (" + std::to_string(read ? chars(*read) : 0) + " chars)");
        detail::giveBack(from, "  ↩︎ the typed line is on the clipboard");
        throw WriteException(WriteFailure::typedLineOnClipboard());
    }

private:
    // BackSpace `count` times, checked by the transaction as it goes.
    bool keys(int count) const { return tx_.keys(WriteTransaction::Step::erase, Keys::Code::deleteKey, count); }

    // What the line still shows settles: a read that differs from `was` and agrees with the next,
    // or the last read once kSettle has passed (a screen read while keys are on their way shows
    // the line from before them).
    std::optional<std::string> settled(const std::optional<std::string>& was) const {
        auto last = now();
        const auto until = detail::now() + std::chrono::duration_cast<platform::MonoTime::duration>(Seconds(kSettle));
        for (;;) {
            detail::pause(kPoll);
            auto next = now();
            if (next == last && next != was) return next;
            if (detail::now() >= until) return next;
            last = std::move(next);
        }
    }

    // Types back what was cleared of `from` (the line shows a start of it, or nothing), or leaves
    // it on the clipboard where nothing may be typed, and fails. Where the line is whole again,
    // the rewrite `to` waits on the clipboard instead: it is not lost with the write.
    [[noreturn]] void giveUp(std::string_view from, std::string_view to, std::size_t sent, std::string_view why) const {
        if (!why.empty()) Log::line("  ✗ " + std::string(why));
        bool lineOnClipboard = false;
        if (sent > 0) {
            const auto shown = now();
            const auto kept = shown ? TerminalLine::shownStart(*shown, from, kUnit) : std::nullopt;
            const auto cleared = kept ? afterUnits(from, *kept) : std::string_view();
            if (!kept || !inFront()) {
                detail::giveBack(from, "  ↩︎ the typed line is on the clipboard");
                lineOnClipboard = true;
            } else if (!cleared.empty()) {
                ClipboardScope scope;
                scope.stash();
                stage(cleared, false, false, {});
                awaitStaged(cleared);
                detail::paste();
                detail::pause(0.15);
                scope.restore(Seconds(0.4));
                Log::line("  ↩︎ typed back the " + std::to_string(chars(cleared)) + " characters that were cleared");
            }
        }
        if (lineOnClipboard) throw WriteException(WriteFailure::typedLineOnClipboard());
        if (to.empty()) throw WriteException(WriteError::bothStrategiesFailed(std::string(from)));
        detail::giveBack(to, "  ↩︎ the rewrite is on the clipboard");
        throw WriteException(WriteFailure::rewriteOnClipboard());
    }

    std::string before_;
    AXElement element_;
    WriteTransaction& tx_;
};

}  // namespace

Result replaceTerminalSelection(std::string_view rewrite, const Composer& composer, const std::optional<WriteTarget>& target) {
    WriteLock lock;
    const auto start = detail::now();
    const AXElement element = elementOf(composer);
    const std::string& full = composer.originalFullValue;
    if (!target || !element || text::isBlank(rewrite) || text::isBlank(composer.draft)) {
        Log::line("  ✗ terminal selection: nothing to write over or nothing to write — nothing written");
        throw WriteException(WriteError::bothStrategiesFailed(full));
    }
    // Where the selection stands is said first: a rewrite of several lines is refused only for
    // the typed line, and a selection elsewhere is told as such.
    if (!composer.selectedRange)
        leaveAsItIs(rewrite, "where the selection stands on the screen is not known", Left::notAtCursor);
    auto& ax = *platform::Accessibility::current();
    const auto screen = AX::string(element, platform::AXAttribute::value);
    const auto caret = ax.caretOffset(element);
    if (!screen || !caret) leaveAsItIs(rewrite, "the screen or its cursor cannot be read", Left::screenUnread);
    const Range16 range = *composer.selectedRange;
    const std::size_t length = text::utf16Length(*screen);
    if (range.location > length || range.length > length - range.location ||
        std::string_view(*screen).substr(text::byteOffsetOfUtf16(*screen, range.location),
                                         text::byteOffsetOfUtf16(*screen, range.end()) -
                                             text::byteOffsetOfUtf16(*screen, range.location)) != composer.draft)
        leaveAsItIs(rewrite, "the screen no longer shows the selection where it was", Left::screenChanged);
    std::string why;
    const auto line = TerminalLine::typedSelection(*screen, range, *caret, &why);
    if (!line) leaveAsItIs(rewrite, why, leftFor(why));
    if (const auto why = notAtAShell(target->pid)) detail::withholdKeys(rewrite, *why);
    // A line break pasted at a shell's prompt runs what stands before it.
    if (rewrite.find('\n') != std::string_view::npos)
        leaveAsItIs(rewrite, "the rewrite has more than one line", Left::manyLines);
    Log::line("  terminal selection is the typed line (" + std::to_string(chars(line->typed)) + " chars after the prompt)");
    detail::requireInFront(target, element);
    WriteTransaction tx(target, element, ReadStrategy::axValue);
    tx.requireForeground(platform::TerminalJob::Kind::shellPrompt);
    Line(line->before, element, tx).retype(line->typed, rewrite);
    return {Strategy::clipboard, full, detail::since(start)};
}

namespace detail {

RevertOutcome revertTerminalSelection(const Composer& composer, const std::optional<WriteTarget>& target) {
    WriteLock lock;
    const std::string draft(text::trimStart(composer.draft, text::TrimSet::spacesAndTabs));
    const AXElement element = elementOf(composer);
    const auto before =
        composer.selectedRange ? TerminalLine::promptBefore(composer.originalFullValue, *composer.selectedRange) : std::nullopt;
    if (!target || !element || !before) {
        giveBack(draft, "  ✗ undo: the terminal's line cannot be found — the draft is on the clipboard");
        return {false, true};
    }
    if (const auto why = notAtAShell(target->pid)) {
        giveBack(draft, "  ✗ undo: " + *why + " — the draft is on the clipboard");
        return {false, true};
    }
    WriteTransaction tx(target, element, ReadStrategy::axValue);
    tx.requireForeground(platform::TerminalJob::Kind::shellPrompt);
    const Line line(*before, element, tx);
    const auto now = line.now();
    if (!now) {
        giveBack(draft, "  ✗ undo: the terminal's line cannot be read — the draft is on the clipboard");
        return {false, true};
    }
    if (OutputGuard::squashed(*now) == OutputGuard::squashed(draft)) return {true, false};
    try {
        line.retype(*now, draft);
        Log::line("  terminal undo: restored=true");
        return {true, false};
    } catch (const WriteException& e) {
        Log::line(std::string("  ✗ terminal undo: ") + e.what());
        return {false, false, detail::stoppedByAppChange(e)};
    }
}

}  // namespace detail

}  // namespace scrivlet::TextWriter
