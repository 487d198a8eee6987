/*
 * Checks how apps are classified, how text and markup are converted, which medium and model a
 * surface gets, and that a write to the wrong window is refused. Each group takes a check callback
 * and hands it a name, a verdict and a detail to show; most expectations come from the tables in
 * tools/cases, so a new case is usually a new row there. Some groups also read the live desktop,
 * the clipboard or the current settings, and work out what to expect from those instead of from
 * fixed values.
 */
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "core/account/DeviceID.h"
#include "core/account/SHA256.h"
#include "core/account/Stats.h"
#include "core/formats/RichText.h"
#include "core/formats/WordEdits.h"
#include "core/foundation/AISurfaces.h"
#include "core/foundation/AppProfiles.h"
#include "core/foundation/GenerativeMode.h"
#include "core/foundation/Settings.h"
#include "core/language/Normalise.h"
#include "core/language/RewriteTrailer.h"
#include "core/memory/Memory.h"
#include "core/prompts/LanguageGuess.h"
#include "core/text/TextOps.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/SyntheticKeys.h"
#include "desktop/fields/TextWriter.h"
#include "platform/Workspace.h"
#include "tools/GuardFixture.h"
#include "tools/ReplyChecks.h"
#include "tools/SuiteText.h"
#include "tools/cases/AppCases.h"
#include "tools/cases/FieldTextCases.h"
#include "tools/cases/MarkupCases.h"
#include "tools/cases/MediaCases.h"
#include "tools/cases/TargetAndRoutingCases.h"

namespace scrivlet::GuardChecks {
namespace {

constexpr std::string_view kMarker = "<<<ADDED>>>";
constexpr std::int32_t kNoSuchPid = 99999;

// Only the bundle ID is given, so the checks below judge what the ID alone decides.
AppProfile profileOf(std::string_view bundleID) { return AppProfiles::resolve(bundleID, std::nullopt, std::nullopt); }

std::string converted(std::string_view markdown) {
    // The title is promoted while the text is still markdown, so this has to come before the
    // conversion to HTML. The expected values in the tables are for both steps together.
    return RichText::htmlBlocks(RichText::promoteLeadingTitle(markdown));
}

std::optional<SurfaceKind> resolved(const cases::MediaRow& row) {
    // A dedicated image-or-video tool resolves as a draft in such an app does: never a chat.
    if (row.dedicated) return GuardFixture::medium(row.draft, row.onScreen);
    // The text on screen is passed as a callable, which leaves it to the resolver whether and when
    // to ask for it.
    return GenerativeMode::resolve(row.surface, row.draft, {}, row.mediaCapableChat, [&] { return row.onScreen; });
}

// The target a write must refuse: the first other regular application, else a process that is
// not there at all.
WriteTarget staleTarget() {
    // With the frontmost app at pid 10 and regular apps at 10 and 20, this gives 20. When nothing
    // is frontmost, the first regular app will do. The name is a fixed label and does not belong
    // to the pid.
    const auto workspace = platform::Workspace::current();
    const auto front = workspace->frontmost();
    for (const auto& app : workspace->running())
        if (app.regular && (!front || app.pid != front->pid)) return {app.pid, "SomeOtherApp"};
    return {kNoSuchPid, "SomeOtherApp"};
}

// Both parts are needed: the quality setting must be on and the default must be haiku45. With
// another default, creative surfaces are expected to stay on that default.
bool betterModelDue() { return Settings::qualityForCreative() && Settings::model() == ModelChoice::haiku45; }

}  // namespace

void appsAndAppends(const tools::Check& check) {
    const auto busiest = Stats::shares(cases::kBusiestApps.counts, cases::kBusiestApps.limit);
    check("the busiest app is first", !busiest.empty() && busiest.front().app == cases::kBusiestApp, "");
    double total = 0;
    for (const auto& row : busiest) total += row.share;
    // The shares are doubles, so their sum can miss one by a rounding error and is compared with a
    // tolerance. Counts of 25 and 10, for example, give about 0.714 and 0.286.
    check("the shares are of the apps counted, so they add to one", !busiest.empty() && std::abs(total - 1) < 0.0001, "");
    check("and each share is its own count over the total",
          busiest.size() > 1 && std::abs(busiest[1].share - cases::kSecondShare) < 0.0001, "");
    const auto tied = Stats::shares(cases::kTiedApps.counts, cases::kTiedApps.limit);
    check("a tie is broken by name, so the order cannot flap between launches",
          !tied.empty() && tied.front().app == cases::kTieFirst, "");
    // With no counts the total is zero, so the division must not be reached.
    check("nothing counted yet is an empty list rather than a division by zero", Stats::shares({}, 8).empty(), "");
    // The size must equal the limit and not merely stay below it, so the table needs at least that
    // many apps.
    check("the limit caps the rows",
          Stats::shares(cases::kCappedApps.counts, cases::kCappedApps.limit).size() == cases::kCappedApps.limit, "");

    // This process's own application element, read with the two-second time-out.
    const auto self = AX::application(platform::Workspace::current()->ownPid());
    const auto role = self ? AX::string(self, "AXRole") : std::nullopt;
    // No answer, or an empty one, passes too; only a different role fails. Getting here at all is
    // the main point, since endless recursion would never return.
    check("an application element can be built without recursing", !role || role->empty() || *role == "AXApplication",
          "");

    const auto& enhanced = AppProfiles::enhancedUserInterfaceApps();
    check("the new Teams is switched on with AXEnhancedUserInterface", enhanced.contains(std::string(cases::kNewTeams)),
          "");
    bool noneEnhanced = true;
    // One flag gathers the whole list, so the group prints a single line and a failure does not
    // say which ID caused it. The loops over chat apps and coding agents below work the same way.
    for (const auto id : cases::kNotEnhanced) noneEnhanced = noneEnhanced && !enhanced.contains(std::string(id));
    check("Slack, Chrome and the old Electron Teams are not", noneEnhanced, "");
    check("the new Teams writes by paste", profileOf(cases::kNewTeams).forceClipboard(), "");
    check("and may still be nudged when its message box is not found",
          !AppProfiles::exposesTreeWithoutNudge().contains(std::string(cases::kNewTeams)), "");
    check("Notion is marked as a block editor", profileOf(cases::kNotion).blockEditor, "");
    check("Mail is not, so a reply still pastes when its selection cannot be read", !profileOf(cases::kMail).blockEditor,
          "");
    check("Grok's own app is read as a prompt", profileOf(cases::kGrokApp).mode == RewriteMode::aiPrompt, "");
    const auto bot = profileOf(cases::kGrokBot);
    // The name is compared as well as the mode, so being read as a prompt is not enough if the
    // profile found is another app's.
    check("Grok Bot, whose ID is Anysphere's and says nothing of Grok, is read as a prompt",
          bot.mode == RewriteMode::aiPrompt && bot.name() == cases::kGrokBotName, "");
    bool allPrompts = true;
    for (const auto id : cases::kChatApps) allPrompts = allPrompts && profileOf(id).mode == RewriteMode::aiPrompt;
    check("and so are Perplexity, Gemini, Copilot and Le Chat", allPrompts, "");
    bool allAgents = true;
    for (const auto id : cases::kCodingAgents) allAgents = allAgents && profileOf(id).surface == SurfaceKind::codingAgent;
    check("Cursor and Windsurf are coding agents", allAgents, "");
    check("Comet, Perplexity's browser, is not taken for its chat app", !AppProfiles::desktopAI(cases::kCometBrowser), "");
    check("VS Code and Telegram stay as they were",
          profileOf(cases::kVSCode).mode == RewriteMode::generic && !AppProfiles::desktopAI(cases::kTelegram), "");
    check("and neither is an app we know nothing about", !profileOf(cases::kUnknownApp).blockEditor, "");

    for (const auto& row : cases::kAppendRows)
        check(row.name, TextWriter::appended(row.draft, row.rewrite, row.now) == row.appended, "");
}

void markdownAndSeparators(const tools::Check& check) {
    for (const auto& row : cases::kHtmlBlockRows) check(row.name, converted(row.input) == row.expected, "");
    for (const auto& row : cases::kMarkupRows) check(row.name, RichText::hasMarkup(row.text) == row.markup, "");
    for (const auto& row : cases::kSeparatorRows) check(row.name, Prompts::normalise(row.input) == row.expected, "");
    for (const auto& row : cases::kTitleRows) check(row.name, converted(row.input) == row.expected, "");
    // Only the absence of bold is asked for here; the rest of the converted text is left open.
    check(cases::kUnpairedName, !textops::contains(converted(cases::kUnpairedAsterisks), "<strong>"), "");
}

void mediaResolution(const tools::Check& check) {
    for (const auto& row : cases::kMediaRows) check(row.name, resolved(row) == row.expected, row.detail);
    for (const auto& site : cases::kSiteRows) {
        const auto match = AISurfaces::match(site.location);
        // A place that matches nothing fails whatever its row states. A row that names neither a
        // kind nor a media setting asks only that the place is recognised.
        bool passed = match.has_value();
        if (match && site.kind) passed = match->kind == *site.kind;
        if (match && site.mediaCapableChat) passed = match->mediaCapableChat == *site.mediaCapableChat;
        std::string detail;
        if (site.showsKind) detail = match ? std::string(rawValue(match->kind)) : "no match";
        check(site.name, passed, detail);
    }
    for (const auto& row : cases::kAttachmentRows) check(row.name, resolved(row) == row.expected, row.detail);
    const auto& both = cases::kBothModelsOnScreen;
    check(both.name, GenerativeMode::marker(both.text) == both.marker, "");
}

void streamMarker(const tools::Check& check) {
    const auto& one = cases::kOneModelOnScreen;
    check(one.name, GenerativeMode::marker(one.text) == one.marker, "");

    std::string leaked;
    // A stream can break off at any byte, so each beginning of the marker is tried after the same
    // body, from "<" and "<<" up to all 11 characters. The result must be exactly the body: a
    // leaked "<" fails, and so does a lost letter of the text.
    for (std::size_t k = 1; k <= kMarker.size(); ++k) {
        const std::string prefix(kMarker.substr(0, k));
        if (RewriteTrailer::safeStreamPrefix(std::string(cases::kStreamedBody) + prefix) != cases::kStreamedBody)
            leaked += (leaked.empty() ? "" : ", ") + prefix;
    }
    check("no partial marker ever streams", leaked.empty(), leaked.empty() ? "" : "leaked: " + leaked);
    // This is the other side of the rule: text that does not begin a marker must come through
    // whole, or holding back would swallow parts of a reply.
    check("stream prefix passes ordinary text through",
          RewriteTrailer::safeStreamPrefix(cases::kAngleText) == cases::kAngleText, "");
}

bool frontmostLead(const std::function<void(std::string_view)>& out) {
    const auto front = platform::Workspace::current()->frontmost();
    // Without a frontmost app there is nothing to compare targets with, so this says so and
    // returns false.
    if (!front) {
        out("no frontmost app");
        return false;
    }
    out("\nfrontmost is " + front->name.value_or("?") + " [pid " + std::to_string(front->pid) + "]");
    out("");
    return true;
}

void writeTargets(const tools::Check& check) {
    const auto front = platform::Workspace::current()->frontmost();
    // Turns the guard's exception into a yes or no. Only a WriteException counts as a refusal;
    // anything else passes on to the caller.
    const auto refused = [](const std::optional<WriteTarget>& target) {
        try {
            TextWriter::assertSafeToType(target);
            return false;
        } catch (const TextWriter::WriteException&) {
            return true;
        }
    };
    // Testing front first makes a missing frontmost app a failed check instead of a null access.
    check("frontmost target passes the guard",
          front && !refused(WriteTarget{front->pid, front->name.value_or("")}), "");
    const WriteTarget stale = staleTarget();
    check("non-frontmost target is refused", refused(stale), "pid " + std::to_string(stale.pid));
    // With no target named there is nothing to compare, so the guard must let the write go on.
    check("nil target passes", !refused(std::nullopt), "");

    // A composer on this process's own application element that prefers the clipboard: the
    // write must stop at the target before anything is staged or typed.
    Composer composer(std::make_shared<AXRef>(AX::application(platform::Workspace::current()->ownPid())),
                      "AXTextArea", std::nullopt);
    composer.draft = std::string(cases::kStaleTargetDraft);
    composer.preferClipboard = true;
    // Only text is compared. A clipboard without readable text counts as empty both before and
    // after.
    const auto before = GuardFixture::pastedText().value_or("");
    bool appChanged = false;
    try {
        TextWriter::write(cases::kStaleTargetRewrite, composer, std::nullopt, stale);
    } catch (const TextWriter::WriteException& e) {
        // The flag stays false when write() returns normally or throws for another reason, so both
        // fail the check. writeError() is tested before it is used because it can be null.
        appChanged = e.writeError() && e.writeError()->kind == TextWriter::WriteError::Kind::appChanged;
    }
    check("clipboard write with a stale target throws appChanged", appChanged, "");
    const auto after = GuardFixture::pastedText().value_or("");
    check("clipboard was never touched", before == after, before == after ? "" : "clipboard was modified before bailing");

    // A second reading is taken so that the revert is judged on its own, even if the write above
    // did change the clipboard. Whether revert() throws is not judged; the clipboard alone
    // decides.
    const auto beforeRevert = GuardFixture::pastedText().value_or("");
    try {
        TextWriter::revert(cases::kStaleTargetRevert, composer, stale);
    } catch (const TextWriter::WriteException&) {
    }
    check("revert with a stale target leaves the clipboard alone",
          GuardFixture::pastedText().value_or("") == beforeRevert, "");
}

// Prints the two settings that the expected routes depend on. Unlike frontmostLead() it has no
// condition to meet, so it returns true.
bool modelRoutingLead(const std::function<void(std::string_view)>& out) {
    out("\nmodel routing (default " + std::string(rawValue(Settings::model())) +
        ", qualityForCreative=" + (Settings::qualityForCreative() ? "true" : "false") + "):");
    return true;
}

void modelRouting(const tools::Check& check) {
    const ModelChoice standard = Settings::model();
    const bool due = betterModelDue();
    for (const auto& [surface, creative] : cases::kRoutedSurfaces) {
        const ModelChoice routed = Settings::model(surface);
        // With haiku45 as the default and the quality setting on, a creative surface must get some
        // other model and the remaining surfaces keep haiku45. In all other cases each surface
        // must get the default. Which better model is chosen is not fixed here, only that it
        // differs.
        const bool passed = creative && due ? routed != standard : routed == standard;
        check(std::string(rawValue(surface)) + " \u2192 " + std::string(rawValue(routed)), passed, "");
    }
    check("nil surface uses the default", Settings::model(std::nullopt) == standard, "");
}

void deviceFingerprint(const tools::Check& check) {
    for (const auto& row : cases::kDigestRows) check(row.name, SHA256::hex(row.input) == row.hex, "");
    // A SHA-256 digest is 32 bytes, which makes 64 hex digits. The printed detail shows just the
    // first eight, enough to compare two runs without writing out the whole fingerprint.
    const auto fingerprint = DeviceID::fingerprint();
    check("this computer has a fingerprint", fingerprint && fingerprint->size() == 64,
          fingerprint ? fingerprint->substr(0, 8) + "\u2026" : "nil");
}

void learnedNotes(const tools::Check& check) {
    for (const auto& row : cases::kNoteWordingRows) {
        const std::string worded = Memory::aboutYou(row.note);
        // The expected wording doubles as the name of the check, so the actual wording goes into
        // the detail, where a difference can be seen.
        check(row.wording, worded == row.wording, worded);
    }
}

void languageGuess(const tools::Check& check) {
    for (const auto& row : cases::kGuessRows) {
        const auto guess = LanguageGuess::name(row.draft);
        const std::string name = row.language ? std::string(*row.language) + ": " + std::string(row.draft)
                                              : "says nothing when unclear: " + std::string(row.draft);
        // An empty guess never equals a language, so silence fails a row that names one. For an
        // unclear draft it is the other way round: a guess of any kind fails.
        const bool passed = row.language ? guess == *row.language : !guess;
        check(name, passed, orNone(guess, "nil"));
    }
}

}  // namespace scrivlet::GuardChecks
