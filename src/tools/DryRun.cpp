/*
 * The suite is an ordered table of sections and a loop that runs them. The loop hands each section
 * the same check callback, which writes a line through the sink and adds failures to one local
 * count, so the count spans the whole run and decides the exit status. The form without arguments
 * sets up the test environment first, then passes the table and the standard output printer to the
 * loop. Because table and sink are parameters, the loop itself depends on neither.
 */
#include "tools/DryRun.h"

#include <string>

#include "platform/Defaults.h"
#include "tools/FidelityChecks.h"
#include "tools/FifthRound.h"
#include "tools/FourthRound.h"
#include "tools/GuardChecks.h"
#include "tools/GuardFixture.h"
#include "tools/LoginGateChecks.h"
#include "tools/PanelClearanceChecks.h"
#include "tools/ReplyChecks.h"
#include "tools/RulesChecks.h"
#include "tools/StreakWeekChecks.h"
#include "tools/SuiteChecks.h"

namespace scrivlet::DryRun {

namespace {

// A lead that only sets its section apart. It has to answer true, because false would end the
// whole run with status 1.
bool blankLine(const LineSink& out) {
    out("");
    return true;
}

}  // namespace

const std::vector<GuardSection>& guardSections() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order here is the order of the printed report, and a row with an empty header
    // prints no heading of its own.
    static const std::vector<GuardSection> sections = {
        {"", GuardChecks::rulesAndPromptWording},
        {"", GuardChecks::panelNotes},
        {"", GuardChecks::windowCapture},
        {"", GuardChecks::modelChoice},
        {"", GuardChecks::mentionEdits},
        {"", GuardChecks::editsPath},
        {"", GuardChecks::references},
        {"", GuardChecks::linksAndSoftBreaks},
        {"", GuardChecks::contextAndCommentary},
        {"", GuardChecks::chatClipboardFormats},
        {"", GuardChecks::richTextAndRepairs},
        {"", GuardChecks::speakersSitesAndDashes},
        {"", GuardChecks::terminalInputBox},
        {"", GuardChecks::commentaryReferencesAndInstall},
        {"", GuardChecks::changeNoteTrailers},
        {"", GuardChecks::promptWording},
        {"", GuardChecks::registersChipsAndSignOffs},
        {"", GuardChecks::closingsAndSentences},
        {"", GuardChecks::commentaryStreamsAndAppends},
        {"", GuardChecks::blocksAndSelections},
        {"", GuardChecks::clipboardAndCorrespondents},
        {"", GuardChecks::greetingsAndNoteMarks},
        {"", GuardChecks::appsAndAppends},
        {"", GuardChecks::reshapesAndSplits},
        {"", GuardChecks::reasoningAndChatShape},
        {"", GuardChecks::markdownAndSeparators},
        {"", GuardChecks::mediaResolution, blankLine},
        {"", GuardChecks::streamMarker},
        {"", GuardChecks::writeTargets, GuardChecks::frontmostLead},
        {"", GuardChecks::modelRouting, GuardChecks::modelRoutingLead},
        {"device fingerprint:", GuardChecks::deviceFingerprint},
        {"learned notes:", GuardChecks::learnedNotes},
        {"language guess:", GuardChecks::languageGuess},
        {"fidelity:", GuardChecks::fidelity},
        {"fidelity, second round:", GuardChecks::fidelitySecondRound},
        {"third round, 22 October 2026:", GuardChecks::fidelityThirdRound},
        {"fourth round, 22 October 2026:", FourthRound::run},
        {"", FifthRound::run},
        {"signing in, for everybody:", LoginGateChecks::run},
        {"windows panel placement:", PanelClearanceChecks::run},
        {"streak week:", StreakWeekChecks::run},
    };
    return sections;
}

int testGuard(const std::vector<GuardSection>& sections, const LineSink& out) {
    std::int64_t failures = 0;
    // Holds the failure count and the sink by reference, so a section may call it only while this
    // function is running and must not keep a copy for later.
    const tools::Check check = [&](std::string_view name, bool passed, std::string_view detail) {
        out(tools::checkLine(name, passed, detail));
        if (!passed) ++failures;
    };
    for (const auto& section : sections) {
        if (!section.header.empty()) out("\n" + std::string(section.header));
        // The lead is tested first because calling an empty std::function throws. There is no such
        // test for run, so each row has to supply it. The header is already out by now, so a
        // lead's lines stand between the header and the checks.
        if (section.lead && !section.lead(out)) return 1;
        section.run(check);
    }
    out(tools::summaryText(failures));
    // The status says only whether something failed: three failures answer 1, not 3.
    return failures == 0 ? 0 : 1;
}

int testGuard() {
    // Made before the first check: a fresh memory store as the settings, so nothing the checks
    // store reaches the settings file, and the fixture desktop, so no check touches the user's
    // clipboard or another application.
    GuardFixture::Environment environment;
    // The environment is a local, so it lasts until the last section has run and the status is
    // known.
    return testGuard(guardSections(), tools::printLine);
}

}  // namespace scrivlet::DryRun
