// Writing a rewrite over part of a field: the selected draft (or a paste-only draft above kept
// text), and the user's own part of a reply above a quoted thread.
#include "core/foundation/Log.h"
#include "core/guard/ParameterRepairs.h"
#include "core/prompts/QuotedReply.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/PasteStaging.h"
#include "desktop/fields/SelectionCopy.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/fields/WriterSupport.h"

namespace scrivlet::TextWriter {

using platform::AXElement;
using platform::Seconds;

namespace {


[[noreturn]] void fail(WriteError error) { throw WriteException(std::move(error)); }

std::size_t chars(std::string_view s) { return text::graphemeCount(s); }

// The draft's range in the field's full value: the selected range when it holds the draft
// exactly, else the draft's first occurrence.
std::optional<Range16> findDraft(const Composer& composer) {
    const auto& full = composer.originalFullValue;
    const std::size_t length = text::utf16Length(full);
    if (const auto& r = composer.selectedRange; r && r->location <= length && r->length <= length - r->location) {
        const auto from = text::byteOffsetOfUtf16(full, r->location);
        const auto to = text::byteOffsetOfUtf16(full, r->end());
        if (std::string_view(full).substr(from, to - from) == composer.draft) return r;
    }
    if (composer.draft.empty()) return std::nullopt;
    const auto at = full.find(composer.draft);
    if (at == std::string::npos) return std::nullopt;
    return Range16{text::utf16Offset(full, at), text::utf16Length(composer.draft)};
}

std::string replaced(std::string_view full, Range16 range, std::string_view with) {
    const auto from = text::byteOffsetOfUtf16(full, range.location);
    const auto to = text::byteOffsetOfUtf16(full, range.end());
    return std::string(full.substr(0, from)) + std::string(with) + std::string(full.substr(to));
}

std::size_t lineCount(std::string_view s) { return static_cast<std::size_t>(std::ranges::count(s, '\n')) + 1; }

}  // namespace

bool selectionMatches(std::string_view selected, std::string_view draft) {
    const auto s = normalised(selected);
    return !s.empty() && s == normalised(draft);
}

bool replyTopDraftReplaced(std::string_view now, std::string_view draft, std::string_view rewrite) {
    const auto d = normalised(draft);
    if (normalised(now).find(d) == std::string::npos) return true;
    if (normalised(rewrite).find(d) == std::string::npos) return false;
    const auto split = QuotedReply::split(now);
    const std::string mine = split ? split->mine : std::string(now);
    return !appended(draft, rewrite, mine);
}

bool selectionStillHolds(std::string_view draft, const AXElement& element, bool byCopy) {
    auto selected = AX::string(element, "AXSelectedText");
    if (selected && !selected->empty()) return selectionMatches(*selected, draft);
    if (!byCopy) return false;
    auto copied = copySelectionText(0.35);
    return copied && selectionMatches(*copied, draft);
}

bool reselect(std::string_view draft, const AXElement& element) {
    auto value = AX::string(element, "AXValue");
    if (!value || draft.empty()) return false;
    const auto at = value->find(draft);
    if (at == std::string::npos) return false;
    const Range16 range{text::utf16Offset(*value, at), text::utf16Length(draft)};
    if (!platform::Accessibility::current()->setSelectedRange(element, range)) return false;
    detail::pause(0.120);
    return true;
}

Result replaceSelection(std::string_view rewrite, const Composer& composer, const std::optional<WriteTarget>& target) {
    WriteLock lock;
    const auto start = detail::now();
    const AXElement element = elementOf(composer);
    const std::string& full = composer.originalFullValue;
    if (!element) {
        Log::line("  ✗ the field has no element to write into — nothing written");
        fail(WriteError::bothStrategiesFailed(full));
    }
    if (text::isBlank(rewrite) || text::isBlank(composer.draft)) {
        Log::line("  ✗ nothing to write over or nothing to write — nothing written");
        fail(WriteError::bothStrategiesFailed(full));
    }
    const auto done = [&](Strategy strategy) { return Result{strategy, full, detail::since(start)}; };

    if (!composer.mentions.empty())
        if (const auto range = findDraft(composer)) {
            const auto expected = replaced(full, *range, rewrite);
            const std::size_t shift = composer.selectedRange ? composer.selectedRange->location : 0;
            std::vector<Range16> anchors;
            for (const auto& r : composer.mentionRanges) anchors.push_back({r.location + shift, r.length});
            const auto edits = editsAround(composer.mentions, full, expected, anchors);
            if (!edits) {
                Log::line("  the rewrite did not keep every attachment, once and in order — falling back");
            } else if (!edits->empty() && !applyEdits(*edits, element, composer, target, expected)) {
                Log::line("  the app would not take a partial selection — falling back");
            } else {
                Log::line("  wrote around " + std::to_string(composer.mentions.size()) + " attachment(s) in " +
                          std::to_string(edits->size()) + " edit(s)");
                return done(Strategy::clipboard);
            }
        }

    if (composer.softLineBreaks) {
        if (rewrite.find('\n') != std::string_view::npos)
            Log::line("  chat composer with " + std::to_string(lineCount(rewrite)) + " lines — clipboard, so the breaks can be soft");
    } else if (!composer.preferClipboard && !composer.isTerminal && !composer.pasteOnly) {
        // Only over the value read at the trigger: edits the user made elsewhere since must stay.
        const auto range = findDraft(composer);
        const auto live = detail::liveValue(element, composer);
        if (range && live && *live == full) {
            const auto value = replaced(full, *range, rewrite);
            if (platform::Accessibility::current()->setValue(element, value) && awaitValue(element, value))
                return done(Strategy::axValue);
        } else if (range && live) {
            Log::line("  the field changed since the selection was read — pasting over the selection instead");
        }
    }

    detail::requireInFront(target, element);
    ClipboardScope scope;
    scope.stash();
    AXElement probe = element;
    if (target)
        if (auto app = AX::application(target->pid))
            if (auto focused = platform::Accessibility::current()->focusedElement(app); focused && *focused) probe = *focused;
    if (!selectionStillHolds(composer.draft, probe, composer.isTerminal)) {
        Log::line("  selection was lost before the paste — trying to re-establish it");
        if (!reselect(composer.draft, probe) || !selectionStillHolds(composer.draft, probe, false)) {
            Log::line("  ✗ could not re-select the draft — refusing to paste");
            scope.restore(Seconds(0.1));
            fail(WriteError::selectionLost());
        }
    }
    std::optional<LandingBaseline> baseline;
    if (auto before = readField(element, composer.readStrategy))
        baseline = LandingBaseline{OutputGuard::squashed(*before), std::string(rewrite)};
    stage(rewrite, composer.wantsRichText, composer.softLineBreaks, composer.links);
    detail::requireInFront(target, element, &scope);
    detail::paste();
    const auto landed =
        awaitLanded(element, verificationNeedle(rewrite), composer.readStrategy, detail::pidOf(target), baseline);
    scope.restore(Seconds(0.4));
    if (!landed) {
        logUnverified(element, rewrite, target);
        detail::afterUnverifiedPaste(element, composer, target, composer.draft, full, composer.draft);
        fail(WriteError::bothStrategiesFailed(full));
    }
    return done(Strategy::clipboard);
}

Result replaceReplyTop(std::string_view rewrite, std::string_view quoted, const Composer& composer,
                       const std::optional<WriteTarget>& target) {
    WriteLock lock;
    const auto start = detail::now();
    const AXElement element = elementOf(composer);
    const std::string& full = composer.originalFullValue;
    if (!element || text::isBlank(rewrite) || text::isBlank(composer.draft)) {
        Log::line("  ✗ reply-top: nothing to write over or nothing to write — nothing written");
        fail(WriteError::bothStrategiesFailed(full));
    }
    detail::requireInFront(target, element);
    ClipboardScope scope;
    scope.stash();
    detail::press(Keys::Code::up, {.command = true});
    detail::pause(0.060);
    detail::requireInFront(target, element, &scope);
    for (int i = detail::filledLines(composer.draft); i > 0; --i) {
        detail::press(Keys::Code::down, {.shift = true, .option = true});
        detail::pause(0.025);
    }
    detail::requireInFront(target, element, &scope);
    const auto copied = copySelectionText(0.35);
    if (!copied) {
        Log::line("  ✗ reply-top: ⌘C reported nothing selected — not pasting");
        detail::requireInFront(target, element, &scope);
        detail::press(Keys::Code::left);
        scope.restore(Seconds(0.1));
        fail(WriteError::bothStrategiesFailed(full));
    }
    if (!selectionMatches(*copied, composer.draft)) {
        Log::line("  ✗ reply-top: the selection is not the draft — not pasting. selected " + std::to_string(chars(*copied)) +
                  " chars, draft " + std::to_string(chars(composer.draft)) + ": " +
                  text::debugQuoted(text::graphemePrefix(*copied, 80)));
        detail::requireInFront(target, element, &scope);
        detail::press(Keys::Code::left);
        scope.restore(Seconds(0.1));
        fail(WriteError::bothStrategiesFailed(full));
    }
    Log::line("  reply-top: selection verified as the draft by ⌘C (" + std::to_string(chars(*copied)) + " chars)");
    detail::keepNextBlockOut(*copied);
    std::optional<LandingBaseline> baseline;
    if (auto before = readField(element, composer.readStrategy))
        baseline = LandingBaseline{OutputGuard::squashed(*before), std::string(rewrite)};
    stage(rewrite, composer.wantsRichText, composer.softLineBreaks, composer.links);
    detail::requireInFront(target, element, &scope);
    detail::paste();
    const bool landed =
        awaitLanded(element, verificationNeedle(rewrite), composer.readStrategy, detail::pidOf(target), baseline).has_value();
    scope.restore(Seconds(0.4));
    const bool quoteKept = awaitDescendantText(element, text::graphemePrefix(quoted, detail::kThreadProbe));
    const auto now = ComposerLocator::descendantText(element, detail::kReadLimit);
    const bool draftReplaced = replyTopDraftReplaced(now, composer.draft, rewrite);
    if (landed && quoteKept && draftReplaced) {
        Log::line("  reply-top write verified: thread untouched");
        return {Strategy::clipboard, full, detail::since(start)};
    }
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    Log::line("  ✗ reply-top: landed=" + flag(landed) + " quoteKept=" + flag(quoteKept) + " draftReplaced=" +
              flag(draftReplaced) + " — restoring. field now " + std::to_string(chars(now)) + " chars: " +
              text::debugQuoted(text::graphemePrefix(now, 100)));
    revert(full, composer, target);
    fail(WriteError::bothStrategiesFailed(full));
}

}  // namespace scrivlet::TextWriter
