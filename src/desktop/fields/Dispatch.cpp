// The write dispatcher: which path a finished rewrite takes into the field.
#include "core/formats/Formatting.h"
#include "core/formats/QuillDelta.h"
#include "core/formats/RichText.h"
#include "core/foundation/Log.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/TextWriter.h"

namespace scrivlet::TextWriter {
namespace {

// Clears the staged rich-paste values on every way out of the rich branch.
struct StagedReset {
    ~StagedReset() {
        setStagedHTML(std::nullopt);
        setStagedCustom(std::nullopt);
    }
};

}  // namespace

Result write(std::string_view text, const Composer& composer, const std::optional<std::string>& knownOriginal,
             const std::optional<WriteTarget>& target) {
    WriteLock lock;

    if (composer.style && !stagedHTML()) {
        StagedReset reset;
        // A field read as its blocks gets every line back as a block, the last one too, each in
        // the element of the draft's block it stands for.
        std::string html = ComposerLocator::readAsBlocks(composer)
                               ? Formatting::blockHtml(text, RichText::lineElements(*composer.originalHTML))
                               : Formatting::html(text, *composer.style, composer.softLineBreaks, composer.formattedDraft);
        // Above a quote the paste goes over the words of the user's paragraphs only.
        if (composer.isReplyFragment && ComposerLocator::readAsBlocks(composer)) html = RichText::lastBlockInline(html);
        // Slack's editor reads its own data first; any other rich field shows the HTML as it lands.
        setStagedHTML(composer.customClipboardType ? html : RichText::withPlainMarks(html));
        if (composer.customClipboardType == "slack/texty") {
            auto embeds = composer.originalCustom ? Formatting::quillEmbeds(*composer.originalCustom) : Formatting::EmbedTable{};
            setStagedCustom(ChromiumCustomData::Table{{"slack/texty", Formatting::quillDelta(text, embeds)}});
        }
        return write(Formatting::plain(text), composer, knownOriginal, target);
    }

    if (composer.isTUI) return replaceTUILine(text, composer, target);

    if (composer.pasteOnly) {
        Log::line("  write path: over the draft only (something below it is kept)");
        return replaceSelection(text, composer, target);
    }

    if (composer.isReplyFragment) {
        // Written through the clipboard, the user's part is selected between the thread and the
        // signature wherever it stands; the whole body is never written instead.
        if (composer.preferClipboard) {
            try {
                return replaceReplyTop(text, composer.quotedThread, composer, target);
            } catch (...) {
                Log::line("  ✗ reply-top write did not verify — refusing rather than replacing the whole body");
                throw;
            }
        }
        const std::string& full = composer.originalFullValue;
        const std::size_t at = composer.draft.empty() ? std::string::npos : full.find(composer.draft);
        if (at != std::string::npos) {
            std::string spliced = full.substr(0, at) + std::string(text) + full.substr(at + composer.draft.size());
            return replaceWholeField(spliced, composer, full, target);
        }
        Log::line("  ✗ reply fragment no longer present in the field — not writing");
        throw WriteException(WriteError::bothStrategiesFailed(full));
    }

    if (composer.isSelection && composer.isTerminal) {
        Log::line("  write path: terminal selection");
        return replaceTerminalSelection(text, composer, target);
    }

    if (composer.isSelection) {
        Log::line("  write path: selection");
        return replaceSelection(text, composer, target);
    }

    Log::line("  write path: whole field");
    return replaceWholeField(text, composer, knownOriginal, target);
}

}  // namespace scrivlet::TextWriter
