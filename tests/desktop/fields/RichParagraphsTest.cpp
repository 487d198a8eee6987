// Rich fields whose text sits in paragraph objects, in the shapes recorded over AT-SPI from both
// browser engines and from the mail client's message body: the editable element's text is one
// U+FFFC per paragraph or list, each paragraph an object with its own text and styled runs;
// Chromium adds each run again as a static-text child, Gecko does not, and the mail client's body
// is a document (a web area) rather than a division. Such a field is read as its text with its blocks and styling, rewritten with them kept,
// and undone to exactly what it held; what a paste cannot put back (an image) is refused.
#include <gtest/gtest.h>

#include <functional>

#include "RichFieldTest.h"
#include "core/formats/Formatting.h"
#include "core/foundation/AppProfiles.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/ParagraphObjects.h"
#include "desktop/fields/TextWriter.h"
#include "platform/Pasteboard.h"

namespace scrivlet {
namespace {

namespace PasteboardType = platform::PasteboardType;
using platform::Seconds;
using platform::fixture::ElementId;
using platform::fixture::FixtureDesktop;
using Style = FixtureDesktop::StyleRun;

constexpr std::int32_t kBrowser = 4401;
const std::string kObj = "\uFFFC";

// One paragraph (or list item) as recorded: its runs of text, the styled ones marked.
struct Run {
    std::string text;
    bool bold = false, italic = false, underline = false;
    bool image = false;  // an image object, U+FFFC in the paragraph's text
    // A link: U+FFFC in the paragraph's text, which carries the address (none: the application
    // gives none), for a link object holding the words, shown underlined.
    std::optional<std::string> link = std::nullopt;
    bool isLink = false;
};
Run linkRun(std::string words, std::optional<std::string> address) {
    return {.text = std::move(words), .link = std::move(address), .isLink = true};
}
struct Paragraph {
    std::vector<Run> runs;
    bool item = false;  // a list item ("• " is its first run, as both browsers show it)
};

// The shapes recorded from the real page (see the live browser test's page): each case's paragraphs,
// the draft and the HTML the field is read as.
struct Shape {
    const char* name;
    std::vector<Paragraph> paragraphs;
    std::string draft;
    std::string html;  // empty: the field is refused
    std::string rewrite;
    std::string rewrittenHTML;
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> table = {
        {"a paragraph with a bold word",
         {{{{"can we move the "}, {"weekly", true}, {" sync to thursday afternoon instead"}}}},
         "can we move the weekly sync to thursday afternoon instead",
         "<p>can we move the <b>weekly</b> sync to thursday afternoon instead</p>",
         "Can we move the **weekly** sync to Thursday afternoon instead?",
         "<p>Can we move the <b>weekly</b> sync to Thursday afternoon instead?</p>"},
        {"several paragraphs",
         {{{{"hi "}, {"ana", false, true}, {","}}}, {{{"see you at "}, {"noon", false, false, true}}}, {{{"thanks"}}}},
         "hi ana,\nsee you at noon\nthanks",
         "<p>hi <i>ana</i>,</p><p>see you at <u>noon</u></p><p>thanks</p>",
         "Hi *ana*,\nSee you at <u>noon</u>.\nThanks!",
         "<p>Hi <i>ana</i>,</p><p>See you at <u>noon</u>.</p><p>Thanks!</p>"},
        {"a list",
         {{{{"items:"}}}, {{{"\u2022 "}, {"one"}}, true}, {{{"\u2022 "}, {"two", true}, {" more"}}, true}},
         "items:\n- one\n- two more",
         "<p>items:</p><ul><li>one</li><li><b>two</b> more</li></ul>",
         "Items:\n- One\n- **Two** more",
         "<p>Items:</p><ul><li>One</li><li><b>Two</b> more</li></ul>"},
        {"a list alone",
         {{{{"\u2022 "}, {"buy milk"}}, true}, {{{"\u2022 "}, {"call sam"}}, true}},
         "- buy milk\n- call sam",
         "<ul><li>buy milk</li><li>call sam</li></ul>",
         "- Buy milk\n- Call Sam",
         "<ul><li>Buy milk</li><li>Call Sam</li></ul>"},
        {"an empty paragraph",
         {{{{"first"}}}, {{{"\n"}}}, {{{"last"}}}},
         "first\n\nlast",
         "<p>first</p><p><br></p><p>last</p>",
         "First\n\nLast",
         "<p>First</p><p><br></p><p>Last</p>"},
        {"a link among bold and italic",
         {{{{"see the "}, linkRun("plan page", "https://example.org/plan?a=1&b=2"), {" for "}, {"details", true},
            {" by "}, {"friday", false, true}}},
          {{{"thanks"}}}},
         "see the plan page for details by friday\nthanks",
         "<p>see the <a href=\"https://example.org/plan?a=1&amp;b=2\">plan page</a> for <b>details</b> by <i>friday</i></p>"
         "<p>thanks</p>",
         "See the [plan page](https://example.org/plan?a=1&b=2) for **details** by *Friday*.\nThanks!",
         "<p>See the <a href=\"https://example.org/plan?a=1&amp;b=2\">plan page</a> for <b>details</b> by "
         "<i>Friday</i>.</p><p>Thanks!</p>"},
        {"text mixed with an image", {{{{"before "}, {"", false, false, false, true}, {" after"}}}}, "", "", "", ""},
        {"a link whose address cannot be read", {{{{"see the "}, linkRun("plan", std::nullopt)}}}, "", "", "", ""},
    };
    return table;
}

class RichParagraphs : public testing::RichFieldTest {
protected:
    RichParagraphs()
        : RichFieldTest({kBrowser, "org.mozilla.firefox", "Browser", "rich field"},
                        testing::testProfile("org.mozilla.firefox", RewriteMode::generic)) {}

    enum class Engine { chromium, gecko, mailBody };
    // The field as a browser (or the mail client) shows it over AT-SPI, built from the recorded shape.
    ElementId recorded(const Shape& shape, Engine engine) {
        const bool chromium = engine == Engine::chromium;
        std::string value;
        for (std::size_t i = 0; i < shape.paragraphs.size(); ++i)
            if (!shape.paragraphs[i].item || i == 0 || !shape.paragraphs[i - 1].item) value += kObj;
        const ElementId field = desktop.addElement(
            window, {.role = engine == Engine::mailBody ? "AXWebArea" : "AXGroup", .attributes = {{"AXValue", value}}, .editable = true});
        ElementId list = 0;
        for (std::size_t i = 0; i < shape.paragraphs.size(); ++i) {
            const Paragraph& p = shape.paragraphs[i];
            if (p.item && (i == 0 || !shape.paragraphs[i - 1].item)) {
                std::string items;
                for (std::size_t k = i; k < shape.paragraphs.size() && shape.paragraphs[k].item; ++k) items += kObj;
                list = desktop.addTextField(field, {.role = "AXList", .text = items});
            }
            std::string text;
            std::vector<Style> styles;
            std::vector<FixtureDesktop::LinkRun> links;
            for (const auto& r : p.runs) {
                const std::string shown = r.image || r.isLink ? kObj : r.text;
                if (r.link) links.push_back({{text::utf16Length(text), 1}, *r.link});
                else if (r.bold || r.italic || r.underline)
                    styles.push_back({{text::utf16Length(text), text::utf16Length(shown)}, r.bold, r.italic, r.underline});
                text += shown;
            }
            const ElementId node = desktop.addTextField(
                p.item ? list : field, {.role = p.item ? "AXListItem" : "AXTextField", .text = text, .links = links, .styles = styles});
            for (const auto& r : p.runs) {
                if (r.image) {
                    desktop.addElement(node, {.role = "AXImage"});
                } else if (r.isLink) {
                    // Both engines show a link underlined, as the toolkit reports it.
                    const ElementId link = desktop.addTextField(
                        node, {.role = "AXLink", .text = r.text, .styles = {{{0, text::utf16Length(r.text)}, r.bold, r.italic, true}}});
                    if (chromium) desktop.addTextField(link, {.role = "AXStaticText", .text = r.text});
                } else if (chromium) {
                    desktop.addTextField(node, {.role = "AXStaticText", .text = r.text});
                }
            }
        }
        desktop.focus(field);
        return field;
    }

    // The same field as the fixture's paragraph editor, which rebuilds its objects on every edit.
    // `role`: a division's ("AXGroup") or the mail client's message body's ("AXWebArea").
    ElementId editor(const Shape& shape, FixtureDesktop::FieldBehaviour behaviour = {}, std::string role = "AXGroup") {
        std::string text;
        std::vector<Style> styles;
        std::vector<FixtureDesktop::LinkRun> links;
        for (std::size_t i = 0; i < shape.paragraphs.size(); ++i) {
            if (i) text += "\n";
            for (const auto& r : shape.paragraphs[i].runs) {
                const std::string shown = r.text == "\n" ? "" : r.text;
                if (r.link) links.push_back({{text::utf16Length(text), text::utf16Length(shown)}, *r.link});
                if (r.bold || r.italic || r.underline)
                    styles.push_back({{text::utf16Length(text), text::utf16Length(shown)}, r.bold, r.italic, r.underline});
                text += shown;
            }
        }
        behaviour.paragraphObjects = true;
        const ElementId field = desktop.addTextField(window, {.role = role,
                                                              .text = text,
                                                              .links = links,
                                                              .styles = styles,
                                                              .valueSettable = false,
                                                              .editable = true,
                                                              .behaviour = behaviour});
        desktop.focus(field);
        return field;
    }

};

TEST_F(RichParagraphs, TheRecordedShapesReadAsTheirTextWithBlocksAndStyling) {
    for (const auto& shape : shapes())
        for (auto [engine, name] : {std::pair{Engine::chromium, "Chromium"}, {Engine::gecko, "Gecko"}, {Engine::mailBody, "mail body"}}) {
            SCOPED_TRACE(std::string(shape.name) + " (" + name + ")");
            const auto c = describe(recorded(shape, engine));
            ASSERT_TRUE(c);
            if (shape.html.empty()) {
                EXPECT_TRUE(c->unreadable);
                EXPECT_EQ(c->draft, "");
                continue;
            }
            EXPECT_FALSE(c->unreadable);
            EXPECT_EQ(c->draft, shape.draft);
            EXPECT_EQ(c->readStrategy(), ReadStrategy::descendantText);
            EXPECT_EQ(c->originalHTML, shape.html);
            EXPECT_TRUE(c->style);
            EXPECT_TRUE(c->preferClipboard);
            EXPECT_TRUE(ComposerLocator::readAsBlocks(*c));
        }
    EXPECT_TRUE(logged("an object that shows no words (an image)"));
    EXPECT_TRUE(logged("a link whose address could not be read"));
}

TEST_F(RichParagraphs, EachShapeIsRewrittenWithItsStylingAndUndoneExactly) {
    for (const auto& shape : shapes())
        for (const char* role : {"AXGroup", "AXWebArea"}) {
            if (shape.html.empty()) continue;
            SCOPED_TRACE(std::string(shape.name) + " in " + role);
            const ElementId field = editor(shape, {}, role);
            const std::string shown = desktop.text(field);
            const auto c = describe(field);
            ASSERT_TRUE(c);
            // The fixture's editor reads as the recorded shapes do.
            ASSERT_EQ(c->originalHTML, shape.html);
            const auto written = TextWriter::write(shape.rewrite, *c, c->originalFullValue, target);
            EXPECT_EQ(written.strategy, TextWriter::Strategy::clipboard);
            EXPECT_EQ(blocks(field), shape.rewrittenHTML);
            // The session knows its rewrite in the field by this read (for the undo and a rerun).
            EXPECT_EQ(ComposerLocator::descendantText(handle(field), 8000), Formatting::plain(shape.rewrite));
            EXPECT_TRUE(TextWriter::revert(written.before, *c, target));
            EXPECT_EQ(blocks(field), shape.html);
            EXPECT_EQ(desktop.text(field), shown);
            env.advance(Seconds(30));
            EXPECT_EQ(clipboard(), "the user's own clipboard");
            desktop.destroy(field);
        }
}

// An editor whose select-all began in a list's item keeps that item, emptied, below the pasted
// list: the write takes it out, so the field holds the rewrite and no empty bullet, and the undo
// puts the list back as it was.
TEST_F(RichParagraphs, AListsEmptiedItemTheEditorKeptBelowTheRewriteIsTakenOut) {
    const Shape& shape = *std::ranges::find_if(shapes(), [](const Shape& s) { return std::string(s.name) == "a list alone"; });
    const ElementId field = editor(shape, {.pasteKeepsEmptiedItem = true});
    const auto c = describe(field);
    ASSERT_TRUE(c);
    const auto written = TextWriter::write(shape.rewrite, *c, c->originalFullValue, target);
    EXPECT_EQ(blocks(field), shape.rewrittenHTML);
    EXPECT_EQ(ComposerLocator::descendantText(handle(field), 8000), Formatting::plain(shape.rewrite));
    EXPECT_TRUE(logged("the editor kept an emptied block below the text written"));
    EXPECT_TRUE(TextWriter::revert(written.before, *c, target));
    EXPECT_EQ(blocks(field), shape.html);
}

TEST_F(RichParagraphs, AnUndoThatCannotPutTheFieldBackExactlySaysSo) {
    // The editor turns the spaces beside a pasted bold word into no-break spaces, as one browser
    // did: the words read back the same, the field does not.
    const Shape& shape = shapes().front();
    const ElementId field = editor(shape, {.noBreakSpacesBesideMarks = true});
    const auto c = describe(field);
    ASSERT_TRUE(c);
    const auto written = TextWriter::write(shape.rewrite, *c, c->originalFullValue, target);
    EXPECT_EQ(TextWriter::revertReported(written.before, *c, target), TextWriter::Reverted::onClipboard);
    EXPECT_TRUE(logged("✗ undo: the field reads"));
    EXPECT_TRUE(logged("undo could not restore the draft — it is still on the clipboard"));
    EXPECT_EQ(clipboard(), c->draft);

    // Text other than the field's paragraphs as they were read is never pasted over them plain.
    const std::string before = desktop.text(field);
    EXPECT_EQ(TextWriter::revertReported("something else", *c, target), TextWriter::Reverted::onClipboard);
    EXPECT_EQ(desktop.text(field), before);
    EXPECT_TRUE(logged("the text to put back is not the field's paragraphs as they were read"));
}

// Divisions inside a division, with a link among bold words: the write keeps each line in its
// draft line's element (a line the draft did not have takes the last one's) and the links, and
// the undo puts back the divisions as they were nested. An editor that pastes divisions as
// paragraphs cannot be put back: the undo's check sees the elements and says so.
TEST_F(RichParagraphs, NestedDivisionsKeepTheirElementsThroughTheWriteAndTheUndo) {
    const std::string html = "<div><div>hi <b>sam</b>,</div><div>the plan is <a href=\"https://example.org/plan\">here</a></div>"
                             "</div><div>thanks</div>";
    for (bool flattens : {false, true}) {
        SCOPED_TRACE(flattens ? "an editor that flattens divisions" : "an editor that keeps them");
        const ElementId field = desktop.addTextField(
            window, {.role = "AXGroup",
                     .valueSettable = false,
                     .editable = true,
                     .html = html,
                     .behaviour = {.paragraphObjects = true, .divisionsAsParagraphs = flattens}});
        desktop.focus(field);
        const auto c = describe(field);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->draft, "hi sam,\nthe plan is here\nthanks");
        ASSERT_EQ(c->originalHTML, html);
        EXPECT_EQ(c->formattedDraft, "hi **sam**,\nthe plan is [here](https://example.org/plan)\nthanks");
        const auto written =
            TextWriter::write("Hi **Sam**,\nThe plan is [here](https://example.org/plan).\nThanks!\nAna", *c, c->originalFullValue, target);
        if (!flattens)
            EXPECT_EQ(blocks(field), "<div>Hi <b>Sam</b>,</div><div>The plan is <a href=\"https://example.org/plan\">here</a>.</div>"
                                     "<div>Thanks!</div><div>Ana</div>");
        EXPECT_EQ(TextWriter::revert(written.before, *c, target), !flattens);
        if (!flattens) EXPECT_EQ(blocks(field), html);
        EXPECT_EQ(ComposerLocator::descendantText(handle(field), 8000), c->draft);
        desktop.destroy(field);
    }
    EXPECT_TRUE(logged("✗ undo: the field reads"));
}

// A browser leaves a division that holds only divisions out of its tree: the field shows its
// divisions side by side, and only the copy of the select-all tells they were nested. Such a field
// is left exactly as it is, with the user's clipboard, and says why; a copy that nests no more
// than the field reads (or gives no HTML) lets the write go on.
TEST_F(RichParagraphs, DivisionsNestedOutOfTheTreesSightAreNeverWrittenFlat) {
    const std::string shown = "<div>hi sam,</div><div>the build is ready</div><div>see you</div>";
    struct Case {
        const char* name;
        std::optional<std::string> copied;  // the HTML the select-all's copy gives
        bool refused;
    } cases[] = {
        {"nested three deep", "<meta charset='utf-8'><div>hi sam,</div><div><div>the build is ready</div><div><div>see you</div></div></div>",
         true},
        {"nested, in capitals, between fragment marks",
         "<html><body>\n<!--StartFragment--><DIV class=\"x\"><P>hi sam,</P><p>the build is ready</p></DIV><div>see you</div>"
         "<!--EndFragment-->\n</body></html>",
         true},
        {"side by side", "<div style=\"color: red\">hi sam,</div><div>the build is ready</div><div>see you</div>", false},
        {"side by side in the editable element itself",
         "<div contenteditable=\"true\"><div>hi sam,</div><div>the build is ready</div><div>see you</div></div>", false},
        {"no HTML", std::nullopt, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        userCopied("the user's own clipboard");
        const ElementId field = desktop.addTextField(
            window, {.role = "AXGroup",
                     .valueSettable = false,
                     .editable = true,
                     .html = shown,
                     .copyFlavours =
                         [&](const std::string&) {
                             return k.copied ? platform::PasteboardItem{{std::string(PasteboardType::html), testing::bytes(*k.copied)}}
                                             : platform::PasteboardItem{};
                         },
                     .behaviour = {.paragraphObjects = true}});
        desktop.focus(field);
        const auto c = describe(field);
        ASSERT_TRUE(c);
        ASSERT_EQ(c->originalHTML, shown);
        const std::string rewrite = "Hi Sam,\nThe build is ready.\nSee you!";
        if (k.refused) {
            try {
                TextWriter::write(rewrite, *c, c->originalFullValue, target);
                ADD_FAILURE() << "written";
            } catch (const TextWriter::WriteException& e) {
                EXPECT_EQ(std::string(e.what()), "This field holds nested blocks, which a rewrite would lose, so nothing was changed. Select "
                                                 "words in a paragraph without it and try again.");
            }
            EXPECT_EQ(blocks(field), shown);
            EXPECT_TRUE(logged("✗ the select-all's copy holds divisions inside divisions"));
        } else {
            TextWriter::write(rewrite, *c, c->originalFullValue, target);
            EXPECT_EQ(blocks(field), "<div>Hi Sam,</div><div>The build is ready.</div><div>See you!</div>");
        }
        env.advance(Seconds(30));
        EXPECT_EQ(clipboard(), "the user's own clipboard");
        desktop.destroy(field);
    }
}

// Lines a line break begins inside a paragraph or a division are written back as line breaks in
// that block, never as blocks of their own (a line the draft did not have joins the last one's
// block the same way), and the undo puts the field back exactly.
TEST_F(RichParagraphs, LineBreaksInsideABlockStayLineBreaksThroughTheWriteAndTheUndo) {
    const struct {
        std::string html, draft, rewrite, written;
    } cases[] = {
        {"<p>hi <b>sam</b>,<br>the build is ready</p><p>thanks</p>", "hi sam,\nthe build is ready\nthanks",
         "Hi **Sam**,\nThe build is ready.\nThanks!", "<p>Hi <b>Sam</b>,<br>The build is ready.</p><p>Thanks!</p>"},
        {"<div>hi sam,<br>the build is ready<br>thanks</div>", "hi sam,\nthe build is ready\nthanks",
         "Hi Sam,\nThe build is ready.\nThanks!\nAna", "<div>Hi Sam,<br>The build is ready.<br>Thanks!<br>Ana</div>"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.html);
        const ElementId field = desktop.addTextField(window, {.role = "AXGroup", .valueSettable = false, .editable = true,
                                                              .html = k.html, .behaviour = {.paragraphObjects = true}});
        desktop.focus(field);
        const auto c = describe(field);
        ASSERT_TRUE(c);
        ASSERT_FALSE(c->unreadable);
        EXPECT_EQ(c->draft, k.draft);
        ASSERT_EQ(c->originalHTML, k.html);
        const auto written = TextWriter::write(k.rewrite, *c, c->originalFullValue, target);
        EXPECT_EQ(blocks(field), k.written);
        EXPECT_TRUE(TextWriter::revert(written.before, *c, target));
        EXPECT_EQ(blocks(field), k.html);
        env.advance(Seconds(30));
        EXPECT_EQ(clipboard(), "the user's own clipboard");
        desktop.destroy(field);
    }
}

// A selection inside one block of a field of blocks (a few words, a block's whole text, an item's
// words) is the draft: only it is rewritten, its words' styling kept, and the undo puts the field
// back exactly. A selection reaching into another block is refused by name, and one whose block
// cannot be told from another of the same words is not read: the field stays as it was.
TEST_F(RichParagraphs, ASelectionInsideOneBlockIsRewrittenAloneAndUndoneExactly) {
    const std::string html = "<p>can we move the <b>weekly</b> sync to thursday</p><p>see you <i>then</i></p>"
                             "<ul><li>one</li><li>two more</li></ul><p>thanks</p><p>thanks</p>";
    const std::string tail = "<ul><li>one</li><li>two more</li></ul><p>thanks</p><p>thanks</p>";
    const struct {
        const char* name;
        std::string selected;  // the words selected, at their `occurrence`-th place in the field's text
        int occurrence;
        std::optional<std::string> formatted;  // the draft as the model reads it; none when refused
        std::string rewrite;
        std::string written;  // the field's blocks after the write
        std::optional<std::string> refusal;
    } cases[] = {
        {"a few words with a bold one", "move the weekly sync", 0, "move the **weekly** sync", "shift the **weekly** meeting",
         "<p>can we shift the <b>weekly</b> meeting to thursday</p><p>see you <i>then</i></p>" + tail, std::nullopt},
        {"a whole paragraph", "see you then", 0, "see you *then*", "See you *then*!",
         "<p>can we move the <b>weekly</b> sync to thursday</p><p>See you <i>then</i>!</p>" + tail, std::nullopt},
        {"the last words of the field", "you then", 0, "you *then*", "you *then*, Ana",
         "<p>can we move the <b>weekly</b> sync to thursday</p><p>see you <i>then</i>, Ana</p>" + tail, std::nullopt},
        {"a list item's words", "two more", 0, std::nullopt, "two others",
         "<p>can we move the <b>weekly</b> sync to thursday</p><p>see you <i>then</i></p><ul><li>one</li><li>two others</li>"
         "</ul><p>thanks</p><p>thanks</p>",
         std::nullopt},
        {"from one paragraph into the next", "thursday\nsee you", 0, std::nullopt, "", "",
         "The selection reaches into another paragraph, and a rewrite is written into one paragraph at a time, so nothing "
         "was changed. Select within one paragraph and try again."},
        {"a block whose words another block repeats", "thanks", 1, std::nullopt, "", "", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const ElementId field = desktop.addTextField(
            window, {.role = "AXGroup", .valueSettable = false, .editable = true, .html = html, .behaviour = {.paragraphObjects = true}});
        desktop.focus(field);
        const std::string shown = desktop.text(field);
        std::size_t at = shown.find(k.selected);
        for (int n = 0; n < k.occurrence; ++n) at = shown.find(k.selected, at + 1);
        ASSERT_NE(at, std::string::npos);
        ASSERT_TRUE(platform::Accessibility::current()->setSelectedRange(
            handle(field), {text::utf16Offset(shown, at), text::utf16Length(k.selected)}));
        const auto c = describe(field);
        ASSERT_TRUE(c);
        if (k.refusal) {
            EXPECT_TRUE(c->unreadable);
            EXPECT_EQ(c->draft, "");
            EXPECT_EQ(c->refusal.value_or(""), *k.refusal);
            EXPECT_EQ(blocks(field), html);
            desktop.destroy(field);
            continue;
        }
        ASSERT_FALSE(c->unreadable) << c->refusal.value_or("");
        EXPECT_TRUE(c->isSelection());
        EXPECT_EQ(c->draft, k.selected);
        EXPECT_EQ(c->formattedDraft, k.formatted);
        expectWrittenAndUndone(field, *c, k.rewrite, k.written, html);
        EXPECT_EQ(desktop.text(field), shown);
        desktop.destroy(field);
    }
}

// A mail reply read as its blocks (the mail client's message body, a web mail editor's field):
// the user's part above the quote is the draft with its own blocks, the quote is neither sent nor
// written, and the undo puts the user's blocks back exactly above the untouched quote.
TEST_F(RichParagraphs, AMailReplyIsRewrittenAboveItsQuoteAndUndoneExactly) {
    const std::string mine = "<p>sounds good, i will join on <b>thursday</b></p><p>see <a href=\"https://example.org/a\">the agenda</a></p>";
    const std::string quote = "<div>On Mon, 14 Dec 2026 at 09:12, Ana Ruiz &lt;ana@example.org&gt; wrote:<br></div>"
                              "<p>can you make the review on thursday?</p><p>thanks, ana</p>";
    const struct {
        const char* name;
        const char* role;
        AppProfile profile;
        FixtureDesktop::FieldBehaviour behaviour;
    } clients[] = {
        // Its ⇧⌥↓ selects up to the start of the cite header's block, as the mail client's does.
        {"the mail client", "AXTextArea", AppProfiles::byBundle().at("org.mozilla.Thunderbird"),
         {.paragraphObjects = true, .paragraphSelectionTakesBreak = true}},
        {"web mail", "AXGroup", testing::testProfile("com.google.Chrome", RewriteMode::email), {.paragraphObjects = true}},
    };
    for (const auto& client : clients) {
        SCOPED_TRACE(client.name);
        EXPECT_EQ(client.profile.mode, RewriteMode::email);
        profile = client.profile;
        const ElementId body = desktop.addTextField(
            window, {.role = client.role, .valueSettable = false, .editable = true, .html = mine + quote,
                     .behaviour = client.behaviour});
        desktop.focus(body);
        const std::string whole = blocks(body);
        const auto c = describe(body);
        ASSERT_TRUE(c);
        EXPECT_TRUE(c->isReplyFragment());
        EXPECT_EQ(c->draft, "sounds good, i will join on thursday\nsee the agenda");
        EXPECT_EQ(c->originalHTML, mine);
        EXPECT_EQ(c->formattedDraft, "sounds good, i will join on **thursday**\nsee [the agenda](https://example.org/a)");
        EXPECT_NE(c->quotedThread.find("can you make the review on thursday?"), std::string::npos);

        expectWrittenAndUndone(body, *c, "Sounds good, I will join on **Thursday**.\nSee [the agenda](https://example.org/a).",
                               "<p>Sounds good, I will join on <b>Thursday</b>.</p><p>See <a href=\"https://example.org/a\">the "
                               "agenda</a>.</p>" + whole.substr(mine.size()),
                               whole);
        EXPECT_TRUE(logged("reply-top write verified: thread untouched"));
        desktop.destroy(body);
    }
}

// A quote that begins inside the user's block cannot be cut from the draft: the reply is refused.
TEST_F(RichParagraphs, AReplyWhoseQuoteSharesABlockWithTheDraftIsRefused) {
    profile = AppProfiles::byBundle().at("org.mozilla.Thunderbird");
    const ElementId body = desktop.addTextField(
        window, {.role = "AXTextArea", .valueSettable = false, .editable = true,
                 .html = "<p>sounds <b>good</b><br>On Mon, 14 Dec 2026 at 09:12, Ana Ruiz &lt;ana@example.org&gt; wrote:<br>"
                         "can you make it?</p>",
                 .behaviour = {.paragraphObjects = true}});
    desktop.focus(body);
    const auto c = describe(body);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->unreadable);
    EXPECT_EQ(c->draft, "");
    EXPECT_FALSE(c->originalHTML);
    EXPECT_TRUE(logged("the reply's quote does not begin at a block of its own"));
}

// Elements a write of words cannot put back, in the shapes both engines show them: an inline code
// or key run is an object of its paragraph's text (Chromium lists the runs beside it as static
// text children too, and names the code run with nothing); a heading, a quote or preformatted
// text is a block with its tag. Each is refused before anything is sent, with a message naming it;
// an object that cannot be matched to its element is never read as the runs beside it.
TEST_F(RichParagraphs, ElementsAWriteCannotReproduceAreRefusedByName) {
    struct Inline {
        std::string tag, before, words, after;
    };
    struct Case {
        const char* name;
        std::vector<Inline> paragraphs;  // a paragraph with an inline object when `tag` is set
        bool chromium;                   // the runs beside the object are children too
        bool linksTold;                  // the paragraph's text tells which child each object is
        const char* what;                // nullptr: no element can be named (the object is unmatched)
    };
    const Case cases[] = {
        {"inline code, Chromium", {{"code", "please run ", "make deploy-i", " on friday"}}, true, true, "inline code"},
        {"inline code, Gecko", {{"code", "the flag ", "--force", " is risky"}}, false, false, "inline code"},
        {"a key, Chromium", {{"kbd", "press ", "Ctrl+S", " to save"}}, true, true, "a keyboard key"},
        {"inline code, Chromium telling no links", {{"code", "set ", "retries", " to 3"}}, true, false, nullptr},
        {"a heading above a paragraph", {{"h2", "", "release notes", ""}, {"p", "", "the build is ready", ""}}, false, true,
         "a heading"},
        {"preformatted text", {{"p", "", "run this:", ""}, {"pre", "", "make all\nmake check", ""}}, true, true,
         "preformatted text"},
        {"a quote", {{"blockquote", "", "ship it", ""}, {"p", "", "agreed", ""}}, false, true, "a quote"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ElementId inlineParagraph = 0;
        std::string value;
        for (std::size_t i = 0; i < k.paragraphs.size(); ++i) value += kObj;
        const ElementId field = desktop.addTextField(window, {.role = "AXGroup", .text = value, .editable = true});
        for (const auto& p : k.paragraphs) {
            if (p.tag != "code" && p.tag != "kbd") {
                // A block of its own: a heading, a quote, preformatted text or a paragraph.
                const ElementId block = desktop.addTextField(
                    field, {.role = "AXTextField", .text = p.words, .attributes = {{"AXTag", p.tag}}, .object = true});
                if (k.chromium) desktop.addTextField(block, {.role = "AXStaticText", .text = p.words});
                continue;
            }
            const ElementId paragraph = desktop.addTextField(
                field, {.role = "AXTextField", .text = p.before + kObj + p.after, .attributes = {{"AXTag", "p"}}, .object = true});
            inlineParagraph = paragraph;
            if (k.chromium) desktop.addTextField(paragraph, {.role = "AXStaticText", .text = p.before});
            const ElementId object = desktop.addTextField(
                paragraph, {.role = "AXStaticText", .text = p.words, .attributes = {{"AXTag", p.tag}}, .object = k.linksTold});
            if (k.chromium) {
                desktop.addTextField(object, {.role = "AXStaticText", .text = p.words});
                desktop.addTextField(paragraph, {.role = "AXStaticText", .text = p.after});
            }
        }
        desktop.focus(field);
        const auto c = describe(field);
        ASSERT_TRUE(c);
        EXPECT_TRUE(c->unreadable);
        EXPECT_EQ(c->draft, "");
        if (k.what)
            EXPECT_EQ(c->refusal, WriteFailure::objectsInField(k.what).errorDescription());
        else
            EXPECT_TRUE(logged("could not be matched to the element that shows it"));
        // What is read is the words the field shows, never a run read in an object's place.
        if (k.linksTold || !k.chromium) {
            std::string shown;
            for (const auto& p : k.paragraphs) shown += (shown.empty() ? "" : "\n") + p.before + p.words + p.after;
            EXPECT_EQ(ComposerLocator::descendantText(handle(field), 8000), shown);
        }
        // Words selected beside the object: refused as well, naming it and what to select instead.
        if (k.what && k.linksTold && inlineParagraph) {
            ASSERT_TRUE(platform::Accessibility::current()->setSelectedRange(
                handle(inlineParagraph), {0, text::utf16Length(k.paragraphs.front().before) - 1}));
            const auto selected = describe(field);
            ASSERT_TRUE(selected);
            EXPECT_TRUE(selected->unreadable);
            EXPECT_EQ(selected->refusal, std::string("The paragraph you selected words in holds ") + k.what +
                                             ", which a rewrite of part of it could lose, so nothing was changed. Select "
                                             "words in a paragraph without it and try again.");
        }
        desktop.destroy(field);
    }
}

// A table and a list inside a list's item, as both engines show them: a paste of the field's
// lines would make each cell a paragraph and move the inner list out of its item, so the field is
// refused with the caret in it, saying what to select instead. A list's bullet, whichever glyph
// the engine shows ("◦" for an inner or a circle list), is the list's, never words of the draft.
TEST_F(RichParagraphs, ATableOrANestedListIsRefusedAndAListsGlyphIsNeverTheDraft) {
    const auto block = [&](ElementId parent, const std::string& role, const std::string& text, const std::string& tag) {
        return desktop.addTextField(parent, {.role = role, .text = text, .attributes = {{"AXTag", tag}}, .object = true});
    };
    struct Case {
        const char* name;
        std::function<void(ElementId)> build;
        std::optional<std::string> refusal;
        std::string draft;  // when read
    };
    const Case cases[] = {
        {"a table, its cells paragraphs",
         [&](ElementId field) {
             block(field, "AXTextField", "the plan:", "p");
             const ElementId table = block(field, "AXGroup", kObj, "table");
             const ElementId row = block(table, "AXGroup", kObj + kObj, "tr");
             block(row, "AXTextField", "monday", "td");
             block(row, "AXTextField", "review the draft", "td");
         },
         WriteFailure::objectsInField("a table").errorDescription(), ""},
        {"a table known by its roles alone",
         [&](ElementId field) {
             const ElementId table = desktop.addTextField(field, {.role = "AXTable", .text = kObj, .object = true});
             const ElementId row = desktop.addTextField(table, {.role = "AXRow", .text = kObj, .object = true});
             desktop.addTextField(row, {.role = "AXCell", .text = "monday", .object = true});
             block(field, "AXTextField", "thanks", "p");
         },
         WriteFailure::objectsInField("a table").errorDescription(), ""},
        {"a list inside a list's item",
         [&](ElementId field) {
             const ElementId list = block(field, "AXList", kObj, "ul");
             const ElementId item = block(list, "AXListItem", "\u2022 parent item" + kObj, "li");
             const ElementId inner = block(item, "AXList", kObj, "ul");
             block(inner, "AXListItem", "\u25E6 nested item, i agree", "li");
             block(field, "AXTextField", "thanks", "p");
         },
         WriteFailure::objectsInField("a nested list").errorDescription(), ""},
        {"a circle list",
         [&](ElementId field) {
             block(field, "AXTextField", "items:", "p");
             const ElementId list = block(field, "AXList", kObj + kObj, "ul");
             block(list, "AXListItem", "\u25E6 first one", "li");
             block(list, "AXListItem", "\u25E6 second one", "li");
         },
         std::nullopt, "items:\n- first one\n- second one"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const ElementId field = desktop.addTextField(window, {.role = "AXGroup", .text = kObj + kObj, .editable = true});
        k.build(field);
        desktop.focus(field);
        const auto c = describe(field);
        ASSERT_TRUE(c);
        if (k.refusal) {
            EXPECT_TRUE(c->unreadable);
            EXPECT_EQ(c->draft, "");
            EXPECT_EQ(c->refusal, *k.refusal);
        } else {
            EXPECT_FALSE(c->unreadable) << c->refusal.value_or("");
            EXPECT_EQ(c->draft, k.draft);
        }
        EXPECT_EQ(ComposerLocator::descendantText(handle(field), 8000).find("\u25E6"), std::string::npos);
        desktop.destroy(field);
    }
}

// Chromium gives a keyboard key, sample output or a span in a fixed-pitch face no element and no
// tag: the paragraph's text and its runs of plain text are all it shows, and only the runs' faces
// tell them (recorded: "press ctrl twice to start", the key's run in "DejaVu Sans Mono" among runs
// in "DejaVu Sans"). Words in a fixed-pitch face among words that are not are refused as code
// before anything is sent; a field set in one face throughout, or a fixed-pitch blank, is read.
TEST_F(RichParagraphs, WordsInAFixedPitchFaceAmongOthersAreRefusedAsCode) {
    struct Piece {
        std::string words;
        std::string family;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Piece>> paragraphs;
        bool refused;
    };
    const std::string sans = "DejaVu Sans", mono = "DejaVu Sans Mono";
    const Case cases[] = {
        {"a key among words", {{{"press ", sans}, {"ctrl", mono}, {" twice to start", sans}}}, true},
        {"a key in a paragraph of its own", {{{"press this key:", sans}}, {{"ctrl", mono}}}, true},
        {"a face named by its family", {{{"it said ", sans}, {"done", "Courier New"}}}, true},
        {"a face named in the generic way", {{{"set ", sans}, {"retries", "monospace"}, {" to 3", sans}}}, true},
        {"a field in one fixed-pitch face", {{{"make deploy", mono}}, {{"then make test", mono}}}, false},
        {"a fixed-pitch blank between words", {{{"press", sans}, {" ", mono}, {"twice", sans}}}, false},
        {"words in two proportional faces", {{{"see ", sans}, {"the plan", "Liberation Serif"}}}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::string value;
        for (std::size_t i = 0; i < k.paragraphs.size(); ++i) value += kObj;
        const ElementId field = desktop.addTextField(window, {.role = "AXGroup", .text = value, .editable = true});
        std::string shown;
        for (const auto& p : k.paragraphs) {
            std::string words;
            std::vector<Style> runs;
            for (const auto& piece : p) {
                const std::size_t at = text::utf16Length(words);
                runs.push_back({.range = {at, text::utf16Length(piece.words)}, .attributes = {{"family-name", piece.family}}});
                words += piece.words;
            }
            const ElementId paragraph = desktop.addTextField(
                field, {.role = "AXTextField", .text = words, .attributes = {{"AXTag", "p"}}, .styles = runs, .object = true});
            for (const auto& piece : p) desktop.addTextField(paragraph, {.role = "AXStaticText", .text = piece.words});
            shown += (shown.empty() ? "" : "\n") + words;
        }
        desktop.focus(field);
        const auto c = describe(field);
        ASSERT_TRUE(c);
        if (k.refused) {
            EXPECT_TRUE(c->unreadable);
            EXPECT_EQ(c->draft, "");
            EXPECT_EQ(c->refusal, "This field holds inline code, which a rewrite would lose, so nothing was changed. "
                                  "Select words in a paragraph without it and try again.");
        } else {
            EXPECT_FALSE(c->unreadable) << c->refusal.value_or("");
            EXPECT_EQ(c->draft, shown);
        }
        desktop.destroy(field);
    }
}

// A page's field of bare words (no paragraph elements) with a keyboard key in it, as recorded from
// both engines: the key is a run in a fixed-pitch face and nothing else. Recorded live: a paste
// over a selection that takes the key in loses it, and so does the undo of a rewrite of words
// beside it (it puts the whole text back as words). Such a field is refused as code before
// anything is sent, selected or not; a field set in one face throughout is read.
TEST_F(RichParagraphs, AFieldOfWordsWithAKeyInAFixedPitchFaceIsRefusedAsCodeSelectedOrNot) {
    const std::string sans = "DejaVu Sans", mono = "DejaVu Sans Mono";
    struct Case {
        const char* name;
        std::string face;  // of the words around the key
        std::optional<Range16> selection;
        bool refused;
    };
    // "press ctrl twice to start": the key at 6..10.
    const Case cases[] = {
        {"the whole line selected", sans, Range16{0, 25}, true},
        {"the key alone selected", sans, Range16{6, 4}, true},
        {"the words after the key selected", sans, Range16{11, 14}, true},
        {"nothing selected", sans, std::nullopt, true},
        {"a field in one fixed-pitch face, selected", mono, Range16{11, 14}, false},
        {"a field in one fixed-pitch face", mono, std::nullopt, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string words = "press ctrl twice to start";
        const ElementId field = desktop.addTextField(
            window, {.role = "AXGroup", .text = words, .selection = k.selection,
                     .styles = {{.range = {0, 6}, .attributes = {{"family-name", k.face}}},
                                {.range = {6, 4}, .attributes = {{"family-name", mono}}},
                                {.range = {10, 15}, .attributes = {{"family-name", k.face}}}},
                     .editable = true});
        desktop.focus(field);
        const auto c = describe(field);
        ASSERT_TRUE(c);
        if (k.refused) {
            EXPECT_TRUE(c->unreadable);
            EXPECT_EQ(c->draft, "");
            EXPECT_EQ(c->refusal, "This field holds inline code, which a rewrite would lose, so nothing was changed. "
                                  "Select words in a paragraph without it and try again.");
        } else {
            EXPECT_FALSE(c->unreadable) << c->refusal.value_or("");
            EXPECT_EQ(c->isSelection(), k.selection.has_value());
            EXPECT_EQ(c->draft, k.selection ? words.substr(k.selection->location, k.selection->length) : words);
        }
        desktop.destroy(field);
    }
}

// A face is fixed-pitch by a word of its family's name, however the engine spells the name or
// the list of names; a proportional family whose name only begins like one is not.
TEST(FixedPitchFaces, AreToldByAWordOfTheFamilyName) {
    const std::pair<const char*, bool> families[] = {
        {"DejaVu Sans Mono", true},        {"monospace", true},          {"Courier New", true},
        {"Consolas", true},                {"Menlo", true},              {"Lucida Console", true},
        {"SFMono-Regular", true},          {"FreeMono", true},           {"'Fira Code', ui-monospace", true},
        {"\"Source Code Pro\"", true},     {"Lucida Sans Typewriter", true},
        {"Monotype Corsiva", false},       {"Monospaced", true}, {"Codec Pro", false},
        {"Fixedness", false},              {"Harmony", false},           {"DejaVu Sans", false},
        {"Code2000", false},               {"", false},
        // "Code" and "Typewriter" name proportional families too.
        {"Code Pro", false},               {"American Typewriter", false}, {"Cascadia Code", true},
        {"CMU Typewriter Text", true},
    };
    for (const auto& [family, fixed] : families) {
        SCOPED_TRACE(family);
        const std::vector<platform::AXTextRun> runs{{.range = {0, 4}, .values = {{"family-name", family}}}};
        const auto faces = ParagraphObjects::faces("ctrl", runs);
        EXPECT_EQ(faces.fixed, fixed);
        EXPECT_EQ(faces.proportional, !fixed);
    }
}

}  // namespace
}  // namespace scrivlet
