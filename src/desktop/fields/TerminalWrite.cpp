// Writing a rewrite into the input box a full-screen program draws in a terminal: the box can be
// neither selected nor set, so the line is cleared with Delete bursts until a fresh read of the
// screen shows it empty, the rewrite is pasted in pieces and read back. A box holding image chips
// is rewritten only between the chips, moving the cursor with the arrow keys.
#include <algorithm>

#include "core/foundation/Log.h"
#include "core/guard/ParameterRepairs.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/PasteStaging.h"
#include "desktop/fields/TUIInput.h"
#include "desktop/fields/TerminalLine.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/fields/WriterSupport.h"
#include "desktop/fields/WriteTransaction.h"
#include "platform/Pasteboard.h"
#include "platform/TerminalJobs.h"
#include "platform/Workspace.h"

namespace scrivlet::TextWriter {

using platform::AXElement;
using platform::Seconds;

namespace {

constexpr std::size_t kPieceSize = 120;
constexpr int kMaxBurst = 2000;
constexpr int kRounds = 10;

[[noreturn]] void fail(WriteError error) { throw WriteException(std::move(error)); }

std::size_t chars(std::string_view s) { return text::graphemeCount(s); }

// The box's typed text: "" when there is no screen, no box or nothing typed.
std::string readBox(std::int32_t pid) {
    auto screen = ComposerLocator::terminalScreen(pid);
    return screen ? TUIInput::extract(screen->text).value_or("") : std::string();
}

// The box once it has settled after keys: a read that differs from `was` and agrees with the next,
// or the last read after 0.6 s (a screen read while keys are on their way shows the box from
// before them).
std::string settledBox(std::int32_t pid, const std::optional<std::string>& was) {
    auto last = readBox(pid);
    const auto until = detail::now() + std::chrono::duration_cast<platform::MonoTime::duration>(Seconds(0.6));
    for (;;) {
        detail::pause(0.03);
        auto next = readBox(pid);
        if (next == last && (!was || next != *was)) return next;
        if (detail::now() >= until) return next;
        last = std::move(next);
    }
}

// Whether the box holds other text before what was pasted: text left in the box (or typed into it
// while it was cleared) that the paste went in after. Judged by where the first pasted piece's
// first characters stand.
bool leftoverBefore(std::string_view squashedBox, std::string_view firstPiece) {
    const auto piece = OutputGuard::squashed(firstPiece);
    const auto head = text::graphemePrefix(piece, 24);
    if (head.empty()) return false;
    const auto at = squashedBox.find(head);
    return at != std::string_view::npos && at > 0;
}

// What was cleared from the box, left on the clipboard for the user.
void clearedToClipboard(std::string_view cleared) {
    detail::giveBack(cleared, "  ↩︎ the " + std::to_string(chars(cleared)) + " characters that were cleared are on the clipboard");
}

// The user left the terminal while it was being cleared: nothing more is typed anywhere, and what
// was cleared goes to the clipboard instead of into whatever is in front now.
[[noreturn]] void leftWhileClearing(std::string_view cleared, const WriteTarget& target) {
    Log::line("  ✗ app changed while clearing — restoring");
    if (!cleared.empty()) clearedToClipboard(cleared);
    fail(WriteError::appChanged(target.appName));
}

// Keys the transaction stopped: another program in the terminal's foreground, whose input the
// rest of the keys would become, or the user gone elsewhere. What was cleared goes to the
// clipboard either way.
[[noreturn]] void stopped(const WriteTransaction& tx, std::string_view cleared, const WriteTarget& target) {
    switch (tx.blocked()) {
        case WriteTransaction::Blocked::foreground:
            Log::line("  ✗ no more keys — " + tx.foregroundWhy());
            if (!cleared.empty()) clearedToClipboard(cleared);
            throw WriteException(WriteFailure::typedLineOnClipboard());
        case WriteTransaction::Blocked::focusMoved:
            // The screen that was read is gone or no longer focused: the keys would go elsewhere.
            Log::line("  ✗ no more keys — the terminal's screen that was read no longer has the focus");
            if (!cleared.empty()) clearedToClipboard(cleared);
            throw WriteException(WriteFailure::typedLineOnClipboard());
        default: leftWhileClearing(cleared, target);
    }
}

// Pastes the cleared text back at the cursor, unless the terminal (or the box's window) is no
// longer in front, or no longer runs the box's program.
void putBack(std::string_view text, const WriteTransaction& tx) {
    if (text.empty()) return;
    if (!tx.mayType()) {
        clearedToClipboard(text);
        return;
    }
    ClipboardScope scope;
    scope.stash();
    stage(text, false, false, {});
    detail::paste();
    scope.restore(Seconds(0.4));
    Log::line("  ↩︎ restored the " + std::to_string(chars(text)) + " characters that were cleared");
}

// The text cut at the chips in order; none when one is missing.
std::optional<std::vector<std::string>> cutAt(std::string_view text, const std::vector<std::string>& images) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (const auto& image : images) {
        const auto at = text.find(image, from);
        if (at == std::string_view::npos) return std::nullopt;
        out.emplace_back(text.substr(from, at - from));
        from = at + image.size();
    }
    out.emplace_back(text.substr(from));
    return out;
}

std::string_view kindText(platform::TerminalJob::Kind kind) {
    using K = platform::TerminalJob::Kind;
    switch (kind) {
        case K::shellPrompt: return "a shell at its prompt";
        case K::script: return "a shell script";
        case K::editor: return "an editor";
        case K::pager: return "a pager";
        case K::multiplexer: return "a terminal multiplexer";
        case K::remote: return "a remote login";
        case K::program: return "a program";
    }
    return "a program";
}

}  // namespace

std::optional<std::string> foregroundBlocks(std::int32_t pid, platform::TerminalJob::Kind wanted) {
    auto workspace = platform::Workspace::current();
    // A tab behind its window's front tab takes no key; where the terminal does not say which tab
    // is in front, any of them may be the one.
    const auto jobs = platform::TerminalJobs::reachable(workspace ? workspace->terminalJobs(pid)
                                                                  : std::vector<platform::TerminalJob>{});
    if (jobs.empty()) return "what the terminal runs in its foreground is not known";
    const bool frontTabsKnown = jobs.front().frontTab;
    for (const auto& job : jobs) {
        if (job.kind == wanted) continue;
        std::string why = job.name + " (" + std::string(kindText(job.kind)) + ") runs in ";
        if (jobs.size() == 1) why += "the terminal's foreground";
        else if (frontTabsKnown)
            why += "the front tab of one of this terminal's windows, and which window is in front cannot be told";
        else why += "another of this terminal's tabs or windows, and which one is in front cannot be told";
        return why;
    }
    return std::nullopt;
}

std::optional<ProgramBox> programBox(std::int32_t pid, std::string* why) {
    const auto refuse = [why](std::string reason) -> std::optional<ProgramBox> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    auto screen = ComposerLocator::terminalScreen(pid);
    if (!screen || !TUIInput::hasInputBox(screen->text)) return refuse(std::string(kNoBoxOnScreen));
    if (auto blocked = foregroundBlocks(pid, platform::TerminalJob::Kind::program)) return refuse(*blocked);
    auto ax = platform::Accessibility::current();
    const auto caret = ax ? ax->caretOffset(screen->element) : std::nullopt;
    if (!caret) return refuse("the terminal does not say where its cursor is");
    std::string reason;
    auto text = TUIInput::extractAtCaret(screen->text, *caret, &reason);
    if (!text) return refuse(reason);
    return ProgramBox{screen->element, std::move(*text)};
}

std::vector<std::string> tuiPieces(std::string_view text, std::size_t size) {
    size = std::max<std::size_t>(size, 1);
    std::vector<std::string> pieces;
    std::string pending;
    bool firstLine = true;
    std::size_t from = 0;
    for (;;) {
        const auto to = text.find('\n', from);
        const auto line = text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from);
        if (!firstLine) pending += '\n';
        firstLine = false;
        if (!line.empty()) {
            const auto bounds = text::graphemeBoundaries(line);  // 0 … line.size()
            std::size_t start = 0;                                // index into bounds
            const std::size_t last = bounds.size() - 1;
            while (last - start > size) {
                const std::size_t limit = bounds[start + size];
                const auto window = line.substr(bounds[start], limit - bounds[start]);
                const auto space = window.rfind(' ');
                std::size_t cut = start + size;
                if (space != std::string_view::npos)
                    cut = static_cast<std::size_t>(
                        std::ranges::lower_bound(bounds, bounds[start] + space + 1) - bounds.begin());
                pieces.push_back(pending + std::string(line.substr(bounds[start], bounds[cut] - bounds[start])));
                pending.clear();
                start = cut;
            }
            pieces.push_back(pending + std::string(line.substr(bounds[start])));
            pending.clear();
        }
        if (to == std::string_view::npos) break;
        from = to + 1;
    }
    if (!pending.empty()) {
        if (pieces.empty()) pieces.push_back(pending);
        else pieces.back() += pending;
    }
    return pieces;
}

std::optional<TUIImagePlan> tuiImagePlan(std::string_view original, std::string_view rewrite,
                                         const std::vector<std::string>& mentions) {
    std::vector<std::string> images;
    for (const auto& m : mentions)
        if (text::lower(m).starts_with("[image")) images.push_back(m);
    if (images.empty()) return std::nullopt;
    auto old = cutAt(original, images);
    auto rewritten = cutAt(rewrite, images);
    if (!old || !rewritten) return std::nullopt;
    return TUIImagePlan{std::move(*old), std::move(*rewritten), std::move(images)};
}

Result replaceTUIAroundImages(const TUIImagePlan& plan, std::string_view rewrite, std::string_view original,
                              std::int32_t pid, const std::optional<WriteTarget>& target, platform::MonoTime started,
                              const platform::AXElement& field) {
    WriteLock lock;
    WriteTransaction tx(target, field, ReadStrategy::axValue);
    tx.requireForeground(platform::TerminalJob::Kind::program);
    ClipboardScope scope;
    scope.stash();
    using Step = WriteTransaction::Step;
    auto refuse = [&] {
        scope.restore(Seconds(0.4));
        if (tx.blocked() == WriteTransaction::Blocked::foreground) {
            Log::line("  ✗ no more keys — " + tx.foregroundWhy());
            detail::giveBack(original, "  ↩︎ the box's text as it was read is on the clipboard");
            throw WriteException(WriteFailure::typedLineOnClipboard());
        }
        Log::line("  ✗ refusing to send ⌘A/⌘V — " + target->appName + " is no longer frontmost");
        fail(WriteError::appChanged(target->appName));
    };
    const auto inFront = [&] { return tx.mayType(); };
    for (std::size_t i = plan.old.size(); i-- > 0;) {
        if (!inFront()) refuse();
        if (plan.old[i] != plan.rewritten[i]) {
            if (!tx.keys(Step::erase, Keys::Code::deleteKey, static_cast<int>(chars(plan.old[i])))) refuse();
            detail::pause(0.08);
            for (const auto& piece : tuiPieces(plan.rewritten[i], kPieceSize)) {
                if (!inFront()) refuse();
                stage(piece, false, false, {});
                detail::paste();
                detail::pause(0.05);
            }
        }
        if (i >= 1) {
            detail::pause(0.06);
            if (!tx.keys(Step::move, Keys::Code::left, static_cast<int>(chars(plan.rewritten[i]) + chars(plan.images[i - 1]))))
                refuse();
        }
    }
    std::size_t right = 0;
    for (const auto& image : plan.images) right += chars(image);
    for (std::size_t i = 1; i < plan.rewritten.size(); ++i) right += chars(plan.rewritten[i]);
    if (!tx.keys(Step::move, Keys::Code::right, static_cast<int>(right))) refuse();
    detail::pause(0.25);
    const auto box = readBox(pid);
    const bool same = OutputGuard::squashed(box) == OutputGuard::squashed(rewrite);
    Log::line("  wrote around " + std::to_string(plan.images.size()) + " image(s) in " + std::to_string(plan.old.size()) +
              " stretch(es); " +
              (same ? std::string("the box reads as the rewrite")
                    : "the box reads differently (" + std::to_string(chars(box)) + " chars)"));
    scope.restore(Seconds(0.4));
    if (!same) {
        // The box holds a mix of old and new stretches: not a success, and the original is kept
        // for the user to paste.
        detail::giveBack(original, "  ✗ the box does not read as the rewrite — the original is on the clipboard");
        fail(WriteError::bothStrategiesFailed(std::string(original)));
    }
    return {Strategy::clipboard, std::string(original), detail::since(started)};
}

Result replaceTUILine(std::string_view rewrite, const Composer& composer, const std::optional<WriteTarget>& target) {
    WriteLock lock;
    const auto start = detail::now();
    const std::string& original = composer.originalFullValue;
    assertSafeToType(target);
    if (!target) fail(WriteError::bothStrategiesFailed(original));
    if (text::isBlank(rewrite)) {
        Log::line("  ✗ the rewrite is empty — nothing written");
        fail(WriteError::bothStrategiesFailed(original));
    }
    // Text typed into the box while the rewrite streamed is not deleted: the box must still hold
    // what the rewrite was asked for before the first Delete; a box already holding the rewrite
    // is left as it is. And no key goes anywhere but into a program's box that holds the cursor.
    const AXElement field = elementOf(composer);
    // Every key goes through the transaction: the terminal's window in front, its screen focused,
    // and a program's box, not a shell or an editor, in its foreground.
    WriteTransaction tx(target, field, ReadStrategy::axValue);
    tx.requireForeground(platform::TerminalJob::Kind::program);
    std::string why;
    const auto atStart = programBox(target->pid, &why);
    if (!atStart) {
        // A box that no longer holds the draft (sent, or edited) is the user's doing, and said so.
        if (why != kNoBoxOnScreen) {
            const auto now = readBox(target->pid);
            if (OutputGuard::squashed(now) != OutputGuard::squashed(original) &&
                OutputGuard::squashed(now) != OutputGuard::squashed(rewrite))
                detail::refuseChangedField(rewrite, original, now);
        }
        detail::withholdKeys(rewrite, why);
    }
    // What the Deletes clear, counted as the box shows it (its blanks and breaks as they are).
    const std::string clearing = atStart->text;
    if (const auto now = OutputGuard::squashed(clearing); now != OutputGuard::squashed(original)) {
        if (now == OutputGuard::squashed(rewrite)) {
            Log::line("  the box already reads as the rewrite — nothing typed");
            return {Strategy::clipboard, original, detail::since(start)};
        }
        detail::refuseChangedField(rewrite, original, clearing);
    }
    if (auto plan = tuiImagePlan(original, rewrite, composer.mentions))
        return replaceTUIAroundImages(*plan, rewrite, original, target->pid, target, start, field);

    const auto inFront = [&] { return tx.mayType(); };
    // Each round sends the Deletes for what the box shows of the draft, never more than the draft
    // has in all: a screen read while Deletes are on their way still shows the text they delete,
    // and a busy program may have dropped some (the write then fails and what they took goes back).
    std::size_t sent = 0;
    // Every burst follows a fresh look that finds the box where the keys will land: the program
    // may have ended, or drawn something else, since the last one.
    const auto burst = [&](std::size_t count) {
        if (sent > 0 && !programBox(target->pid, &why)) {
            Log::line("  ✗ no more Deletes — " + why);
            clearedToClipboard(original);
            fail(WriteError::bothStrategiesFailed(original));
        }
        const int n = static_cast<int>(std::min<std::size_t>(count, kMaxBurst));
        if (!tx.keys(WriteTransaction::Step::erase, Keys::Code::deleteKey, n)) stopped(tx, original, *target);
        sent += static_cast<std::size_t>(n);
    };
    if (const auto first = TerminalLine::clearingRound(clearing, clearing, 0); first.kind == TerminalLine::Round::Kind::send)
        burst(first.count);

    bool clear = false;
    int inARow = 0;
    std::optional<std::string> previous;
    for (int round = 1; round <= kRounds && !clear; ++round) {
        const auto box = settledBox(target->pid, previous);
        previous = box;
        const auto r = TerminalLine::clearingRound(box, clearing, sent);
        const std::string prefix = "  clearing TUI input, round " + std::to_string(round) + ": ";
        if (r.kind == TerminalLine::Round::Kind::send || r.kind == TerminalLine::Round::Kind::spent) {
            Log::line(prefix + std::to_string(chars(box)) + " chars remain — " + text::debugQuoted(text::graphemePrefix(box, 60)) +
                      (r.kind == TerminalLine::Round::Kind::spent ? " (every Delete sent — waiting)" : ""));
            if (r.kind == TerminalLine::Round::Kind::send) burst(r.count);
            inARow = 0;
            continue;
        }
        if (box.empty())
            Log::line(prefix + "reads empty (" + std::to_string(inARow + 1) + " in a row)");
        else
            Log::line(prefix + "only the program's own hint is left (" + std::to_string(chars(box)) + " chars, " +
                      std::to_string(inARow + 1) + " in a row)");
        if (inARow > 0) clear = true;
        else inARow = 1;
    }
    if (!clear) {
        const auto box = readBox(target->pid);
        Log::line("  ✗ input still holds " + std::to_string(chars(box)) + " chars after 10 rounds — not pasting on top");
        // Only what the Deletes took goes back: the box still shows the start of the draft.
        if (const auto kept = TerminalLine::shownStart(box, clearing))
            putBack(text::graphemeSuffix(clearing, chars(clearing) - *kept), tx);
        else
            clearedToClipboard(original);
        fail(WriteError::bothStrategiesFailed(original));
    }

    if (!inFront()) stopped(tx, original, *target);
    const auto pieces = tuiPieces(rewrite, kPieceSize);
    {
        ClipboardScope scope;
        scope.stash();
        for (const auto& piece : pieces) {
            if (!inFront()) {
                scope.restore(Seconds(0.4));
                stopped(tx, original, *target);
            }
            stage(piece, false, false, {});
            if (!awaitStaged(piece)) Log::line("  the clipboard did not read back the piece within 0.3 s");
            const auto before = readBox(target->pid);
            detail::paste();
            // The next piece, and the clipboard's restore, wait for the terminal to have read this one.
            settledBox(target->pid, before);
        }
        scope.restore(Seconds(0.4));
    }

    const auto squashedRewrite = OutputGuard::squashed(rewrite);
    for (int round = 1; round <= kRounds; ++round) {
        detail::pause(0.15);
        const auto box = readBox(target->pid);
        const auto squashed = OutputGuard::squashed(box);
        if (squashed.empty()) continue;
        if (leftoverBefore(squashed, pieces.front())) {
            // Not the rewrite alone: pasting the draft back on top would only add to the mix, so
            // the box stays as it is and the draft waits on the clipboard.
            Log::line("  ✗ the box holds other text before the rewrite (" + std::to_string(chars(box)) + " chars) — " +
                      text::debugQuoted(text::graphemePrefix(box, 60)));
            clearedToClipboard(original);
            fail(WriteError::bothStrategiesFailed(original));
        }
        const bool landed = squashedRewrite.starts_with(text::graphemePrefix(squashed, 24)) ||
                            text::contains(squashed, "Pasted text") || chars(squashed) >= chars(squashedRewrite) / 2;
        if (landed) {
            Log::line("  TUI input verified empty, pasted " + std::to_string(chars(rewrite)) + " chars, read back " +
                      std::to_string(chars(box)));
            return {Strategy::clipboard, original, detail::since(start)};
        }
    }
    Log::line("  ✗ paste did not land — restoring");
    putBack(original, tx);
    fail(WriteError::bothStrategiesFailed(original));
}

namespace detail {

void withholdKeys(std::string_view rewrite, std::string_view why) {
    Log::line("  ✗ no key sent to the terminal — " + std::string(why) + "; the rewrite is on the clipboard");
    platform::Pasteboard::current()->replaceItems(
        {{{std::string(platform::PasteboardType::plainText), platform::Bytes(rewrite.begin(), rewrite.end())}}});
    throw WriteException(WriteFailure::keysWithheld(std::string(why)));
}

RevertOutcome revertTUILine(std::string_view original, const Composer& composer, const std::optional<WriteTarget>& target) {
    WriteLock lock;
    if (!target) {
        giveBack(original, "  ✗ undo: no terminal to type into — the draft is on the clipboard");
        return {false, true};
    }
    // The line to clear is what the box holds now (the rewrite, or whatever the user made of it).
    Composer now = composer;
    now.originalFullValue = readBox(target->pid);
    now.draft = now.originalFullValue;
    if (OutputGuard::squashed(now.originalFullValue) == OutputGuard::squashed(original)) return {true, false};
    try {
        replaceTUILine(original, now, target);
        Log::line("  TUI undo: restored=true");
        return {true, false};
    } catch (const WriteException& e) {
        Log::line(std::string("  ✗ TUI undo: ") + e.what());
        // Nothing was typed, and what the undo was to type is on the clipboard.
        if (e.writeFailure() && e.writeFailure()->kind == WriteFailure::Kind::keysWithheld) return {false, true};
        return {false, false, detail::stoppedByAppChange(e)};
    }
}

}  // namespace detail

}  // namespace scrivlet::TextWriter
