// A word processor's document, in the shape its page shows over AT-SPI: an editable document
// holding one text object per paragraph, each with its own text and styled runs, the caret's
// paragraph focused. Its select-all takes the whole document, not the paragraph that was read, so
// a rewrite and its undo must replace that paragraph alone and never touch the others.
#include <gtest/gtest.h>

#include "FieldTestSupport.h"
#include "core/formats/WriteResults.h"
#include "core/text/Unicode.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/TextWriter.h"
#include "platform/Accessibility.h"
#include "platform/Keys.h"
#include "platform/Pasteboard.h"

namespace scrivlet {
namespace {

namespace PasteboardType = platform::PasteboardType;
using platform::Seconds;
using platform::fixture::ElementId;
using platform::fixture::FixtureDesktop;

constexpr std::int32_t kWriter = 5501;
const WriteTarget kTarget{kWriter, "Writer"};

// The document as recorded: each paragraph's text and its styled stretches.
struct Para {
    std::string text;
    std::vector<FixtureDesktop::StyleRun> styles;
};
const std::vector<Para>& recorded() {
    static const std::vector<Para> paragraphs = {
        {"hi sam, the budget draft is ready for review", {{.range = {12, 12}, .bold = true}}},
        {"the numbers for march are in the second tab", {}},
        {"pls send comments by monday", {{.range = {21, 6}, .italic = true}}},
    };
    return paragraphs;
}

using testing::failure;

class DocumentParagraphs : public testing::FieldTest {
protected:
    DocumentParagraphs() {
        desktop.addApp({kWriter, "org.example.writer", "Writer"});
        window = desktop.addWindow(kWriter, {.title = "budget.odt"});
        open("AXTextArea");
    }
    // The document afresh. Its role: a text area where the page reports itself editable, a group
    // where it does not (then only the select-all shows that it reaches past the paragraph).
    void open(const std::string& role) {
        if (document) desktop.destroy(document);
        paragraphs.clear();
        document = desktop.addElement(window, {.role = role, .editable = role == "AXTextArea"});
        for (const auto& p : recorded())
            paragraphs.push_back(desktop.addTextField(
                document, {.role = "AXTextArea", .text = p.text, .styles = p.styles, .editable = true,
                           .behaviour = {.documentParagraph = true}}));
        desktop.setFrontmost(kWriter);
        auto board = platform::Pasteboard::current();
        board->clear();
        board->setString(PasteboardType::plainText, "the user's own clipboard");
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (auto id : paragraphs) out.push_back(desktop.text(id));
        return out;
    }
    std::optional<Composer> locate(std::size_t caretIn) {
        desktop.focus(paragraphs[caretIn]);
        desktop.setText(paragraphs[caretIn], recorded()[caretIn].text, Range16{3, 0});
        ComposerLocator locator(true);
        return locator.locate(kWriter, testing::testProfile("org.example.writer", RewriteMode::generic));
    }
    // The document afresh with its second paragraph replaced by `item` (with these runs and this
    // behaviour, a paragraph of the document in any case), the caret in it: the program's reading.
    std::optional<Composer> locateItem(const std::string& item, FixtureDesktop::FieldBehaviour behaviour,
                                       std::vector<FixtureDesktop::StyleRun> styles = {}) {
        open("AXTextArea");
        desktop.destroy(paragraphs[1]);
        behaviour.documentParagraph = true;
        paragraphs[1] = desktop.addTextField(document, {.role = "AXTextArea", .text = item, .styles = std::move(styles),
                                                        .editable = true, .behaviour = std::move(behaviour)});
        desktop.focus(paragraphs[1]);
        desktop.setText(paragraphs[1], item, Range16{5, 0});
        ComposerLocator locator(true);
        return locator.locate(kWriter, testing::testProfile("org.example.writer", RewriteMode::generic));
    }

    ElementId window = 0;
    ElementId document = 0;
    std::vector<ElementId> paragraphs;
};

// The caret in the first, a middle and the last paragraph: the draft is that paragraph, the
// rewrite replaces it and nothing else, and the undo puts back exactly what it held, with the
// other paragraphs untouched throughout and the user's clipboard back.
TEST_F(DocumentParagraphs, ARewriteAndItsUndoTouchOnlyTheParagraphThatWasRead) {
    const std::vector<std::string> rewrites = {
        "Hi Sam, the **budget draft** is ready for review.",
        "The numbers for March are in the second tab.",
        "Please send comments by *Monday*.",
    };
    for (const std::string role : {"AXTextArea", "AXGroup"})
    for (std::size_t at = 0; at < recorded().size(); ++at) {
        SCOPED_TRACE("a document read as " + role + ", the caret in paragraph " + std::to_string(at + 1));
        open(role);
        markKeys();
        const auto before = texts();
        auto c = locate(at);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->draft, recorded()[at].text);
        EXPECT_EQ(c->originalFullValue, recorded()[at].text);

        const auto written = TextWriter::write(rewrites[at], *c, c->originalFullValue, kTarget);
        auto expected = before;
        expected[at] = text::replaceAll(text::replaceAll(rewrites[at], "**", ""), "*", "");
        EXPECT_EQ(texts(), expected);
        // A paragraph known as one is written by its changed words alone; one that is not is
        // found out by its select-all.
        EXPECT_TRUE(logged(role == "AXTextArea" ? "leaving every unchanged span alone"
                                                : "the select-all reached past the field into the text beside it"));
        env.advance(Seconds(1));
        EXPECT_EQ(clipboard(), "the user's own clipboard");

        EXPECT_EQ(TextWriter::revertReported(written.before, *c, kTarget), TextWriter::Reverted::restored);
        EXPECT_EQ(texts(), before);
        env.advance(Seconds(1));
        EXPECT_EQ(clipboard(), "the user's own clipboard");
    }
}

// Where the paragraph alone cannot be written, nothing is: a paragraph that takes neither the
// selection of a word nor reports the selection set on it, and a rewrite of several paragraphs,
// are refused with the message; the
// document stays as it was and gets no key. An undo that cannot select the paragraph leaves the
// text on the clipboard and says so.
TEST_F(DocumentParagraphs, WhatCannotBeWrittenIntoTheParagraphAloneIsRefused) {
    const std::string refused = WriteFailure::notInParagraph().errorDescription();
    struct Case {
        const char* name;
        bool reportsNoSelection;
        std::string rewrite;
    };
    const Case cases[] = {
        {"a paragraph that takes no partial selection and does not report its selection", true,
         "Hi Sam, the **budget draft** is ready for review"},
        {"a rewrite of several paragraphs", false, "Hi Sam,\nthe **budget draft** is ready for review."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        markKeys();
        const auto before = texts();
        // The styled paragraph: written by a paste, as its styling needs.
        auto c = locate(0);
        ASSERT_TRUE(c);
        ASSERT_TRUE(c->preferClipboard);
        desktop.setBehaviour(paragraphs[0], {.rejectsPartialSelection = k.reportsNoSelection,
                                             .reportsNoSelection = k.reportsNoSelection,
                                             .documentParagraph = true});
        EXPECT_EQ(failure([&] { TextWriter::write(k.rewrite, *c, c->originalFullValue, kTarget); }), refused);
        EXPECT_EQ(texts(), before);
        EXPECT_EQ(presses(platform::KeyCode::a) + presses(platform::KeyCode::v), 0u);
        env.advance(Seconds(1));
        EXPECT_EQ(clipboard(), "the user's own clipboard");
    }

    // The paragraph holds a rewrite that neither its words' selections nor its value set take
    // back, and does not report the selection either: the undo pastes nothing over the document.
    auto c = locate(1);
    ASSERT_TRUE(c);
    desktop.setText(paragraphs[1], "The numbers for March are in the second tab.");
    desktop.setBehaviour(paragraphs[1], {.ignoresValueSet = true,
                                         .rejectsPartialSelection = true,
                                         .reportsNoSelection = true,
                                         .documentParagraph = true});
    const auto before = texts();
    markKeys();
    EXPECT_EQ(TextWriter::revertReported(recorded()[1].text, *c, kTarget), TextWriter::Reverted::onClipboard);
    EXPECT_EQ(texts(), before);
    EXPECT_EQ(presses(platform::KeyCode::a) + presses(platform::KeyCode::v), 0u);
    EXPECT_EQ(clipboard(), recorded()[1].text);
    env.advance(Seconds(30));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

// The undo's word edits go in partly (the application stops taking range sets after the first
// paste): they are taken back, so the paragraph never holds a mix of the draft and the rewrite;
// where it then cannot be selected whole either, it holds the rewrite, the user is told and the
// draft waits on the clipboard.
TEST_F(DocumentParagraphs, AnUndoWhoseWordEditsGoInPartlyTakesThemBack) {
    auto c = locate(1);
    ASSERT_TRUE(c);
    const std::string rewrite = "The numbers for March are in the second tab.";
    const auto written = TextWriter::write(rewrite, *c, c->originalFullValue, kTarget);
    ASSERT_EQ(desktop.text(paragraphs[1]), rewrite);
    env.advance(Seconds(1));
    desktop.setBehaviour(paragraphs[1], {.undoKey = true, .rangesIgnoredAfterPastes = 1, .documentParagraph = true});
    const auto before = texts();
    EXPECT_EQ(TextWriter::revertReported(written.before, *c, kTarget), TextWriter::Reverted::onClipboard);
    EXPECT_EQ(texts(), before);
    EXPECT_TRUE(logged("  undo: the word edits went in partly — taken back, the paragraph holds the rewrite again"));
    EXPECT_EQ(clipboard(), recorded()[1].text);
    env.advance(Seconds(30));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

// A list item shows its label ("2. ", "• ") in its text, but the label is the list's: it cannot
// be selected, and a rewrite keeps it whether the model kept it or not. The paragraph is written
// by its changed words only, never as a new list, and the undo puts the words back the same way.
TEST_F(DocumentParagraphs, AListItemKeepsItsLabelThroughTheWriteAndTheUndo) {
    struct Case {
        const char* name;
        std::string item, rewrite, written;
    };
    const Case cases[] = {
        {"a numbered item, its label kept", "2. numbered two, i will do it", "2. Numbered two, I will do it.",
         "2. Numbered two, I will do it."},
        {"a numbered item, its label dropped", "2. numbered two, i will do it", "Numbered two, I will do it.",
         "2. Numbered two, I will do it."},
        {"a bulleted item", "\u2022 bullet one for the team", "Bullet one for the team.", "\u2022 Bullet one for the team."},
        // The default bullet as the word processor reads it: a symbol font's private character.
        {"a bulleted item, the default bullet", "\uF095 bulleted two, i will ask the team",
         "Bulleted two, I will ask the team.", "\uF095 Bulleted two, I will ask the team."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::size_t label = k.item.starts_with("2") ? 3 : 2;
        auto c = locateItem(k.item, {.unselectableLead = label}, {{.range = {0, label}}});
        ASSERT_TRUE(c);
        // The label is the list's: the model never sees it.
        EXPECT_EQ(c->draft, k.item.substr(k.item.starts_with("2") ? 3 : 4));
        auto expected = texts();
        markKeys();
        const auto written = TextWriter::write(k.rewrite, *c, c->originalFullValue, kTarget);
        expected[1] = k.written;
        EXPECT_EQ(texts(), expected);
        EXPECT_EQ(presses(platform::KeyCode::a), 0u);
        env.advance(Seconds(1));
        EXPECT_EQ(clipboard(), "the user's own clipboard");
        EXPECT_EQ(TextWriter::revertReported(written.before, *c, kTarget), TextWriter::Reverted::restored);
        expected[1] = k.item;
        EXPECT_EQ(texts(), expected);
        env.advance(Seconds(1));
        EXPECT_EQ(clipboard(), "the user's own clipboard");
    }
}

// The whole-field check: a write that changed the paragraph below as well (a word processor
// continuing a list into it) is taken back with the application's own undo, and the user is told
// what happened, not that the rewrite landed. A value set that does not read back (a document
// recording its changes keeps the old words beside the new) is taken back the same way before
// anything else is tried; where the undo cannot put it back, the message says so.
TEST_F(DocumentParagraphs, AWriteThatChangedMoreThanTheDraftIsTakenBackAndSaidSo) {
    const std::string undone = WriteFailure::writeUndone("Writer").errorDescription();
    auto c = locate(1);
    ASSERT_TRUE(c);
    desktop.setBehaviour(paragraphs[1], {.undoKey = true, .pasteAlsoIntoNext = "3. ", .documentParagraph = true});
    const auto before = texts();
    markKeys();
    EXPECT_EQ(failure([&] { TextWriter::write("The numbers for March are in the second tab.", *c, c->originalFullValue, kTarget); }),
              undone);
    EXPECT_EQ(texts(), before);
    EXPECT_GE(presses(platform::KeyCode::z), 1u);
    EXPECT_TRUE(logged("whole-field check: a paragraph beside it reads"));
    env.advance(Seconds(1));
    EXPECT_EQ(clipboard(), "the user's own clipboard");

    // A single field whose value set keeps the old text: taken back, then not pasted over.
    for (bool undoes : {true, false}) {
        SCOPED_TRACE(undoes ? "the undo puts it back" : "the undo does nothing");
        const ElementId note = desktop.addTextField(window, {.text = "see you at noon", .behaviour = {.valueSetKeepsOld = true, .undoKey = true}});
        desktop.focus(note);
        ComposerLocator locator(true);
        auto field = locator.locate(kWriter, testing::testProfile("org.example.writer", RewriteMode::generic));
        ASSERT_TRUE(field);
        // A field whose undo does nothing: its ⌘Z goes to another element.
        if (!undoes) desktop.focus(paragraphs[0]);
        markKeys();
        const auto message = failure([&] { TextWriter::write("See you at noon.", *field, field->originalFullValue, kTarget); });
        if (undoes) {
            EXPECT_EQ(message, undone);
            EXPECT_EQ(desktop.text(note), "see you at noon");
        } else {
            EXPECT_EQ(message, WriteFailure::writeNotUndone("Writer", "\u201CSee you at noon.see you at noon\u201D").errorDescription());
            EXPECT_EQ(presses(platform::KeyCode::z), 0u);
        }
        EXPECT_EQ(presses(platform::KeyCode::v), 0u);
        desktop.destroy(note);
    }
}

// A document recording its changes shows none in a paragraph nobody changed: the write goes in
// beside the old words, kept as recorded deletions, and is taken back with the application's own
// undo. The user is told the document records changes, and what to do.
TEST_F(DocumentParagraphs, AWriteIntoADocumentRecordingItsChangesIsTakenBackAndSaidSo) {
    const std::string item = "pls send comments by monday";
    auto c = locateItem(item, {.recordsChanges = true, .undoKey = true});
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->unreadable) << c->refusal.value_or("");
    const auto before = texts();
    EXPECT_EQ(failure([&] { TextWriter::write("Please send comments by Monday.", *c, c->originalFullValue, kTarget); }),
              WriteFailure::recordedUndone("Writer").errorDescription());
    EXPECT_EQ(texts(), before);
    EXPECT_TRUE(logged("the paragraph showed the write as changes the document recorded"));
    env.advance(Seconds(1));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

// Word edits that went in partly: the paragraph places one edit's selection over the same words
// earlier in it, so the edits end as neither the draft nor the rewrite. Nothing is pasted over
// it; the log says what went in and what the take-back did (never that the document was left as
// it is), and the message says what the user finds.
TEST_F(DocumentParagraphs, WordEditsThatWentInPartlyAreTakenBackAndTheLogSaysSo) {
    const std::string item = "the plan is late and so is the plan";
    struct Case {
        const char* name;
        bool undoKey;
        std::string message;
        std::string left;
        const char* logLine;
        std::string clipboard;  // a second after
    };
    const Case cases[] = {
        {"the application's undo takes them back", true, WriteFailure::writeUndone("Writer").errorDescription(), item,
         "the application's undo took back the write's own", "the user's own clipboard"},
        {"the application has no undo", false,
         WriteFailure::writeNotUndone("Writer", "\u201CThe draft. is late and so is the plan\u201D").errorDescription(),
         "The draft. is late and so is the plan", "whole-field check after the take-back", item},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = locateItem(item, {.undoKey = k.undoKey, .movesSelection = true});
        ASSERT_TRUE(c);
        auto expected = texts();
        markKeys();
        const auto logFrom = log().size();
        EXPECT_EQ(failure([&] { TextWriter::write("The plan is late and so is the draft.", *c, c->originalFullValue, kTarget); }),
                  k.message);
        expected[1] = k.left;
        EXPECT_EQ(texts(), expected);
        EXPECT_EQ(presses(platform::KeyCode::a), 0u);
        const std::string said = log().substr(logFrom);
        EXPECT_NE(said.find("the word edits went in partly"), std::string::npos) << said;
        EXPECT_NE(said.find(k.logLine), std::string::npos) << said;
        EXPECT_EQ(said.find("left as it is"), std::string::npos) << said;
        env.advance(Seconds(1));
        EXPECT_EQ(clipboard(), k.clipboard);
        env.advance(Seconds(30));
        EXPECT_EQ(clipboard(), "the user's own clipboard");
    }
}

// A point mark (a bookmark) shows only as a split of the paragraph's runs (one at the paragraph's
// start not even so), and the paragraph drops one at the start of words pasted over. The rewrite
// and its undo keep each where it stood: at the start of the words that replace those it stood
// before, or before words left as they were; the words come out right, and no ⌘A reaches the
// document.
TEST_F(DocumentParagraphs, PointMarksStayAtTheirWordsThroughTheWriteAndTheUndo) {
    const std::string item = "pls send comments by monday please";
    const std::string rewrite = "Please send comments by Monday, please.";
    struct Case {
        const char* name;
        std::vector<std::size_t> marks, written;
    };
    const Case cases[] = {
        {"a mark at the start of a replaced word", {21}, {24}},
        {"a mark before a kept word", {9}, {12}},
        {"marks at a replaced word and at the next", {21, 28}, {24, 32}},
        {"a mark at the paragraph's start, at a replaced word", {0, 21}, {0, 24}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = locateItem(item, {.pointMarks = k.marks});
        ASSERT_TRUE(c);
        const auto splits = [&] {
            std::vector<std::size_t> out;
            const auto value = desktop.text(paragraphs[1]);
            const auto read = platform::Accessibility::current()->attributedText(handle(paragraphs[1]),
                                                                                Range16{0, text::utf16Length(value)});
            if (read)
                for (std::size_t i = 1; i < read->runs.size(); ++i) out.push_back(read->runs[i].range.location);
            return out;
        };
        const auto shown = [](std::vector<std::size_t> marks) {
            std::erase(marks, 0u);
            return marks;
        };
        ASSERT_EQ(splits(), shown(k.marks));
        auto expected = texts();
        markKeys();
        const auto written = TextWriter::write(rewrite, *c, c->originalFullValue, kTarget);
        expected[1] = rewrite;
        EXPECT_EQ(texts(), expected);
        EXPECT_EQ(splits(), shown(k.written));
        EXPECT_EQ(desktop.pointMarks(paragraphs[1]), k.written);
        EXPECT_EQ(TextWriter::revertReported(written.before, *c, kTarget), TextWriter::Reverted::restored);
        expected[1] = item;
        EXPECT_EQ(texts(), expected);
        EXPECT_EQ(splits(), shown(k.marks));
        EXPECT_EQ(desktop.pointMarks(paragraphs[1]), k.marks);
        EXPECT_EQ(presses(platform::KeyCode::a), 0u);
        env.advance(Seconds(1));
        EXPECT_EQ(clipboard(), "the user's own clipboard");
    }
}

// A marked stretch (a bookmark over words) shows only as splits of the runs at its ends, and the
// paragraph puts text that goes in at its start before it. The rewrite and its undo keep it over
// the same words, its first too: from the paragraph's start over a replaced word and a kept one,
// and from a replaced word inside the paragraph, with a point mark at the paragraph's start.
TEST_F(DocumentParagraphs, MarkedStretchesKeepTheirFirstWordThroughTheWriteAndTheUndo) {
    const std::string item = "pls send comments by monday please";
    const std::string rewrite = "Please send comments by Monday, please.";
    struct Case {
        const char* name;
        std::vector<std::size_t> points;
        std::vector<Range16> stretches, written;
    };
    const Case cases[] = {
        {"from the paragraph's start over a replaced word and a kept one", {}, {{0, 8}}, {{0, 11}}},
        {"from a replaced word inside the paragraph", {}, {{21, 13}}, {{24, 14}}},
        {"beside a point mark at the paragraph's start", {0}, {{21, 13}}, {{24, 14}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = locateItem(item, {.pointMarks = k.points, .stretchMarks = k.stretches});
        ASSERT_TRUE(c);
        auto expected = texts();
        const auto written = TextWriter::write(rewrite, *c, c->originalFullValue, kTarget);
        expected[1] = rewrite;
        EXPECT_EQ(texts(), expected);
        EXPECT_EQ(desktop.stretchMarks(paragraphs[1]), k.written);
        EXPECT_EQ(desktop.pointMarks(paragraphs[1]), k.points);
        EXPECT_EQ(TextWriter::revertReported(written.before, *c, kTarget), TextWriter::Reverted::restored);
        expected[1] = item;
        EXPECT_EQ(texts(), expected);
        EXPECT_EQ(desktop.stretchMarks(paragraphs[1]), k.stretches);
        EXPECT_EQ(desktop.pointMarks(paragraphs[1]), k.points);
        env.advance(Seconds(1));
    }
    // The same over words the user selected: a stretch's first word alone.
    SCOPED_TRACE("a selection of a stretch's first word");
    ASSERT_TRUE(locateItem(item, {.stretchMarks = {{0, 8}}}));
    desktop.setText(paragraphs[1], item, Range16{0, 3});
    const auto c = ComposerLocator(true).locate(kWriter, testing::testProfile("org.example.writer", RewriteMode::generic));
    ASSERT_TRUE(c && c->isSelection() && c->draft == "pls");
    const auto written = TextWriter::write("Please", *c, c->originalFullValue, kTarget);
    EXPECT_EQ(desktop.text(paragraphs[1]), "Please send comments by monday please");
    EXPECT_EQ(desktop.stretchMarks(paragraphs[1]), (std::vector<Range16>{{0, 11}}));
    EXPECT_EQ(TextWriter::revertReported(written.before, *c, kTarget), TextWriter::Reverted::restored);
    EXPECT_EQ(desktop.text(paragraphs[1]), item);
    EXPECT_EQ(desktop.stretchMarks(paragraphs[1]), (std::vector<Range16>{{0, 8}}));
}

// A paragraph holding what its words are not, in the shapes the word processor shows: an object
// character for a comment, an image or a frame; a run of its own, styled like the words around
// it, for a footnote's mark or a field; a line break; runs marked as recorded changes. It is
// refused when it is read, naming what it holds, so nothing is sent, no key is pressed and the
// clipboard is untouched. Runs split only where the text was typed in another session, a list's
// label and a bold word are words to rewrite.
TEST_F(DocumentParagraphs, WhatAParagraphHoldsBesidesItsWordsIsRefusedBeforeAnythingIsSent) {
    using Run = FixtureDesktop::StyleRun;
    struct Case {
        const char* name;
        std::string text;
        std::vector<Run> runs;
        std::string child;  // the role of the object the text's object character stands for
        std::optional<std::string> refused;  // what the message names; none: read as words
    };
    const Case cases[] = {
        {"a footnote's mark", "the results1 were checked by the team", {{.range = {11, 1}}}, "", "a footnote"},
        {"an endnote's mark", "an endnote herei and more", {{.range = {15, 1}}}, "", "a footnote"},
        {"an endnote's roman mark", "an endnote hereiv and more", {{.range = {15, 2}}}, "", "a footnote"},
        // A bookmark inside a word: the word's end, or a piece of it, is cut out as a mark would be.
        {"a bookmark inside the last word", "pls send comments by monday", {{.range = {24, 3}}}, "", "a mark inside a word"},
        {"a footnote's mark at the end", "the results were checked.2", {{.range = {25, 1}}}, "", "a footnote"},
        {"a date field", "the report is due on 12/16/26 as planned", {{.range = {21, 8}}}, "", "a field"},
        {"a page number field", "page 1 of the text", {{.range = {5, 1}}}, "", "a field"},
        {"a comment", "this needs \uFFFCa second look", {}, "AXComment", "a comment"},
        {"an image", "the chart \uFFFC shows growth", {}, "AXImage", "an image"},
        {"a frame", "see \uFFFC below", {}, "AXGroup", "an embedded object"},
        // An author field and a cross-reference: an object character with nothing behind it.
        {"an author field", "written by \uFFFC for you", {{.range = {11, 1}}}, "", "a field"},
        {"a cross-reference", "a reference to \uFFFC again", {{.range = {15, 1}}}, "", "a field"},
        {"a line break", "first line\nsecond line", {{.range = {10, 1}}}, "", "a line break"},
        {"recorded changes", "new pls check the numbers again",
         {{.range = {0, 4}, .attributes = {{"text-tracked-change", "insertion"}}},
          {.range = {4, 4}, .attributes = {{"text-tracked-change", "deletion"}}}},
         "", "tracked changes"},
        // Letters, digits or a time typed again in a later session: a seam, not an object.
        {"a letter retyped inside a word", "see you on Monday then", {{.range = {15, 1}}}, "", std::nullopt},
        {"letters retyped inside a word", "we will recieve it soon", {{.range = {11, 2}}}, "", std::nullopt},
        {"a digit retyped at a number's end", "the plan for 2025 is set", {{.range = {16, 1}}}, "", std::nullopt},
        {"a digit retyped at a number's start", "the plan for 2025 is set", {{.range = {13, 1}}}, "", std::nullopt},
        {"a time retyped", "we meet at 14:30 today", {{.range = {11, 5}}}, "", std::nullopt},
        {"a piece of a word retyped", "the results were checked by the team", {{.range = {6, 3}}}, "", std::nullopt},
        {"words typed in two sessions", "typed in one session and in another done", {{.range = {20, 15}}, {.range = {35, 5}}},
         "", std::nullopt},
        {"a numbered item's label", "2. numbered two, i will do it", {{.range = {0, 3}}}, "", std::nullopt},
        {"a bold word beside a misspelt one", "pls send the bold part",
         {{.range = {0, 3}, .attributes = {{"text-spelling", "misspelled"}}}, {.range = {13, 4}, .bold = true}}, "",
         std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const ElementId p = desktop.addTextField(document, {.role = "AXTextArea", .text = k.text, .styles = k.runs,
                                                            .editable = true, .behaviour = {.documentParagraph = true}});
        if (!k.child.empty()) desktop.addElement(p, {.role = k.child, .object = true});
        desktop.focus(p);
        desktop.setText(p, k.text, Range16{3, 0});
        markKeys();
        ComposerLocator locator(true);
        const auto c = locator.locate(kWriter, testing::testProfile("org.example.writer", RewriteMode::generic));
        ASSERT_TRUE(c);
        if (k.refused) {
            EXPECT_TRUE(c->unreadable);
            EXPECT_EQ(c->draft, "");
            EXPECT_EQ(c->refusal, *k.refused == "tracked changes" ? WriteFailure::trackedChanges().errorDescription()
                                                                   : WriteFailure::objectsInParagraph(*k.refused).errorDescription());
        } else {
            EXPECT_FALSE(c->unreadable);
            EXPECT_EQ(c->originalFullValue, k.text);
            // A list's label is the list's: the draft is the words after it.
            EXPECT_EQ(c->draft, k.text.starts_with("2. ") ? k.text.substr(3) : k.text);
        }
        EXPECT_EQ(desktop.keyLog().size(), mark);
        EXPECT_EQ(clipboard(), "the user's own clipboard");
        desktop.destroy(p);
    }
    // The words around a selection decide nothing: a selection beside a footnote's mark is read.
    const ElementId p = desktop.addTextField(document, {.role = "AXTextArea", .text = "the results1 were checked by the team",
                                                        .styles = {{.range = {11, 1}}}, .editable = true,
                                                        .behaviour = {.documentParagraph = true}});
    desktop.focus(p);
    desktop.setText(p, "the results1 were checked by the team", Range16{13, 12});
    ComposerLocator locator(true);
    const auto c = locator.locate(kWriter, testing::testProfile("org.example.writer", RewriteMode::generic));
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->unreadable);
    EXPECT_EQ(c->draft, "were checked");
}

// A selection is written over the selected words alone and undone the same way: what stands
// beside it in the paragraph (a footnote's mark, a field, a comment, a link, a bookmark, bold and
// italic words) stays where it was, as it was, since the paragraph's whole text is never set. A
// selection that takes such a thing in, and any paragraph holding changes the document recorded,
// is refused before anything is sent, saying what the user can do.
TEST_F(DocumentParagraphs, ASelectionIsWrittenOverItsWordsAloneOrRefusedBeforeAnythingIsSent) {
    using Run = FixtureDesktop::StyleRun;
    struct Case {
        const char* name;
        std::string text;
        std::vector<Run> runs;
        std::vector<FixtureDesktop::LinkRun> links;
        bool comment;
        Range16 selection;
        std::string rewrite;
        std::optional<std::string> refusal;  // none: written
    };
    const std::string footnote = "the results1 were checked by the team";
    const Case cases[] = {
        {"beside a footnote's mark", footnote, {{.range = {11, 1}}}, {}, false, {13, 12}, "were verified", std::nullopt},
        {"beside a date field", "the report is due on 12/16/26 as planned", {{.range = {21, 8}}}, {}, false, {0, 10},
         "The report", std::nullopt},
        {"beside a comment", "this needs ￼a second look", {}, {}, true, {12, 13}, "another careful look", std::nullopt},
        {"beside a link", "see the plan page for all the details", {}, {{{8, 9}, "https://example.org/plan"}}, false,
         {18, 19}, "for every detail", std::nullopt},
        {"beside a bookmark", "pls send comments by monday", {{.range = {24, 3}}}, {}, false, {0, 17},
         "Please send comments", std::nullopt},
        {"beside bold and italic words", "pls send the bold part by monday",
         {{.range = {13, 4}, .bold = true}, {.range = {26, 6}, .italic = true}}, {}, false, {0, 12}, "Please send the",
         std::nullopt},
        {"over a footnote's mark", footnote, {{.range = {11, 1}}}, {}, false, {4, 13}, "",
         WriteFailure::objectsInSelection("a footnote").errorDescription()},
        {"beside changes the document recorded", "new pls check the numbers again",
         {{.range = {0, 4}, .attributes = {{"text-tracked-change", "insertion"}}}}, {}, false, {8, 17}, "",
         WriteFailure::trackedChanges().errorDescription()},
    };
    const auto runsOf = [&](ElementId p) {
        const auto value = desktop.text(p);
        return platform::Accessibility::current()->attributedText(handle(p), Range16{0, text::utf16Length(value)});
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const ElementId p = desktop.addTextField(document, {.role = "AXTextArea", .text = k.text, .links = k.links,
                                                            .styles = k.runs, .editable = true,
                                                            .behaviour = {.documentParagraph = true}});
        if (k.comment) desktop.addElement(p, {.role = "AXComment", .object = true});
        // The comment's object, behind its character at the same place throughout.
        const auto commentKept = [&] {
            const auto object = platform::Accessibility::current()->objectAt(handle(p), k.text.find("\uFFFC"));
            return object && *object;
        };
        desktop.focus(p);
        desktop.setText(p, k.text, k.selection);
        markKeys();
        ComposerLocator locator(true);
        const auto c = locator.locate(kWriter, testing::testProfile("org.example.writer", RewriteMode::generic));
        ASSERT_TRUE(c);
        if (k.refusal) {
            EXPECT_TRUE(c->unreadable);
            EXPECT_EQ(c->draft, "");
            EXPECT_EQ(c->refusal, *k.refusal);
            EXPECT_EQ(desktop.keyLog().size(), mark);
            desktop.destroy(p);
            continue;
        }
        ASSERT_FALSE(c->unreadable) << c->refusal.value_or("");
        const auto before = runsOf(p);
        ASSERT_TRUE(before);
        const std::size_t at = text::byteOffsetOfUtf16(k.text, k.selection.location);
        const std::size_t to = text::byteOffsetOfUtf16(k.text, k.selection.end());
        EXPECT_EQ(c->draft, k.text.substr(at, to - at));

        const auto written = TextWriter::write(k.rewrite, *c, c->originalFullValue, kTarget);
        EXPECT_EQ(desktop.text(p), k.text.substr(0, at) + k.rewrite + k.text.substr(to));
        // What stood beside the words is still there: the runs before the selection as they were,
        // those after it moved with the text, and the comment's object.
        const auto after = runsOf(p);
        ASSERT_TRUE(after);
        const std::size_t shift = text::utf16Length(k.rewrite);
        std::vector<std::pair<Range16, bool>> kept, expected;
        for (const auto& r : after->runs) kept.push_back({r.range, r.bold || r.italic || r.link.has_value()});
        for (const auto& r : before->runs) {
            if (r.range.end() <= k.selection.location) expected.push_back({r.range, r.bold || r.italic || r.link.has_value()});
            else if (r.range.location >= k.selection.end())
                expected.push_back({{r.range.location - k.selection.length + shift, r.range.length},
                                    r.bold || r.italic || r.link.has_value()});
        }
        for (const auto& e : expected) EXPECT_NE(std::ranges::find(kept, e), kept.end()) << e.first.location;
        if (k.comment) EXPECT_TRUE(commentKept());

        EXPECT_EQ(TextWriter::revertReported(written.before, *c, kTarget), TextWriter::Reverted::restored);
        EXPECT_EQ(desktop.text(p), k.text);
        if (k.comment) EXPECT_TRUE(commentKept());
        env.advance(Seconds(1));
        EXPECT_EQ(clipboard(), "the user's own clipboard");
        desktop.destroy(p);
    }
}

// A selection from one paragraph into the next is refused when it is read, with a message that
// says why, and nothing is written.
TEST_F(DocumentParagraphs, ASelectionAcrossParagraphsIsRefused) {
    desktop.setText(paragraphs[0], recorded()[0].text, Range16{30, 14});
    desktop.focus(paragraphs[1]);
    desktop.setText(paragraphs[1], recorded()[1].text, Range16{0, 11});
    ComposerLocator locator(true);
    auto c = locator.locate(kWriter, testing::testProfile("org.example.writer", RewriteMode::generic));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->unreadable);
    EXPECT_EQ(c->refusal, WriteFailure::acrossParagraphs().errorDescription());
    EXPECT_EQ(c->draft, "");
}

}  // namespace
}  // namespace scrivlet
