// Writing a rewrite over part of a field: the selected draft (or a paste-only draft above kept
// text), and the user's own part of a reply above a quoted thread.
#include "core/foundation/Log.h"
#include "core/formats/RichText.h"
#include "core/guard/ParameterRepairs.h"
#include "core/prompts/QuotedReply.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/FieldPrint.h"
#include "desktop/fields/PasteStaging.h"
#include "desktop/fields/SelectionCopy.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/fields/WriterSupport.h"
#include "desktop/fields/WriteTransaction.h"
#include "platform/Pasteboard.h"

namespace scrivlet::TextWriter {

using platform::AXElement;
using platform::Seconds;

namespace {


[[noreturn]] void fail(WriteError error) { throw WriteException(std::move(error)); }

// As many word edits as a selection in a document's paragraph is written in at most; more go as
// one paste over it.
constexpr std::size_t kMostSelectionEdits = 12;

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

// The comparison form of a copy or a part of a field: its ends trimmed.
std::string compared(std::string_view s) { return normalised(text::trim(s)); }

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
    // A field of blocks shows a selection inside one of them as that block's object character:
    // only a copy reads its words.
    const bool objects = selected && selected->find("\uFFFC") != std::string::npos;
    if (selected && !selected->empty() && !(objects && byCopy)) return selectionMatches(*selected, draft);
    if (!byCopy) return false;
    auto copied = copySelectionText(0.35);
    return copied && selectionMatches(*copied, draft);
}

bool reselect(std::string_view draft, const AXElement& element, std::optional<Range16> where) {
    auto value = AX::string(element, "AXValue");
    if (!value || draft.empty()) return false;
    // Where the draft was read: the same words may stand elsewhere too (in a quoted thread).
    const std::size_t units = text::utf16Length(*value);
    std::size_t at = std::string::npos;
    if (where && where->location <= units && where->length <= units - where->location) {
        const auto from = text::byteOffsetOfUtf16(*value, where->location);
        if (std::string_view(*value).substr(from, text::byteOffsetOfUtf16(*value, where->end()) - from) == draft) at = from;
    }
    if (at == std::string::npos) at = value->find(draft);
    if (at == std::string::npos) return false;
    const Range16 range{text::utf16Offset(*value, at), text::utf16Length(draft)};
    if (!platform::Accessibility::current()->setSelectedRange(element, range)) return false;
    detail::pause(0.120);
    return true;
}

namespace {

// Another program copied between the program's last look at the clipboard before the paste and
// the application's read of it: the application pasted that copy where the draft was selected.
// That copy is selected and the rewrite pasted once more over it (the copy goes back to the
// clipboard afterwards). None when it cannot be selected as it stands or the application left the
// front: the caller puts the draft back.
std::optional<AXElement> pasteOverACopy(std::string_view rewrite, const Composer& composer, const AXElement& element,
                                        const AXElement& probe, const std::optional<WriteTarget>& target) {
    const auto copy = platform::Pasteboard::current()->string(platform::PasteboardType::plainText);
    if (!copy || copy->empty()) return std::nullopt;
    Log::line("  another program copied as the application pasted — pasting the rewrite once more over what it pasted");
    std::optional<Range16> at;
    if (composer.selectedRange) at = Range16{composer.selectedRange->location, text::utf16Length(*copy)};
    if (!detail::targetInFront(target, element) || !reselect(*copy, probe, at) || !selectionStillHolds(*copy, probe, false))
        return std::nullopt;
    std::optional<LandingBaseline> baseline;
    if (auto before = readField(element, composer.readStrategy()))
        baseline = LandingBaseline{OutputGuard::squashed(*before), std::string(rewrite)};
    if (!detail::targetInFront(target, element)) return std::nullopt;
    detail::paste();
    return awaitLanded(element, verificationNeedle(rewrite), composer.readStrategy(), detail::pidOf(target), baseline);
}

}  // namespace

Result replaceSelection(std::string_view rewrite, const Composer& composer, const std::optional<WriteTarget>& target) {
    WriteLock lock;
    const auto start = detail::now();
    const AXElement element = elementOf(composer);
    WriteTransaction tx(target, element, composer.readStrategy());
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

    // In a document's paragraph the selected words are written as the paragraph's are, by the
    // word edits that turn them into the rewrite: a paste over them moves the start of a marked
    // stretch that begins at the first of them past the new words.
    if (composer.readStrategy() == ReadStrategy::axValue && detail::isDocumentParagraph(element) && !stagedHTML() &&
        rewrite.find('\n') == std::string_view::npos)
        if (const auto range = findDraft(composer);
            range && normalised(readField(element, composer.readStrategy()).value_or("")) == normalised(full)) {
            auto wordEdits = edits(composer.draft, rewrite);
            for (auto& e : wordEdits) {
                e.start += range->location;
                e.end += range->location;
            }
            if (!wordEdits.empty() && wordEdits.size() <= kMostSelectionEdits) {
                if (applyEdits(wordEdits, element, composer, target, replaced(full, *range, rewrite))) {
                    Log::line("  wrote the selection in " + std::to_string(wordEdits.size()) + " word edit(s)");
                    return done(Strategy::clipboard);
                }
                if (normalised(readField(element, composer.readStrategy()).value_or("")) != normalised(full)) {
                    Log::line("  ✗ the word edits went in partly — not pasting over the selection");
                    fail(WriteError::bothStrategiesFailed(full));
                }
                Log::line("  the paragraph would not take the word edits — pasting over the selection");
            }
        }

    // A selection is written by a paste over it alone, never by setting the whole value with the
    // words replaced: that would turn what the text shows only as a character (a footnote's mark,
    // a field, a comment) into typed text, drop links, bookmarks and styling, and cost the
    // application the whole text however few words were selected.
    if (composer.softLineBreaks && rewrite.find('\n') != std::string_view::npos)
        Log::line("  chat composer with " + std::to_string(lineCount(rewrite)) + " lines — clipboard, so the breaks can be soft");

    detail::requireInFront(target, element);
    ClipboardScope scope;
    scope.stash();
    AXElement probe = element;
    if (target)
        if (auto app = AX::application(target->pid))
            if (auto focused = platform::Accessibility::current()->focusedElement(app); focused && *focused) probe = *focused;
    // A selection read from a block of its field is proven by a copy: the field's own selected
    // text shows the block as an object.
    const bool byCopy = composer.isTerminal() || composer.readStrategy() == ReadStrategy::descendantText;
    if (!selectionStillHolds(composer.draft, probe, byCopy)) {
        Log::line("  selection was lost before the paste — trying to re-establish it");
        if (!reselect(composer.draft, probe, composer.selectedRange) || !selectionStillHolds(composer.draft, probe, false)) {
            Log::line("  ✗ could not re-select the draft — refusing to paste");
            scope.restore(Seconds(0.1));
            fail(WriteError::selectionLost());
        }
    }
    // A long value is looked at in the selected stretch alone, before and after the paste, where
    // that stretch still holds the draft.
    std::optional<StretchLanding> stretch;
    if (composer.selectedRange && isLongField(element, composer.readStrategy()))
        if (stretch = stretchLanding(element, *composer.selectedRange); stretch) {
            const auto at = text::byteOffsetOfUtf16(stretch->before, stretch->margin);
            if (stretch->before.compare(at, composer.draft.size(), composer.draft) != 0) stretch.reset();
        }
    std::optional<LandingBaseline> baseline;
    if (!stretch)
        if (auto before = readField(element, composer.readStrategy()))
            baseline = LandingBaseline{OutputGuard::squashed(*before), std::string(rewrite)};
    stage(rewrite, composer.wantsRichText, composer.softLineBreaks, composer.links);
    detail::requireInFront(target, element, &scope);
    detail::paste();
    const auto pasteOver = [&] { return pasteOverACopy(rewrite, composer, element, probe, target); };
    const auto landed = stretch ? awaitStretchPasteLanded(element, *stretch, rewrite, pasteOver)
                                : awaitPasteLanded(element, verificationNeedle(rewrite), composer.readStrategy(),
                                                   detail::pidOf(target), baseline, pasteOver);
    scope.restore(Seconds(0.4));
    if (!landed) {
        logUnverified(element, rewrite, target);
        detail::afterUnverifiedPaste(element, composer, target, composer.draft, full, composer.draft);
        fail(WriteError::bothStrategiesFailed(full));
    }
    return done(Strategy::clipboard);
}

namespace {

// What the field shows, to tell whether it is back as it was: its text, and for a field read as
// its blocks, their HTML too (a lost quote or signature block reads the same as text).
struct Shown {
    std::optional<std::string> text;
    std::string html;
    bool operator==(const Shown&) const = default;
};
Shown shown(const Composer& composer, const AXElement& element) {
    Shown out{detail::readAsRead(element, composer), {}};
    if (ComposerLocator::readAsBlocks(composer)) out.html = ComposerLocator::descendantBlocks(element, detail::kReadLimit, true).html;
    return out;
}

}  // namespace

namespace detail {

std::optional<ReplyPart> replyPart(const Composer& composer, std::string_view full, std::string_view draft) {
    std::size_t from = std::string_view::npos;
    if (const auto& r = composer.selectedRange) {
        const std::size_t length = text::utf16Length(full);
        if (r->location <= length && r->length <= length - r->location) {
            const auto a = text::byteOffsetOfUtf16(full, r->location), b = text::byteOffsetOfUtf16(full, r->end());
            if (full.substr(a, b - a) == draft) from = a;
        }
    }
    if (from == std::string_view::npos && !draft.empty()) from = full.find(draft);
    if (from == std::string_view::npos) return std::nullopt;
    return ReplyPart{std::string(full.substr(0, from)), std::string(full.substr(from + draft.size()))};
}

std::optional<std::string> readAsRead(const AXElement& element, const Composer& composer) {
    if (composer.readStrategy() == ReadStrategy::descendantText) return ComposerLocator::descendantText(element, kReadLimit);
    return AX::string(element, "AXValue");
}

std::optional<std::string> middleOf(std::string_view now, const ReplyPart& around) {
    if (now.size() < around.before.size() + around.after.size() || !now.starts_with(around.before) ||
        !now.ends_with(around.after))
        return std::nullopt;
    return std::string(now.substr(around.before.size(), now.size() - around.before.size() - around.after.size()));
}

namespace {

// Presses the paragraph key with Shift until the copied selection reads as `want`, copying after
// each press from the fewest that could reach it. Going down the selection grows at its end, going
// up at its start: a copy that is not on the way there (the editor stepped past it) ends the
// search, and so do the presses running out. No press goes before the last copy was answered: a
// press after a copy not yet answered would select a paragraph more than the copy shows.
std::optional<std::string> growTo(Keys::Code key, std::string_view want, const std::optional<WriteTarget>& target,
                                  const AXElement& element, ClipboardScope& scope) {
    const auto goal = compared(want);
    const int fewest = filledLines(want);
    const int most = static_cast<int>(lineCount(want)) + 1;
    std::string got;
    for (int i = 1; i <= most; ++i) {
        requireInFront(target, element, &scope);
        press(key, {.shift = true, .option = true});
        pause(0.025);
        if (i < fewest) continue;
        const auto copied = copyAfterSteps();
        if (!copied) break;
        got = compared(*copied);
        if (got == goal) return copied;
        if (!(key == Keys::Code::down ? goal.starts_with(got) : goal.ends_with(got))) break;
    }
    Log::line("  reply: the editor's paragraph steps did not stop at the user's part: selected " +
              std::to_string(chars(got)) + " chars, wanted " + std::to_string(chars(goal)) + ": " +
              text::debugQuoted(text::graphemePrefix(got, 100)));
    return std::nullopt;
}

// Extends the selection from the caret by one character press with Shift per character of
// `want`, then corrects it a press at a time, copying after each, until the copy reads as `want`:
// an editor may have fewer caret stops than characters (a space it does not show) or more. A copy
// that begins (going left) or ends (going right) with a line break reached over the break into the
// block beside the part: that is not the part, however it compares trimmed.
std::optional<std::string> stretchTo(Keys::Code key, std::string_view want, const std::optional<WriteTarget>& target,
                                     const AXElement& element, ClipboardScope& scope) {
    constexpr int kMostCorrections = 8;
    const bool left = key == Keys::Code::left;
    const Keys::Code back = left ? Keys::Code::right : Keys::Code::left;
    const auto goal = compared(want);
    const std::size_t count = text::graphemeCount(want);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 100 == 0) requireInFront(target, element, &scope);
        press(key, {.shift = true});
    }
    std::string got;
    for (int step = 0; step <= kMostCorrections; ++step) {
        pause(0.025);
        // The editor may still be working through the presses: the copy waits until it answered.
        const auto copied = copyAfterSteps();
        if (!copied) break;
        const bool overBreak = left ? copied->starts_with('\n') : copied->ends_with('\n');
        got = compared(*copied);
        if (got == goal && !overBreak) return copied;
        const bool shorter = !overBreak && got.size() < goal.size() && (left ? goal.ends_with(got) : goal.starts_with(got));
        const bool longer = overBreak || (got.size() >= goal.size() && (left ? got.ends_with(goal) : got.starts_with(goal)));
        if (!shorter && !longer) break;
        requireInFront(target, element, &scope);
        press(shorter ? key : back, {.shift = true});
    }
    Log::line("  reply: the character steps did not stop at the user's part: selected " + std::to_string(chars(got)) +
              " chars, wanted " + std::to_string(chars(goal)) + ": " + text::debugQuoted(text::graphemePrefix(got, 100)));
    return std::nullopt;
}

}  // namespace

std::optional<std::string> selectInBlock(const AXElement& block, std::size_t at, std::string_view words,
                                         const std::optional<WriteTarget>& target, const AXElement& element,
                                         ClipboardScope& scope) {
    if (!platform::Accessibility::current()->setSelectedRange(block, {at, 0})) return std::nullopt;
    pause(0.060);
    return stretchTo(Keys::Code::right, words, target, element, scope);
}

std::optional<std::string> selectReplyPart(std::string_view part, const ReplyPart& around,
                                           const std::optional<WriteTarget>& target, const AXElement& element,
                                           ClipboardScope& scope) {
    if (text::isBlank(around.before)) {
        requireInFront(target, element, &scope);
        press(Keys::Code::up, {.command = true});
        pause(0.060);
        return growTo(Keys::Code::down, part, target, element, scope);
    }
    // Below the thread: from the field's end left over what stands below the part and the part,
    // then, with the caret at the part's start, right over the part alone: the field may end in
    // an empty line its text does not show, which the first selection takes in. Character steps:
    // an editor's paragraph step up from below a quote can stop inside the quote.
    requireInFront(target, element, &scope);
    press(Keys::Code::down, {.command = true});
    pause(0.060);
    const auto upward = stretchTo(Keys::Code::left, std::string(part) + around.after, target, element, scope);
    if (!upward) return upward;
    requireInFront(target, element, &scope);
    press(Keys::Code::left);
    pause(0.025);
    return stretchTo(Keys::Code::right, part, target, element, scope);
}

namespace {

// The field's own divisions that hold the lines, one each and side by side in order, each
// reading exactly as its line (so a range of its text is a range of the line); none otherwise.
std::optional<std::vector<AXElement>> lineBlocks(const AXElement& field, const std::vector<std::string>& lines) {
    const auto children = AX::children(field);
    for (std::size_t first = 0; first + lines.size() <= children.size(); ++first) {
        std::size_t n = 0;
        while (n < lines.size() && AX::string(children[first + n], "AXValue") == lines[n]) ++n;
        if (n == lines.size()) return std::vector<AXElement>(children.begin() + first, children.begin() + first + n);
    }
    return std::nullopt;
}

// Select-all and copy: the whole field as the application writes it as HTML.
std::optional<std::string> fieldHTML(const std::optional<WriteTarget>& target, const AXElement& element, ClipboardScope& scope) {
    requireInFront(target, element, &scope);
    selectAll();
    pause(0.060);
    return copySelectionHTML(1.0);
}

// Selects all of a line's words in its division: the caret put at the division's start through
// its own text, then character steps proven by copying (an editor may answer a range set that way
// and take it only later, or never).
bool selectLine(const AXElement& block, std::string_view line, const std::optional<WriteTarget>& target,
                const AXElement& element, ClipboardScope& scope) {
    if (selectInBlock(block, 0, line, target, element, scope)) return true;
    Log::line("  reply lines: the line's words could not be selected");
    return false;
}

bool awaitBlockValue(const AXElement& block, std::string_view value) {
    for (int i = 0; i < 75; ++i) {
        if (AX::string(block, "AXValue") == value) return true;
        pause(0.040);
    }
    return false;
}

}  // namespace

LinesWritten writeLines(const Composer& composer, const AXElement& element, std::string_view now, std::string_view to,
                        std::string_view toHtml, const std::optional<WriteTarget>& target, ClipboardScope& scope) {
    if (!ComposerLocator::readAsBlocks(composer) || !composer.originalHTML) return LinesWritten::notLines;
    const auto linesOf = [](std::string_view s) {
        const auto views = textops::lines(s);
        return std::vector<std::string>(views.begin(), views.end());
    };
    const auto was = linesOf(now), want = linesOf(to);
    const auto html = RichText::divisionLines(toHtml);
    const auto drafted = RichText::divisionLines(*composer.originalHTML);
    if (was.size() < 2 || want.size() != was.size() || !html || html->size() != want.size() || !drafted ||
        drafted->size() != was.size() || std::ranges::any_of(want, [](const auto& l) { return text::isBlank(l); }))
        return LinesWritten::notLines;
    const auto blocks = lineBlocks(element, was);
    if (!blocks) {
        Log::line("  reply lines: the field's own objects do not read as the lines one by one — written as one part");
        return LinesWritten::notLines;
    }
    const Shown before = shown(composer, element);
    const auto copyBefore = fieldHTML(target, element, scope);
    if (!copyBefore) {
        // Nothing to compare the field's own markup with: the part is written whole, checked by
        // what the tree shows.
        Log::line("  reply lines: the field's copy gives no HTML — written as one part");
        return LinesWritten::notLines;
    }
    const auto outsideBefore = RichText::outsideLines(*copyBefore, was);
    if (!outsideBefore) {
        Log::line("  ✗ reply lines: the field's own HTML does not show the lines — nothing written");
        requireInFront(target, element, &scope);
        (void)platform::Accessibility::current()->setSelectedRange(blocks->back(), {text::utf16Length(was.back()), 0});
        awaitSelectionSettled();
        return LinesWritten::takenBack;
    }
    Log::line("  reply lines: " + std::to_string(was.size()) + " divisions written one at a time, each inside its own");
    const auto staged = stagedHTML();
    const std::size_t firstPaste = WriteTransaction::current() ? WriteTransaction::current()->mark() : 0;
    int pastes = 0;
    bool landed = true;
    for (std::size_t i = 0; i < was.size() && landed; ++i) {
        if (was[i] == want[i] && (*drafted)[i] == (*html)[i]) continue;
        const AXElement& block = (*blocks)[i];
        if (!selectLine(block, was[i], target, element, scope)) {
            landed = false;
            break;
        }
        // Plain words go as plain text: an editor may wrap pasted HTML in a styled run of its own.
        const bool styled = (*html)[i].find_first_of("<&") != std::string::npos;
        setStagedHTML(styled ? std::optional<std::string>((*html)[i]) : std::nullopt);
        stage(want[i], styled && composer.wantsRichText, false, {});
        requireInFront(target, element, &scope);
        paste();
        ++pastes;
        landed = awaitBlockValue(block, want[i]);
    }
    setStagedHTML(staged);
    const auto copyAfter = landed ? fieldHTML(target, element, scope) : std::nullopt;
    const auto outsideAfter = copyAfter ? RichText::outsideLines(*copyAfter, want) : std::nullopt;
    const bool kept = outsideAfter && *outsideAfter == *outsideBefore;
    // The caret goes back into the user's words, at the end of the last line.
    requireInFront(target, element, &scope);
    (void)platform::Accessibility::current()->setSelectedRange(blocks->back(), {text::utf16Length(landed ? want.back() : was.back()), 0});
    // The user's own selection goes back only over the editor's last change of it.
    awaitSelectionSettled();
    if (landed && kept) return LinesWritten::written;
    Log::line(std::string("  ✗ reply lines: ") + (landed ? "the field's HTML outside the lines changed" : "a line did not take its words") +
              " — taking back " + std::to_string(pastes) + " paste(s) with the application's own undo");
    if (copyAfter && outsideAfter) Log::line("  field HTML outside the lines: " + text::debugQuoted(text::graphemePrefix(*outsideAfter, 300)));
    if (auto* tx = WriteTransaction::current()) tx->takeBack(firstPaste);
    return shown(composer, element) == before ? LinesWritten::takenBack : LinesWritten::left;
}

}  // namespace detail

namespace {

// Whether a field read as its blocks still shows everything around the user's blocks as read, and
// the rewrite in blocks of its own: an editor that pasted the last paragraph as bare words beside
// the quote changed the mail's structure though its text reads right. True for other fields.
bool inBlocksAsRead(const Composer& composer, const AXElement& element, std::string_view was) {
    if (was.empty() || !composer.originalHTML || composer.originalHTML->empty()) return true;
    const auto at = was.find(*composer.originalHTML);
    if (at == std::string_view::npos) return true;
    const std::string_view before = was.substr(0, at), after = was.substr(at + composer.originalHTML->size());
    const std::string now = ComposerLocator::descendantBlocks(element, detail::kReadLimit, true).html;
    if (now.size() < before.size() + after.size() || !now.starts_with(before) || !now.ends_with(after)) return false;
    const std::string_view written = std::string_view(now).substr(before.size(), now.size() - before.size() - after.size());
    return !written.empty() && written.front() == '<' && written.back() == '>';
}

// Takes back what a write changed with the application's own undo, which puts its blocks back
// exactly, one press for each change the write made since `mark`; the program's own undo only
// where that did not bring the field back as it was read. Nothing is pressed when the field is as
// it was.
void takeBack(WriteTransaction& tx, std::size_t mark, const Composer& composer, const AXElement& element,
              const std::optional<WriteTarget>& target, std::string_view full, const Shown& was) {
    if (shown(composer, element) == was) {
        Log::line("  the field is as it was read: nothing to take back");
        return;
    }
    if (tx.takeBack(mark).complete && shown(composer, element) == was) {
        Log::line("  the application's own undo put the field back as it was read");
        return;
    }
    revert(full, composer, target);
}

}  // namespace

Result replaceReplyTop(std::string_view rewrite, const Composer& composer, const std::optional<WriteTarget>& target) {
    WriteLock lock;
    const auto start = detail::now();
    const AXElement element = elementOf(composer);
    WriteTransaction tx(target, element, composer.readStrategy());
    const std::string& full = composer.originalFullValue;
    if (!element || text::isBlank(rewrite) || text::isBlank(composer.draft)) {
        Log::line("  ✗ reply-top: nothing to write over or nothing to write — nothing written");
        fail(WriteError::bothStrategiesFailed(full));
    }
    const auto around = detail::replyPart(composer, full, composer.draft);
    if (!around) {
        Log::line("  ✗ reply-top: the user's part is not in the text that was read — nothing written");
        fail(WriteError::bothStrategiesFailed(full));
    }
    detail::requireInFront(target, element);
    ClipboardScope scope;
    scope.stash();
    switch (detail::writeLines(composer, element, composer.draft, rewrite, stagedHTML().value_or(""), target, scope)) {
        case detail::LinesWritten::written:
            scope.restore(Seconds(0.4));
            Log::line("  reply-top write verified: thread untouched");
            return {Strategy::clipboard, full, detail::since(start)};
        case detail::LinesWritten::takenBack:
            scope.restore(Seconds(0.4));
            fail(WriteError::bothStrategiesFailed(full));
        case detail::LinesWritten::left:
            try {
                revert(full, composer, target);
            } catch (...) {
                scope.restore(Seconds(0.4));
                throw;
            }
            scope.restore(Seconds(0.4));
            fail(WriteError::bothStrategiesFailed(full));
        case detail::LinesWritten::notLines:
            break;
    }
    const auto copied = detail::selectReplyPart(composer.draft, *around, target, element, scope);
    if (!copied) {
        Log::line("  ✗ reply-top: the selection is not the draft — not pasting");
        detail::requireInFront(target, element, &scope);
        detail::press(Keys::Code::left);
        scope.restore(Seconds(0.1));
        fail(WriteError::bothStrategiesFailed(full));
    }
    Log::line("  reply-top: selection verified as the draft by ⌘C (" + std::to_string(chars(*copied)) + " chars)");
    detail::keepNextBlockOut(*copied);
    std::optional<LandingBaseline> baseline;
    if (auto before = readField(element, composer.readStrategy()))
        baseline = LandingBaseline{OutputGuard::squashed(*before), std::string(rewrite)};
    const Shown was = shown(composer, element);
    stage(rewrite, composer.wantsRichText, composer.softLineBreaks, composer.links);
    detail::requireInFront(target, element, &scope);
    const std::size_t mark = tx.mark();
    detail::paste();
    bool landed =
        awaitLanded(element, verificationNeedle(rewrite), composer.readStrategy(), detail::pidOf(target), baseline).has_value();
    // Outside the user's part nothing may differ: the thread, the signature and the lines between.
    const auto now = detail::readAsRead(element, composer).value_or("");
    const auto middle = detail::middleOf(now, *around);
    const bool quoteKept = middle.has_value();
    const bool draftReplaced = middle && replyTopDraftReplaced(*middle, composer.draft, rewrite);
    // The rewrite reads there exactly, whatever the landing wait made of its first words.
    if (!landed && middle && compared(*middle) == compared(rewrite)) landed = true;
    const bool blocksKept = !quoteKept || inBlocksAsRead(composer, element, was.html);
    if (landed && quoteKept && draftReplaced && blocksKept) {
        scope.restore(Seconds(0.4));
        Log::line("  reply-top write verified: thread untouched");
        return {Strategy::clipboard, full, detail::since(start)};
    }
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    Log::line("  ✗ reply-top: landed=" + flag(landed) + " quoteKept=" + flag(quoteKept) + " draftReplaced=" +
              flag(draftReplaced) + " blocksKept=" + flag(blocksKept) + " — restoring. field now " + std::to_string(chars(now)) + " chars: " +
              text::debugQuoted(text::graphemePrefix(now, 100)));
    // The user's clipboard and selection go back once the take-back is done: an editor's own undo
    // selects again what it put back, and a selection made before the restore is scheduled is
    // the program's own, not one the user made since.
    try {
        takeBack(tx, mark, composer, element, target, full, was);
    } catch (...) {
        scope.restore(Seconds(0.4));
        throw;
    }
    scope.restore(Seconds(0.4));
    fail(WriteError::bothStrategiesFailed(full));
}

}  // namespace scrivlet::TextWriter
