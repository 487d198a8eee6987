// The suite's sections over rich text and the guard's repairs: HTML marks, drift on a normal
// reply, the rollback of a reply fragment, appends, the log and sharing switches, model names,
// invented blank lines and promises; then chat speakers, AI sites, browser locations, the dash
// filter and the shipped text.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/foundation/AISurfaces.h"
#include "core/formats/Formatting.h"
#include "core/foundation/Enums.h"
#include "core/foundation/Log.h"
#include "core/guard/Commentary.h"
#include "core/guard/DashFilter.h"
#include "core/guard/Shape.h"
#include "core/language/Normalise.h"
#include "core/language/RewriteTrailer.h"
#include "core/prompts/QuotedReply.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/BrowserURL.h"
#include "desktop/fields/StreamingWriter.h"
#include "platform/Defaults.h"
#include "tools/SuiteChecks.h"
#include "tools/SuiteText.h"
#include "tools/cases/ContextCases.h"
#include "tools/cases/EditCases.h"
#include "tools/cases/RepairCases.h"
#include "tools/cases/SurfaceCases.h"

namespace scrivlet::GuardChecks {
namespace {

// A reply typed above a quoted thread in a web area, read from its descendants.
Composer replyFragmentComposer() {
    Composer composer(std::make_shared<AXRef>(AX::application(0)), "AXWebArea", std::nullopt);
    composer.draft = std::string(cases::kReplyFragment);
    composer.become(FieldKind::mailReply, ReplyRoad::inBlocks);
    composer.quotedThread = cases::kFragmentThread;
    // The full value is the fragment, a line break and the thread, so it differs from the draft.
    // The rollback checks need that difference to tell which of the two texts the writer kept.
    composer.originalFullValue = std::string(cases::kReplyFragment) + "\n" + cases::kFragmentThread;
    return composer;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Feeds the whole input as one chunk. This gives the uncut result that the same rows must also
// produce when they are split in two further down.
std::string dashFiltered(std::string_view input) {
    OutputGuard::DashFilter filter;
    std::string out = filter.filter(input);
    // flush() gives back the held spaces and also a dash still held at the end.
    return out + filter.flush();
}

}  // namespace

// Most checks here are pure comparisons on fixed texts. The exception is the sharing switch, which
// is a stored setting and has to be put back before the section ends.
void richTextAndRepairs(const tools::Check& check) {
    const auto read = Formatting::read(cases::kCopiedHtml);
    // A failed read fails the check through the leading test, so the empty result is never
    // dereferenced.
    check("HTML strikethrough, underline and emoji images read", read && read->markdown == cases::kCopiedMarkdown, "");
    const std::string html = Formatting::html(cases::kMarksToHtml, Formatting::Style{}, true);
    // Looks for three fragments rather than the whole output, so the markup around them may change
    // freely. The third shows that a plain "<" becomes "&lt;" even while the marks beside it turn
    // into real tags.
    check("and written as HTML, the rest still escaped",
          text::contains(html, "<s>old</s>") && text::contains(html, "<u>new</u>") && text::contains(html, "1 &lt; 2"), "");
    check("and off in plain text", Formatting::plain(cases::kMarksToPlain) == "old and new", "");

    // The reply comes first and the draft second; the same fragment serves as the draft in both
    // drift checks.
    check("and is not called drift", !OutputGuard::driftedFromDraft(cases::kPlainCommentary, cases::kReplyFragment), "");
    check("a normal reply is neither",
          !OutputGuard::driftedFromDraft(cases::kNormalReply, cases::kReplyFragment) &&
              !OutputGuard::looksLikeCommentary(cases::kNormalReply),
          "");

    // What the writer keeps to restore if the rewrite has to be rolled back.
    const Composer composer = replyFragmentComposer();
    const StreamingWriter writer(composer, std::nullopt, std::nullopt);
    const std::string& restore = writer.original();
    check("a rollback puts the whole reply back", restore == composer.originalFullValue,
          std::to_string(text::graphemeCount(restore)) + " chars of " +
              std::to_string(text::graphemeCount(composer.originalFullValue)));
    // Follows from the check above as long as the fixture's two texts differ. It stands apart so
    // that a failure names the likely mix-up: restoring the draft alone would drop the quoted
    // thread.
    check("and not just the fragment that was rewritten", restore != composer.draft, "");

    // Rows may expect either answer, so a text that lost the draft or the rewrite is tested as
    // well as one holding both.
    for (const auto& row : cases::appendCases())
        check(row.name, cases::holdsBoth(row.draft, row.rewritten, row.after) == row.both, "");

    // Presence is what counts: a variable set to an empty value still makes getenv return
    // non-null, so logging is then expected to be on.
    const bool asked = std::getenv("SCRIVLET_LOG") != nullptr || std::getenv("GW_DEBUG") != nullptr;
    check("a release build does not log unless asked", Log::enabled() == asked, "");
    const auto defaults = platform::Defaults::standard();
    // Read before the switch is forced off, because this value is what gets written back. Moving
    // the read below the first setBool would always restore false.
    const bool sharing = defaults.boolValue("contributeRewrites");
    defaults.setBool("contributeRewrites", false);
    check("sharing is off unless it is switched on", !defaults.boolValue("contributeRewrites"), "");
    defaults.setBool("contributeRewrites", sharing);
    check("the suite leaves sharing as it found it", defaults.boolValue("contributeRewrites") == sharing, "");

    for (const ModelChoice model : offeredModels) {
        const std::string_view title = pickerTitle(model);
        check(std::string(rawValue(model)) + " has a name to show", !title.empty(), title);
    }

    using OutputGuard::collapsingInventedBlocks;
    // Sets the ground for the collapse checks: if the second text did not count as more than one
    // block, there would be nothing for the repair to remove.
    check("a gained blank line is seen",
          OutputGuard::blockCount(cases::kOneBlock) == 1 && OutputGuard::blockCount(cases::kGainedBlank) > 1, "");
    const std::string collapsed = collapsingInventedBlocks(cases::kOneBlock, cases::kGainedBlank);
    check("a gained blank line is removed", collapsed == cases::kOneBlock, collapsed);
    // The same text is both draft and output, so its block count has not grown and its blank lines
    // must stay.
    check("a draft that had blank lines keeps them",
          collapsingInventedBlocks(cases::kGainedBlank, cases::kGainedBlank) == cases::kGainedBlank, "");
    check("nothing is done when nothing was gained",
          collapsingInventedBlocks(cases::kOneBlock, cases::kOneBlock) == cases::kOneBlock, "");
    // Both sides are flattened to spaces before comparing, so only words and their order matter.
    // For example, "a\n\nb" becomes "a\nb" and then "a b", which equals the collapsed "a\nb"
    // flattened to "a b".
    check("the words survive the repair",
          text::replaceAll(collapsed, "\n", " ") ==
              text::replaceAll(text::replaceAll(cases::kGainedBlank, "\n\n", "\n"), "\n", " "),
          "");

    // The reply is part of the check's name, so a failure shows which wording was misjudged.
    for (const auto& reply : cases::kPromises) check("promise seen: " + reply, OutputGuard::promisedSomething(reply), "");
    for (const auto& reply : cases::kNotPromises)
        check("not a promise: " + reply, !OutputGuard::promisedSomething(reply), "");
}

void speakersSitesAndDashes(const tools::Check& check) {
    for (const auto& row : cases::kSpeakerCases) {
        // front() on an empty transcript is undefined, so that row gets a fixed label instead.
        const std::string first = row.transcript.empty() ? "empty" : row.transcript.front();
        const auto speaker = QuotedReply::chatSpeaker(row.transcript, row.excluding);
        check("speaker in " + first + " \u2192 " + orNone(row.speaker, "nobody"), speaker == row.speaker,
              orNone(speaker, "nobody"));
    }

    for (const auto& row : cases::kSiteCases) {
        const auto site = AISurfaces::match(row.location);
        // Reduced to an optional name so that a row expecting no site compares equal to a failed
        // match.
        const std::optional<std::string> name = site ? std::optional(site->name) : std::nullopt;
        check(row.location + " resolves to " + orNone(row.site, "nothing"), name == row.site, orNone(name, "nothing"));
    }
    // Relies on the first site row being the Flow one; reordering the table would make this check
    // test another site.
    const auto flow = AISurfaces::match(cases::kSiteCases.front().location);
    // Passes for no match as well as for any kind other than text chat; the exact site is already
    // covered by the rows above.
    check("Flow is not treated as text chat", !flow || flow->kind != SurfaceKind::textChat,
          flow ? std::string(rawValue(flow->kind)) : "nil");

    for (const auto& row : cases::kLocationCases) {
        const auto location = BrowserURL::normaliseLocation(row.input);
        check(row.input + " parses to " + orNone(row.location, "nothing"), location == row.location,
              orNone(location, "nothing"));
    }

    // Two checks are needed here, since returning an empty draft would satisfy the first one
    // alone.
    const std::string normalised = Prompts::normalise(cases::kMarkerDraft);
    check("the marker is stripped from a draft", !text::contains(normalised, RewriteTrailer::marker), normalised);
    check("the draft's own words survive the strip", text::contains(normalised, cases::kMarkerDraftTail), "");

    // Takes only the leading rows of the table. The table must hold at least kSuiteDashRows
    // entries, or the end iterator would run past it.
    const std::vector<cases::DashCase> rows(cases::kDashCases.begin(), cases::kDashCases.begin() + cases::kSuiteDashRows);
    for (const auto& row : rows) {
        const std::string got = dashFiltered(row.input);
        check("dash filter: " + std::string(text::graphemePrefix(row.input, 26)), got == row.expected,
              "got " + quoted(got));
    }
    // Splits each row in two at every inner position and expects the same result as for the uncut
    // text. Cuts fall between graphemes, so no character's bytes are divided. A row of 5 graphemes
    // is cut at 1, 2, 3 and 4; the floor of 2 lets a row of one or none run once, with an empty
    // tail. The search stops at the first cut that fails and reports its position.
    for (const auto& row : rows) {
        const auto characters = text::graphemes(row.input);
        std::string failure;
        for (std::size_t k = 1; k < std::max<std::size_t>(characters.size(), 2) && failure.empty(); ++k) {
            std::string head, tail;
            for (std::size_t i = 0; i < characters.size(); ++i) (i < k ? head : tail) += characters[i];
            // A new filter for each cut, because a filter holds text back between calls and
            // leftovers would leak into the next result.
            OutputGuard::DashFilter filter;
            std::string got = filter.filter(head);
            got += filter.filter(tail);
            // Must come last: spaces or a dash held at the end of the tail come out only here.
            got += filter.flush();
            if (got != row.expected) failure = "cut " + std::to_string(k) + ": " + quoted(got);
        }
        check("dash filter is chunk-independent: " + std::string(text::graphemePrefix(row.input, 22)), failure.empty(),
              failure);
    }

    // One reply carries both the trailer and the dash, so the two removals are tested working
    // together; the last check guards against changing text that needs neither.
    const std::string shipped = OutputGuard::shipped(cases::kShippedReply);
    check("shipped() strips the trailer", !text::contains(shipped, RewriteTrailer::marker), "");
    check("shipped() strips the dash", !text::contains(shipped, "\u2014"), shipped);
    check("shipped() leaves clean text alone", OutputGuard::shipped(cases::kShippedClean) == cases::kShippedClean, "");
}

}  // namespace scrivlet::GuardChecks
