// The writer of one rewrite request on the fixture desktop: the buffered answer, the change
// notes it splits off, the untouched rewrite, the practice field, a stale run, and the dispatch
// into another application's field.
#include "desktop/fields/StreamingWriter.h"

#include <gtest/gtest.h>

#include "desktop/fields/AX.h"
#include "desktop/fields/FieldTestSupport.h"
#include "core/text/Unicode.h"
#include "desktop/fields/TextWriter.h"
#include "platform/Accessibility.h"
#include "platform/Pasteboard.h"
#include "platform/PracticeField.h"
#include "tools/cases/TargetAndRoutingCases.h"

namespace scrivlet {
namespace {

using platform::fixture::ElementId;
using platform::fixture::FixtureDesktop;

// Two process ids that must differ: the fixture puts kNotes in front, while kOther is added by the
// stale target test alone and never brought forward.
constexpr std::int32_t kNotes = 301;
constexpr std::int32_t kOther = 302;

// Each test starts with Notes frontmost and its one text field focused. A test that needs another
// app, window or the practice field adds it itself.
class Writer : public testing::FieldTest {
protected:
    Writer() {
        desktop.addApp({kNotes, "com.example.notes", "Notes"});
        window = desktop.addWindow(kNotes, {.title = "Draft"});
        field = desktop.addTextField(window, {.text = "can we move the sync"});
        desktop.focus(field);
        desktop.setFrontmost(kNotes);
    }

    // The draft is also the full original value, so a rewrite replaces the whole field and a
    // rollback has the same text to return to. The copy into draft has to come before the move,
    // which leaves the parameter unspecified.
    Composer composerFor(ElementId id, std::string draft) const {
        Composer c(std::make_shared<AXRef>(handle(id)), "AXTextArea", std::nullopt);
        c.draft = draft;
        c.originalFullValue = std::move(draft);
        return c;
    }
    // The practice field must be set on the desktop before current() is asked for it. The composer
    // still points at the Notes field, and it is setLocalField that sends the write to the
    // practice field instead, so no write target is given.
    std::unique_ptr<StreamingWriter> practiceWriter(std::string draft) {
        desktop.setPracticeField({});
        auto practice = platform::PracticeField::current();
        practice->setPlainText(draft);
        auto w = std::make_unique<StreamingWriter>(composerFor(field, draft), std::nullopt, "Chat");
        w->setLocalField(practice);
        return w;
    }

    ElementId window = 0;
    ElementId field = 0;
};

TEST_F(Writer, StreamedAnswerGoesInWithoutItsTrailerWhichBecomesTheNotes) {
    auto w = practiceWriter("can we move the sync");
    w->feed("Can we move ");
    // The marker arrives in the same piece as the end of the answer. The line break before it
    // belongs to the trailer, so the field ends at “sync?”.
    w->feed("the sync?\n<<<ADDED>>>\n");
    // The note has no closing line break; finish has to take it as complete when the stream ends.
    w->feed("chose: a question mark");
    auto outcome = w->finish(std::nullopt);
    EXPECT_EQ(outcome.via, "in-process");
    EXPECT_EQ(platform::PracticeField::current()->value(), "Can we move the sync?");
    // An assertion rather than an expectation, because the next line indexes the first note.
    ASSERT_EQ(w->added().size(), 1u);
    EXPECT_NE(w->added()[0].find("a question mark"), std::string::npos);

    w->rollback();
    EXPECT_EQ(platform::PracticeField::current()->value(), "can we move the sync");
}

// The practice field is set only while it holds the keyboard: Tab moved the focus to a button of
// the page before the rewrite was done, or before the undo, and nothing is set there.
TEST_F(Writer, ThePracticeFieldIsSetOnlyWhileItHoldsTheKeyboard) {
    auto w = practiceWriter("can we move the sync");
    w->feed("Can we move the sync?");
    desktop.setPracticeField({.holdsKeyboard = false});
    // The refusal comes as an exception and leaves the writer usable: the second finish below
    // feeds nothing again and still writes the buffered answer.
    EXPECT_EQ(testing::failure([&] { w->finish(std::nullopt); }), WriteFailure::selectionMoved().errorDescription());
    EXPECT_EQ(platform::PracticeField::current()->value(), "can we move the sync");

    desktop.setPracticeField({});
    EXPECT_EQ(w->finish(std::nullopt).via, "in-process");
    EXPECT_EQ(platform::PracticeField::current()->value(), "Can we move the sync?");
    desktop.setPracticeField({.holdsKeyboard = false});
    const auto own = desktop.addWindow(FixtureDesktop::kOwnPid, {.title = "Practice"});
    const auto f = desktop.addTextField(own, {.text = "Can we move the sync?"});
    // The static revert reports why it did nothing, here for a field in the app's own process. The
    // writer's rollback below is checked by the unchanged value instead.
    EXPECT_EQ(TextWriter::revertReported("can we move the sync", composerFor(f, "can we move the sync"), std::nullopt),
              TextWriter::Reverted::focusMoved);
    w->rollback();
    EXPECT_EQ(platform::PracticeField::current()->value(), "Can we move the sync?");
    // An undo sent as keystrokes would have landed on whatever holds the focus, so the key log has
    // to stay empty too.
    EXPECT_TRUE(desktop.keyLog().empty());
}

TEST_F(Writer, RewriteThatRepeatsTheDraftLeavesTheFieldUntouched) {
    StreamingWriter w(composerFor(field, "can we move the sync"), WriteTarget{kNotes, "Notes"}, "Chat");
    // The doubled space, the line break and the trailing space are the sole differences from the
    // draft, so the comparison has to disregard whitespace. The text is passed to finish directly,
    // with nothing fed before.
    auto outcome = w.finish(std::string("can we  move\nthe sync "));
    EXPECT_EQ(outcome.via, "untouched");
    EXPECT_EQ(outcome.seconds, 0);
    EXPECT_EQ(desktop.text(field), "can we move the sync");
    EXPECT_TRUE(logged("rewrite is the draft — field left untouched"));
}

TEST_F(Writer, AStaleRunWritesNothing) {
    auto w = practiceWriter("can we move the sync");
    w->setRunCheck([] { return false; });
    // The text differs from the draft in its words, so the unchanged field is due to the run check
    // and not to the untouched path.
    auto outcome = w->finish(std::string("Can we move the sync to Thursday?"));
    EXPECT_TRUE(outcome.stale);
    EXPECT_EQ(platform::PracticeField::current()->value(), "can we move the sync");
}

TEST_F(Writer, LostLinkAnchorsBecomeOneNoteNamingTheFirstTwo) {
    Composer c = composerFor(field, "see the plan, the budget and the roadmap");
    c.links = {{"the plan", "https://a.example"}, {"the budget", "https://b.example"}, {"the roadmap", "https://c.example"}};
    std::size_t lost = 0;
    auto note = lostLinksNote(c.links, "See the attached documents.", &lost);
    // The count covers all three lost links although the note names two, so a caller can't derive
    // one from the other.
    EXPECT_EQ(lost, 3u);
    EXPECT_EQ(note, "assumed: the link on “the plan”, “the budget” could not be kept");
    // All three anchor texts survive here, so there is no note; the count pointer may be left out.
    EXPECT_FALSE(lostLinksNote(c.links, "See the plan, the budget and the roadmap."));
}

TEST_F(Writer, AnotherApplicationsFieldIsWrittenThroughTheDispatcher) {
    StreamingWriter w(composerFor(field, "can we move the sync"), WriteTarget{kNotes, "Notes"}, "Chat");
    EXPECT_EQ(w.original(), "can we move the sync");
    w.feed("Can we move the sync to Thursday?");
    auto outcome = w.finish(std::nullopt);
    // The exact route is left open here; the log line below pins that the whole field was written.
    EXPECT_NE(outcome.via, "untouched");
    EXPECT_EQ(desktop.text(field), "Can we move the sync to Thursday?");
    EXPECT_TRUE(logged("write path: whole field"));
}

TEST_F(Writer, RollbackOfAReplyFragmentPutsTheWholeReplyBack) {
    // A reply typed above a quoted thread in a web area, as the guard suite builds it.
    Composer reply(std::make_shared<AXRef>(platform::Accessibility::current()->application(0)), "AXWebArea", std::nullopt);
    reply.draft = "thanks, that works for us";
    reply.become(FieldKind::mailReply, ReplyRoad::inBlocks);
    reply.quotedThread = std::string(191, 'x');
    reply.originalFullValue = reply.draft + "\n" + reply.quotedThread;
    // Copied once the reply is complete, then stripped of its full value, so the two cases differ
    // in that one member. An empty full value makes original() fall back to the draft, without the
    // quoted thread.
    Composer bare = reply;
    bare.originalFullValue.clear();
    const struct {
        const char* name;
        Composer composer;
        std::string rollback;
    } cases[] = {{"the whole reply", reply, reply.originalFullValue}, {"no full value: the draft", bare, reply.draft}};
    for (const auto& c : cases) {
        StreamingWriter w(c.composer, WriteTarget{kNotes, "Notes"}, "Email");
        EXPECT_EQ(w.original(), c.rollback) << c.name;
    }
    // 25 for the draft, 1 for the line break and 191 for the quoted thread make 217.
    EXPECT_EQ(text::graphemeCount(reply.originalFullValue), 217u);
}

TEST_F(Writer, AStaleTargetIsRefusedBeforeTheClipboardIsTouched) {
    auto board = platform::Pasteboard::current();
    board->clear();
    board->setString(platform::PasteboardType::plainText, "the user's own clipboard");
    desktop.addApp({kOther, "com.example.other", "SomeOtherApp"});
    const WriteTarget stale{kOther, "SomeOtherApp"};
    Composer own(std::make_shared<AXRef>(platform::Accessibility::current()->application(FixtureDesktop::kOwnPid)),
                 "AXTextArea", std::nullopt);
    own.draft = std::string(cases::kStaleTargetDraft);
    // With the clipboard preferred, a write that checked the target too late would already have
    // replaced the user's clipboard.
    own.preferClipboard = true;
    // Read after the test's own clear and setString, so that a later difference can come from
    // write or revert alone.
    const auto changes = desktop.pasteboardChangeCount();

    try {
        TextWriter::write(cases::kStaleTargetRewrite, own, std::nullopt, stale);
        ADD_FAILURE() << "wrote for an application that is not in front";
    } catch (const TextWriter::WriteException& e) {
        // Stops the test before the next line dereferences an absent write error.
        ASSERT_TRUE(e.writeError());
        EXPECT_EQ(e.writeError()->kind, TextWriter::WriteError::Kind::appChanged);
    }
    // Unlike write, revert has to return quietly for the stale target: an exception here would
    // fail the test.
    TextWriter::revert(cases::kStaleTargetRevert, own, stale);
    EXPECT_EQ(board->string(platform::PasteboardType::plainText), "the user's own clipboard");
    // The text alone would miss a clipboard that was overwritten and then restored; the change
    // count would show it.
    EXPECT_EQ(desktop.pasteboardChangeCount(), changes);
    EXPECT_TRUE(desktop.keyLog().empty());
}

}  // namespace
}  // namespace scrivlet
