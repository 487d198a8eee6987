#include "core/session/GuardPass.h"

#include "core/account/Team.h"
#include "core/formats/Formatting.h"
#include "core/foundation/Log.h"
#include "core/guard/Capitals.h"
#include "core/guard/Commentary.h"
#include "core/guard/CourtesyDetectors.h"
#include "core/guard/Emoji.h"
#include "core/guard/Greetings.h"
#include "core/guard/InventedNames.h"
#include "core/guard/References.h"
#include "core/guard/RegisterDetectors.h"
#include "core/guard/RepairPipeline.h"
#include "core/guard/RetryInstruction.h"
#include "core/guard/Shape.h"
#include "core/language/RewriteTrailer.h"
#include "core/language/DraftMeasures.h"
#include "core/prompts/UserMessage.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"

namespace scrivlet::RewritePass {
namespace {

using Kind = PassOutcome::Kind;

std::string programNote(std::string_view wording) {
    return std::string(RewriteTrailer::programNotePrefix) + std::string(wording);
}

bool allOccur(const std::vector<std::string>& needles, std::string_view text) {
    for (const auto& n : needles)
        if (!text::contains(text, n)) return false;
    return true;
}

std::string imageTag(std::size_t i) { return "[image " + std::to_string(i) + "]"; }

std::size_t countOf(std::string_view text, char c) {
    std::size_t n = 0;
    for (char x : text) n += x == c;
    return n;
}

PassOutcome retry(PassOutcome out, std::optional<std::string> instruction) {
    out.kind = Kind::retry;
    out.instruction = std::move(instruction);
    return out;
}

PassOutcome fail(PassOutcome out, std::string message, std::optional<std::string> reason = std::nullopt) {
    out.kind = Kind::fail;
    out.message = std::move(message);
    out.failureReason = std::move(reason);
    return out;
}

// Steps reached once the answer is known to be commentary or drift.
PassOutcome commentaryOrDrift(PassOutcome out, const PassInput& in, const std::string& text) {
    const bool drifted = OutputGuard::driftedFromDraft(text, in.draft);
    Log::line(drifted ? "  ✗ rewrite drifted from the draft — rolling back"
                      : "  ✗ model returned commentary, not a rewrite — rolling back");
    Log::line("    " + std::string(text::graphemePrefix(text, 200)));
    if (!in.retriedAfterCommentary) {
        Log::line("  retrying once with the refusal named");
        return retry(std::move(out), std::string(kRefusalRetry));
    }
    if (!drifted) return fail(std::move(out), std::string(kCommentaryFailure), "commentary");
    if (in.retriedWithoutThread) return fail(std::move(out), std::string(kDriftFailure), "drifted");
    Log::line("  drifted — retrying once with the thread withheld");
    out.withoutThread = true;
    return retry(std::move(out), std::nullopt);
}

}  // namespace

PassOutcome guardPass(const PassInput& in) {
    const Composer& composer = *in.composer;
    const RewriteContext& context = *in.context;
    const RewriteMode mode = context.mode;
    const auto surface = context.profile.surface;
    const bool chatOrGeneric = mode == RewriteMode::chat || mode == RewriteMode::generic;
    const bool firstAttempt = !in.retriedAfterCommentary;
    const std::string_view draft = in.draft;
    PassOutcome out;

    // 1. What would actually be written: the body, dash-filtered as the stream was.
    std::string text = OutputGuard::shipped(in.reply);

    // 2. The attachment tags the user message carried, back in place and named again.
    if (!composer.mentions.empty()) {
        const std::size_t n = composer.mentions.size();
        for (std::size_t i = 1; i <= n; ++i) {
            if (!text::contains(text, imageTag(i))) {
                Log::line("  the model dropped an attachment tag — putting it back");
                break;
            }
        }
        text = Prompts::keepingTags(text, n);
        for (std::size_t i = 1; i <= n; ++i)
            text = text::replaceAll(text, imageTag(i), composer.mentions[i - 1]);
    }

    // 3. References the rewrite mangled.
    text = OutputGuard::restoringReferences(draft, text);

    // 4. Handles that lost their @.
    {
        auto restored = OutputGuard::restoringDroppedMentions(draft, text);
        if (auto note = OutputGuard::mentionNote(restored.restored)) {
            Log::line("  ✗ the rewrite dropped the @ from " + text::join(restored.restored, " ") + " — put back");
            out.notes.push_back(programNote(*note));
            text = std::move(restored.text);
        }
    }

    // 5. Capitals the user typed, unless that would change a mention.
    {
        std::string kept = OutputGuard::keepingCapitals(draft, text);
        if (kept != text && allOccur(composer.mentions, kept)) {
            Log::line("  put back capitals the user typed");
            text = std::move(kept);
        }
    }

    // 6. Rich fields: links the rewrite dropped; code marks are only counted.
    if (composer.style) {
        std::string linked = Formatting::restoringLinks(draft, text);
        if (linked != text) Log::line("  put back a link the rewrite dropped");
        text = std::move(linked);
        const std::size_t inDraft = countOf(draft, '`'), inText = countOf(text, '`');
        if (inDraft != inText)
            Log::line("  code marks: " + std::to_string(inDraft / 2) + " in the draft, " + std::to_string(inText / 2) + " in the rewrite");
    }

    // 7. A selection keeps the edges it was cut with.
    if (composer.isSelection) text = OutputGuard::restoringEdges(draft, text);

    // 8. The writer greeting themselves.
    text = OutputGuard::strippingSelfGreeting(text, context.signerFirstName, draft);

    // 9. Emoji the draft never had, unless the rules or the instruction ask for them.
    {
        bool allowed = OutputGuard::rulesAskForEmoji(in.rules);
        if (!allowed && in.instruction) allowed = text::contains(text::lower(*in.instruction), "emoji");
        std::string stripped = OutputGuard::strippingAddedEmoji(draft, text, allowed);
        if (stripped != text) {
            Log::line("  ✗ the rewrite added emoji the draft never had — taken out");
            text = std::move(stripped);
        }
    }

    // 10. Details the rewrite changed.
    {
        OutputGuard::RepairOptions options{
            .mode = mode,
            .formality = in.formality,
            .surface = surface,
            .target = context.profile.target,
            .language = context.language,
            .isSelection = composer.isSelection,
            .signer = context.signerFirstName,
            .rules = in.rules,
            .asked = firstAttempt ? in.instruction : std::nullopt,
            .teamRules = Account::teamRuleLines(
                in.appName, surface ? std::optional<std::string>(std::string(rawValue(*surface))) : std::nullopt),
        };
        std::string repaired = OutputGuard::repairingDetails(draft, text, options);
        if (repaired != text) {
            Log::line("  ✗ repaired details the rewrite changed (currency, parameters, greeting, sign-off or case)");
            text = std::move(repaired);
        }
    }

    // 11.
    Log::line("  model returned " + std::to_string(text::graphemeCount(in.reply)) + " chars, body " + std::to_string(text::graphemeCount(text)));

    // 12. An answer that only says the draft is fine.
    if (OutputGuard::meansNoChange(text, draft)) {
        Log::line("  model says the draft needed nothing — leaving it alone");
        text.clear();
    }

    // 13. No rewrite: leave the draft, unless a casual run left casual work undone.
    if (text::isBlank(text)) {
        Log::line("  model returned no rewrite — leaving the draft alone");
        if (in.formality == Formality::casual && !in.instruction && firstAttempt) {
            if (auto instruction = OutputGuard::casualUndoneInstruction(draft, "")) {
                Log::line("  ✗ Casual left a draft that needs work — retrying once: " + *instruction);
                return retry(std::move(out), std::move(*instruction));
            }
        }
        out.kind = Kind::leaveAlone;
        return out;
    }

    // 14. Commentary, by the stream's watch or by the whole text.
    if (in.watchTripped || OutputGuard::looksLikeCommentary(text, draft, mode)) return commentaryOrDrift(std::move(out), in, text);

    // 15, 16. An email's sign-off and greeting.
    if (mode == RewriteMode::email && firstAttempt) {
        if (OutputGuard::droppedSignOff(draft, text)) {
            Log::line("  ✗ the sign-off went missing — retrying once");
            return retry(std::move(out), std::string(kSignOffRetry));
        }
        if (OutputGuard::droppedGreeting(draft, text)) {
            Log::line("  ✗ the greeting went missing — retrying once");
            return retry(std::move(out), std::string(kGreetingRetry));
        }
    }

    // 17. Blocks a one-block draft never had.
    if (chatOrGeneric) {
        std::string collapsed = OutputGuard::collapsingInventedBlocks(draft, text);
        if (collapsed != text) {
            Log::line("  ✗ gained " + std::to_string(OutputGuard::blockCount(text)) + " blocks from a draft with 1 — blank lines removed");
            text = std::move(collapsed);
        }
    }

    // 18. A greeting that came back promising something.
    if (mode == RewriteMode::chat && firstAttempt && Prompts::isOnlyGreeting(draft) && OutputGuard::promisedSomething(text)) {
        Log::line("  ✗ greeting-only draft came back promising something — retrying once");
        return retry(std::move(out), std::string(kGreetingOnlyRetry));
    }

    // 19, 20. Paragraphs and lines.
    if (chatOrGeneric) {
        std::string blocked = OutputGuard::restoringBlocks(draft, text);
        if (blocked != text) {
            Log::line("  ✗ " + std::to_string(OutputGuard::blockCount(draft)) + " paragraphs came back as lines — blank lines put back");
            text = std::move(blocked);
        }
        if (firstAttempt) {
            if (OutputGuard::shapeLost(draft, text)) {
                const int textBlocks = OutputGuard::blockCount(text), textLines = OutputGuard::lineCount(text);
                auto reshape = OutputGuard::reshapeInstruction(draft);
                Log::line("  ✗ shape lost: " + std::to_string(reshape.want) + " → blocks " + std::to_string(textBlocks) +
                          " / lines " + std::to_string(textLines) + " — retrying once");
                return retry(std::move(out), std::move(reshape.text));
            }
        }
    }

    // 21, 22. What the draft says.
    const std::string known = OutputGuard::knownText(context, in.rules);
    if (firstAttempt && !in.instruction) {
        if (auto instruction = OutputGuard::fidelityInstruction(draft, text, known, mode, surface, context.language, in.formality)) {
            Log::line("  ✗ the rewrite changed what the draft says — retrying once: " + *instruction);
            return retry(std::move(out), std::move(*instruction));
        }
    }

    // 23. Names the draft never had.
    if (!(mode == RewriteMode::aiPrompt && surface == SurfaceKind::imageGen)) {
        auto names = OutputGuard::inventedNames(draft, text, known, mode == RewriteMode::aiPrompt, context.language);
        if (!names.empty())
            out.notes.push_back(programNote("“" + names.front() + "” is not in your draft. Check it before you send this."));
    }

    // 24. Changed meaning, unless the user is refining.
    if (!in.refined)
        for (const auto& line : OutputGuard::changedMeaningNotes(draft, text, mode)) out.notes.push_back(programNote(line));

    // 25. References still missing.
    if (auto refs = OutputGuard::droppedReferences(draft, text); !refs.empty()) {
        Log::line("  ✗ rewrite dropped " + std::to_string(refs.size()) + " reference(s): " + text::join(refs, " ") + " — rolling back");
        if (!firstAttempt) return fail(std::move(out), "That rewrite dropped " + refs.front() + ". Try again.");
        Log::line("  retrying once with " + refs.front() + " named");
        return retry(std::move(out), "The draft contains " + refs.front() +
                                         ". It is a handle, not a name and not a greeting: copy it into the rewrite "
                                         "exactly as written, including its @ and its capitalisation, and do not turn "
                                         "it into a salutation.");
    }

    // 26. Write.
    out.kind = Kind::write;
    out.text = std::move(text);
    return out;
}

}  // namespace scrivlet::RewritePass
