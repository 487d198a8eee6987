// Taking a written rewrite back: the gentlest strategy that fits the field, verified, retried once
// after the field settled, and otherwise the original left on the clipboard for the user. A
// reply whose quoted thread is still in the field is never flattened to plain text.
#include <algorithm>
#include <chrono>

#include "core/formats/RichText.h"
#include "core/foundation/Log.h"
#include "core/guard/ParameterRepairs.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/FieldCheck.h"
#include "desktop/fields/PasteStaging.h"
#include "desktop/fields/PracticeComposer.h"
#include "desktop/fields/SelectionCopy.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/fields/WriterSupport.h"
#include "desktop/fields/WriteTransaction.h"
#include "platform/MainQueue.h"
#include "platform/Pasteboard.h"
#include "platform/PracticeField.h"
#include "platform/Workspace.h"

namespace scrivlet::TextWriter {

using platform::AXElement;
using platform::Seconds;

namespace {

using Outcome = detail::RevertOutcome;

// As many word edits as a write makes at most; an undo needing more writes the paragraph whole.
constexpr std::size_t kMostInverseEdits = 12;

std::string flag(bool b) { return b ? "true" : "false"; }

void putOnPasteboard(std::string_view text) {
    auto pasteboard = platform::Pasteboard::current();
    pasteboard->clear();
    pasteboard->setString(platform::PasteboardType::plainText, text);
}

class Undo {
public:
    Undo(std::string_view original, const Composer& composer, const std::optional<WriteTarget>& target, AXElement element)
        : original_(original), composer_(composer), target_(target), element_(std::move(element)),
          pause_(composer.preferClipboard ? 0.25 : 0.025) {}

    Outcome run() {
        Outcome outcome;
        try {
            outcome = strategies();
        } catch (const WriteException& e) {
            // The transaction refused a key: the application or the focus moved.
            focusMoved_ = focusMoved_ || (e.writeFailure() && e.writeFailure()->kind == WriteFailure::Kind::selectionMoved);
            appLeft_ = true;
        }
        const bool stopped = !outcome.restored && !outcome.leftOnClipboard && appLeft_;
        outcome.appLeft = stopped && !focusMoved_;
        outcome.focusMoved = stopped && focusMoved_;
        return outcome;
    }

private:
    Outcome strategies() {
        if (ownField()) return practiceField();
        const auto& range = composer_.selectedRange;
        switch (composer_.kind()) {
            case FieldKind::mailReply:
                switch (composer_.replyRoad()) {
                    case ReplyRoad::inBlocks:
                        road("the reply's own part, between its thread and its signature");
                        return replyPart();
                    case ReplyRoad::overPart:
                        if (!range) break;
                        road("over the draft only");
                        return selection(*range);
                    case ReplyRoad::aroundThread:
                    case ReplyRoad::spliced: break;
                }
                road("whole field");
                return wholeValue();
            case FieldKind::blockSelection:
                road("selection in a block");
                return range ? selectionInBlock(*range) : leaveDraftOnClipboard();
            // A selection goes back over its own stretch alone, whatever the field: the rest of
            // the field (a quote, a signature, what the user typed since) is never written.
            case FieldKind::valueSelection:
            case FieldKind::documentSelection:
                road("selection");
                return range ? selection(*range) : leaveDraftOnClipboard();
            case FieldKind::value:
            case FieldKind::documentParagraph:
            case FieldKind::blockField:
                road("whole field");
                return wholeValue();
            // Terminals go back by their own roads, and a refused field was never written: no key
            // is sent, the draft is handed over.
            case FieldKind::terminalSelection:
            case FieldKind::terminalLine:
            case FieldKind::refused: break;
        }
        road("none");
        detail::giveBack(composer_.draft, "  ✗ undo: the field was read as " + std::string(fieldKindName(composer_.kind())) +
                                              ", which this undo never types into — the draft is on the clipboard");
        return {false, true};
    }

    static void road(std::string_view name) { Log::line("  undo path: " + std::string(name)); }

    bool ownField() {
        if (PracticeComposer::isPractice(composer_)) return true;
        auto pid = platform::Accessibility::current()->pid(element_);
        return pid && *pid == platform::Workspace::current()->ownPid();
    }

    // Set back through the field's own transaction, only while it holds the keyboard.
    Outcome practiceField() {
        std::shared_ptr<platform::PracticeField> field;
        platform::MainQueue::current().postAndWait([&] { field = platform::PracticeField::current(); });
        if (!field) return {false, false};
        WriteTransaction tx(field);
        if (!tx.mayType()) {
            Log::line("  ✗ undo: the practice field no longer holds the keyboard — not set");
            appLeft_ = focusMoved_ = true;
            return {};
        }
        tx.setPractice(original_, false);
        Log::line("  undo: in-process field set on the main thread");
        return {true, false};
    }

    // Asked right before every key burst: stops silently when the target (or the field's window)
    // left the front, or another element has the focus; a clipboard already taken comes back 0.4 s
    // later.
    bool inFront(ClipboardScope* scope) {
        const auto* tx = WriteTransaction::current();
        const auto blocked = tx ? tx->blocked() : detail::targetInFront(target_, element_) ? WriteTransaction::Blocked::none
                                                                                           : WriteTransaction::Blocked::appLeft;
        if (blocked == WriteTransaction::Blocked::none) return true;
        if (scope) scope->restore(Seconds(0.4));
        appLeft_ = true;
        focusMoved_ = blocked == WriteTransaction::Blocked::focusMoved;
        if (focusMoved_) Log::line("  ✗ undo: another element has the focus, not the field that was written — no key sent");
        return false;
    }

    std::optional<LandingBaseline> baseline(std::string_view written, ReadStrategy strategy) {
        auto before = readField(element_, strategy);
        if (!before) return std::nullopt;
        return LandingBaseline{OutputGuard::squashed(*before), std::string(written)};
    }

    // The user's part of a reply goes back between the thread and the signature, which are never
    // touched: selected as the write selected it, proven by a copy, and pasted over. A field whose
    // text around that part changed since is left alone, never flattened to plain text.
    Outcome replyPart() {
        const auto around = detail::replyPart(composer_, original_, composer_.draft);
        if (!around) return leaveReply("the user's part is not in the text to put back");
        if (!inFront(nullptr)) return {};
        ClipboardScope scope;
        scope.stash();
        awaitStable(element_, Seconds(0.5));
        const auto now = detail::readAsRead(element_, composer_);
        const auto middle = now ? detail::middleOf(*now, *around) : std::nullopt;
        if (!middle) {
            // A write that took the thread with it leaves nothing to keep: the whole reply goes
            // back, as plain text where that is all the field can be given.
            // Missing only where the reading held it: a thread read from objects never shows
            // its words in the field's own text.
            const auto probe = text::graphemePrefix(composer_.quotedThread, detail::kThreadProbe);
            if (now && !probe.empty() && original_.find(probe) != std::string::npos && now->find(probe) == std::string::npos) {
                // A body read as its blocks would come back from its text as bare paragraphs, its
                // quote and signature flattened: it is left as it is and the draft handed over.
                if (!ComposerLocator::readAsBlocks(composer_)) return restoreWholeBody(scope, "the thread is missing from the field");
                scope.restore(Seconds(0.1));
                return leaveReply("the thread is missing from the field, and its blocks cannot be put back from the text");
            }
            scope.restore(Seconds(0.1));
            return leaveReply("the thread or the signature around the user's part changed since the rewrite");
        }
        // Web mail's lines go back one at a time inside their own divisions, as the write wrote them.
        if (ComposerLocator::readAsBlocks(composer_)) {
            detail::LinesWritten lines = detail::LinesWritten::notLines;
            try {
                lines = detail::writeLines(composer_, element_, *middle, composer_.draft,
                                           detail::replyPasteHTML(*composer_.originalHTML, *middle), target_, scope);
            } catch (const WriteException&) {
                appLeft_ = true;
                return {};
            }
            if (lines != detail::LinesWritten::notLines) {
                scope.restore(Seconds(0.4));
                if (lines == detail::LinesWritten::written && backAsRead()) {
                    Log::line("  reply-top undo: restored=true, line by line");
                    return {true, false};
                }
                return leaveReply("the lines did not go back as they were read");
            }
        }
        std::optional<std::string> copied;
        try {
            copied = detail::selectReplyPart(*middle, *around, target_, element_, scope);
        } catch (const WriteException&) {
            appLeft_ = true;
            return {};
        }
        if (!copied) {
            if (!inFront(&scope)) return {};
            detail::press(Keys::Code::left);
            scope.restore(Seconds(0.1));
            return leaveReply("the selection did not read as the rewrite");
        }
        detail::keepNextBlockOut(*copied);
        const auto before = baseline(composer_.draft, ReadStrategy::descendantText);
        // A reply read as its blocks gets the user's blocks back as they were read, not plain text.
        const bool asBlocks = ComposerLocator::readAsBlocks(composer_);
        if (asBlocks) {
            // The paste goes over the words of the user's paragraphs only, as the write's did.
            setStagedHTML(detail::replyPasteHTML(*composer_.originalHTML, *middle));
            stage(composer_.draft, composer_.wantsRichText, composer_.softLineBreaks, {});
            setStagedHTML(std::nullopt);
        } else {
            putOnPasteboard(composer_.draft);
        }
        if (!inFront(&scope)) return {};
        detail::paste();
        awaitLanded(element_, verificationNeedle(composer_.draft), ReadStrategy::descendantText, detail::pidOf(target_), before);
        scope.restore(Seconds(0.4));
        const bool restored = backAsRead();
        Log::line("  reply-top undo: restored=" + flag(restored) + " threadKept=" +
                  flag(detail::middleOf(detail::readAsRead(element_, composer_).value_or(""), *around).has_value()));
        if (restored) return {true, false};
        return leaveReply("the field does not read as it was read");
    }

    // The field reads exactly as it was read, its blocks too, given 0.5 s to settle.
    bool backAsRead() {
        const auto deadline = detail::now() + std::chrono::milliseconds(500);
        for (;;) {
            if (detail::readAsRead(element_, composer_) == original_) {
                if (!ComposerLocator::readAsBlocks(composer_)) return true;
                const auto html = ComposerLocator::descendantBlocks(element_, detail::kReadLimit, true).html;
                if (html.find(*composer_.originalHTML) != std::string::npos) return true;
            }
            if (detail::now() >= deadline) return false;
            detail::pause(0.040);
        }
    }

    Outcome restoreWholeBody(ClipboardScope& scope, std::string_view reason) {
        Log::line("  reply-top undo: " + std::string(reason) + " — restoring the whole body as plain text");
        if (!inFront(&scope)) return {};
        const auto before = baseline(original_, ReadStrategy::descendantText);
        putOnPasteboard(original_);
        awaitStable(element_, Seconds(0.5));
        if (!inFront(&scope)) return {};
        detail::selectAll();
        detail::pause(pause_);
        if (!inFront(&scope)) return {};
        detail::paste();
        const bool landed = awaitLanded(element_, verificationNeedle(original_), ReadStrategy::descendantText,
                                        detail::pidOf(target_), before)
                                .has_value();
        const bool threadKept =
            awaitDescendantText(element_, text::graphemePrefix(composer_.quotedThread, detail::kThreadProbe));
        if (landed && threadKept) {
            Log::line("  whole-body restore: restored=true threadKept=true");
            scope.restore(Seconds(0.4));
            return {true, false};
        }
        Log::line("  ✗ whole-body restore: restored=" + flag(landed) + " threadKept=" + flag(threadKept) +
                  " — the original is still on the clipboard");
        scope.restore(Seconds(30));
        return {false, true};
    }

    Outcome leaveReply(std::string_view reason) {
        detail::giveBack(composer_.draft, "  ✗ reply-top undo: " + std::string(reason) +
                                              " — left the field as it is; the draft is on the clipboard");
        return {false, true};
    }

    // The text around the rewritten stretch, as it stood before the rewrite; none when the
    // selected range does not lie inside the original.
    struct Around {
        std::string prefix;
        std::string suffix;
    };
    std::optional<Around> around(Range16 range) const {
        const std::size_t length = text::utf16Length(original_);
        if (range.location > length || range.length > length - range.location) return std::nullopt;
        return Around{original_.substr(0, text::byteOffsetOfUtf16(original_, range.location)),
                      original_.substr(text::byteOffsetOfUtf16(original_, range.end()))};
    }
    static bool holdsAround(const std::optional<std::string>& value, const Around& a) {
        return value && value->size() >= a.prefix.size() + a.suffix.size() && value->starts_with(a.prefix) &&
               value->ends_with(a.suffix);
    }
    // The user edited the field around the stretch since the rewrite (or it cannot be told): the
    // whole trigger-time value must not be written back over those edits.
    Outcome leaveDraftOnClipboard() {
        detail::giveBack(composer_.draft, "  ✗ the text around the selection changed since the rewrite — left the field "
                                          "as it is; the draft is on the clipboard");
        return {false, true};
    }

    Outcome selection(Range16 range) {
        const auto a = around(range);
        if (!a) return leaveDraftOnClipboard();
        auto value = AX::string(element_, "AXValue");
        if (!holdsAround(value, *a)) return leaveDraftOnClipboard();
        if (!inFront(nullptr)) return {};
        // A document's paragraph gets the selected words back by the word edits that undo the
        // rewrite's, as they were written: a paste over them would move the start of a marked
        // stretch that begins at the first of them past the words put back.
        if (inverseEdits()) return {true, false};
        if (AX::string(element_, "AXValue") != value) return leaveDraftOnClipboard();
        if (!inFront(nullptr)) return {};
        const std::size_t current = text::utf16Length(*value);
        const Range16 stretch{text::utf16Length(a->prefix),
                              current - text::utf16Length(a->prefix) - text::utf16Length(a->suffix)};
        // The user's selection is saved before the undo selects the stretch: the application
        // takes the desktop's selection for what is selected in it, so saved any later it could
        // already be the rewrite, which would then go back as the user's.
        ClipboardScope scope;
        scope.stash();
        if (!platform::Accessibility::current()->setSelectedRange(element_, stretch)) {
            scope.restore(Seconds(0.1));
            return leaveDraftOnClipboard();
        }
        detail::pause(0.060);
        if (!inFront(&scope)) return {};
        stageWithFormats(composer_.draft, true);
        const auto before = baseline(composer_.draft, composer_.readStrategy());
        if (!inFront(&scope)) return {};
        detail::paste();
        const bool landed = awaitLanded(element_, verificationNeedle(composer_.draft), composer_.readStrategy(),
                                        detail::pidOf(target_), before)
                                .has_value();
        // The application takes the desktop's selection for the stretch and lets it go at the
        // paste, each a while later: the user's goes back over the last of those, and only a
        // selection made after them counts as the user's own since.
        detail::awaitSelectionSettled();
        scope.restore(Seconds(0.4));
        // Back only where the stretch took the draft and everything around it stayed as it was.
        const bool exact = landed && holdsAround(AX::string(element_, "AXValue"), *a);
        Log::line("  selection undo: restored=" + flag(exact));
        if (exact) return {true, false};
        return leaveDraftOnClipboard();
    }

    // A selection read from one block of a page's field: the rewrite standing where the draft
    // stood is selected in that block, found again by its line of the field's text, and the draft
    // goes back over it with its styling. The field must then read exactly as it was read.
    Outcome selectionInBlock(Range16 range) {
        const auto a = around(range);
        const auto now = detail::readAsRead(element_, composer_);
        if (!a || !holdsAround(now, *a)) return leaveDraftOnClipboard();
        const std::string_view written =
            std::string_view(*now).substr(a->prefix.size(), now->size() - a->prefix.size() - a->suffix.size());
        const auto lineStart = a->prefix.rfind('\n');
        const std::string_view before =
            std::string_view(a->prefix).substr(lineStart == std::string::npos ? 0 : lineStart + 1);
        const std::string_view after = std::string_view(a->suffix).substr(0, a->suffix.find('\n'));
        const auto spot = ComposerLocator::blockHolding(element_, before, written, after);
        if (!spot) return leaveBlock("the block holding the rewrite could not be told apart");
        if (!inFront(nullptr)) return {};
        ClipboardScope scope;
        scope.stash();
        std::optional<std::string> selected;
        try {
            selected = detail::selectInBlock(spot->block, spot->at, written, target_, element_, scope);
        } catch (const WriteException&) {
            appLeft_ = true;
            return {};
        }
        if (!selected) {
            if (inFront(&scope)) detail::press(Keys::Code::right);
            scope.restore(Seconds(0.1));
            return leaveBlock("the rewrite would not be selected");
        }
        stageWithFormats(composer_.draft, true);
        const auto landedBefore = baseline(composer_.draft, composer_.readStrategy());
        if (!inFront(&scope)) return {};
        detail::paste();
        awaitLanded(element_, verificationNeedle(composer_.draft), composer_.readStrategy(), detail::pidOf(target_), landedBefore);
        scope.restore(Seconds(0.4));
        const bool restored = backAsRead();
        Log::line("  selection undo: restored=" + flag(restored) + ", in one block of the field");
        if (restored) return {true, false};
        return leaveBlock("the field does not read as it was read");
    }
    Outcome leaveBlock(std::string_view reason) {
        detail::giveBack(composer_.draft, "  ✗ selection undo: " + std::string(reason) +
                                              " — left the field as it is; the draft is on the clipboard");
        return {false, true};
    }

    // The text on the pasteboard with the field's own formats as they were read (its HTML, and
    // its web custom data beside it), so a rich field gets its styling back, not plain text.
    void stageWithFormats(std::string_view text, bool softBreaks) {
        setStagedHTML(composer_.originalHTML);
        if (composer_.originalHTML && composer_.originalCustom)
            setStagedCustom(ChromiumCustomData::Table{
                {composer_.customClipboardType.value_or("slack/texty"), *composer_.originalCustom}});
        else
            setStagedCustom(std::nullopt);
        stage(text, composer_.wantsRichText, softBreaks, {});
        setStagedHTML(std::nullopt);
        setStagedCustom(std::nullopt);
    }

    // The whole field's text as it stood goes back with its formats; any other text (one the
    // formats were not read from) goes back plain.
    void stageOriginal() {
        if (composer_.originalHTML && original_ == composer_.originalFullValue)
            stageWithFormats(original_, composer_.softLineBreaks);
        else
            putOnPasteboard(original_);
    }

    // After a paste over a select-all, where an editor may keep an emptied block below what it pasted.
    bool restored(const std::optional<LandingBaseline>& before) {
        if (composer_.readStrategy() == ReadStrategy::descendantText) {
            if (!awaitLanded(element_, verificationNeedle(original_), ReadStrategy::descendantText, detail::pidOf(target_), before))
                return false;
            if (!ComposerLocator::readAsBlocks(composer_)) return true;
            return detail::dropStrayEmptyBlock(original_, "", composer_, element_) && sameBlocks();
        }
        return awaitValue(element_, original_).has_value();
    }

    // A field read as its blocks is back only when it reads as the same blocks, words and styling
    // (a paragraph split, a lost bold or a space turned no-break all read otherwise), given 0.5 s
    // to settle after the paste.
    bool sameBlocks() {
        const auto deadline = detail::now() + std::chrono::milliseconds(500);
        std::string now;
        for (;;) {
            now = ComposerLocator::descendantBlocks(element_, detail::kReadLimit, true).html;
            if (now == composer_.originalHTML) return true;
            if (detail::now() >= deadline) break;
            detail::pause(0.040);
        }
        // A no-break space would look like the space it replaced.
        const auto shown = [](std::string_view html) {
            return text::debugQuoted(text::replaceAll(text::graphemePrefix(html, 240), "\u00A0", "&nbsp;"));
        };
        Log::line("  ✗ undo: the field reads " + shown(now) + " where it read " + shown(composer_.originalHTML.value_or("")));
        return false;
    }

    Outcome paragraphNotSelected(ClipboardScope& scope) {
        Log::line("  ✗ undo: the field's own text would not be selected — the document is left as it is; the draft is "
                  "on the clipboard");
        scope.restore(Seconds(30));
        return {false, true};
    }

    // A paragraph of a document gets its words back by the word edits that undo the rewrite's,
    // as the rewrite was written: what its text does not show (a footnote's mark, a field, a
    // bookmark, a link) stays where it is, where a value set of the whole paragraph would lose it.
    bool inverseEdits() {
        if (!detail::isDocumentParagraph(element_) || ComposerLocator::readAsBlocks(composer_)) return false;
        const auto value = AX::string(element_, "AXValue");
        if (!value || *value == original_) return false;
        const auto undo = edits(*value, original_);
        if (undo.empty() || undo.size() > kMostInverseEdits ||
            std::ranges::any_of(undo, [](const Edit& e) { return e.replacement.find('\n') != std::string::npos; }))
            return false;
        Composer now = composer_;
        now.originalFullValue = *value;
        auto* tx = WriteTransaction::current();
        const std::size_t mark = tx ? tx->mark() : 0;
        if (!applyEdits(undo, element_, now, target_, original_)) {
            // Edits that went in partly leave the paragraph neither the rewrite nor the draft:
            // they are taken back before the paragraph is put back another way.
            if (tx && tx->changesSince(mark) > 0) {
                const auto taken = tx->takeBack(mark);
                Log::line(std::string("  undo: the word edits went in partly — ") +
                          (taken.complete ? "taken back, the paragraph holds the rewrite again"
                                          : "not all could be taken back"));
            }
            return false;
        }
        Log::line("  undo: put the paragraph back in " + std::to_string(undo.size()) + " word edit(s)");
        return true;
    }

    Outcome wholeValue() {
        // Only the field's own blocks, as they were read, go back exactly: any other text would
        // go back plain and lose them.
        if (ComposerLocator::readAsBlocks(composer_) && (original_ != composer_.originalFullValue || !composer_.originalHTML)) {
            detail::giveBack(original_, "  ✗ undo: the text to put back is not the field's paragraphs as they were read — "
                                        "left the field as it is; the draft is on the clipboard");
            return {false, true};
        }
        // An embedded object (a quote, a signature shown as one character) is never text to type back.
        if (original_.find("\uFFFC") != std::string::npos) {
            detail::giveBack(composer_.draft, "  ✗ undo: the text to put back holds embedded objects — left the field as "
                                              "it is; the draft is on the clipboard");
            return {false, true};
        }
        if (inverseEdits()) return {true, false};
        if (!composer_.preferClipboard && !detail::isDocumentParagraph(element_) && inFront(nullptr))
            if (auto* tx = WriteTransaction::current(); tx && tx->setValue(original_) && awaitValue(element_, original_)) {
                tx->placeCaret(text::utf16Length(original_));
                return {true, false};
            }
        if (appLeft_) return {};
        if (!inFront(nullptr)) return {};
        ClipboardScope scope;
        scope.stash();
        stageOriginal();
        if (composer_.preferClipboard) awaitStable(element_, Seconds(0.5));
        const auto before = baseline(original_, composer_.readStrategy());
        if (!inFront(&scope)) return {};
        if (!detail::selectWholeField(element_, pause_, std::nullopt)) return paragraphNotSelected(scope);
        if (!inFront(&scope)) return {};
        detail::paste();
        if (restored(before)) {
            scope.restore(Seconds(0.4));
            return {true, false};
        }
        Log::line("  undo missed — settling and trying once more");
        awaitStable(element_, Seconds(1.0));
        if (!inFront(&scope)) return {};
        if (!detail::selectWholeField(element_, pause_, std::nullopt)) return paragraphNotSelected(scope);
        if (!inFront(&scope)) return {};
        detail::paste();
        if (restored(before)) {
            scope.restore(Seconds(0.4));
            return {true, false};
        }
        Log::line("  ✗ undo could not restore the draft — it is still on the clipboard");
        scope.restore(Seconds(30));
        return {false, true};
    }

    std::string original_;
    const Composer& composer_;
    std::optional<WriteTarget> target_;
    AXElement element_;
    double pause_;
    bool appLeft_ = false;
    bool focusMoved_ = false;
};

}  // namespace

std::optional<std::string> awaitStable(const AXElement& element, Seconds within, std::optional<std::string_view> known) {
    const auto deadline = detail::now() + std::chrono::duration_cast<platform::MonoTime::duration>(within);
    std::optional<std::string> previous = AX::string(element, "AXValue");
    // The value as it was read a while ago, read the same now: the field was still all along, and
    // a second read 40 ms on would only add the wait.
    if (known && previous == *known) return previous;
    if (detail::now() >= deadline) return previous;
    for (;;) {
        detail::pause(0.040);
        auto read = AX::string(element, "AXValue");
        // Two reads alike (the same text, or unreadable twice) end the wait.
        const bool still = read == previous;
        previous = std::move(read);
        if (still || detail::now() >= deadline) return previous;
    }
}

namespace detail {

RevertOutcome revertDetailed(std::string_view original, const Composer& composer, const std::optional<WriteTarget>& target) {
    WriteLock lock;
    // An input line has neither a value to set nor a ⌘A: the whole-value restore would only
    // paste the original after the rewrite.
    // A terminal pastes at its cursor: only the typed line it was written into is put back.
    switch (composer.kind()) {
        case FieldKind::terminalLine:
            Log::line("  undo path: a terminal program's input line");
            return revertTUILine(original, composer, target);
        case FieldKind::terminalSelection:
            Log::line("  undo path: terminal selection");
            return revertTerminalSelection(composer, target);
        case FieldKind::value:
        case FieldKind::valueSelection:
        case FieldKind::documentParagraph:
        case FieldKind::documentSelection:
        case FieldKind::blockField:
        case FieldKind::blockSelection:
        case FieldKind::mailReply:
        case FieldKind::refused: break;
    }
    const AXElement element = elementOf(composer);
    // The practice field is set in-process; it has no element.
    if (PracticeComposer::isPractice(composer)) return Undo(original, composer, target, element).run();
    if (!element) {
        giveBack(original, "  ✗ undo: the field has no element to restore — the draft is on the clipboard");
        return {false, true};
    }
    // The undo is a transaction of its own on the same field, with the same focus check before
    // every key. What lies beside the field (the other paragraphs of its document) must read after
    // the undo as before it: an undo that reached them has its own changes taken back, and the
    // draft handed over.
    WriteTransaction tx(target, element, composer.readStrategy());
    const std::size_t mark = tx.mark();
    const FieldCheck around = FieldCheck::keep(element, composer, original);
    auto outcome = Undo(original, composer, target, element).run();
    std::string why;
    if (outcome.restored && !around.outsideUnchanged(&why)) {
        Log::line("  ✗ undo: " + why + " — taking the undo back with the application's own undo");
        tx.takeBack(mark);
        giveBack(composer.draft, "  ✗ undo: the draft is on the clipboard");
        return {false, true};
    }
    return outcome;
}

}  // namespace detail

bool revert(std::string_view original, const Composer& composer, const std::optional<WriteTarget>& target) {
    return detail::revertDetailed(original, composer, target).restored;
}

Reverted revertReported(std::string_view original, const Composer& composer, const std::optional<WriteTarget>& target) {
    const auto outcome = detail::revertDetailed(original, composer, target);
    if (outcome.restored) return Reverted::restored;
    if (outcome.leftOnClipboard) return Reverted::onClipboard;
    if (outcome.focusMoved) return Reverted::focusMoved;
    return outcome.appLeft ? Reverted::appLeft : Reverted::leftAsIs;
}

}  // namespace scrivlet::TextWriter
