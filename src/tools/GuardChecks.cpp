/*
 * Runs tables of fixed cases through the guard, the edit finder, the trailer parser and the model
 * setting, and reports each comparison through the check it is given. A failing comparison is only
 * reported, so the rows after it still run. The order of the calls is the order of the report,
 * which is why some tables are split around single checks. The model section is the one that
 * writes to the settings store, and it puts back the switch it varies.
 */
#include "tools/GuardChecks.h"

#include <algorithm>
#include <string>

#include "core/foundation/Enums.h"
#include "core/foundation/Settings.h"
#include "core/guard/References.h"
#include "core/language/RewriteTrailer.h"
#include "core/prompts/PromptBlocks.h"
#include "platform/Defaults.h"
#include "tools/PromptDumps.h"
#include "tools/cases/EditCases.h"
#include "tools/cases/ModelCases.h"
#include "tools/cases/ReferenceCases.h"
#include "tools/cases/TrailerCases.h"
#include "tools/cases/NoteCases.h"
#include "tools/SuiteText.h"

namespace scrivlet::GuardChecks {
namespace {

void protectedNeedles(const std::vector<cases::ProtectedNeedle>& rows, const tools::Check& check) {
    for (const auto& row : rows) {
        // The edits are worked out afresh for each row, and the needle is judged by whether they
        // touch it in the draft. A row may also expect that it is touched.
        const auto edits = TextWriter::edits(row.draft, row.rewrite);
        check(row.name, cases::untouched(row.needle, edits, row.draft) == row.untouched, "");
    }
}

}  // namespace

std::string systemPromptBlocks() {
    // Without the block folder the prompt is its placeholders, and the checks of its wording fail.
    return DryRun::expandedOrRaw(Prompts::systemPrefix());
}

// Three single cases: two compare the whole line that marked() returns, the middle one asks only
// whether a line counts as flagged.
void panelNotes(const tools::Check& check) {
    const auto& shown = cases::kProgramNoteShown;
    const std::string note = RewriteTrailer::marked(shown.line);
    check(shown.name, note == shown.shown, note);
    const auto& flag = cases::kProgramNoteNotFlagged;
    check(flag.name, RewriteTrailer::isFlagged(flag.line) == flag.flagged, "");
    const auto& change = cases::kModelNoteIsAChange;
    const std::string line = RewriteTrailer::marked(change.line);
    check(change.name, line == change.shown, "");
}

void modelChoice(const tools::Check& check) {
    const auto defaults = platform::Defaults::standard();
    // Has to be read before the first write below; it is the value put back at the end.
    const bool before = defaults.boolValue("betterModelAlways");
    defaults.setBool("betterModelAlways", false);
    defaults.setBool("qualityForCreative", true);
    for (const auto& row : cases::kModelRows) {
        defaults.setBool("betterModelAlways", row.betterModelAlways);
        const ModelChoice answer = Settings::model(row.surface);
        // A row can state what the answer must not be: with "is" false it passes when the answer
        // is any model other than the one named.
        check(row.name, (answer == row.model) == row.is, row.showsModel ? rawValue(answer) : "");
    }

    // Both values are written and read back, since a store stuck at either one would still pass
    // one of the two checks.
    defaults.setBool("betterModelAlways", true);
    check("a test can read back what it stored", defaults.boolValue("betterModelAlways"), "");
    defaults.setBool("betterModelAlways", false);
    check("and can clear it", !defaults.boolValue("betterModelAlways"), "");
    // The old value is written back before the check that compares it.
    defaults.setBool("betterModelAlways", before);
    check("the suite leaves the user's choice as it found it", defaults.boolValue("betterModelAlways") == before, "");

    check("the picker offers two models", offeredModels.size() == 2, std::to_string(offeredModels.size()));
    check("Opus is not offered", std::ranges::find(offeredModels, ModelChoice::opus5) == offeredModels.end(), "");
}

void mentionEdits(const tools::Check& check) {
    protectedNeedles(cases::kProtectedFirst, check);
    const auto& first = cases::kProtectedFirst.front();
    const auto edits = TextWriter::edits(first.draft, first.rewrite);
    // Without this check the needle checks could pass for nothing: an empty list of edits touches
    // no needle at all.
    check("the words between them are edited", !edits.empty(), std::to_string(edits.size()) + " edits");
    // Leaving mentions alone is half of the rule; applied to the draft, the edits must also give
    // the rewrite character for character.
    const std::string rebuilt = cases::apply(edits, first.draft);
    check("the edits rebuild the rewrite", rebuilt == first.rewrite, rebuilt);

    for (const auto& pair : cases::kRebuildPairs) {
        const std::string text = cases::apply(TextWriter::edits(pair.draft, pair.rewrite), pair.draft);
        check(cases::rebuildName(pair.draft), text == pair.rewrite, text);
    }
    // A rebuild would not notice a needless edit that replaces text with itself, so equal texts
    // are checked for an empty list.
    check("an unchanged draft needs no edits", TextWriter::edits("hello", "hello").empty(), "");

    const auto& after = cases::kProtectedAfter;
    // The table is taken by index so that the rebuild check of the third row is reported before
    // the fourth row. It therefore needs at least four rows, in this order.
    protectedNeedles({after[0], after[1], after[2]}, check);
    const auto trailing = TextWriter::edits(after[2].draft, after[2].rewrite);
    check("the trailing rewrite still rebuilds", cases::apply(trailing, after[2].draft) == after[2].rewrite, "");
    protectedNeedles({after[3]}, check);
}

void references(const tools::Check& check) {
    for (const auto& row : cases::kReferenceCases) {
        // The whole result must equal the expected one, so an extra reference fails the row just
        // as a lost one does.
        const auto found = OutputGuard::references(row.text);
        check(row.name, found == row.references, listText(found));
    }
}

void changeNoteTrailers(const tools::Check& check) {
    const auto splitChecks = [&](const std::vector<cases::SplitRow>& rows) {
        for (const auto& row : rows) check(row.name, cases::meets(row, RewriteTrailer::split(row.reply)), "");
    };
    splitChecks(cases::splitRows());
    for (const auto& row : cases::kFlagRows) check(row.name, RewriteTrailer::isFlagged(row.line) == row.flagged, "");
    splitChecks(cases::laterSplitRows());

    // Expanded once and used for all prefixes.
    const std::string prompt = systemPromptBlocks();
    // Each prefix is checked from both sides: the prompt must show it in backticks, and the parser
    // must flag a line that begins with it. Changing one side alone therefore fails a check.
    for (const std::string_view prefix : cases::kFlagPrefixes) {
        const std::string quoted = "`" + std::string(prefix) + "`";
        check("the prompt teaches the " + quoted + " prefix", prompt.find(quoted) != std::string::npos, "");
        check("the parser recognises " + quoted, RewriteTrailer::isFlagged(std::string(prefix) + " something"), "");
    }
}

}  // namespace scrivlet::GuardChecks
