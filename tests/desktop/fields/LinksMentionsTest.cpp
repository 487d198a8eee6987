// The links of a field (attributed text, tree, pasteboard) and the mentions of a composer.
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/AppProfiles.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/LinkScan.h"
#include "desktop/fields/MentionScan.h"
#include "platform/Pasteboard.h"
#include "FieldTestSupport.h"
#include "tools/cases/LinkCases.h"

namespace scrivlet {
namespace {

using namespace platform;
using scrivlet::Range16;
using fixture::ElementId;
using fixture::FixtureDesktop;
using Link = LinkScan::Link;

constexpr std::int32_t kApp = 101;

using testing::bytes;

// Each test hangs its fields under the one window of a frontmost chat app. The app has to be
// frontmost because LinkScan::linksViaClipboard takes neither an app nor a field: its keys go
// wherever the focus is. FieldTest's constructor has already installed the desktop when this body
// runs.
class Links : public testing::FieldTest {
protected:
    Links() {
        desktop.addApp({kApp, "com.example.chat", "Chat"});
        window = desktop.addWindow(kApp, {.title = "general"});
        desktop.setFrontmost(kApp);
    }
    ElementId window = 0;
};

// Offsets count from 0: {4, 8} covers "the docs", {17, 4} covers "the " with its space, and {21,
// 4} covers "plan". The last two touch (17 + 4 = 21) and share an address, so their texts join
// into "the plan".
TEST_F(Links, TheRunsOfTheAttributedText) {
    // The second link comes as two runs of one address: one link.
    const ElementId field = desktop.addTextField(
        window, {.text = "see the docs and the plan", .links = {{{4, 8}, "https://docs.example.com"},
                                                                {{17, 4}, "https://plan.example.com"},
                                                                {{21, 4}, "https://plan.example.com"}}});
    EXPECT_EQ(LinkScan::links(handle(field)),
              (std::vector<Link>{{"the docs", "https://docs.example.com"}, {"the plan", "https://plan.example.com"}}));

    // {1, 3} is exactly the three spaces between the letters, so nothing is left to show as the
    // link's text.
    const ElementId spaces = desktop.addTextField(window, {.text = "a   b", .links = {{{1, 3}, "https://x.example.com"}}});
    EXPECT_TRUE(LinkScan::links(handle(spaces)).empty());  // a run of only spaces is dropped
}

TEST_F(Links, ReadableTextWithoutLinksIgnoresTheTree) {
    // A text field's own text can be read, and its having no link runs is the final answer. If the
    // tree were asked as well, the AXLink child below would come back as "here".
    const ElementId field = desktop.addTextField(window, {.text = "no links here"});
    desktop.addElement(field, {.role = "AXLink", .attributes = {{"AXURL", "https://x.example.com"}, {"AXTitle", "here"}}});
    EXPECT_TRUE(LinkScan::links(handle(field)).empty());
}

TEST_F(Links, TheTreeWhenThereIsNoAttributedText) {
    // A bare AXGroup with only an AXValue offers no link runs, so the children are read instead.
    // They cover three cases: a title is trimmed (" docs " gives "docs"), a link with no AXURL is
    // dropped, and a link with no AXTitle takes its text from the static text inside it.
    const ElementId group = desktop.addElement(window, {.role = "AXGroup", .attributes = {{"AXValue", "see docs and more"}}});
    desktop.addElement(group, {.role = "AXLink", .attributes = {{"AXURL", "https://docs.example.com"}, {"AXTitle", " docs "}}});
    desktop.addElement(group, {.role = "AXLink", .attributes = {{"AXTitle", "no address"}}});
    const ElementId inner = desktop.addElement(group, {.role = "AXLink", .attributes = {{"AXURL", "https://more.example.com"}}});
    desktop.addElement(inner, {.role = "AXStaticText", .attributes = {{"AXValue", "more"}}});
    EXPECT_EQ(LinkScan::links(handle(group)),
              (std::vector<Link>{{"docs", "https://docs.example.com"}, {"more", "https://more.example.com"}}));
}

TEST_F(Links, Within) {
    const std::vector<Link>& field = cases::kSelectionLinks;
    struct Case {
        const char* draft;
        std::vector<Link> expected;
    };
    const Case rows[] = {
        {cases::kSelectionDraft.data(), {field[1]}},
        {"THE PLAN is here", {field[0], field[1]}},  // the field's order, whatever the case
        {"nothing of it", {}},
    };
    // The result is a filtered copy of the field's list, so its order never depends on where the
    // words stand in the draft.
    for (const auto& c : rows) EXPECT_EQ(LinkScan::within(c.draft, field), c.expected) << c.draft;
    // Case is ignored in this direction too: "Docs" in the draft matches the link "docs", which
    // keeps its own spelling in the result.
    EXPECT_EQ(LinkScan::within("see the Docs", {{"docs", "u"}}), (std::vector<Link>{{"docs", "u"}}));
}

TEST_F(Links, TheDraftKeepsOnlyItsOwnLinks) {
    // "read" is {0, 4} and "docs" is {9, 4}. The opening selection, {0, 13}, holds both links; the
    // setText below narrows it to {5, 8}, units 5 to 12, which leaves only "docs" inside. That is
    // the 1 kept and 1 more that the log line counts.
    const ElementId field = desktop.addTextField(
        window, {.text = "read the docs please", .selection = Range16{0, 13},
                 .links = {{{0, 4}, "https://read.example.com"}, {{9, 4}, "https://docs.example.com"}}});
    desktop.setText(field, "read the docs please", Range16{5, 8});  // "the docs"
    ComposerLocator locator(false);
    auto c = locator.describe(handle(field), AppProfiles::profile("com.apple.Notes"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->links, (std::vector<TextLink>{{"docs", "https://docs.example.com"}}));
    EXPECT_TRUE(logged("  draft carries 1 link(s) (1 more in the field are not the draft's)"));
}

TEST_F(Links, ThePasteboardScanLeavesTheClipboardAndADraftBehind) {
    auto board = Pasteboard::current();
    board->clear();
    board->writeItems({{{std::string(PasteboardType::plainText), bytes("the user's clipboard")}}});
    // The caret starts at 4, inside the text, so the check on the selection after the scan can
    // tell a moved caret from an untouched one. The copyFlavours callback adds the HTML to what a
    // copy yields; the links are read from there, since the field itself declares none.
    const ElementId field = desktop.addTextField(window, {.text = "see the docs", .selection = Range16{4, 0},
                                                          .copyFlavours = [](const std::string&) {
        return PasteboardItem{{std::string(PasteboardType::html),
                               bytes(R"(<p>see <a href="https://docs.example.com/a">the docs</a></p>)")}};
    }});
    desktop.focus(field);
    auto links = LinkScan::linksViaClipboard(0.3);
    EXPECT_EQ(links, (std::vector<Link>{{"the docs", "https://docs.example.com/a"}}));
    EXPECT_TRUE(logged("  pasteboard scan: flavours public.utf8-plain-text, public.html"));
    std::vector<std::uint16_t> keys;
    for (const auto& k : desktop.keyLog()) keys.push_back(k.keyCode);
    // Select all, copy, then the right arrow. The last key matters: with the whole draft still
    // selected, the next character typed would replace it. It leaves an empty selection at 12, the
    // length of "see the docs".
    EXPECT_EQ(keys, (std::vector<std::uint16_t>{KeyCode::a, KeyCode::c, KeyCode::right}));
    EXPECT_EQ(desktop.selection(field), (Range16{12, 0}));
    // The clipboard is put back by a pending task on the fixture clock, so the user's text can be
    // expected only after time has moved on.
    env.advance(Seconds(1));
    EXPECT_EQ(board->string(PasteboardType::plainText), "the user's clipboard");
    EXPECT_EQ(desktop.text(field), "see the docs");
}

TEST_F(Links, AFieldThatDoesNotCopyGivesNoLinks) {
    auto board = Pasteboard::current();
    board->clear();
    board->writeItems({{{std::string(PasteboardType::plainText), bytes("mine")}}});
    // Taken after the clear and the write above, so that neither is counted in the comparison at
    // the end.
    const auto count = board->changeCount();
    desktop.focus(desktop.addTextField(window, {.text = "see the docs"}));
    // With copying off, ⌘C leaves the pasteboard as it was, and the scan can only notice this by
    // waiting.
    desktop.setCopies(kApp, false);
    const auto start = now();
    EXPECT_TRUE(LinkScan::linksViaClipboard(0.3).empty());
    // Measured on the fixture clock, so the test does not really wait. Giving up costs a little
    // more than the 0.3 passed in, and the tolerance of 0.02 pins that total from both sides.
    EXPECT_NEAR(std::chrono::duration<double>(now() - start).count(), 0.42, 0.02);
    EXPECT_TRUE(logged("  pasteboard scan: ⌘C changed nothing — the composer did not copy"));
    env.advance(Seconds(1));
    EXPECT_EQ(board->string(PasteboardType::plainText), "mine");
    EXPECT_EQ(board->changeCount(), count + 1);  // only the restore, in one change

    // A copy without HTML (or RTF) shows no links.
    desktop.setCopies(kApp, true);
    // The same field still has the focus. It copies again, but it has no copyFlavours, so there is
    // no markup to find an address in.
    EXPECT_TRUE(LinkScan::linksViaClipboard(0.3).empty());
    EXPECT_TRUE(logged("  pasteboard scan: no RTF or HTML to read, so no links are visible"));
    env.advance(Seconds(1));
    EXPECT_EQ(board->string(PasteboardType::plainText), "mine");
}

// --- Mentions ------------------------------------------------------------------------------

// A composer element whose one paragraph (depth 1) holds the pieces: "chip:" makes a group around
// a static text, anything else is a static text.
class Mentions : public Links {
protected:
    // The draft and the pieces are given separately, so a case can show a chip whose name the
    // draft lacks. With nested false the pieces sit directly under the composer, one level higher
    // than usual.
    ElementId composer(const std::string& draft, const std::vector<std::string>& pieces, bool nested = true) {
        const ElementId field = desktop.addElement(
            window, {.role = "AXTextArea", .attributes = {{"AXValue", draft}}, .settable = {"AXValue"}});
        const ElementId paragraph = nested ? desktop.addElement(field, {.role = "AXGroup"}) : field;
        for (const auto& p : pieces) {
            // The prefix is five characters long, hence substr(5) for the name. A chip is a static
            // text inside an AXButton.
            if (p.starts_with("chip:")) {
                const ElementId chip = desktop.addElement(paragraph, {.role = "AXButton"});
                desktop.addElement(chip, {.role = "AXStaticText", .attributes = {{"AXValue", p.substr(5)}}});
            } else {
                desktop.addElement(paragraph, {.role = "AXStaticText", .attributes = {{"AXValue", p}}});
            }
        }
        return field;
    }
};

TEST_F(Mentions, TheRules) {
    using M = MentionScan::Mention;
    struct Case {
        const char* name;
        std::string draft;
        std::vector<std::string> pieces;
        bool nested;
        std::vector<M> expected;
    };
    // In the first case "report.pdf" starts at 10, after "Summarise " (10 units), and "Ana" at 25.
    // Pieces that carry their own spaces, such as " and ", are not mentions. For a repeated name
    // the search goes on past the first hit, giving 0 and then 8. The thumbs-up takes two UTF-16
    // units, so "Ana" there starts at 6 and not 5.
    const Case cases[] = {
        {"a chip and a name between spaces", "Summarise report.pdf and Ana please",
         {"Summarise ", "chip:report.pdf", " and ", "Ana", " please"}, true,
         {{"report.pdf", {10, 10}}, {"Ana", {25, 3}}}},
        {"a name glued to its neighbours is no mention", "askAnaplease", {"ask", "Ana", "please"}, true, {}},
        {"a name before punctuation is", "ask Ana, please", {"ask ", "Ana", ", please"}, true, {{"Ana", {4, 3}}}},
        {"the same name twice is found twice", "Ana and Ana", {"chip:Ana", " and ", "chip:Ana"}, true,
         {{"Ana", {0, 3}}, {"Ana", {8, 3}}}},
        {"a chip not in the draft is no mention", "hello there", {"hello ", "chip:report.pdf", " there"}, true, {}},
        {"a chip right under the composer is walked into", "hi Ana there", {"hi ", "chip:Ana", " there"}, false, {}},
        {"a one-character chip is none", "a b c", {"chip:a", " b ", "chip:c"}, true, {}},
        {"ranges count UTF-16 units", "👍 ok Ana", {"👍 ok ", "chip:Ana"}, true, {{"Ana", {6, 3}}}},
    };
    // Every case builds its own composer and reads it through that handle, so the earlier ones in
    // the window do not matter.
    for (const auto& c : cases)
        EXPECT_EQ(MentionScan::mentions(handle(composer(c.draft, c.pieces, c.nested)), c.draft), c.expected) << c.name;
}

TEST_F(Mentions, InTheComposerOfAnAIPrompt) {
    const AppProfile prompt = AppProfiles::profile("com.openai.chat");
    const std::string draft = "Summarise report.pdf and notes.txt";
    const ElementId field = composer(draft, {"Summarise ", "chip:report.pdf", " and ", "chip:notes.txt"});
    ComposerLocator locator(false);
    auto c = locator.describe(handle(field), prompt);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->mentions, (std::vector<std::string>{"report.pdf", "notes.txt"}));
    // The names and the ranges are parallel lists: "notes.txt" is nine units long and starts at
    // 25.
    EXPECT_EQ(c->mentionRanges, (std::vector<Range16>{{10, 10}, {25, 9}}));
    EXPECT_TRUE(logged("  draft mentions 2 attachment(s) by name — kept as they are"));

    // Other modes read no mentions.
    c = locator.describe(handle(field), AppProfiles::profile("com.tinyspeck.slackmacgap"));
    ASSERT_TRUE(c);
    // The element and the locator are those used above and only the profile changed, so the empty
    // list comes from the profile.
    EXPECT_TRUE(c->mentions.empty());
}

TEST_F(Mentions, ASelectionKeepsOnlyTheMentionsInsideIt) {
    const AppProfile prompt = AppProfiles::profile("com.openai.chat");
    const std::string draft = "Summarise report.pdf and notes.txt";
    // Built by hand because composer() sets no selection. The selection runs from 15 to the end of
    // the draft at 34, while "report.pdf" spans 10 to 19 and so begins before it.
    const ElementId field = desktop.addTextField(window, {.text = draft, .selection = Range16{15, 19}});  // "t.pdf and notes.txt"
    const ElementId paragraph = desktop.addElement(field, {.role = "AXGroup"});
    for (std::string p : {"Summarise ", "chip:report.pdf", " and ", "chip:notes.txt"}) {
        if (p.starts_with("chip:")) {
            const ElementId chip = desktop.addElement(paragraph, {.role = "AXButton"});
            desktop.addElement(chip, {.role = "AXStaticText", .attributes = {{"AXValue", p.substr(5)}}});
        } else {
            desktop.addElement(paragraph, {.role = "AXStaticText", .attributes = {{"AXValue", p}}});
        }
    }
    ComposerLocator locator(false);
    auto c = locator.describe(handle(field), prompt);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isSelection());
    EXPECT_EQ(c->mentions, std::vector<std::string>{"notes.txt"});  // report.pdf straddles the edge
    // Ranges count from the start of the selection, not of the field: "notes.txt" is at 25 in the
    // whole text, and 25 - 15 = 10.
    EXPECT_EQ(c->mentionRanges, (std::vector<Range16>{{10, 9}}));
    EXPECT_TRUE(logged("  selection mentions 1 attachment(s) by name — kept as they are"));
}

}  // namespace
}  // namespace scrivlet
