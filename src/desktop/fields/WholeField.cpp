// Writing a rewrite over a whole field: the stretches between its anchors, the words that
// changed, the value set, and at last select-all with a staged paste, verified and taken back
// when it landed beside the draft.
#include <algorithm>
#include <chrono>

#include "core/formats/RichText.h"
#include "core/foundation/Log.h"
#include "core/guard/ParameterRepairs.h"
#include "core/guard/References.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/PasteStaging.h"
#include "desktop/fields/SelectionCopy.h"
#include "desktop/fields/ParagraphObjects.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/fields/WriterSupport.h"
#include "desktop/fields/WriteTransaction.h"

namespace scrivlet::TextWriter {

using platform::AXElement;
using platform::Seconds;

namespace {

constexpr std::size_t kEditCap = 12;

std::string count(std::string_view s) { return std::to_string(text::graphemeCount(s)); }

std::string stretch(std::string_view text, const Edit& edit) {
    const auto from = text::byteOffsetOfUtf16(text, edit.start);
    const auto to = text::byteOffsetOfUtf16(text, edit.end);
    return std::string(text.substr(from, to > from ? to - from : 0));
}

void logEdits(const std::vector<Edit>& edits, std::string_view original) {
    for (const auto& e : edits)
        Log::line("    edit " + std::to_string(e.start) + "..<" + std::to_string(e.end) + " → " +
                  text::debugQuoted(text::graphemePrefix(e.replacement, 60)) + " was " +
                  text::debugQuoted(text::graphemePrefix(stretch(original, e), 60)));
}

Result clipboardResult(std::string_view original, platform::MonoTime start) {
    return {Strategy::clipboard, std::string(original), detail::since(start)};
}

[[noreturn]] void fail(WriteError error) { throw WriteException(std::move(error)); }

bool selectionIsDraft(std::string_view selection, std::string_view original, const Composer& composer,
                      const std::optional<std::string>& value) {
    if (selection.find("\uFFFC") != std::string_view::npos)
        return composer.readStrategy() == ReadStrategy::descendantText && value && selection == *value &&
               text::isBlank(text::replaceAll(*value, "\uFFFC", ""));
    return normalised(selection) == normalised(original);
}

// What a field nothing more is written into holds, for the log: as it was, or what an earlier
// step of the write (word edits that went in partly) left in it.
std::string whatIsLeft(const AXElement& element, const Composer& composer, std::string_view original) {
    const auto now = readField(element, composer.readStrategy());
    if (!now) return "what the field holds now cannot be read";
    if (normalised(*now) == normalised(original)) return "the document is left as it is";
    return "the field holds " + count(*now) + " chars an earlier step left, neither the draft nor the rewrite";
}

// A value set the field does not read back may still have changed it (a document recording its
// changes keeps the old words beside the new): before anything else is tried, the field is read
// again, and what the set did is taken back with the application's own undo, one press for the
// one change.
void takeBackUnreadSet(WriteTransaction& tx, std::size_t mark, const AXElement& element, std::string_view original,
                       const std::optional<WriteTarget>& target) {
    const auto now = AX::string(element, "AXValue");
    if (now && *now == original) return;  // the set changed nothing: the paste may go on
    const std::string app = target ? target->appName : std::string("the application");
    Log::line("  ✗ the value set did not read back and the field now holds " +
              (now ? count(*now) + " chars" : std::string("what cannot be read")) +
              " — taking it back with the application's undo, not pasting");
    if (tx.takeBack(mark).complete && AX::string(element, "AXValue") == original) {
        Log::line("  the application's undo put the field back as it was");
        throw WriteException(WriteFailure::writeUndone(app));
    }
    const auto left = AX::string(element, "AXValue");
    const std::string holds = left ? "\u201C" + std::string(text::graphemePrefix(*left, 120)) + "\u201D" : "what cannot be read";
    detail::giveBack(original, "  ✗ the field does not read as it was after the undo — the draft is on the clipboard");
    throw WriteException(WriteFailure::writeNotUndone(app, holds));
}

// Another program copied between the program's last look at the clipboard before the paste and
// the application's read of it: the application pasted that copy over the draft. X11 cannot hold
// the clipboard across a paste, so the field, now holding that copy, is selected again and the
// rewrite pasted once more (the copy goes back to the clipboard afterwards). None when the field
// cannot be read or selected as it is, or the application left the front: the caller puts the
// draft back.
std::optional<AXElement> pasteOverACopy(std::string_view text, const Composer& composer, const AXElement& element,
                                        const std::optional<WriteTarget>& target, double settle) {
    const auto now = readField(element, composer.readStrategy());
    if (!now) return std::nullopt;
    Log::line("  another program copied as the application pasted — pasting the rewrite once more over what it pasted");
    if (!detail::targetInFront(target, element) || !detail::selectWholeField(element, settle, *now)) return std::nullopt;
    if (!detail::targetInFront(target, element)) return std::nullopt;
    detail::paste();
    return awaitLanded(element, verificationNeedle(text), composer.readStrategy(), detail::pidOf(target),
                       LandingBaseline{OutputGuard::squashed(*now), std::string(text)});
}

// Select-all and a staged paste (mode P: a field that prefers the clipboard).
Result pastePath(std::string_view text, const Composer& composer, const AXElement& element, std::string_view original,
                 const std::optional<WriteTarget>& target, bool preferClipboard, platform::MonoTime start) {
    auto ax = platform::Accessibility::current();
    // An application no longer in front is refused before the clipboard is touched; which of its
    // windows and elements has the focus is looked at before each key.
    assertSafeToType(target);
    ClipboardScope scope;
    scope.stash();
    // A paragraph of a document takes the rewrite's words (with their marks) alone: a rewrite
    // starting "2. " staged as a list would make a new list beside the paragraph.
    const auto stageRewrite = [&] {
        stage(text, composer.wantsRichText && !detail::isDocumentParagraph(element), composer.softLineBreaks, composer.links);
    };
    stageRewrite();
    std::optional<std::string> stableValue;
    if (preferClipboard)
        stableValue = awaitStable(element, Seconds(0.5),
                                  composer.readStrategy() == ReadStrategy::axValue
                                      ? std::optional<std::string_view>(composer.originalFullValue)
                                      : std::nullopt);

    const auto app = AX::application(target ? target->pid : 0);
    std::optional<AXElement> focused;
    if (app)
        if (auto f = ax->focusedElement(app); f && *f) focused = f;
    const bool same = focused && ax->isEqual(*focused, element);
    const auto valueBefore = stableValue ? stableValue : AX::string(element, "AXValue");
    Log::line("  write: composer=" + AX::role(element) + " focused=" + (focused ? AX::role(*focused) : std::string("none")) +
              " same=" + (same ? "true" : "false") + " valueBefore=" + count(valueBefore.value_or("")) + " chars");

    // The user may have moved to another field of the same application while the rewrite
    // streamed: that field must not be selected and replaced. Checked once, before any key, on
    // the focus just read (each look at an application's focus is served by its own loop).
    if (target && focused && detail::focusMovedAway(element, *focused, composer.draft)) {
        // An application that has left the front is told as such, with the user's clipboard back.
        detail::requireInFront(target, element, &scope);
        Log::line("  ✗ the focus moved to another field of " + (target ? target->appName : std::string("the app")) +
                  " — not typing; the rewrite is on the clipboard");
        throw WriteException(WriteFailure::selectionMoved());
    }
    std::optional<LandingBaseline> baseline;
    if (auto before = composer.readStrategy() == ReadStrategy::axValue ? valueBefore : readField(element, composer.readStrategy()))
        baseline = LandingBaseline{OutputGuard::squashed(*before), std::string(text)};

    // Where select-all takes more than the field (a paragraph of a document), the paste would
    // delete every paragraph that was not read: only the field's own text is selected there.
    // A field read as its blocks is a browser's, whose select-all a busy page tells late: it is
    // waited for longer (the wait ends as soon as the selection is told).
    const double settle = ComposerLocator::readAsBlocks(composer) ? 1.5 : preferClipboard ? 0.25 : 0.025;
    if (!detail::selectWholeField(element, settle, original)) {
        Log::line("  ✗ the field's own text would not be selected as the draft — not pasting; " +
                  whatIsLeft(element, composer, original));
        scope.restore(Seconds(0.1));
        throw WriteException(WriteFailure::notInParagraph());
    }
    // What the select-all took, as the focused element tells it, and as the field does where that
    // is another element or tells nothing.
    const auto focusedSelection = focused ? AX::string(*focused, "AXSelectedText") : std::nullopt;
    const auto fieldSelection = same && focusedSelection ? focusedSelection : AX::string(element, "AXSelectedText");
    const auto selectedCount = [](const std::optional<std::string>& s) {
        return s ? count(*s) + " chars" : std::string("not reported");
    };
    Log::line("  write: after ⌘A selected=" + selectedCount(focusedSelection) + " composerSel=" + selectedCount(fieldSelection));
    auto selection = focusedSelection ? focusedSelection : fieldSelection;
    // What the select-all took is pasted over: it must be the draft. An embedded object in it (a
    // quote, a signature, an image shown as one character) is none of the draft's words, unless
    // the field shows its blocks as objects and the selection is all of them, the whole field.
    // A block editor's selection is checked after its Delete instead.
    // Nothing is pasted: the selection collapses and the user's clipboard comes back, so nothing
    // else changed.
    const auto leaveAsItIs = [&] {
        detail::requireInFront(target, element, &scope);
        detail::press(Keys::Code::right);
        scope.restore(Seconds(0.1));
    };
    if (selection && !composer.blockEditor && !selectionIsDraft(*selection, original, composer, valueBefore)) {
        const bool objects = selection->find("\uFFFC") != std::string::npos;
        Log::line("  ✗ the select-all took " + count(*selection) + " chars" + (objects ? " with embedded objects" : "") +
                  ", not the " + count(original) + " chars of the draft — not pasting");
        leaveAsItIs();
        fail(WriteError::bothStrategiesFailed(std::string(original)));
    }

    // A browser leaves a division that holds only blocks out of the tree it shows: such a field
    // reads as its blocks side by side, and a paste of them would lay the blocks flat. The copy
    // of what the select-all took keeps the nesting: a field whose copy nests more than its read
    // is left as it is.
    if (ComposerLocator::readAsBlocks(composer)) {
        const auto copied = copySelectionHTML(0.35);
        stageRewrite();  // the clipboard holds the program's own text again, whatever comes next
        if (copied && RichText::divisionsHoldingBlocks(*copied) > RichText::divisionsHoldingBlocks(*composer.originalHTML)) {
            Log::line("  ✗ the select-all's copy holds divisions inside divisions the field's tree does not show — "
                      "not pasting; a paste would lay them flat");
            leaveAsItIs();
            throw WriteException(WriteFailure::objectsInField("nested blocks"));
        }
    }

    bool draftCleared = false;
    if (preferClipboard && text.find('\n') != std::string_view::npos) {
        if (selection && normalised(*selection) == normalised(original)) {
            Log::line("  multi-line rewrite: clearing the block before pasting");
            detail::requireInFront(target, element, &scope);
            detail::press(Keys::Code::deleteKey);
            detail::pause(0.080);
            draftCleared = true;
        } else {
            if (composer.blockEditor) {
                Log::line("  block editor: clearing unverified, will check the outcome");
                detail::requireInFront(target, element, &scope);
                detail::press(Keys::Code::deleteKey);
                detail::pause(0.120);
                const auto now = readField(element, composer.readStrategy()).value_or("");
                const auto draft = normalised(composer.draft);
                if (!draft.empty() && normalised(now).find(draft) != std::string::npos) {
                    Log::line("  ✗ the delete did not remove the draft — restoring, not pasting");
                    revert(original, composer, target);
                    scope.restore(Seconds(0.1));
                    fail(WriteError::selectionLost());
                }
                Log::line("  the draft is gone — pasting into the emptied block");
                draftCleared = true;
            }
            Log::line("  selection is " + (selection ? count(*selection) + " chars" : std::string("not reported")) +
                      ", expected " + count(original) + " — not clearing, pasting anyway");
        }
    }

    // The paste key, like every key of the write, is sent only while the field's window is in
    // front and the field has the focus. An application that left the front meanwhile has had the
    // user's clipboard put back; a draft the Delete took goes back in. (A focus moved to another
    // element of the application is the dispatcher's to answer, with what the write changed.)
    try {
        detail::paste();
    } catch (const WriteException& e) {
        if (!detail::stoppedByAppChange(e) || !target) throw;
        Log::line("  ✗ focus moved between ⌘A and ⌘V — not pasting");
        if (draftCleared) {
            // The Delete already took the draft out of the field: put it back before giving up.
            const auto outcome = detail::revertDetailed(original, composer, target);
            if (!outcome.restored && !outcome.leftOnClipboard)
                detail::giveBack(original, "  ✗ the draft was cleared before " + target->appName +
                                               " left the front — it is on the clipboard");
        }
        throw;
    }

    const auto landed = awaitPasteLanded(element, verificationNeedle(text), composer.readStrategy(), detail::pidOf(target),
                                         baseline, [&] { return pasteOverACopy(text, composer, element, target, settle); });
    scope.restore(Seconds(0.4));
    if (!landed) {
        logUnverified(element, text, target);
        detail::afterUnverifiedPaste(element, composer, target, composer.draft, original, original);
        fail(WriteError::bothStrategiesFailed(std::string(original)));
    }
    const auto now = readField(*landed, composer.readStrategy()).value_or("");
    if (appended(original, text, now)) {
        Log::line("  ✗ the paste landed beside the draft rather than over it — restoring");
        revert(original, composer, target);
        fail(WriteError::appendedInsteadOfReplacing(std::string(original)));
    }
    if (ComposerLocator::readAsBlocks(composer) && !detail::dropStrayEmptyBlock(text, original, composer, *landed)) {
        revert(original, composer, target);
        fail(WriteError::bothStrategiesFailed(std::string(original)));
    }
    return clipboardResult(original, start);
}

}  // namespace

namespace detail {

namespace {

// What a field of blocks holds below the text written that the text does not: an emptied block
// the editor kept after what it pasted (an empty list item shows as its label alone). None when
// the field reads otherwise.
std::optional<std::string> strayEmptyBlock(std::string_view now, std::string_view written) {
    if (now.size() <= written.size() || !now.starts_with(written) || now[written.size()] != '\n') return std::nullopt;
    const auto rest = text::trim(now.substr(written.size() + 1));
    if (rest.find('\n') != std::string_view::npos) return std::nullopt;
    const bool emptyItem = rest.empty() || rest == "-" || rest == "\u2022" ||
                           (rest.size() >= 2 && rest.back() == '.' &&
                            std::ranges::all_of(rest.substr(0, rest.size() - 1), [](char c) { return c >= '0' && c <= '9'; }));
    if (!emptyItem) return std::nullopt;
    return std::string(now.substr(written.size()));
}

}  // namespace

bool dropStrayEmptyBlock(std::string_view written, std::string_view before, const Composer& composer,
                         const AXElement& element) {
    const auto now = readField(element, composer.readStrategy());
    const auto stray = now ? strayEmptyBlock(*now, written) : std::nullopt;
    if (!stray || before.ends_with(*stray)) return true;
    Log::line("  the editor kept an emptied block below the text written (" + text::debugQuoted(*stray) +
              ") — joining it into the last line");
    detail::press(Keys::Code::right);
    detail::press(Keys::Code::deleteKey);
    // A busy editor shows the join late: the wait ends as soon as the field reads as the rewrite.
    const auto deadline = detail::now() + std::chrono::seconds(5);
    for (;;) {
        if (readField(element, composer.readStrategy()) == written) return true;
        if (detail::now() >= deadline) break;
        detail::pause(0.040);
    }
    Log::line("  ✗ an emptied block stays below the rewrite: " +
              text::debugQuoted(text::graphemePrefix(readField(element, composer.readStrategy()).value_or(""), 200)));
    return false;
}

}  // namespace detail

bool rebuildsFromEdits(const Composer& composer, std::string_view original) {
    return composer.softLineBreaks || !composer.links.empty() || !OutputGuard::references(original).empty();
}

Result replaceWholeField(std::string_view text, const Composer& composer, const std::optional<std::string>& knownOriginal,
                         const std::optional<WriteTarget>& target) {
    WriteLock lock;
    const auto start = detail::now();
    const AXElement element = elementOf(composer);
    WriteTransaction tx(target, element, composer.readStrategy());
    const std::string original = knownOriginal ? *knownOriginal : composer.draft;
    if (!element) {
        Log::line("  ✗ the field has no element to write into — nothing written");
        fail(WriteError::bothStrategiesFailed(original));
    }
    if (text::isBlank(text)) {
        Log::line("  ✗ the rewrite is empty — nothing written");
        fail(WriteError::bothStrategiesFailed(original));
    }

    // A paragraph of a document is rewritten as one paragraph: a rewrite of several would make
    // new paragraphs beside it, which neither the paragraph's own selection nor its undo reach.
    if (text.find('\n') != std::string_view::npos && detail::isDocumentParagraph(element)) {
        Log::line("  ✗ the field is one paragraph of a document and the rewrite has several — nothing written");
        throw WriteException(WriteFailure::notInParagraph());
    }

    // Text the user typed while the rewrite streamed must not be written over.
    if (composer.readStrategy() == ReadStrategy::axValue)
        if (auto live = detail::liveValue(element, composer)) {
            const auto now = normalised(*live);
            if (now != normalised(knownOriginal ? *knownOriginal : composer.originalFullValue) && now != normalised(text))
                detail::refuseChangedField(text, composer.originalFullValue, *live);
        }

    if (!composer.mentions.empty()) {
        const bool onDraft = original == composer.draft;
        const auto edits = editsAround(composer.mentions, original, text, onDraft ? composer.mentionRanges : std::vector<Range16>{});
        if (!edits) {
            Log::line("  the rewrite did not keep every attachment, once and in order — writing the field whole");
        } else {
            logEdits(*edits, original);
            std::vector<std::string> ranges;
            for (const auto& r : composer.mentionRanges)
                ranges.push_back(std::to_string(r.location) + "+" + std::to_string(r.length));
            Log::line("    anchors " + text::join(ranges, " ") + (onDraft ? "" : " (not used: the field is not the draft)"));
            if (!edits->empty() && !applyEdits(*edits, element, composer, target, text)) {
                Log::line("  the app would not take a partial selection — writing the field whole");
            } else {
                Log::line("  wrote around " + std::to_string(composer.mentions.size()) + " attachment(s) in " +
                          std::to_string(edits->size()) + " edit(s)");
                return clipboardResult(original, start);
            }
        }
    }

    // A paragraph of a document may hold what its text shows only as a character or not at all
    // (a footnote's mark, a field, a bookmark, a list's label): a value set of the whole paragraph
    // would turn those into typed text or drop them. Only the words that changed are written.
    const bool paragraph = detail::isDocumentParagraph(element);
    // A list's label ("2. ", "• ") is the list's, not the words': a rewrite without it leaves it.
    std::string labelled;
    if (paragraph)
        if (const auto label = ParagraphObjects::listLabel(original); !label.empty() && ParagraphObjects::listLabel(text).empty()) {
            labelled = std::string(label) + std::string(text);
            text = labelled;
        }
    if (!paragraph && !rebuildsFromEdits(composer, original)) {
        Log::line("  nothing to protect in this draft — writing the field whole");
    } else {
        const auto edits = TextWriter::edits(original, text);
        if (edits.empty()) {
            Log::line("  entities present but nothing changed at word level — writing the field whole");
        } else if (std::ranges::any_of(edits, [](const Edit& e) { return e.replacement.find('\n') != std::string::npos; })) {
            Log::line("  an edit spans a line break — writing the field whole");
        } else if (edits.size() > kEditCap) {
            Log::line("  " + std::to_string(edits.size()) + " edits is past the cap of " + std::to_string(kEditCap) +
                      " — writing the field whole");
        } else if (applyEdits(edits, element, composer, target, text)) {
            Log::line("  wrote " + std::to_string(edits.size()) + " edit(s), leaving every unchanged span alone");
            return clipboardResult(original, start);
        } else if (const auto now = readField(element, composer.readStrategy());
                   paragraph && (!now || normalised(*now) != normalised(original))) {
            // Some edits went in before one failed: a paste over the paragraph would need it to
            // read as the draft. What went in is the whole-field check's to take back.
            Log::line("  ✗ the word edits went in partly — " +
                      (now ? "the paragraph holds " + count(*now) + " chars, neither the draft nor the rewrite"
                           : std::string("the paragraph cannot be read")) +
                      "; not writing it whole");
            throw WriteException(WriteFailure::notInParagraph());
        } else {
            Log::line("  the app would not take a partial selection — writing the field whole");
        }
    }

    if (composer.preferClipboard || paragraph) return pastePath(text, composer, element, original, target, true, start);
    if (composer.softLineBreaks && text.find('\n') != std::string_view::npos)
        return pastePath(text, composer, element, original, target, false, start);
    if (const auto mark = tx.mark(); tx.setValue(text)) {
        if (awaitValue(element, text)) {
            tx.placeCaret(text::utf16Length(text));
            return {Strategy::axValue, original, detail::since(start)};
        }
        takeBackUnreadSet(tx, mark, element, original, target);
    }
    return pastePath(text, composer, element, original, target, false, start);
}

}  // namespace scrivlet::TextWriter
