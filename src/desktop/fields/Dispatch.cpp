// The write dispatcher: which path a finished rewrite takes into the field.
#include "core/formats/Formatting.h"
#include "core/formats/QuillDelta.h"
#include "core/formats/RichText.h"
#include "core/foundation/Log.h"
#include "core/prompts/QuotedReply.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/FieldCheck.h"
#include "desktop/fields/ParagraphObjects.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/fields/WriterSupport.h"
#include "desktop/fields/WriteTransaction.h"

namespace scrivlet::TextWriter {
namespace {

// Clears the staged rich-paste values on every way out of the rich branch.
struct StagedReset {
    ~StagedReset() {
        setStagedHTML(std::nullopt);
        setStagedCustom(std::nullopt);
    }
};

// The failures that tell the user nothing was changed: after them the field must read as kept.
bool claimsNothingChanged(const WriteException& e) {
    using Kind = WriteFailure::Kind;
    if (e.writeError()) return e.writeError()->kind != WriteError::Kind::appChanged;
    const auto kind = e.writeFailure()->kind;
    return kind == Kind::rejected || kind == Kind::selectionLost || kind == Kind::notInParagraph ||
           kind == Kind::objectsInParagraph || kind == Kind::objectsInField || kind == Kind::acrossParagraphs;
}

// Whether a document's paragraph shows changes its document recorded.
bool showsRecordedChanges(const platform::AXElement& element) {
    if (!detail::isDocumentParagraph(element)) return false;
    const auto value = AX::string(element, "AXValue");
    return value && ParagraphObjects::read(element, *value, Range16{0, text::utf16Length(*value)}).tracked;
}

// Takes the write's own changes back with the application's undo, one press per change the
// transaction recorded and no more, so the user's edits before the write are never reached.
// Where that does not bring the field back, the user is told what the field holds now and finds
// the draft on the clipboard.
[[noreturn]] void takeBack(const FieldCheck& kept, WriteTransaction& tx, const Composer& composer,
                           const std::optional<WriteTarget>& target, const std::string& why) {
    const std::string app = target ? target->appName : std::string("the application");
    Log::line("  ✗ whole-field check: " + why + " — taking the write back with the application's own undo");
    // A document recording its changes shows none in a paragraph nobody changed, only once the
    // write went in: its words then carry the marks of recorded changes, which the user is told of.
    const bool recorded = showsRecordedChanges(elementOf(composer));
    // The undo selects what it puts back, and a selection takes the user's (PRIMARY): that one is
    // the program's doing, and the user's goes back with the clipboard once the undo is done.
    ClipboardScope scope;
    scope.stash();
    const auto taken = tx.takeBack();
    // A browser tells the selection its undo made a moment after the field reads as kept: the
    // restore, which gives the user's selection back only over the program's own, waits for it.
    detail::awaitSelectionSettled();
    scope.restore(platform::Seconds(0.1));
    std::string still;
    if (taken.complete && kept.fieldUnchanged(&still)) {
        if (!kept.wholeUnchanged(&still))
            Log::line("  the field is back as it was; beside it, what the write did not do: " + still);
        if (recorded) Log::line("  the paragraph showed the write as changes the document recorded");
        throw WriteException(recorded ? WriteFailure::recordedUndone(app) : WriteFailure::writeUndone(app));
    }
    if (still.empty()) kept.wholeUnchanged(&still);
    const std::string holds = kept.describeNow();
    detail::giveBack(composer.draft, "  ✗ whole-field check after the take-back: " + still +
                                         " — the user is told what the field holds; the draft is on the clipboard");
    throw WriteException(WriteFailure::writeNotUndone(app, holds));
}

Result route(std::string_view text, const Composer& composer, const std::optional<std::string>& knownOriginal,
             const std::optional<WriteTarget>& target);

// Light Markdown as the marks of its lines alone, joined by line breaks: no block, and no style of
// the field's around them, which an editor would keep as a span of its own.
std::string inlineLines(std::string_view markdown) {
    std::string html;
    for (const auto line : textops::lines(markdown)) {
        if (!html.empty()) html += "<br>";
        html += Formatting::inlineHtml(line);
    }
    return html;
}

// The rich paste a formatted rewrite stages, as the kind takes it: a field read as its blocks
// gets every line back as a block, the last one too, each in the element of the draft's block it
// stands for (a reply's over the user's paragraphs only); what goes over a block's words stays
// inside that block; any other field takes the rewrite with its style.
std::string stagedHtmlFor(std::string_view text, const Composer& composer) {
    const auto styled = [&] { return Formatting::html(text, *composer.style, composer.softLineBreaks, composer.formattedDraft); };
    const auto asBlocks = [&] { return Formatting::blockHtml(text, RichText::lineElements(*composer.originalHTML)); };
    switch (composer.kind()) {
        case FieldKind::blockField: return ComposerLocator::readAsBlocks(composer) ? asBlocks() : styled();
        case FieldKind::mailReply:
            return ComposerLocator::readAsBlocks(composer) ? detail::replyPasteHTML(asBlocks(), composer.draft) : styled();
        case FieldKind::blockSelection: return inlineLines(text);
        case FieldKind::value:
        case FieldKind::valueSelection:
        case FieldKind::documentParagraph:
        case FieldKind::documentSelection:
        case FieldKind::terminalSelection:
        case FieldKind::terminalLine:
        case FieldKind::refused: return styled();
    }
    return styled();
}

// The user's part of a mail reply, by the road the reader chose for it.
Result writeReply(std::string_view text, const Composer& composer, const std::optional<WriteTarget>& target) {
    switch (composer.replyRoad()) {
        case ReplyRoad::overPart:
            Log::line("  write path: over the draft only (something below it is kept)");
            return replaceSelection(text, composer, target);
        case ReplyRoad::aroundThread:
        case ReplyRoad::inBlocks:
            // Written through the clipboard, the user's part is selected between the thread and
            // the signature wherever it stands; the whole body is never written instead.
            Log::line("  write path: the reply's own part, between its thread and its signature");
            try {
                return replaceReplyTop(text, composer, target);
            } catch (...) {
                Log::line("  ✗ reply-top write did not verify — refusing rather than replacing the whole body");
                throw;
            }
        case ReplyRoad::spliced: break;
    }
    Log::line("  write path: the reply spliced into the whole field");
    const std::string& full = composer.originalFullValue;
    const std::size_t at = composer.draft.empty() ? std::string::npos : full.find(composer.draft);
    if (at != std::string::npos) {
        std::string spliced = full.substr(0, at) + std::string(text) + full.substr(at + composer.draft.size());
        return replaceWholeField(spliced, composer, full, target);
    }
    Log::line("  ✗ reply fragment no longer present in the field — not writing");
    throw WriteException(WriteError::bothStrategiesFailed(full));
}

}  // namespace

Result write(std::string_view text, const Composer& composer, const std::optional<std::string>& knownOriginal,
             const std::optional<WriteTarget>& target) {
    WriteLock lock;
    // A terminal's roads open a transaction of their own, with the check of what runs in its
    // foreground; this program's own field is set through its own by the streaming writer.
    const auto element = elementOf(composer);
    if (!element || composer.isTerminal()) return route(text, composer, knownOriginal, target);
    WriteTransaction tx(target, element, composer.readStrategy());
    const FieldCheck kept = FieldCheck::keep(element, composer);
    std::string why;
    try {
        auto result = route(text, composer, knownOriginal, target);
        if (!kept.outsideUnchanged(&why)) takeBack(kept, tx, composer, target, why);
        return result;
    } catch (const WriteException& e) {
        // The focus went to another element after the write had changed the field: no key may
        // follow it there, the undo's neither, so the user hears what the field holds.
        const bool focusLeft = e.writeFailure() && e.writeFailure()->kind == WriteFailure::Kind::selectionMoved;
        if (focusLeft && tx.changesSince() > 0) {
            detail::giveBack(composer.draft, "  ✗ the focus left the field after the write changed it — the draft is on "
                                             "the clipboard");
            throw WriteException(WriteFailure::writeNotUndone(target ? target->appName : std::string("the application"),
                                                              kept.describeNow()));
        }
        if (!claimsNothingChanged(e) || kept.wholeUnchanged(&why)) throw;
        takeBack(kept, tx, composer, target, why);
    }
}

namespace {

Result route(std::string_view text, const Composer& composer, const std::optional<std::string>& knownOriginal,
             const std::optional<WriteTarget>& target) {
    if (composer.style && !stagedHTML()) {
        StagedReset reset;
        const std::string html = stagedHtmlFor(text, composer);
        // Slack's editor reads its own data first; any other rich field shows the HTML as it lands.
        setStagedHTML(composer.customClipboardType ? html : RichText::withPlainMarks(html));
        if (composer.customClipboardType == "slack/texty") {
            auto embeds = composer.originalCustom ? Formatting::quillEmbeds(*composer.originalCustom) : Formatting::EmbedTable{};
            setStagedCustom(ChromiumCustomData::Table{{"slack/texty", Formatting::quillDelta(text, embeds)}});
        }
        return route(Formatting::plain(text), composer, knownOriginal, target);
    }

    switch (composer.kind()) {
        case FieldKind::terminalLine:
            Log::line("  write path: a terminal program's input line");
            return replaceTUILine(text, composer, target);
        case FieldKind::terminalSelection:
            Log::line("  write path: terminal selection");
            return replaceTerminalSelection(text, composer, target);
        case FieldKind::documentSelection:
            Log::line("  write path: over the draft only (something below it is kept)");
            return replaceSelection(text, composer, target);
        case FieldKind::valueSelection:
        case FieldKind::blockSelection:
            Log::line("  write path: selection");
            return replaceSelection(text, composer, target);
        case FieldKind::mailReply: return writeReply(text, composer, target);
        case FieldKind::value:
        case FieldKind::documentParagraph:
        case FieldKind::blockField:
            Log::line("  write path: whole field");
            return replaceWholeField(text, composer, knownOriginal, target);
        case FieldKind::refused:
            // Never reached from a session, which stops at a refused field: nothing is sent.
            Log::line("  ✗ write path: none — the field was refused when it was read");
            throw WriteException(WriteFailure::rejected());
    }
    throw WriteException(WriteFailure::rejected());
}

}  // namespace

}  // namespace scrivlet::TextWriter
