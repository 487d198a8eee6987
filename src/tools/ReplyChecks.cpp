/*
 * Runs tables of fixed drafts, rewrites and fields through the guard, the field writers and the
 * prompt builders, and reports each row under its own name. Small helpers serve the tables that
 * share a row shape, while the rest are looped over in place. Most sections are stateless and
 * could run in any order. The clipboard section is different: it changes the current pasteboard
 * and runs the main queue, so its steps depend on each other and it restores the user's items at
 * the end.
 */
#include "tools/ReplyChecks.h"
#include "tools/GuardFixture.h"
#include "tools/SuiteText.h"

#include <optional>
#include <string>

#include "core/formats/WordEdits.h"
#include "core/guard/Commentary.h"
#include "core/guard/Greetings.h"
#include "core/guard/Shape.h"
#include "core/language/DraftMeasures.h"
#include "core/language/RewriteTrailer.h"
#include "core/prompts/PromptBlocks.h"
#include "core/prompts/QuotedReply.h"
#include "core/text/Strings.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/StreamingWriter.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/panel/rules/PanelText.h"
#include "platform/MainQueue.h"
#include "platform/Pasteboard.h"
#include "tools/cases/ClipboardCases.h"
#include "tools/cases/CommentaryCases.h"
#include "tools/cases/FieldTextCases.h"
#include "tools/cases/GreetingMarkCases.h"
#include "tools/cases/ReplyCases.h"
#include "tools/cases/ShapeCases.h"

namespace scrivlet::GuardChecks {
namespace {

using textops::contains;

// Rows carry the expected answer, so the same loop covers shapes that were lost and shapes that
// were kept.
void shapeLoss(const std::vector<cases::ShapeLossRow>& rows, const tools::Check& check) {
    for (const auto& row : rows) check(row.name, OutputGuard::shapeLost(row.draft, row.rewrite) == row.lost, "");
}

void selections(const std::vector<cases::SelectionRow>& rows, const tools::Check& check) {
    for (const auto& row : rows) check(row.name, TextWriter::selectionMatches(row.selected, row.draft) == row.matches, "");
}

// The reader is passed as a function pointer, which lets attribution lines and signatures share
// one loop. A row that expects no name holds an empty optional.
void names(const std::vector<cases::NameRow>& rows, std::optional<std::string> (*read)(std::string_view),
           const tools::Check& check) {
    for (const auto& row : rows) check(row.name, read(row.text) == row.found, "");
}

}  // namespace

void blocksAndSelections(const tools::Check& check) {
    shapeLoss(cases::kBlockLossRows, check);
    for (const auto& row : cases::kBlockCountRows) {
        // All texts of a row share one verdict and one name. After the first miss the remaining
        // texts are not evaluated.
        bool held = true;
        for (const auto text : row.texts) held = held && OutputGuard::blockCount(text) == row.blocks;
        check(row.name, held, "");
    }
    for (const auto& row : cases::kRestoredBlockRows)
        check(row.name, OutputGuard::restoringBlocks(row.draft, row.output) == row.expected, "");

    selections(cases::kLiveSelectionRows, check);
    selections(cases::kReplySelectionRows, check);
    for (const auto& row : cases::kReplyTopRows)
        check(row.name, TextWriter::replyTopDraftReplaced(row.now, cases::kReplyDraft, row.rewrite) == row.replaced, "");

    // A thread is found only in a read that keeps the field's line breaks.
    const std::string field = cases::kReplyDraft + "\n" + cases::kReplyThread;
    check("a space-joined read hides the quote marker", !QuotedReply::split(text::replaceAll(field, "\n", " ")), "");
    const auto read = QuotedReply::split(field);
    // Exact equality, so the line break that joins draft and thread must not end up in the user's
    // part.
    check("the line-preserving read finds it", read && read->mine == cases::kReplyDraft, "");
    // The same field after the write, with the rewrite standing where the draft was. The split has
    // to return the whole rewrite, not just its first paragraph.
    const auto rewritten = QuotedReply::split(cases::kKeptRewrite + "\n" + cases::kReplyThread);
    check("and a split of the field with the rewrite in it counts the rewrite's paragraphs",
          rewritten && rewritten->mine == cases::kKeptRewrite, "");
    // substr counts bytes. The check below confirms that the slice crosses a line break, which the
    // three checks after it depend on.
    const std::string slice = cases::kReplyThread.substr(0, 120);
    check("a 120-character slice of a thread spans a line", contains(slice, "\n"), "");
    // Breaks are removed without a space in their place, so the words on either side run together:
    // "one\ntwo" becomes "onetwo".
    const std::string haystack = text::replaceAll(cases::kReplyThread, "\n", "");
    check("so a separator-free haystack cannot hold it", !contains(haystack, slice), "");
    // Both sides are normalised, yet the match still fails, because normalising cannot tell where
    // the removed breaks stood. The last check keeps the breaks and matches.
    check("normalising alone does not rescue the wrong walk",
          !contains(TextWriter::normalised(haystack), TextWriter::normalised(slice)), "");
    check("the same walk does", contains(TextWriter::normalised(cases::kReplyThread), TextWriter::normalised(slice)), "");
}

// Plays a hand-over between two scopes: the first still owes a restore when the second begins to
// stash. The table then drives the second scope step by step.
void clipboardAndCorrespondents(const tools::Check& check) {
    // The pasteboard as the user left it is set aside first and put back at the end.
    const auto pasteboard = platform::Pasteboard::current();
    auto& queue = platform::MainQueue::current();
    // Not through a scope: one of its own would be the oldest pending snapshot all along.
    const auto users = pasteboard->items();
    pasteboard->clear();
    pasteboard->setString(platform::PasteboardType::plainText, std::string(cases::kScopeUserCopy));

    // Order matters: the user's copy is stashed first, then overwritten by the staged text, and
    // then its return is requested with a delay. The queue is not run here, so that restore is
    // still pending when the rows start.
    ClipboardScope staging;
    staging.stash();
    pasteboard->clear();
    pasteboard->setString(platform::PasteboardType::plainText, std::string(cases::kScopeStaged));
    staging.restore(platform::Seconds(cases::kScopeRestoreDelay));

    // One scope lives through all rows, so the table is a script: each row begins with the
    // clipboard and the pending state that the previous one left.
    ClipboardScope taking;
    for (const auto& row : cases::kScopeHandOverRows) {
        switch (row.step) {
            case cases::ScopeStep::none: break;
            case cases::ScopeStep::stash: taking.stash(); break;
            case cases::ScopeStep::paste:
                pasteboard->clear();
                pasteboard->setString(platform::PasteboardType::plainText, std::string(row.text));
                // Gives a due restore the chance to run after the paste, so the check sees whether
                // it overwrites the new text.
                queue.runFor(platform::Seconds(cases::kScopeWait));
                break;
            case cases::ScopeStep::restore:
                taking.restore(platform::Seconds(cases::kScopeRestoreDelay));
                // The restore is delayed, so the queue has to run before its effect on the
                // clipboard can be read.
                queue.runFor(platform::Seconds(cases::kScopeWait));
                break;
        }
        // Read after the step has finished. A row tests only what it states: without an expected
        // pending state or clipboard text, that half counts as held.
        const auto pasted = GuardFixture::pastedText();
        const bool held = (!row.pending || ClipboardScope::hasPending() == *row.pending) &&
                          (!row.clipboard || pasted == *row.clipboard);
        check(row.name, held, row.clipboard ? orNone(pasted, "nil") : "");
    }
    // An empty pasteboard is put back by clearing it; otherwise the saved items replace whatever
    // the rows left behind.
    if (users.empty()) pasteboard->clear();
    else pasteboard->replaceItems(users);

    for (const auto& row : cases::kNoChangeRows) {
        bool held = true;
        for (const auto answer : row.answers) held = held && OutputGuard::meansNoChange(answer, row.draft) == row.noChange;
        check(row.name, held, "");
    }
    names(cases::kAttributionNameRows, QuotedReply::correspondent, check);
    names(cases::kSignatureNameRows, QuotedReply::signOff, check);
    for (const auto& row : cases::kSplitCorrespondentRows) {
        const auto split = QuotedReply::split(row.text);
        // The split itself must succeed, so a row that expects no correspondent still needs a
        // thread to be found.
        check(row.name, split && split->correspondent == row.found, "");
    }
}

void greetingsAndNoteMarks(const tools::Check& check) {
    // Builds the reply prompt for each pair of names and looks for one phrase, which the row may
    // require or forbid.
    for (const auto& row : cases::kReplyPromptRows)
        check(row.name, contains(GuardFixture::replyPrompt(row.correspondent, row.signer), row.phrase) == row.holds, "");
    for (const auto& row : cases::kGreetingOnlyRows) {
        bool held = true;
        for (const auto draft : row.drafts) held = held && Prompts::isOnlyGreeting(draft) == row.greetingOnly;
        check(row.name, held, "");
    }
    // A line without a mark yields an empty string, so glyphs can be compared without testing an
    // optional each time.
    const auto glyph = [](std::string_view line) {
        const auto mark = RewriteTrailer::mark(line);
        return mark ? mark->glyph : std::string();
    };
    for (const auto& row : cases::kNoteMarkRows) {
        // Every row needs at least one line. The glyph comparison also reads a second one, and
        // at() throws if it is absent.
        const std::string& first = row.lines.front();
        switch (row.check) {
            case cases::NoteCheck::markedIs: check(row.name, RewriteTrailer::marked(first) == row.expected, ""); break;
            case cases::NoteCheck::markedStartsWith:
                check(row.name, text::startsWith(RewriteTrailer::marked(first), row.expected), "");
                break;
            case cases::NoteCheck::glyphsDiffer: check(row.name, glyph(first) != glyph(row.lines.at(1)), ""); break;
            // Accepts ASCII letters and colons only, so ":note:" passes while the bytes of an
            // emoji do not. An empty glyph passes too.
            case cases::NoteCheck::glyphIsWords: {
                const std::string g = glyph(first);
                const bool words = std::all_of(g.begin(), g.end(), [](char c) {
                    return c == ':' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
                });
                check(row.name, words, "");
                break;
            }
            // The bullet checks take all the lines of the row, unlike the mark checks, which look
            // at the first one.
            case cases::NoteCheck::bulletedIs: {
                const std::string shown = panel::bulleted(row.lines);
                check(row.name, shown == row.expected, text::debugQuoted(shown));
                break;
            }
            case cases::NoteCheck::bulletedLines:
                check(row.name, textops::lines(panel::bulleted(row.lines)).size() == row.count, "");
                break;
        }
    }
}

void reshapesAndSplits(const tools::Check& check) {
    // The instruction carries both a count and a wording. They are checked together so that the
    // number wanted and the number the model is told stay the same.
    const auto lines = OutputGuard::reshapeInstruction(cases::kFourLineDraft);
    check("a line-separated draft is asked for as lines", lines.want == 4, "");
    check("and the wording says lines, not blocks",
          contains(lines.text, "4 separate lines") && !contains(lines.text, "blocks"), "");
    const auto blocks = OutputGuard::reshapeInstruction(cases::kThreeBlockDraft);
    check("a blank-line draft is still asked for as blocks", blocks.want == 3 && contains(blocks.text, "3 blocks"), "");
    // Ties the trigger to the request: joining the four lines counts as a lost shape, and the
    // retry for that draft must then ask for more than one part.
    check("whatever the guard fires on, the ask is for at least two of something",
          OutputGuard::shapeLost(cases::kFourLineDraft, cases::kFourLinesJoined) && lines.want >= 2, "");

    for (const auto& row : cases::kSpliceRows) {
        // A copy, because rows that target the last occurrence replace the range with one worked
        // out below.
        auto range = row.range;
        if (row.lastOccurrence) {
            const std::string_view field = cases::kSpliceField;
            // rfind gives a byte offset, while the range is in UTF-16 units, so both start and
            // length are converted. An "é" before the draft takes two bytes but one unit, and an
            // unconverted offset would land one unit too far.
            range = Range16{text::utf16Offset(field, field.rfind(cases::kSpliceDraft)),
                            text::utf16Length(cases::kSpliceDraft)};
        }
        const auto spliced = TextWriter::splice(cases::kSpliceRewrite, cases::kSpliceDraft, cases::kSpliceField, range);
        check(row.name, spliced == row.expected, "");
    }

    for (const auto& row : cases::kPlaceholderRows)
        check(row.name,
              ComposerLocator::stripPlaceholder(row.value, std::string(row.placeholder)) == row.stripped, "");
    const std::string hint(cases::kHint);
    // Tested both ways: a field holding just its hint counts as empty, but one with more than the
    // hint must not, or typed text would be taken for a placeholder.
    check(cases::kOnlyHintName,
          ComposerLocator::isOnlyPlaceholder(cases::kOnlyHint, hint) &&
              !ComposerLocator::isOnlyPlaceholder(cases::kMoreThanHint, hint),
          "");

    // The two bodies differ in their ending, so the result shows which was chosen: the guarded
    // text wins over the streamed one whenever it is present.
    check("the write uses the guarded body when it is given one",
          StreamingWriter::bodyToWrite("Tuesday works!!", std::string("Tuesday works.")) == "Tuesday works.", "");
    check("and falls back to the stream only when it is not",
          StreamingWriter::bodyToWrite("Tuesday works.", std::nullopt) == "Tuesday works.", "");
    const auto& edges = cases::kAuthoritativeEdges;
    check(edges.name, OutputGuard::restoringEdges(edges.draft, edges.output) == edges.expected, "");

    // The signer and the draft are both passed in, so rows can vary the name, the draft's own
    // opening, or both.
    for (const auto& row : cases::kSelfGreetingRows)
        check(row.name, OutputGuard::strippingSelfGreeting(row.rewrite, row.signer, row.draft) == row.expected, "");

    for (const auto& row : cases::kSplitMineRows) {
        const auto split = QuotedReply::split(row.text);
        // Three kinds of row: one with an expected own part compares it after trimming; one with
        // only a quoted phrase looks for that in the thread; one with neither expects no split at
        // all. When both are given, only the own part is compared.
        bool passed = !split;
        if (row.mine) passed = split && text::trimmed(split->mine) == *row.mine;
        else if (!row.quotedHolds.empty()) passed = split && contains(split->quoted, row.quotedHolds);
        check(row.name, passed, "");
    }
}

void reasoningAndChatShape(const tools::Check& check) {
    check("reasoning quoted from our own prompt is caught", OutputGuard::looksLikeCommentary(cases::kQuotedReasoning), "");
    // This call also passes the draft and the mode. A prompt may rightly grow far beyond its
    // draft, so length alone cannot separate reasoning from a real expansion, as the last check of
    // this group confirms.
    check("and caught in prompt mode, where length cannot help",
          OutputGuard::looksLikeCommentary(cases::kQuotedReasoning, cases::kWorkoutDraft, RewriteMode::aiPrompt), "");
    check("ordinary talk about a draft is not mistaken for narration",
          !OutputGuard::looksLikeCommentary(cases::kTalkAboutADraft), "");
    check("a real expansion is not caught",
          !OutputGuard::looksLikeCommentary(cases::kWorkoutExpansion, cases::kWorkoutDraft, RewriteMode::aiPrompt), "");

    for (const auto& row : cases::kEdgeRows)
        check(row.name, OutputGuard::restoringEdges(row.draft, row.output) == row.expected, "");

    shapeLoss(cases::kLineLossRows, check);
    // One text is measured by both counters, showing that single breaks and blank lines are told
    // apart.
    check(cases::kMixedBreaksName,
          OutputGuard::lineCount(cases::kMixedBreaks) == cases::kMixedBreaksLines &&
              OutputGuard::blockCount(cases::kMixedBreaks) == cases::kMixedBreaksBlocks,
          "");

    for (const auto& row : cases::kChatShapeTailRows) {
        // Only the mode varies between rows; style, target, surface, screenshot and language stay
        // fixed, so a phrase that appears or is absent can be put down to the mode.
        const std::string tail = Prompts::readableTail(row.mode, ExpansionStyle::engineered, PromptTarget::unknown,
                                                       std::nullopt, false, std::nullopt);
        check(row.name, contains(tail, row.phrase) == row.holds, "");
    }
}

}  // namespace scrivlet::GuardChecks
