// Rich fields whose text sits in paragraph objects, in the shapes recorded over AT-SPI from both
// browser engines and from the mail client's message body: the editable element's text is one
// U+FFFC per paragraph or list, each paragraph an object with its own text and styled runs;
// Chromium adds each run again as a static-text child, Gecko does not, and the mail client's body
// is a document (a web area) rather than a division. Such a field is read as its text with its blocks and styling, rewritten with them kept,
// and undone to exactly what it held; what a paste cannot put back (an image) is refused.
#include <gtest/gtest.h>

#include <functional>

#include "FieldTestSupport.h"
#include "core/formats/Formatting.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"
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
const WriteTarget kTarget{kBrowser, "Browser"};
const std::string kObj = "\uFFFC";

// One paragraph (or list item) as recorded: its runs of text, the styled ones marked.
struct Run {
    std::string text;
    bool bold = false, italic = false, underline = false;
    bool image = false;  // an image object, U+FFFC in the paragraph's text
};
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
        {"an empty paragraph",
         {{{{"first"}}}, {{{"\n"}}}, {{{"last"}}}},
         "first\n\nlast",
         "<p>first</p><p><br></p><p>last</p>",
         "First\n\nLast",
         "<p>First</p><p><br></p><p>Last</p>"},
        {"text mixed with an image", {{{{"before "}, {"", false, false, false, true}, {" after"}}}}, "", "", "", ""},
    };
    return table;
}

class RichParagraphs : public testing::FieldTest {
protected:
    RichParagraphs() {
        desktop.addApp({kBrowser, "org.mozilla.firefox", "Browser"});
        window = desktop.addWindow(kBrowser, {.title = "rich field"});
        desktop.setFrontmost(kBrowser);
        userCopied("the user's own clipboard");
    }
    ~RichParagraphs() override {
        TextWriter::setStagedHTML(std::nullopt);
        TextWriter::setStagedCustom(std::nullopt);
    }
    void userCopied(std::string_view text) {
        auto board = platform::Pasteboard::current();
        board->clear();
        board->writeItems({{{std::string(PasteboardType::plainText), testing::bytes(text)}}});
    }
    std::optional<std::string> clipboard() { return platform::Pasteboard::current()->string(PasteboardType::plainText); }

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
            for (const auto& r : p.runs) {
                const std::string shown = r.image ? kObj : r.text;
                if (r.bold || r.italic || r.underline)
                    styles.push_back({{text::utf16Length(text), text::utf16Length(shown)}, r.bold, r.italic, r.underline});
                text += shown;
            }
            const ElementId node =
                desktop.addTextField(p.item ? list : field, {.role = p.item ? "AXListItem" : "AXTextField", .text = text, .styles = styles});
            for (const auto& r : p.runs) {
                if (r.image) desktop.addElement(node, {.role = "AXImage"});
                else if (chromium) desktop.addTextField(node, {.role = "AXStaticText", .text = r.text});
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
        for (std::size_t i = 0; i < shape.paragraphs.size(); ++i) {
            if (i) text += "\n";
            for (const auto& r : shape.paragraphs[i].runs) {
                const std::string shown = r.text == "\n" ? "" : r.text;
                if (r.bold || r.italic || r.underline)
                    styles.push_back({{text::utf16Length(text), text::utf16Length(shown)}, r.bold, r.italic, r.underline});
                text += shown;
            }
        }
        behaviour.paragraphObjects = true;
        const ElementId field = desktop.addTextField(
            window, {.role = role, .text = text, .styles = styles, .valueSettable = false, .editable = true, .behaviour = behaviour});
        desktop.focus(field);
        return field;
    }

    std::optional<Composer> describe(ElementId field) {
        ComposerLocator locator(true);
        return locator.describe(handle(field), profile);
    }
    std::string blocks(ElementId field) { return ComposerLocator::descendantBlocks(handle(field), 8000, true).html; }

    ElementId window = 0;
    AppProfile profile = testing::testProfile("org.mozilla.firefox", RewriteMode::generic);
    testing::ScopedEnv noForce{"GW_FORCE_CLIPBOARD", nullptr};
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
            EXPECT_EQ(c->readStrategy, ReadStrategy::descendantText);
            EXPECT_EQ(c->originalHTML, shape.html);
            EXPECT_TRUE(c->style);
            EXPECT_TRUE(c->preferClipboard);
            EXPECT_TRUE(ComposerLocator::readAsBlocks(*c));
        }
    EXPECT_TRUE(logged("an object that shows no words (an image)"));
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
            const auto written = TextWriter::write(shape.rewrite, *c, c->originalFullValue, kTarget);
            EXPECT_EQ(written.strategy, TextWriter::Strategy::clipboard);
            EXPECT_EQ(blocks(field), shape.rewrittenHTML);
            // The session knows its rewrite in the field by this read (for the undo and a rerun).
            EXPECT_EQ(ComposerLocator::descendantText(handle(field), 8000), Formatting::plain(shape.rewrite));
            EXPECT_TRUE(TextWriter::revert(written.before, *c, kTarget));
            EXPECT_EQ(blocks(field), shape.html);
            EXPECT_EQ(desktop.text(field), shown);
            env.advance(Seconds(30));
            EXPECT_EQ(clipboard(), "the user's own clipboard");
            desktop.destroy(field);
        }
}

TEST_F(RichParagraphs, AnUndoThatCannotPutTheFieldBackExactlySaysSo) {
    // The editor turns the spaces beside a pasted bold word into no-break spaces, as one browser
    // did: the words read back the same, the field does not.
    const Shape& shape = shapes().front();
    const ElementId field = editor(shape, {.noBreakSpacesBesideMarks = true});
    const auto c = describe(field);
    ASSERT_TRUE(c);
    const auto written = TextWriter::write(shape.rewrite, *c, c->originalFullValue, kTarget);
    EXPECT_EQ(TextWriter::revertReported(written.before, *c, kTarget), TextWriter::Reverted::onClipboard);
    EXPECT_TRUE(logged("✗ undo: the field reads"));
    EXPECT_TRUE(logged("undo could not restore the draft — it is still on the clipboard"));
    EXPECT_EQ(clipboard(), c->draft);

    // Text other than the field's paragraphs as they were read is never pasted over them plain.
    const std::string before = desktop.text(field);
    EXPECT_EQ(TextWriter::revertReported("something else", *c, kTarget), TextWriter::Reverted::onClipboard);
    EXPECT_EQ(desktop.text(field), before);
    EXPECT_TRUE(logged("the text to put back is not the field's paragraphs as they were read"));
}

}  // namespace
}  // namespace scrivlet
