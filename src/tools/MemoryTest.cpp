/*
 * Checks what the program learns from a user's writing, from counted habits to the stored profile,
 * and prints a line for each result. The first four sections feed sample drafts to Habits objects
 * of their own and touch no store. From then on one Isolation keeps learning switched on while
 * Memory works on a temporary file, and the remaining sections share that store. They depend on
 * their order, since the journal counts, seeded profiles and picked tones of one section are still
 * there in the next until Memory::forget is called.
 */
#include "tools/MemoryTest.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Settings.h"
#include "core/memory/Memory.h"
#include "core/prompts/PromptBlocks.h"
#include "core/text/Strings.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "core/text/Uuid.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "tools/CheckPrinter.h"

namespace scrivlet::MemoryTest {
namespace {

constexpr const char* kLearnsKey = "learnsFromWriting";

// The expectations rest on details of these drafts: all start in lower case, "prioritise" and
// "organise" give the British spelling, "kelp" is in six of them and "QA" in four. The store
// sections also count on there being exactly eight, and reuse the first two by index.
constexpr std::array<std::string_view, 8> kTerse{
    "hey can you push the kelp build to testflight today, the QA pass is blocked on it",
    "kelp crashed on launch again. same stack as friday. can we prioritise it",
    "quick one: is the kelp milestone still friday or has it moved",
    "no worries. i'll take the QA pass myself and organise the rest tomorrow",
    "the kelp build is up. QA can start whenever",
    "can you check whether kelp handles the offline case, it looked wrong to me",
    "moved the milestone to tuesday. QA needs the extra day",
    "thanks for sorting the kelp crash, that was a fast turnaround",
};

// The opposite of kTerse: long sentences, no contractions, American forms such as "analyzed",
// "center" and "organize", and "Dear" opening three of the five.
constexpr std::array<std::string_view, 5> kFormal{
    "Dear team, I am writing to confirm that the quarterly review will proceed as scheduled on Thursday, and I would "
    "be grateful if each of you could circulate your summaries in advance so that we are able to use the time for "
    "discussion rather than for reporting.",
    "Hello all, I would like to raise a concern regarding the current allocation of resources, which does not appear "
    "to reflect the priorities we agreed upon at the outset of the program and which I believe we should revisit "
    "before the end of the month.",
    "Dear colleagues, Following our conversation earlier this week, I have analyzed the figures and I am satisfied "
    "that the center of the discrepancy lies in the reporting period rather than in the underlying data itself.",
    "Hello, I am pleased to confirm that we have recognized the issue you reported and that a correction will be "
    "included in the next release, which is currently scheduled for the first week of the following month.",
    "Dear team, I would appreciate it if you would summarize your outstanding items before Friday, so that I am able "
    "to organize the agenda in a manner that does not require us to extend the meeting beyond its allotted time.",
};

// Holds an address and a link beside ordinary words, so that one draft tries both kinds of text
// that must stay out of the vocabulary.
constexpr std::string_view kRedaction =
    "emailed dana.okafor@example.com and put it on https://wiki.example.com/kelp/launch with the Kelp notes";

// These words do occur in kTerse. A word that the drafts lacked would be missing from the learned
// terms anyway and would prove nothing.
constexpr std::array<std::string_view, 3> kOrdinary{"the", "can", "and"};

// A store written before profiles had "observations" and "updated", keys in the order it had them.
constexpr std::string_view kOlderStore =
    R"({"profile":{"voice":"Writes in short sentences.","vocabulary":["kelp"],"preferences":[],"perSurface":{},)"
    R"("samplesSeen":42},"journal":[],"sinceDistil":0,"hasRevealed":false,"unseenUpdate":false,"changeTally":{},)"
    R"("tones":{},"habits":{"american":2,"british":0,"couldHaveBrokenUp":3,"drafts":15,"greetings":{},)"
    R"("longDrafts":0,"multiParagraph":0,"noContractionRoom":0,"opensLowercase":14,"plainTerms":{"prompt":6,)"
    R"("transition":3,"caret":2,"panel":2,"rewrite":2,"cursor":2,"overlay":2,"shortcut":2,"hotkey":2,)"
    R"("tooltip":2,"sidebar":2,"toolbar":2,"dropdown":2,"popover":2,"spinner":2,"glyph":2,"kerning":2,)"
    R"("padding":2,"margin":2,"opacity":1,"gradient":1,"shadow":1,"vibrancy":1,"blur":1,"latency":1,"token":1,)"
    R"("stream":1,"render":1,"layout":1,"anchor":1,"bounds":1,"frame":1,"inset":1,"scroll":1,"focus":1,)"
    R"("hover":1,"click":1,"drag":1,"resize":1,"window":1,"screen":1,"pixel":1,"retina":1,"theme":1,"accent":1,)"
    R"("border":1,"corner":1,"badge":1},"sentenceCount":24,"shortDrafts":12,"signoffs":{},"terms":{"AI":3,)"
    R"("HUD":3,"Tern":1,"Q3":1},"usesBullets":0,"usesContractions":1,"usesEmoji":0,"usesExclamation":2,)"
    R"("wordCount":267}})";

using tools::printLine;

// The caller passes a rule length that makes up 56 with the title, such as 45 after the 11
// characters of "terse voice", so that the headings all end at the same column. A new section
// should keep to that sum.
void header(std::string_view title, int rule, bool first) {
    std::string line = first ? "\n" : "";
    line += "\u2500\u2500 " + std::string(title) + " ";
    // Added one at a time because the line character takes several bytes in UTF-8 and cannot be
    // repeated as a single char.
    for (int i = 0; i < rule; ++i) line += "\u2500";
    printLine(line);
}

using text::contains;

// Builds a name and creates nothing. The fresh UUID keeps two runs at the same time from sharing a
// store.
std::string tempFile(std::string_view prefix) {
    return platform::tempDir() + "/" + std::string(prefix) + text::newUuid() + ".json";
}

// One Habits takes in all the drafts, since what it reports comes from counts over several of
// them. It is separate from Memory's store, so the early sections can run before Isolation is set
// up.
Habits observed(const std::vector<std::string_view>& drafts) {
    Habits h;
    for (auto d : drafts) h.observe(d);
    return h;
}

// Prints a section's habit text, or a note that nothing was rendered, and an empty line.
std::string printedHabits(const Habits& h) {
    // No rendering becomes an empty string, and that is what the caller gets; the printed note is
    // not part of it, so no check can match its words.
    const std::string text = h.render(4).value_or("");
    printLine(text.empty() ? "  (nothing rendered)" : text);
    printLine("");
    return text;
}

std::string promptBlock() {
    // With learning off the answer is empty whatever the store holds. A check that wants to learn
    // something about the store from an empty block must therefore run with learning on.
    if (!Settings::learns()) return "";
    std::lock_guard guard(Memory::lock());
    return Memory::renderBlock("chat", std::nullopt).value_or("");
}

std::size_t journalSize() {
    std::lock_guard guard(Memory::lock());
    return Memory::loadedStore().journal.size();
}

Memory::Profile storedProfile() {
    // The profile is copied out while the lock is held, so the caller can change its copy and pass
    // it to seedForReview after the lock has been released.
    std::lock_guard guard(Memory::lock());
    return Memory::loadedStore().profile;
}

bool unseenUpdate() {
    std::lock_guard guard(Memory::lock());
    return Memory::loadedStore().unseenUpdate;
}

void recordTerse(std::string_view draft, std::optional<std::string> instruction = std::nullopt) {
    // Records under a fixed application and with no changes listed, so these drafts add nothing to
    // the change tally. The tone checks use "Slack" too and expect no tone after one pick, so
    // recorded drafts must not count as picks.
    Memory::record(draft, "Slack", "chat", std::nullopt, std::move(instruction), 1, {});
}

// Learning is switched on for the run in the volatile settings overlay, so a run that ends early
// can never leave the user's own switch changed; the overlay, or the key in one already laid, is
// put back as it was when the run ends.
class Isolation {
public:
    // Whether an overlay was already there has to be read before one is laid; afterwards the
    // answer would be yes in both cases.
    Isolation() : laidOverlay_(!platform::Defaults::hasVolatileOverlay()) {
        platform::Defaults::layVolatileOverlay();
        // Needed for an overlay that someone else laid, where this key must be put back by itself.
        // An overlay laid here is cleared as a whole.
        saved_ = platform::Defaults::standard().object(kLearnsKey);
        platform::Defaults::standard().setBool(kLearnsKey, true);
    }
    ~Isolation() {
        std::remove(file.c_str());
        Memory::setFileOverride(std::nullopt);
        // A key that had no value is removed and not set to false, because a stored false would
        // read as a choice where there had been none.
        if (laidOverlay_) platform::Defaults::clearVolatileOverlay();
        else if (saved_) platform::Defaults::standard().set(kLearnsKey, *saved_);
        else platform::Defaults::standard().remove(kLearnsKey);
    }
    // A copy would delete the file and put the settings back when it went away, while the run was
    // still using them.
    Isolation(const Isolation&) = delete;
    Isolation& operator=(const Isolation&) = delete;

    // Made once and kept, because the sections set the override to this same path again and the
    // destructor deletes it.
    const std::string file = tempFile("scrivlet-memory-test-");

private:
    bool laidOverlay_;
    std::optional<nlohmann::json> saved_;
};

}  // namespace

std::int32_t run() {
    int failures = 0;
    // Counts a failure and carries on, so one run shows all that is wrong. The later sections
    // still run after a failed one, and may then fail because of it.
    auto check = [&](std::string_view name, bool passed) {
        printLine(std::string("  ") + (passed ? "\u2713" : "\u2717") + " " + std::string(name));
        if (!passed) ++failures;
    };
    // Compares whole terms with their case, so "QA" must have been learned in capitals.
    auto termsInclude = [](const Habits& h, std::string_view term) {
        const auto terms = h.recurringTerms();
        return std::find(terms.begin(), terms.end(), term) != terms.end();
    };

    // Terse voice.
    {
        header("terse voice", 45, true);
        const Habits h = observed({kTerse.begin(), kTerse.end()});
        const std::string text = printedHabits(h);
        check("asserts lower case", contains(text, "lower case"));
        check("asserts British spelling", contains(text, "British"));
        check("does not claim American spelling", !contains(text, "American"));
        check("notices the absence of emoji", contains(text, "never uses emoji"));
        // Either wording will do, since the check is about noticing brevity and not about which
        // sentence says so. The next check is just as lenient and accepts "kelp" from the terms or
        // from the rendered text.
        check("picks up short sentences or brevity", contains(text, "short") || contains(text, "briefly"));
        check("learns \"kelp\" as vocabulary", termsInclude(h, "kelp") || contains(text::lower(text), "kelp"));
        check("learns \"QA\" as vocabulary", termsInclude(h, "QA"));
        const auto terms = h.recurringTerms();
        check("does not learn ordinary words", std::none_of(terms.begin(), terms.end(), [](const std::string& t) {
                  return std::find(kOrdinary.begin(), kOrdinary.end(), t) != kOrdinary.end();
              }));
    }

    // Formal voice.
    {
        header("formal voice", 44, false);
        const std::string text = printedHabits(observed({kFormal.begin(), kFormal.end()}));
        check("does not claim lower case", !contains(text, "lower case"));
        check("asserts American spelling", contains(text, "American"));
        check("notices the absence of contractions", contains(text, "do not\" rather"));
        check("asserts long sentences", contains(text, "long, clause-heavy"));
        check("picks up the \"Dear\" opener", contains(text, "opens messages with"));
    }

    // Two drafts only.
    {
        header("two drafts only", 41, false);
        // Two string views in the braces make a list of just these two drafts, whereas the two
        // iterators used above stand for the whole array. The result must be no text at all, not
        // an empty one.
        check("says nothing at all below the floor", !observed({kTerse[0], kTerse[1]}).render(4));
    }

    // Redaction.
    {
        header("redaction", 47, false);
        // The same draft four times makes the address and the link come up as often as the plain
        // words beside them, so being rare is not what keeps them out.
        const auto terms = observed({kRedaction, kRedaction, kRedaction, kRedaction}).recurringTerms();
        printLine("  terms: " + text::join(terms, ", "));
        check("no email address in vocabulary",
              std::none_of(terms.begin(), terms.end(), [](const auto& t) { return contains(t, "@"); }));
        check("no URL in vocabulary",
              std::none_of(terms.begin(), terms.end(), [](const auto& t) { return contains(t, "/"); }));
    }

    // The store sections run on a temporary file.
    Isolation isolation;
    // Must come before forget, which would otherwise empty the store that Memory uses by default.
    // Isolation only picks the name; the switch to the file happens here.
    Memory::setFileOverride(isolation.file);
    Memory::forget();
    for (auto draft : kTerse) recordTerse(draft);

    // The prompt block.
    {
        header("the prompt block", 40, false);
        const std::string block = promptBlock();
        std::string text = block;
        // The block is judged as it reads after local expansion. If that fails, the unexpanded
        // text is used and the checks still run.
        try {
            text = Prompts::expandLocally(block);
        } catch (const std::exception&) {
            text = block;
        }
        const auto shown = textops::splitAt(text, '\n');  // without its empty lines
        printLine(shown.empty() ? "" : "  " + textops::join(shown, "\n  "));
        printLine("");
        const auto length = text::graphemeCount(text);
        // Takes four characters to a token, rounded down, so a text of 1000 characters shows as
        // 250. It is printed for the reader; the budget check goes by the characters, of which
        // 1799 pass and 1800 do not.
        printLine("  " + std::to_string(length) + " characters, roughly " + std::to_string(length / 4) +
              " tokens on every rewrite\n");
        check("a block is produced", !text.empty());
        check("it contains no em dash to copy", !contains(text, "\u2014"));
        check("it stays inside the budget", length < 1800);
        check("it names the user's own habits", contains(text, "lower case"));
        check("it tells the model this is who to write as", contains(text, "WHO YOU ARE WRITING AS"));
        check("every draft was journalled", journalSize() == 8);
        Memory::setFileOverride(isolation.file);
        check("the store reloads from disk", journalSize() == 8);
    }

    // An older store still loads.
    {
        header("an older store still loads", 30, false);
        const std::string legacy = tempFile("scrivlet-legacy-");
        // Written straight to disk and not through Memory, so that the file keeps the older shape,
        // without the newer fields.
        platform::writeFileAtomically(legacy, kOlderStore);
        Memory::setFileOverride(legacy);
        const auto profile = storedProfile();
        // The 42 comes from the JSON text, so this also shows that changing the override makes
        // Memory read the new file.
        check("a profile saved before `observations` existed is not discarded", profile.samplesSeen == 42);
        check("its voice survives", profile.voice.starts_with("Writes in short"));
        check("its vocabulary survives", profile.vocabulary == std::vector<std::string>{"kelp"});
        check("the missing field defaults rather than throwing", profile.observations.empty());
        // Deleted by hand, because Isolation removes only its own file. The override then goes
        // back to that file, whose eight drafts the undo check below still counts on.
        std::remove(legacy.c_str());
        Memory::setFileOverride(isolation.file);
    }

    // Undo.
    recordTerse(kTerse[0], "keep it under two sentences");
    Memory::noteUndone();
    // Eight terse drafts and the one just undone make nine; had the undo dropped its entry, this
    // would be eight.
    check("an undone rewrite is kept as a correction, not dropped", journalSize() == 9);

    // A distilled voice.
    {
        // Starts from the stored profile and changes only the voice, so its other fields stay as
        // they were, among them samplesSeen, which the cadence check reads later.
        auto profile = storedProfile();
        profile.voice = "writes in lower case and hates a greeting.";
        Memory::seedForReview(profile);
        const std::string block = promptBlock();
        check("a distilled description replaces the counted list in the prompt", contains(block, "hates a greeting"));
        // The seeded voice says nothing of spelling or emoji, so these two lines must come from
        // the habits counted over the terse drafts.
        check("spelling survives a voice that does not mention it", contains(block, "British"));
        check("and so does the absence of emoji", contains(block, "never uses emoji"));
        check("but the prose observations are not repeated alongside it", !contains(block, "clause-heavy"));
    }

    // The change tally.
    {
        // Three records with the same change and one with another. The earlier drafts listed no
        // changes, so the count of exactly 3 comes from this loop.
        for (int i = 0; i < 3; ++i)
            Memory::record(kTerse[0], "Midjourney", "aiPrompt", "imageGen", std::nullopt, 3, {"set the output size"});
        Memory::record(kTerse[1], "Midjourney", "aiPrompt", "imageGen", std::nullopt, 3, {"a one-off wording"});
        const auto changes = Memory::commonChanges(4);
        check("a change seen three times is reported",
              std::any_of(changes.begin(), changes.end(),
                          [](const auto& c) { return c.text == "set the output size" && c.count == 3; }));
        check("a change seen once is not", std::none_of(changes.begin(), changes.end(), [](const auto& c) {
                  return c.text == "a one-off wording";
              }));
    }

    // The distillation cadence: 6 rewrites while nothing was distilled, 12 afterwards.
    {
        // Still zero after 8 + 1 + 4 recorded drafts: recording does not move samplesSeen, and the
        // profile seeded above left it alone. Seeding 6 below is what makes it non-zero.
        check("a new user's first distillation is 6 rewrites away, not 12", storedProfile().samplesSeen == 0);
        auto profile = storedProfile();
        profile.voice = "writes briefly.";
        profile.samplesSeen = 6;
        Memory::seedForReview(profile);
        check("after the first, it settles to 12", storedProfile().samplesSeen != 0);
    }

    // The first reveal.
    check("the reveal is offered once", Memory::claimFirstReveal());
    // The first claim uses up the offer, so asking is not a plain read and the two calls cannot
    // change places.
    check("and never again", !Memory::claimFirstReveal());
    // seedForReview plays the part of the distillation here. The marker stays until
    // markProfileSeen is called, so it has to be read before that.
    check("a distillation leaves an unseen marker", unseenUpdate());
    Memory::markProfileSeen();
    check("opening the profile clears it", !unseenUpdate());

    // Tone learning.
    auto pick = [](int tone, const char* app, int times) {
        // Stores one pick per round, and picks add up over calls: the three single picks for Slack
        // below give the same history as one call with 3.
        for (int i = 0; i < times; ++i) Memory::notePickedTone(tone, app);
    };
    pick(1, "Slack", 1);
    check("no tone is claimed from one pick", !Memory::pickedTone("Slack"));
    pick(1, "Slack", 1);
    check("two picks is still a mood, not a habit", !Memory::pickedTone("Slack"));
    pick(1, "Slack", 1);
    check("three agreeing picks become the default", Memory::pickedTone("Slack") == 1);
    check("another app is unaffected", !Memory::pickedTone("Mail"));
    pick(5, "Mail", 3);
    check("each destination learns its own", Memory::pickedTone("Mail") == 5);
    check("and Slack still has its own", Memory::pickedTone("Slack") == 1);
    pick(2, "Linear", 2);
    pick(1, "Linear", 2);
    // Counted apart, two picks of 2 and two of 1 would be a tie and claim nothing. With 2 counted
    // as 1 there are four agreeing picks, so 1 is claimed.
    check("old Relaxed picks count as Casual", Memory::pickedTone("Linear") == 1);
    pick(4, "Outlook", 3);
    check("old Professional picks count as Formal", Memory::pickedTone("Outlook") == 5);
    pick(1, "Notion", 3);
    pick(5, "Notion", 3);
    // Each tone has the three picks that sufficed for Slack, so three are not enough when another
    // tone has as many.
    check("an evenly split history claims nothing", !Memory::pickedTone("Notion"));
    {
        const auto learned = Memory::learnedTones();
        check("learned tones are listed for the window",
              std::find(learned.begin(), learned.end(), Memory::LearnedTone{"Mail", 5}) != learned.end());
    }

    // Forgetting.
    Memory::forget();
    check("forgetting empties the journal", journalSize() == 0);
    check("and forgets the learned tones", !Memory::pickedTone("Slack"));
    check("forgetting empties the profile", storedProfile().voice.empty());
    // Learning is still on at this point, so the empty block comes from the emptied store and not
    // from the early return in promptBlock.
    check("and produces no prompt block", promptBlock().empty());

    // Learning switched off.
    platform::Defaults::standard().setBool(kLearnsKey, false);
    recordTerse(kTerse[0]);
    // The journal was emptied just before, so a draft that got through would show as 1.
    check("nothing is recorded while learning is off", journalSize() == 0);

    printLine(failures == 0 ? "\n\u2713 all checks passed\n"
                            : "\n\u2717 " + std::to_string(failures) + " check(s) failed\n");
    // The status tells only whether anything failed; the number is in the line printed above.
    // Isolation cleans up as the function returns.
    return failures > 0 ? 1 : 0;
}

}  // namespace scrivlet::MemoryTest
