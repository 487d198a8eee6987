#include "core/session/GuardPass.h"

#include "core/account/Team.h"
#include "core/formats/Formatting.h"
#include "core/formats/Markup.h"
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
#include "core/text/KeyScrub.h"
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

// --- the repairs, in their fixed order ------------------------------------------------------------

// The attachment tags the user message carried, back in place and named again.
std::string withAttachmentTags(std::string text, const std::vector<std::string>& mentions) {
    if (mentions.empty()) return text;
    const std::size_t n = mentions.size();
    for (std::size_t i = 1; i <= n; ++i) {
        if (!text::contains(text, imageTag(i))) {
            Log::line("  the model dropped an attachment tag — putting it back");
            break;
        }
    }
    text = Prompts::keepingTags(text, n);
    for (std::size_t i = 1; i <= n; ++i) text = text::replaceAll(text, imageTag(i), mentions[i - 1]);
    return text;
}

// Handles that lost their @: put back only when the put-back earns a note.
std::string withMentions(std::string_view draft, std::string text, std::vector<std::string>& notes) {
    auto restored = OutputGuard::restoringDroppedMentions(draft, std::move(text));
    if (auto note = OutputGuard::mentionNote(restored.restored)) {
        Log::line("  ✗ the rewrite dropped the @ from " + text::join(restored.restored, " ") + " — put back");
        notes.push_back(programNote(*note));
    }
    return std::move(restored.text);
}

// Capitals the user typed, unless that would change a mention.
std::string withCapitals(std::string_view draft, std::string text, const std::vector<std::string>& mentions) {
    std::string kept = OutputGuard::keepingCapitals(draft, text);
    if (kept == text || !allOccur(mentions, kept)) return text;
    Log::line("  put back capitals the user typed");
    return kept;
}

// Rich fields: links the rewrite dropped; code marks are only counted.
std::string withLinks(std::string_view draft, std::string text) {
    std::string linked = Formatting::restoringLinks(draft, text);
    if (linked != text) Log::line("  put back a link the rewrite dropped");
    const std::size_t inDraft = countOf(draft, '`'), inText = countOf(linked, '`');
    if (inDraft != inText)
        Log::line("  code marks: " + std::to_string(inDraft / 2) + " in the draft, " + std::to_string(inText / 2) + " in the rewrite");
    return linked;
}

// Emoji the draft never had, unless the rules or the instruction ask for them.
std::string withoutAddedEmoji(const PassInput& in, std::string text) {
    bool allowed = OutputGuard::rulesAskForEmoji(in.rules);
    if (!allowed && in.instruction) allowed = text::contains(text::lower(*in.instruction), "emoji");
    std::string stripped = OutputGuard::strippingAddedEmoji(in.draft, text, allowed);
    if (stripped == text) return text;
    Log::line("  ✗ the rewrite added emoji the draft never had — taken out");
    return stripped;
}

std::optional<std::string> teamRulesFor(const std::string& app, std::optional<SurfaceKind> surface) {
    return Account::teamRuleLines(app, surface ? std::optional<std::string>(std::string(rawValue(*surface))) : std::nullopt);
}

// Details the rewrite changed.
std::string withDetails(const PassInput& in, std::string text) {
    const RewriteContext& context = *in.context;
    const auto surface = context.profile.surface;
    OutputGuard::RepairOptions options{
        .mode = context.mode,
        .formality = in.formality,
        .surface = surface,
        .target = context.profile.target,
        .language = context.language,
        .isSelection = in.composer->isSelection(),
        .signer = context.signerFirstName,
        .rules = in.rules,
        .asked = in.retriedAfterCommentary ? std::nullopt : in.instruction,
        .teamRules = in.teamRules ? teamRulesFor(in.appName, surface) : std::nullopt,
    };
    std::string repaired = OutputGuard::repairingDetails(in.draft, text, options);
    if (repaired == text) return text;
    Log::line("  ✗ repaired details the rewrite changed (currency, parameters, greeting, sign-off or case)");
    return repaired;
}

// What would be written once every repair has run: the body, dash-filtered as the stream was,
// then each repair over the result of the one before.
// The repairs edit words only: the markup of the draft and of the rewrite (tags, links'
// addresses) is shelved while they run, so that no pattern reads a letter of it as a word.
std::string repairedText(const PassInput& in, std::vector<std::string>& notes) {
    const Composer& composer = *in.composer;
    std::string text = OutputGuard::shipped(in.reply);
    text = withAttachmentTags(std::move(text), composer.mentions);
    Formatting::MarkupShelf shelf;
    const std::string shelvedDraft = shelf.shelve(in.draft);
    PassInput shelved = in;
    shelved.draft = shelvedDraft;
    const std::string_view draft = shelvedDraft;
    text = shelf.shelve(text);
    text = OutputGuard::restoringReferences(draft, text);
    text = withMentions(draft, std::move(text), notes);
    text = withCapitals(draft, std::move(text), composer.mentions);
    // Links are put back where their marks and addresses are seen.
    if (composer.style) text = shelf.shelve(withLinks(in.draft, shelf.restore(text)));
    // A selection keeps the edges it was cut with, and a field its own (a leading tab, a final
    // line break): the model drops them, the field had them. A terminal's text is the exception,
    // selected or typed: a line break pasted at a prompt runs the line, and one put back on the
    // clipboard runs it wherever the rewrite is pasted next.
    if (!composer.isTerminal()) text = OutputGuard::restoringEdges(draft, text);
    // The writer greeting themselves.
    text = OutputGuard::strippingSelfGreeting(text, in.context->signerFirstName, draft);
    text = withoutAddedEmoji(shelved, std::move(text));
    return shelf.restore(withDetails(shelved, std::move(text)));
}

// --- the checks ------------------------------------------------------------------------------------

// An answer with no rewrite left in it leaves the draft, unless a casual run left casual work
// undone: that earns the retry instead.
PassOutcome noRewrite(PassOutcome out, const PassInput& in) {
    Log::line("  model returned no rewrite — leaving the draft alone");
    if (in.formality == Formality::casual && !in.instruction && !in.retriedAfterCommentary) {
        if (auto instruction = OutputGuard::casualUndoneInstruction(in.draft, "")) {
            Log::line("  ✗ Casual left a draft that needs work — retrying once: " + *instruction);
            return retry(std::move(out), std::move(*instruction));
        }
    }
    out.kind = Kind::leaveAlone;
    return out;
}

// An email's sign-off and greeting: the retry's instruction when one went missing.
std::optional<std::string> emailRetry(const PassInput& in, std::string_view text) {
    if (OutputGuard::droppedSignOff(in.draft, text)) {
        Log::line("  ✗ the sign-off went missing — retrying once");
        return std::string(kSignOffRetry);
    }
    if (OutputGuard::droppedGreeting(in.draft, text)) {
        Log::line("  ✗ the greeting went missing — retrying once");
        return std::string(kGreetingRetry);
    }
    return std::nullopt;
}

// The shape of a chat or plain answer: blocks a one-block draft never had are joined, paragraphs
// that came back as lines are parted again, and a greeting that came back promising something or
// a shape still lost asks for the retry, whose instruction this answers.
std::optional<std::string> shapeRetry(const PassInput& in, std::string& text) {
    const std::string_view draft = in.draft;
    const RewriteMode mode = in.context->mode;
    const bool firstAttempt = !in.retriedAfterCommentary;
    if (mode == RewriteMode::chat || mode == RewriteMode::generic) {
        std::string collapsed = OutputGuard::collapsingInventedBlocks(draft, text);
        if (collapsed != text) {
            Log::line("  ✗ gained " + std::to_string(OutputGuard::blockCount(text)) + " blocks from a draft with 1 — blank lines removed");
            text = std::move(collapsed);
        }
    }
    if (mode == RewriteMode::chat && firstAttempt && Prompts::isOnlyGreeting(draft) && OutputGuard::promisedSomething(text)) {
        Log::line("  ✗ greeting-only draft came back promising something — retrying once");
        return std::string(kGreetingOnlyRetry);
    }
    if (mode != RewriteMode::chat && mode != RewriteMode::generic) return std::nullopt;
    std::string blocked = OutputGuard::restoringBlocks(draft, text);
    if (blocked != text) {
        Log::line("  ✗ " + std::to_string(OutputGuard::blockCount(draft)) + " paragraphs came back as lines — blank lines put back");
        text = std::move(blocked);
    }
    if (!firstAttempt || !OutputGuard::shapeLost(draft, text)) return std::nullopt;
    const int textBlocks = OutputGuard::blockCount(text), textLines = OutputGuard::lineCount(text);
    auto reshape = OutputGuard::reshapeInstruction(draft);
    Log::line("  ✗ shape lost: " + std::to_string(reshape.want) + " → blocks " + std::to_string(textBlocks) + " / lines " +
              std::to_string(textLines) + " — retrying once");
    return std::move(reshape.text);
}

// Names the draft never had, and changed meaning unless the user is refining: notes only.
void addContentNotes(std::vector<std::string>& notes, const PassInput& in, std::string_view text, const std::string& known) {
    const RewriteContext& context = *in.context;
    const RewriteMode mode = context.mode;
    if (!(mode == RewriteMode::aiPrompt && context.profile.surface == SurfaceKind::imageGen)) {
        auto names = OutputGuard::inventedNames(in.draft, text, known, mode == RewriteMode::aiPrompt, context.language);
        if (!names.empty())
            notes.push_back(programNote("“" + names.front() + "” is not in your draft. Check it before you send this."));
    }
    if (!in.refined)
        for (const auto& line : OutputGuard::changedMeaningNotes(in.draft, text, mode)) notes.push_back(programNote(line));
}

// References still missing: a retry that names the first, or after the retry a failure.
std::optional<PassOutcome> missingReferences(PassOutcome& out, const PassInput& in, std::string_view text) {
    auto refs = OutputGuard::droppedReferences(in.draft, text);
    if (refs.empty()) return std::nullopt;
    Log::line("  ✗ rewrite dropped " + std::to_string(refs.size()) + " reference(s): " + text::join(refs, " ") + " — rolling back");
    if (in.retriedAfterCommentary) return fail(std::move(out), "That rewrite dropped " + refs.front() + ". Try again.");
    Log::line("  retrying once with " + refs.front() + " named");
    return retry(std::move(out), "The draft contains " + refs.front() +
                                     ". It is a handle, not a name and not a greeting: copy it into the rewrite "
                                     "exactly as written, including its @ and its capitalisation, and do not turn "
                                     "it into a salutation.");
}

}  // namespace

PassOutcome guardPass(const PassInput& in) {
    const RewriteContext& context = *in.context;
    const RewriteMode mode = context.mode;
    const bool firstAttempt = !in.retriedAfterCommentary;
    const std::string_view draft = in.draft;
    PassOutcome out;

    std::string text = repairedText(in, out.notes);
    Log::line("  model returned " + std::to_string(text::graphemeCount(in.reply)) + " chars, body " + std::to_string(text::graphemeCount(text)));

    // An answer that only says the draft is fine is no rewrite.
    if (OutputGuard::meansNoChange(text, draft)) {
        Log::line("  model says the draft needed nothing — leaving it alone");
        text.clear();
    }
    if (text::isBlank(text)) return noRewrite(std::move(out), in);

    // A tag the field would show as text (one the writer does not write as markup, and the draft
    // never held) is never written.
    if (auto tag = Formatting::unknownTag(draft, text, in.composer->style.has_value())) {
        Log::line("  ✗ the rewrite holds markup the field would show as text (" + text::debugQuoted(*tag) + ") — not written");
        return fail(std::move(out), std::string(kMarkupFailure), "markup");
    }

    // Commentary, by the stream's watch or by the whole text.
    if (in.watchTripped || OutputGuard::looksLikeCommentary(text, draft, mode)) return commentaryOrDrift(std::move(out), in, text);

    if (mode == RewriteMode::email && firstAttempt)
        if (auto instruction = emailRetry(in, text)) return retry(std::move(out), std::move(instruction));
    if (auto instruction = shapeRetry(in, text)) return retry(std::move(out), std::move(instruction));

    // What the draft says.
    const std::string known = OutputGuard::knownText(context, in.rules);
    if (firstAttempt && !in.instruction) {
        if (auto instruction = OutputGuard::fidelityInstruction(draft, text, known, mode, context.profile.surface, context.language, in.formality)) {
            Log::line("  ✗ the rewrite changed what the draft says — retrying once: " + *instruction);
            return retry(std::move(out), std::move(*instruction));
        }
    }
    addContentNotes(out.notes, in, text, known);
    if (auto outcome = missingReferences(out, in, text)) return std::move(*outcome);

    out.kind = Kind::write;
    // The key this process hands its service is scrubbed once more from the text exactly as it
    // goes on to the field, the clipboard and the panel: the repairs above take out characters the
    // draft never had, and a key split by them when the answer came in is whole again now.
    out.text = text::keyOutOfSight()(text);
    for (auto& note : out.notes) note = text::keyOutOfSight()(note);
    return out;
}

}  // namespace scrivlet::RewritePass
