// Every key a write or an undo sends goes to the field that was read and nowhere else, and a
// take-back reaches the write's own changes and nothing the user did before it. The fixtures
// behave as the applications do: an undo history that holds the user's own steps, a document
// whose listed paragraphs change as it scrolls, another field of the window taking the focus, a
// single-line entry that leaves its caret at the start after a value set.
#include <gtest/gtest.h>

#include <functional>

#include "FieldTestSupport.h"
#include "core/formats/WriteResults.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/TextWriter.h"
#include "platform/Keys.h"
#include "platform/Pasteboard.h"

namespace scrivlet {
namespace {

using platform::Seconds;
using platform::fixture::ElementId;
using platform::fixture::FixtureDesktop;
namespace PasteboardType = platform::PasteboardType;

constexpr std::int32_t kApp = 7301;
const WriteTarget kTarget{kApp, "Editor"};

using testing::failure;

class OwnSteps : public testing::FieldTest {
protected:
    OwnSteps() {
        desktop.addApp({kApp, "org.example.editor", "Editor"});
        window = desktop.addWindow(kApp, {.title = "letter"});
        desktop.setFrontmost(kApp);
        auto board = platform::Pasteboard::current();
        board->clear();
        board->setString(PasteboardType::plainText, "the user's own clipboard");
    }

    Composer composer(ElementId id, const std::string& full) {
        Composer c(std::make_shared<AXRef>(handle(id)), "AXTextArea", std::nullopt);
        c.draft = full;
        c.originalFullValue = full;
        return c;
    }
    // A document of paragraphs, the caret in paragraph `at`, read as the program reads it.
    std::optional<Composer> document(const std::vector<std::string>& texts, std::size_t at,
                                     FixtureDesktop::FieldBehaviour behaviour) {
        doc = desktop.addElement(window, {.role = "AXTextArea", .editable = true});
        paragraphs.clear();
        behaviour.documentParagraph = true;
        for (const auto& t : texts)
            paragraphs.push_back(desktop.addTextField(doc, {.role = "AXTextArea", .text = t, .editable = true, .behaviour = behaviour}));
        desktop.focus(paragraphs[at]);
        desktop.setText(paragraphs[at], texts[at], Range16{3, 0});
        ComposerLocator locator(true);
        return locator.locate(kApp, testing::testProfile("org.example.editor", RewriteMode::generic));
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (auto id : paragraphs) out.push_back(desktop.text(id));
        return out;
    }

    ElementId window = 0;
    ElementId doc = 0;
    std::vector<ElementId> paragraphs;
};

// A write that changed a paragraph beside its own is taken back with exactly as many undo presses
// as it made changes: the user's own edit below them in the application's history stays, though
// a co-author's change elsewhere means the document never reads as it was kept.
TEST_F(OwnSteps, ATakeBackStopsAtTheWritesOwnChanges) {
    auto c = document({"the budget is ready", "the numbers for march are in", "pls send comments by monday"}, 1,
                      {.undoKey = true, .pasteAlsoIntoNext = "3. "});
    ASSERT_TRUE(c);
    // The user's earlier edit of the last paragraph, still in the application's undo history.
    desktop.addUserUndoStep(paragraphs[2], "pls send comments by tuesday");
    // A co-author changes the first paragraph while the write goes on.
    desktop.beforeOwnKey(1, [&] { desktop.setText(paragraphs[0], "the budget is ready now"); });
    markKeys();
    const auto message =
        failure([&] { TextWriter::write("the numbers for april are in", *c, c->originalFullValue, kTarget); });
    EXPECT_EQ(message, WriteFailure::writeUndone("Editor").errorDescription());
    EXPECT_EQ(texts(), (std::vector<std::string>{"the budget is ready now", "the numbers for march are in",
                                                 "pls send comments by monday"}));
    EXPECT_EQ(presses(platform::KeyCode::z), presses(platform::KeyCode::v));
}

// Where the application's undo does not bring the field back, the take-back stops at that press,
// says what the field holds (never to press the undo key) and leaves the draft on the clipboard.
TEST_F(OwnSteps, ATakeBackThatCannotFinishSaysWhatTheFieldHolds) {
    const ElementId note = desktop.addTextField(window, {.text = "see you at noon", .behaviour = {.valueSetKeepsOld = true}});
    desktop.focus(note);
    auto c = composer(note, "see you at noon");
    markKeys();
    const auto message = failure([&] { TextWriter::write("See you at noon.", c, c.originalFullValue, kTarget); });
    EXPECT_EQ(message, WriteFailure::writeNotUndone("Editor", "\u201CSee you at noon.see you at noon\u201D").errorDescription());
    EXPECT_EQ(message.find("Ctrl+Z"), std::string::npos);
    // One press for the one change; the application's undo did nothing, and nothing more is pressed.
    EXPECT_EQ(presses(platform::KeyCode::z), 1u);
    EXPECT_EQ(desktop.text(note), "See you at noon.see you at noon");
    env.advance(Seconds(1));
    EXPECT_EQ(clipboard(), "see you at noon");
    env.advance(Seconds(30));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

// A rewrite that makes its paragraph longer scrolls the document, which then lists other
// paragraphs at its edges: the check compares the paragraphs beside the field outwards from it,
// so the correct write stands.
TEST_F(OwnSteps, AScrolledViewIsNoChangeOfTheDocument) {
    auto c = document({"one", "two", "the plan is late", "four", "five", "six"}, 2,
                      {.undoKey = true, .scrollsWhenLonger = true});
    ASSERT_TRUE(c);
    desktop.setView(doc, 0, 3);
    ASSERT_EQ(platform::Accessibility::current()->children(handle(doc)).size(), 3u);
    markKeys();
    const auto message =
        failure([&] { TextWriter::write("the plan is running a week late", *c, c->originalFullValue, kTarget); });
    EXPECT_EQ(message, "");
    EXPECT_EQ(texts()[2], "the plan is running a week late");
    EXPECT_EQ(presses(platform::KeyCode::z), 0u);
    // The view did scroll: its first paragraph is no longer listed.
    EXPECT_FALSE(platform::Accessibility::current()->isEqual(platform::Accessibility::current()->children(handle(doc)).front(),
                                                             handle(paragraphs[0])));

    // A paragraph beside the field that changed is still seen, scrolled or not.
    auto again = document({"one", "two", "the plan is late", "four", "five", "six"}, 2,
                          {.undoKey = true, .pasteAlsoIntoNext = "3. ", .scrollsWhenLonger = true});
    ASSERT_TRUE(again);
    desktop.setView(doc, 0, 4);
    EXPECT_EQ(failure([&] { TextWriter::write("the plan is running a week late", *again, again->originalFullValue, kTarget); }),
              WriteFailure::writeUndone("Editor").errorDescription());
    EXPECT_EQ(texts(), (std::vector<std::string>{"one", "two", "the plan is late", "four", "five", "six"}));
}

// No key goes to another field of the window: not the write's, not the undo's. The body of a
// page prefers the clipboard, so its write and its undo both select all and paste: with the
// subject line focused, neither sends a key, and the undo says where the focus is.
TEST_F(OwnSteps, NoKeyGoesToAnotherFieldOfTheWindow) {
    const ElementId subject = desktop.addTextField(window, {.role = "AXTextField", .text = "Friday plans"});
    const ElementId body = desktop.addTextField(window, {.text = "see you there", .behaviour = {.undoKey = true}});
    auto c = composer(body, "see you there");
    c.preferClipboard = true;

    // The write, with the focus already in the subject line.
    desktop.focus(subject);
    markKeys();
    EXPECT_EQ(failure([&] { TextWriter::write("See you there.", c, c.originalFullValue, kTarget); }),
              WriteFailure::selectionMoved().errorDescription());
    EXPECT_EQ(desktop.text(subject), "Friday plans");
    EXPECT_EQ(desktop.text(body), "see you there");
    EXPECT_EQ(presses(platform::KeyCode::a) + presses(platform::KeyCode::v), 0u);

    // The write in the body, then the user clicks into the subject line and asks for the undo.
    desktop.focus(body);
    ASSERT_EQ(failure([&] { TextWriter::write("See you there.", c, c.originalFullValue, kTarget); }), "");
    ASSERT_EQ(desktop.text(body), "See you there.");
    desktop.focus(subject);
    markKeys();
    EXPECT_EQ(TextWriter::revertReported("see you there", c, kTarget), TextWriter::Reverted::focusMoved);
    EXPECT_EQ(desktop.text(subject), "Friday plans");
    EXPECT_EQ(desktop.text(body), "See you there.");
    EXPECT_EQ(presses(platform::KeyCode::a) + presses(platform::KeyCode::v), 0u);

    // The focus moves after a several-line write cleared the body: nothing goes on, and the user
    // hears what the body holds, with the draft on the clipboard.
    desktop.setText(body, "line one\nline two");
    desktop.focus(body);
    auto lines = composer(body, "line one\nline two");
    lines.preferClipboard = true;
    desktop.afterOwnKeys(2, [&] { desktop.focus(subject); });  // after the select-all and the clearing Delete
    markKeys();
    EXPECT_EQ(failure([&] { TextWriter::write("Line one.\nLine two.", lines, lines.originalFullValue, kTarget); }),
              WriteFailure::writeNotUndone("Editor", "\u201C\u201D").errorDescription());
    EXPECT_EQ(desktop.text(subject), "Friday plans");
    EXPECT_EQ(presses(platform::KeyCode::v), 0u);
    env.advance(Seconds(1));
    EXPECT_EQ(clipboard(), "line one\nline two");
}

// A single-line entry that leaves its caret at the start after a value set gets it at the end of
// the written text, so what the user types next follows the rewrite.
TEST_F(OwnSteps, TheCaretStandsAfterTheWrittenText) {
    const ElementId entry =
        desktop.addTextField(window, {.role = "AXTextField", .text = "see you there", .behaviour = {.valueSetCaretAtStart = true}});
    desktop.focus(entry);
    auto c = composer(entry, "see you there");
    const auto result = TextWriter::write("See you there.", c, c.originalFullValue, kTarget);
    EXPECT_EQ(result.strategy, TextWriter::Strategy::axValue);
    EXPECT_EQ(desktop.selection(entry), (Range16{14, 0}));
}

// A selection is written, and undone, over its own stretch alone: never by setting the field's
// whole value, and never by a select-all, so a quote and a signature shown as objects of the field
// (and everything else around the words) are never typed back as text.
TEST_F(OwnSteps, ASelectionIsWrittenAndUndoneOverItselfAlone) {
    const std::string full = "Sounds good, see you then.\n\uFFFC\n\uFFFC";
    const Range16 words{13, 12};  // "see you then"
    for (bool preferClipboard : {false, true}) {
        SCOPED_TRACE(preferClipboard ? "a field that prefers the clipboard" : "a field that takes a value");
        const ElementId reply = desktop.addTextField(window, {.text = full, .selection = words, .behaviour = {.undoKey = true}});
        desktop.focus(reply);
        auto c = composer(reply, "see you then");
        c.originalFullValue = full;
        c.become(FieldKind::valueSelection);
        c.selectedRange = words;
        c.preferClipboard = preferClipboard;
        markKeys();
        const auto result = TextWriter::write("see you on Friday", c, full, kTarget);
        EXPECT_EQ(result.strategy, TextWriter::Strategy::clipboard);
        EXPECT_EQ(desktop.text(reply), "Sounds good, see you on Friday.\n\uFFFC\n\uFFFC");
        EXPECT_EQ(desktop.selection(reply), (Range16{30, 0}));
        EXPECT_EQ(TextWriter::revertReported(full, c, kTarget), TextWriter::Reverted::restored);
        EXPECT_EQ(desktop.text(reply), full);
        EXPECT_EQ(presses(platform::KeyCode::a), 0u);
        EXPECT_EQ(presses(platform::KeyCode::v), 2u);
        desktop.destroy(reply);
        env.advance(Seconds(31));
    }
}

// A sentence selected in a document of a megabyte is written and checked by its stretch and a
// print of the rest, which still catches a change of the text far from it: a letter changed a
// megabyte away, the text grown there, a word changed just beside the selection. Nothing changed
// meanwhile: the write stands.
TEST_F(OwnSteps, AChangeFarFromTheSelectionOfALongDocumentIsCaught) {
    std::string full;
    while (full.size() < 1'000'000) full += "The numbers for march are in the second tab, and the notes are below it. ";
    const std::string sentence = "pls send me ur comments by monday";
    const std::size_t at = full.size();
    full += sentence + ". Thanks.";
    const Range16 words{at, sentence.size()};
    const std::string rewrite = "Please send me your comments by Monday";
    const std::string written = full.substr(0, at) + rewrite + full.substr(at + sentence.size());
    struct Row {
        const char* what;
        std::function<std::string(std::string)> change;  // what happens to the text during the write
    };
    const std::vector<Row> rows{
        {"nothing else changes", nullptr},
        {"a letter a megabyte away", [](std::string t) { t[5] = 'N'; return t; }},
        {"words added a megabyte away", [](std::string t) { return "Dear team, " + t; }},
        {"a word beside the selection", [&](std::string t) { t.replace(at - 7, 5, "XXXXX"); return t; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const ElementId doc = desktop.addTextField(window, {.text = full, .selection = words, .behaviour = {.undoKey = true}});
        desktop.focus(doc);
        auto c = composer(doc, sentence);
        c.originalFullValue = full;
        c.become(FieldKind::valueSelection);
        c.selectedRange = words;
        c.preferClipboard = true;
        if (row.change) desktop.afterOwnKeys(1, [&] { desktop.setText(doc, row.change(desktop.text(doc)), desktop.selection(doc)); });
        if (!row.change) {
            EXPECT_EQ(TextWriter::write(rewrite, c, full, kTarget).strategy, TextWriter::Strategy::clipboard);
            EXPECT_EQ(desktop.text(doc), written);
        } else {
            const auto message = failure([&] { TextWriter::write(rewrite, c, full, kTarget); });
            EXPECT_EQ(message, WriteFailure::writeUndone("Editor").errorDescription());
            EXPECT_NE(desktop.text(doc), written);
        }
        desktop.destroy(doc);
        env.advance(Seconds(31));
    }
}

}  // namespace
}  // namespace scrivlet
