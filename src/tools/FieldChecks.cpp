// The suite's sections over a field's geometry and links: the capture crop, the edits path, and
// links, vocabulary, write verification, handles and soft line breaks.
#include <cstdio>
#include <memory>
#include <string>

#include "core/formats/RichText.h"
#include "core/formats/WordEdits.h"
#include "core/guard/References.h"
#include "core/memory/MemoryStore.h"
#include "core/text/Strings.h"
#include "desktop/fields/LinkScan.h"
#include "desktop/fields/ScreenContext.h"
#include "desktop/fields/TextWriter.h"
#include "tools/GuardFixture.h"
#include "tools/SuiteChecks.h"
#include "tools/SuiteText.h"
#include "tools/cases/CaptureCases.h"
#include "tools/cases/EditsPathCases.h"
#include "tools/cases/LinkCases.h"

namespace scrivlet::GuardChecks {

// The crop is optional and each check that needs one tests for it first, so a missing crop shows
// up as failed checks and the suite goes on.
void windowCapture(const tools::Check& check) {
    const auto crop = ScreenContext::composerRegion(cases::kCaptureImage, cases::kCaptureWindow, cases::kCaptureComposer);
    check("capture: the crop contains the whole composer", crop && crop->contains(cases::kCaptureComposerPixels),
          crop ? rectText(*crop) : "nil");
    // Vertical positions grow downwards here, so reaching higher means a y that is no larger than
    // the limit.
    check("capture: the crop reaches 220 points above it, where thumbnails sit",
          crop && crop->y <= cases::kCaptureHighestTop, "");
    check("capture: the crop leaves out the window either side", crop && crop->width < cases::kCaptureWidestCrop, "");
    // Without a crop the size counts as 0, which keeps the detail printable.
    const double thumbnail = crop ? cases::thumbnailPixels(*crop) : 0;
    char detail[64];
    std::snprintf(detail, sizeof detail, "%.0fpx, was %.0fpx", thumbnail, cases::kThumbnailBefore);
    check("capture: a 60pt thumbnail is at least twice the pixels it was", thumbnail >= cases::kThumbnailAtLeast, detail);
    // Here having no crop is the wanted result.
    const auto outside =
        ScreenContext::composerRegion(cases::kCaptureImage, cases::kCaptureWindow, cases::kCaptureComposerOutside);
    check("capture: a composer outside the window falls back to the band", !outside, "");
}

void editsPath(const tools::Check& check) {
    for (const auto& row : cases::kEditsPathCases) {
        // Made anew for each row, so a link or chat setting from one row cannot affect the next.
        Composer composer(std::make_shared<GuardFixture::FakeRef>(), "AXTextArea", std::nullopt);
        composer.draft = std::string(row.draft);
        composer.softLineBreaks = row.chat;
        if (row.link) composer.links = {{std::string(cases::kEditsPathLinkText), std::string(cases::kEditsPathLinkAddress)}};
        // The composer's own draft is passed as the text as well, so the two agree in every row.
        // The answer is compared with the row's expectation, so rows can expect a refusal as well
        // as an acceptance.
        check(row.name, TextWriter::rebuildsFromEdits(composer, composer.draft) == row.taken, "");
    }
}

void linksAndSoftBreaks(const tools::Check& check) {
    // Shared by the two anchor tables, which are run at different points to keep the order of the
    // printed checks. A row whose holds is false passes when the needle is absent from the HTML.
    const auto anchors = [&](const std::vector<cases::AnchorCase>& rows) {
        for (const auto& row : rows) {
            const std::string html = RichText::html(row.text, {row.link});
            check(row.name, text::contains(html, row.needle) == row.holds, html);
        }
    };
    anchors(cases::anchorsFirst());

    for (const auto& row : cases::kVocabularyCases) {
        const auto kept = Memory::vocabularyWithoutAddresses(row.terms);
        check(row.name, kept == row.kept, row.showsResult ? listText(kept) : "");
    }

    // Compared with a list of exactly one entry, the second link's text, so the check fails if the
    // other link is kept too or if both are dropped.
    std::vector<std::string> kept;
    for (const auto& link : LinkScan::within(cases::kSelectionDraft, cases::kSelectionLinks)) kept.push_back(link.text);
    check("a link the draft never carried is dropped", kept == std::vector<std::string>{cases::kSelectionLinks[1].text},
          listText(kept));

    // This check passes when the strict comparison does not find the rewrite. The next two apply
    // the comparison without whitespace to the same field and to one that did not change, showing
    // that it accepts the first and still refuses the second.
    const std::string field = TextWriter::normalised(cases::kLinkNodeValue);
    check("a link's node boundary defeats the strict comparison",
          !text::contains(field, TextWriter::normalised(cases::kVerifiedRewrite)), field);
    const std::string squeezedRewrite = TextWriter::squeezed(cases::kVerifiedRewrite);
    check("and the whitespace-free one still sees the rewrite",
          text::contains(TextWriter::squeezed(cases::kLinkNodeValue), squeezedRewrite), "");
    check("a field that did not take the rewrite fails both",
          !text::contains(TextWriter::squeezed(cases::kNotTakenValue), squeezedRewrite), "");

    anchors(cases::anchorsLater());
    const std::string twice = RichText::html(cases::kAnchorTwice, {cases::kDocsLink});
    // Counts opening anchor tags, so a second link on the repeated text would give 2 and fail.
    const std::size_t links = occurrences(twice, "<a href");
    check("only the first occurrence is linked", links == 1, std::to_string(links) + " links");
    check("a reworded anchor is not guessed at",
          !text::contains(RichText::html(cases::kAnchorReworded, {cases::kDocsLink}), "<a href"), "");
    const std::string escaped = RichText::html(cases::kEscapedText, {});
    // Both halves are needed: finding "&lt;" alone would still pass if another "<" had been left
    // as it was.
    check("text is escaped before any tag goes in", text::contains(escaped, "&lt;") && !text::contains(escaped, "a < b"),
          "");

    // Restoring the handle is judged by a few words that must survive, so the checks do not depend
    // on the whole sentence.
    const std::string repaired = OutputGuard::restoringReferences(cases::kHandleDraft, cases::kHandleCapitalised);
    check("a capitalised handle is put back", text::contains(repaired, "@bruno"), repaired);
    check("and the rest of the rewrite is untouched",
          text::contains(repaired, "could you post") && text::contains(repaired, "Friday"), "");
    // The two functions are tested as a pair on the same input: the repair has to return it
    // exactly as given, and droppedReferences has to report something for it.
    check("a changed handle is left for droppedReferences",
          OutputGuard::restoringReferences(cases::kHandleDraft, cases::kHandleChanged) == cases::kHandleChanged, "");
    check("and droppedReferences does see it",
          !OutputGuard::droppedReferences(cases::kHandleDraft, cases::kHandleChanged).empty(), "");
    check("an untouched handle is not rewritten",
          OutputGuard::restoringReferences(cases::kHandleDraft, cases::kHandleUntouched) == cases::kHandleUntouched, "");

    const std::string lines = RichText::softBreakHTML(cases::kSoftBreakLines);
    // There is one more part than there are breaks, so three lines need two "<br>". Text without a
    // break counts as 1 part.
    const std::size_t parts = occurrences(lines, "<br>") + 1;
    check("lines are joined by <br>", parts == 3, std::to_string(parts) + " parts");
    // Exactly one opening tag is wanted: a paragraph for each line would give more, and no
    // paragraph at all would give 0.
    check("and sit in one paragraph", occurrences(lines, "<p>") == 1, "");
    const std::string escapes = RichText::softBreakHTML(cases::kSoftBreakEscapes);
    check("angle brackets are escaped", text::contains(escapes, "&lt;") && !text::contains(escapes, "a < b"), "");
    check("ampersands are escaped", text::contains(escapes, "&amp;"), "");
    check("one line needs no soft breaks", !text::contains(RichText::softBreakHTML(cases::kSoftBreakOneLine), "<br>"), "");
}

}  // namespace scrivlet::GuardChecks
