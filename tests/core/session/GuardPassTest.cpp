// The pass over a whole answer: which outcome each kind of answer gets, on the first attempt and
// on the retry, and the notes it leaves for the panel.
#include <gtest/gtest.h>

#include "core/language/RewriteTrailer.h"
#include "core/session/GuardPass.h"

namespace scrivlet::RewritePass {
namespace {

using Kind = PassOutcome::Kind;

struct Attempt {
    Composer composer{nullptr, "AXTextArea", std::nullopt};
    RewriteContext context{.profile = AppProfile::generic(), .composer = composer};

    Attempt(RewriteMode mode, std::string draft) {
        composer.draft = std::move(draft);
        context.profile.mode = mode;
        context.mode = mode;
        context.composer = composer;
    }

    PassOutcome pass(std::string_view reply, bool retried = false, bool withoutThread = false, bool tripped = false,
                     Formality formality = Formality::neutral) const {
        return guardPass({.reply = reply,
                          .draft = composer.draft,
                          .composer = &composer,
                          .context = &context,
                          .formality = formality,
                          .instruction = std::nullopt,
                          .rules = std::nullopt,
                          .appName = "Notes",
                          .watchTripped = tripped,
                          .retriedAfterCommentary = retried,
                          .retriedWithoutThread = withoutThread,
                          .refined = false});
    }
};

const std::string kUnrelated =
    "Thanks for the update on the quarterly budget numbers, the finance team will review the spreadsheet and "
    "circulate the revised forecast to every regional office before the board meeting next month.";

TEST(GuardPass, NoChangeAndBlankAnswersLeaveTheDraftAlone) {
    Attempt chat(RewriteMode::chat, "can we move the sync to thursday");
    for (std::string_view reply : {"No changes needed.", "no change", "   \n ", "<<<ADDED>>>\nchose: nothing"}) {
        SCOPED_TRACE(std::string(reply));
        auto out = chat.pass(reply);
        EXPECT_EQ(out.kind, Kind::leaveAlone);
        EXPECT_TRUE(out.text.empty());
    }
}

TEST(GuardPass, EmailWithoutItsSignOffOrGreetingRetriesOnceThenWritesTheRetry) {
    Attempt email(RewriteMode::email, "Hi Sam,\n\nthe invoice is attached, can you check it by friday?\n\nThanks,\nAna");
    const struct {
        const char* lost;
        std::string answer;
        std::string_view instruction;
    } cases[] = {
        {"sign-off", "Hi Sam,\n\nThe invoice is attached. Could you check it by Friday?", kSignOffRetry},
        {"greeting", "The invoice is attached. Could you check it by Friday?\n\nThanks,\nAna", kGreetingRetry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lost);
        auto first = email.pass(c.answer);
        ASSERT_EQ(first.kind, Kind::retry);
        EXPECT_EQ(first.instruction, std::string(c.instruction));
        EXPECT_FALSE(first.withoutThread);
        // The retry's answer is not checked for it again, and goes in as it came.
        auto retried = email.pass(c.answer, /*retried=*/true);
        EXPECT_EQ(retried.kind, Kind::write);
        EXPECT_EQ(retried.text, c.answer);
    }
}

TEST(GuardPass, ChatDraftOfThreeLinesAnsweredAsOneGetsTheReshapeRetry) {
    Attempt chat(RewriteMode::chat, "hey\ncan you send the deck\nneed it for the call");
    auto out = chat.pass("Hey, can you send the deck? I need it for the call.");
    ASSERT_EQ(out.kind, Kind::retry);
    ASSERT_TRUE(out.instruction);
    EXPECT_FALSE(out.instruction->empty());
    // On the retry the shape is not asked for again.
    EXPECT_EQ(chat.pass("Hey, can you send the deck? I need it for the call.", true).kind, Kind::write);
}

TEST(GuardPass, CommentaryRetriesThenFailsOrTakesTheThreadWithheldRun) {
    Attempt chat(RewriteMode::chat, "ok so the thing we talked about");
    const std::string commentary = "Could you clarify what you would like me to rewrite here?";

    auto first = chat.pass(commentary);
    ASSERT_EQ(first.kind, Kind::retry);
    EXPECT_EQ(first.instruction, std::string(kRefusalRetry));

    auto second = chat.pass(commentary, true);
    ASSERT_EQ(second.kind, Kind::fail);
    EXPECT_EQ(second.message, kCommentaryFailure);
    EXPECT_EQ(second.failureReason, "commentary");

    // An answer to the thread instead of the draft (the stream's watch tripped on it).
    auto drift = chat.pass(kUnrelated, true, false, /*tripped=*/true);
    ASSERT_EQ(drift.kind, Kind::retry);
    EXPECT_TRUE(drift.withoutThread);
    EXPECT_FALSE(drift.instruction);

    auto third = chat.pass(kUnrelated, true, true, true);
    ASSERT_EQ(third.kind, Kind::fail);
    EXPECT_EQ(third.message, kDriftFailure);
    EXPECT_EQ(third.failureReason, "drifted");
}

TEST(GuardPass, DroppedHandleRetriesNamingItThenFails) {
    Attempt chat(RewriteMode::chat, "can you loop in @ana on the launch plan");
    const std::string answer = "Could you loop the design lead in on the launch plan?";
    auto first = chat.pass(answer);
    ASSERT_EQ(first.kind, Kind::retry);
    ASSERT_TRUE(first.instruction);
    EXPECT_NE(first.instruction->find("The draft contains @ana."), std::string::npos);

    auto second = chat.pass(answer, true);
    ASSERT_EQ(second.kind, Kind::fail);
    EXPECT_EQ(second.message, "That rewrite dropped @ana. Try again.");
    EXPECT_FALSE(second.failureReason);
}

TEST(GuardPass, WritesTheShippedBodyWithoutTheChangeNotes) {
    Attempt chat(RewriteMode::chat, "can we move the sync to thursday");
    auto out = chat.pass("Can we move the sync to Thursday?\n<<<ADDED>>>\nchose: a question mark");
    ASSERT_EQ(out.kind, Kind::write);
    EXPECT_EQ(out.text, "Can we move the sync to Thursday?");
    for (const auto& note : out.notes) EXPECT_TRUE(note.starts_with(RewriteTrailer::programNotePrefix)) << note;
}

// A whole field keeps its own edges (a first line's tab, a final line break, a file's CRLF) when
// the model drops them; a terminal's line, or a selection in a terminal, gains no line break that
// would run it (where it is written, or wherever the clipboard's copy of it is pasted).
TEST(GuardPass, AWholeFieldKeepsTheEdgesTheModelDropped) {
    const struct {
        const char* draft;
        const char* reply;
        const char* written;
        bool terminal;
        bool selection = false;
    } cases[] = {
        {"\tcan we move the sync to thursday", "Can we move the sync to Thursday?", "\tCan we move the sync to Thursday?", false},
        {"can we move the sync to thursday\n", "Can we move the sync to Thursday?", "Can we move the sync to Thursday?\n", false},
        {"can we move the sync\r\nto thursday\r\n", "Can we move the sync\r\nto Thursday?",
         "Can we move the sync\r\nto Thursday?\r\n", false},
        {"can we move the sync to thursday\n", "Can we move the sync to Thursday?", "Can we move the sync to Thursday?", true},
        {"can we move the sync to thursday\n", "Can we move the sync to Thursday?", "Can we move the sync to Thursday?", true,
         true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.draft);
        Attempt field(RewriteMode::generic, k.draft);
        if (k.terminal || k.selection)
            field.composer.become(!k.terminal ? FieldKind::valueSelection
                                  : k.selection ? FieldKind::terminalSelection
                                                : FieldKind::terminalLine);
        auto out = field.pass(k.reply);
        ASSERT_EQ(out.kind, Kind::write);
        EXPECT_EQ(out.text, k.written);
    }
}

TEST(GuardPass, AttachmentTagsComeBackAsTheMentionsTheyStoodFor) {
    Attempt chat(RewriteMode::chat, "look at shot.png and then diagram.png");
    chat.composer.mentions = {"shot.png", "diagram.png"};
    auto out = chat.pass("Take a look at [image 1] and then [image 2].");
    ASSERT_EQ(out.kind, Kind::write);
    EXPECT_NE(out.text.find("shot.png"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("diagram.png"), std::string::npos) << out.text;
    EXPECT_EQ(out.text.find("[image"), std::string::npos) << out.text;
}

// A rich draft's markup is no text: the repair that turns a lone "u" into "you" leaves the "u" of
// "<u>" alone, and a link's address is kept as it was; a tag neither the writer writes nor the
// draft held is never written, in a rich field or a plain one.
TEST(GuardPass, RepairsNeverEditMarkupAndATagTheFieldWouldShowIsRefused) {
    Attempt rich(RewriteMode::generic, "u see the <u>plan page</u> and [the guide](https://x.example/u/i-guide)");
    rich.composer.style = Formatting::Style{};
    auto kept = rich.pass("u can see the <u>plan page</u> and [the guide](https://x.example/u/i-guide).");
    ASSERT_EQ(kept.kind, Kind::write);
    EXPECT_EQ(kept.text, "You can see the <u>plan page</u> and [the guide](https://x.example/u/i-guide).");

    const struct {
        bool rich;
        std::string draft, answer;
    } refused[] = {
        {true, "see the <u>plan page</u> for details", "See the <you>plan page</u> for details."},
        {true, "see the plan page for details", "See the <span class=\"x\">plan page</span> for details."},
        {false, "see the plan page for details", "See the <u>plan page</u> for details."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.answer);
        Attempt attempt(RewriteMode::generic, c.draft);
        if (c.rich) attempt.composer.style = Formatting::Style{};
        auto out = attempt.pass(c.answer);
        EXPECT_EQ(out.kind, Kind::fail);
        EXPECT_EQ(out.message, std::string(kMarkupFailure));
        EXPECT_EQ(out.failureReason, "markup");
    }
    // A tag the user wrote as text may stay.
    Attempt plain(RewriteMode::generic, "wrap it in a <div> tag");
    EXPECT_EQ(plain.pass("Wrap it in a <div> tag.").kind, Kind::write);
}

}  // namespace
}  // namespace scrivlet::RewritePass
