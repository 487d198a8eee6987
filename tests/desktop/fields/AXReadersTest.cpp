// The accessibility readers, the nudge, the sensitive-field guard and the descendant-text walk on
// fixture applications.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/SensitiveGuard.h"
#include "FieldTestSupport.h"

namespace scrivlet {
namespace {

using namespace platform;
using scrivlet::Range16;
using fixture::ElementId;
using fixture::FixtureDesktop;

// The process id the fixture application is registered under; it reappears in the recorded
// requests, as in "for 101".
constexpr std::int32_t kApp = 101;

// Gives the tests one application with one window, and short ways to hang elements under it.
class Readers : public testing::FieldTest {
protected:
    Readers() {
        app = desktop.addApp({kApp, "com.example.notes", "Notes"});
        window = desktop.addWindow(kApp, {.title = "Draft"});
    }
    // Without a parent the element goes directly under the window.
    ElementId element(FixtureDesktop::ElementSpec spec, std::optional<ElementId> parent = std::nullopt) {
        return desktop.addElement(parent.value_or(window), spec);
    }
    ElementId staticText(ElementId parent, std::string value) {
        return desktop.addElement(parent, {.role = "AXStaticText", .attributes = {{"AXValue", std::move(value)}}});
    }
    ElementId app = 0;
    ElementId window = 0;
};

// Tells an empty text from a missing one: an empty title reads as "", an absent attribute as
// nullopt. An address is stricter, so an empty AXURL is also nullopt. A default-made element has
// no attributes and no children.
TEST_F(Readers, EmptyTextsAndMissingValues) {
    auto e = handle(element({.role = "AXLink", .attributes = {{"AXURL", ""}, {"AXTitle", ""}}}));
    EXPECT_EQ(AX::string(e, "AXTitle"), "");
    EXPECT_EQ(AX::url(e, "AXURL"), std::nullopt);
    EXPECT_EQ(AX::string(e, "AXHelp"), std::nullopt);
    EXPECT_EQ(AX::string(AXElement(), "AXRole"), std::nullopt);
    EXPECT_TRUE(AX::children(AXElement()).empty());

    auto link = handle(element({.role = "AXLink", .attributes = {{"AXURL", "https://example.com/a"}}}));
    EXPECT_EQ(AX::url(link, "AXURL"), "https://example.com/a");
}

// Whitespace is ignored when deciding whether a text is blank, but the text chosen comes back
// untrimmed, with its outer spaces.
TEST_F(Readers, FirstNonEmptySkipsBlanksAndKeepsTheTextAsItIs) {
    EXPECT_EQ(AX::firstNonEmpty({"  \n\t", "  Message to Ana ", "Title"}), "  Message to Ana ");
    EXPECT_EQ(AX::firstNonEmpty({std::nullopt, "", " "}), std::nullopt);
    // The placeholder holds only spaces, so the hint falls through to the description.
    auto e = handle(element({.attributes = {{"AXPlaceholderValue", "   "}, {"AXDescription", " Reply "}}}));
    EXPECT_EQ(AX::hintText(e), " Reply ");
}

TEST_F(Readers, OnlyARangeValueIsASelection) {
    // A value that is a point (or anything but a range) is no selection.
    auto point = handle(element({.role = "AXTextArea", .attributes = {{"AXSelectedTextRange", "{x:3, y:4}"}}}));
    EXPECT_EQ(AX::selectedRange(point), std::nullopt);
    EXPECT_EQ(AX::selectedRange(handle(element({.role = "AXTextArea"}))), std::nullopt);
    // "world" starts at offset 6 and is 5 long, so the range is a start and a length, not a start
    // and an end.
    auto field = handle(desktop.addTextField(window, {.text = "hello world", .selection = Range16{6, 5}}));
    EXPECT_EQ(AX::selectedRange(field), (Range16{6, 5}));
}

TEST_F(Readers, InvalidUtf8ReadsWithReplacementCharacters) {
    // The literal is split before "c" because a hex escape takes all the hex digits that follow,
    // and \xfec would be read as one escape. The two invalid bytes become one replacement
    // character apiece, three bytes long, so five bytes read as nine.
    auto e = handle(element({.attributes = {{"AXTitle", std::string("ab\xff\xfe" "c")}}}));
    EXPECT_EQ(AX::string(e, "AXTitle"), "ab\xEF\xBF\xBD\xEF\xBF\xBD" "c");
}

TEST_F(Readers, ADestroyedElementReadsAsAbsent) {
    const ElementId gone = element({.role = "AXGroup", .attributes = {{"AXTitle", "x"}}});
    // The handle is taken while the element exists, so the reads below go through a handle whose
    // element has since gone. They report absence and not an error: the role is "" because it
    // isn't optional, the title and parent are nullopt.
    auto e = handle(gone);
    desktop.destroy(gone);
    EXPECT_EQ(AX::string(e, "AXTitle"), std::nullopt);
    EXPECT_EQ(AX::role(e), "");
    EXPECT_EQ(AX::parent(e), std::nullopt);
    EXPECT_TRUE(AX::children(e).empty());
}

// An application off the list gets the manual switch alone and leaves no log line; a listed one
// gets both switches and a line with both results.
TEST_F(Readers, TheNudgeSetsTheSecondSwitchOnlyForListedApplications) {
    AX::enableWebContent(AX::application(kApp), "com.example.notes");
    EXPECT_EQ(desktop.requests(), std::vector<std::string>{"switch manual on for 101"});
    EXPECT_FALSE(logged("accessibility for"));

    desktop.addApp({303, "com.microsoft.teams2", "Teams"});
    // The manual switch answers 0 and the enhanced one a non-zero status, which must appear in the
    // log as it is.
    desktop.setSwitchStatus(303, 0, -25205);
    AX::enableWebContent(AX::application(303), "com.microsoft.teams2");
    // The count runs on from the first application: one request for 101 and two for 303.
    EXPECT_EQ(desktop.requests().size(), 3u);
    EXPECT_EQ(desktop.requests().back(), "switch enhanced on for 303");
    EXPECT_TRUE(logged("  accessibility for com.microsoft.teams2: manual=0 enhanced=-25205 (0 is taken)"));
}

TEST_F(Readers, TheSettingsOpenAfterTheDelayOnTheMainQueue) {
    AX::openAccessibilitySettings(Seconds(0.5));
    // The clock stops just short of the delay and then just past it, at 0.51 seconds, so the test
    // doesn't hang on rounding at exactly 0.5.
    env.advance(Seconds(0.49));
    EXPECT_TRUE(desktop.requests().empty());
    env.advance(Seconds(0.02));
    EXPECT_EQ(desktop.requests(), std::vector<std::string>{"open accessibility settings"});
}

TEST_F(Readers, DescendantTextStopsAtItsLimitAndDepth) {
    const ElementId root = element({.role = "AXGroup"});
    staticText(root, "  first line ");
    const ElementId inner = element({.role = "AXGroup"}, root);
    staticText(inner, "second");
    staticText(root, "third");
    // Children are read depth first, in order. Only the ends of the whole text are trimmed, so
    // "first line" loses its leading spaces but keeps the space before the line break.
    EXPECT_EQ(ComposerLocator::descendantText(handle(root), 8000), "first line \nsecond\nthird");
    // The first string (13 characters untrimmed) reaches a limit of 13, and is kept whole at 5;
    // at 14 the next string still comes, and carries the text past the limit.
    EXPECT_EQ(ComposerLocator::descendantText(handle(root), 13), "first line");
    EXPECT_EQ(ComposerLocator::descendantText(handle(root), 5), "first line");
    EXPECT_EQ(ComposerLocator::descendantText(handle(root), 14), "first line \nsecond");

    // Level 14 is read, level 15 is not.
    ElementId chain = element({.role = "AXGroup"});
    const ElementId top = chain;
    // The top group is level 0 and the loop leaves chain at level 13, so its text is at level 14.
    // The next group is also at level 14, which puts its text at 15.
    for (int level = 1; level <= 13; ++level) chain = element({.role = "AXGroup"}, chain);
    staticText(chain, "at fourteen");  // level 14
    const ElementId deeper = element({.role = "AXGroup"}, chain);
    staticText(deeper, "at fifteen");
    EXPECT_EQ(ComposerLocator::descendantText(handle(top), 8000), "at fourteen");
}

// Rich fields as the browsers show them: an editable division whose text holds one object
// character per paragraph (or list); Chromium adds the paragraph's runs of text (a bold word is
// one) as children of their own, Gecko does not; a line break is a run of "\n"; an image is an
// object with no text. Runs join as they are; blocks stand on lines of their own.
TEST_F(Readers, DescendantTextOfParagraphsListsAndObjects) {
    const std::string obj = "\uFFFC";
    struct Built {
        ElementId root;
        std::string expected;
    };
    // A nullopt leaves AXValue out altogether, while "" sets an empty value; the cases below
    // depend on the difference.
    auto node = [&](ElementId parent, std::string role, std::optional<std::string> value) {
        FixtureDesktop::ElementSpec spec{.role = std::move(role)};
        if (value) spec.attributes["AXValue"] = *value;
        return element(spec, parent);
    };
    // A paragraph in Chromium's shape: its text, and its runs as children.
    auto paragraph = [&](ElementId parent, std::vector<std::string> runs, std::string role = "AXTextField") {
        std::string value;
        for (const auto& r : runs) value += r.empty() ? obj : r;
        const ElementId p = node(parent, role, value);
        for (const auto& r : runs) {
            if (r.empty()) node(p, "", std::nullopt);  // an image
            else staticText(p, r);
        }
        return p;
    };
    // Makes the editable field, with one object character for each block it claims to hold. The
    // number is the caller's word and isn't tied to the children added later.
    auto field = [&](int objects) { return node(window, "AXGroup", [&] {
        std::string v;
        for (int i = 0; i < objects; ++i) v += obj;
        return v;
    }()); };
    // The tree is built by a function, so it comes into being only when the loop reaches its case.
    struct Case {
        const char* name;
        std::function<Built()> build;
    };
    const std::vector<Case> cases = {
        {"a paragraph with a bold word", [&] {
             const ElementId f = field(1);
             paragraph(f, {"can we move the ", "weekly", " sync to thursday afternoon instead"});
             return Built{f, "can we move the weekly sync to thursday afternoon instead"};
         }},
        {"several paragraphs", [&] {
             const ElementId f = field(3);
             // Three runs join into one line, "hi ana,", while the next paragraph starts a new
             // one.
             paragraph(f, {"hi ", "ana", ","});
             paragraph(f, {"see you at noon"});
             paragraph(f, {"thanks"});
             return Built{f, "hi ana,\nsee you at noon\nthanks"};
         }},
        {"a list", [&] {
             const ElementId f = field(2);
             paragraph(f, {"items:"});
             // The list is a block inside the field whose own value is two objects, one for each
             // item. The bullet is a run like the others, so it stays on its item's line.
             const ElementId list = node(f, "", obj + obj);
             paragraph(list, {"\u2022 ", "one"}, "");
             paragraph(list, {"\u2022 ", "two ", "it"}, "");
             return Built{f, "items:\n\u2022 one\n\u2022 two it"};
         }},
        {"an empty paragraph", [&] {
             const ElementId f = field(4);
             paragraph(f, {"first"});
             // The empty paragraph and the one holding only a line break give one blank line
             // apiece. Counting that break on top of the block's own would put a third blank line
             // before "last".
             node(f, "AXTextField", "");  // no text at all
             paragraph(f, {"\n"});         // a line break alone
             paragraph(f, {"last"});
             return Built{f, "first\n\n\nlast"};
         }},
        {"text around an image and a line break", [&] {
             const ElementId f = field(1);
             // The image adds nothing, not even a space, so the spaces on either side of it meet
             // and the result has two. The "\n" run breaks the line just once.
             paragraph(f, {"before ", "", " after", "\n", "next line"});
             return Built{f, "before  after\nnext line"};
         }},
        {"paragraphs without runs of their own, one with a link", [&] {
             const ElementId f = field(2);
             // There are no child runs here, so the text has to come from the paragraph's own
             // value.
             node(f, "AXTextField", "can we move the weekly sync");
             // The object character marks where the link belongs: "the notes" takes its place
             // between "see " and " now".
             const ElementId p = node(f, "AXTextField", "see " + obj + " now");
             node(p, "AXLink", "the notes");
             return Built{f, "can we move the weekly sync\nsee the notes now"};
         }},
        {"runs under an element with no text", [&] {
             // With no value to follow, the children alone give the text, and neighbouring runs
             // still join without line breaks.
             const ElementId f = node(window, "AXGroup", std::nullopt);
             staticText(f, "can we move the ");
             staticText(f, "weekly");
             staticText(f, " sync");
             return Built{f, "can we move the weekly sync"};
         }},
        {"more object characters than objects", [&] {
             // Three objects are claimed and one exists; the two spare characters must leave
             // neither blank lines nor stray characters behind.
             const ElementId f = field(3);
             paragraph(f, {"only one"});
             return Built{f, "only one"};
         }},
    };
    for (const auto& c : cases) {
        const Built built = c.build();
        EXPECT_EQ(ComposerLocator::descendantText(handle(built.root), 8000), built.expected) << c.name;
    }
}

TEST_F(Readers, DescendantTextEndsAtItsNodeBudgetInATreeThatLoops) {
    const ElementId root = element({.role = "AXGroup"});
    const ElementId child = element({.role = "AXGroup"}, root);
    staticText(child, "x");
    desktop.addChildAlias(child, root);  // the child lists its parent again
    // The limit of a million characters is far too large to end this walk, so something other than
    // the text's length has to. A trip round the loop passes root and child and adds one "x", so
    // the count below bounds the number of trips.
    const auto text = ComposerLocator::descendantText(handle(root), 1'000'000);
    EXPECT_FALSE(text.empty());
    EXPECT_LT(std::count(text.begin(), text.end(), 'x'), 2000);
}

// One field and the verdict expected for it; the name appears only when a check fails.
struct SensitiveCase {
    const char* name;
    FixtureDesktop::ElementSpec spec;
    bool sensitive;
};

TEST_F(Readers, SensitiveFields) {
    // The words are matched as substrings and without regard to case, so "typing" and "Spinner"
    // count because they contain "pin". These broad matches are expected results, and narrowing
    // the match to whole words would fail them. Title, description, help and placeholder are
    // searched, but not the value, so text a user has typed doesn't make a field sensitive.
    const SensitiveCase cases[] = {
        {"secure role", {.role = "AXSecureTextField"}, true},
        {"secure subrole only", {.role = "AXTextField", .subrole = "AXSecureTextField"}, true},
        {"PIN in the help", {.role = "AXTextField", .attributes = {{"AXHelp", "Enter your PIN"}}}, true},
        {"typing matches pin", {.role = "AXTextArea", .attributes = {{"AXPlaceholderValue", "Start typing…"}}}, true},
        {"spinner matches pin", {.role = "AXTextArea", .attributes = {{"AXDescription", "Spinner label"}}}, true},
        {"insecure matches secure", {.role = "AXTextArea", .attributes = {{"AXPlaceholderValue", "insecure notes"}}}, true},
        {"Card number title", {.role = "AXTextField", .attributes = {{"AXTitle", "Card number"}}}, true},
        {"cardnumber description", {.role = "AXTextField", .attributes = {{"AXDescription", "cardnumber"}}}, true},
        {"one-time code", {.role = "AXTextField", .attributes = {{"AXPlaceholderValue", "One-Time code"}}}, true},
        {"password only in the value", {.role = "AXTextField", .attributes = {{"AXValue", "my password is"}}}, false},
        {"plain message field", {.role = "AXTextArea", .attributes = {{"AXPlaceholderValue", "Message to Ana"}}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SensitiveGuard::isSensitive(handle(element(c.spec))), c.sensitive) << c.name;
    // An element that refers to nothing is reported as not sensitive.
    EXPECT_FALSE(SensitiveGuard::isSensitive(AXElement()));
}

}  // namespace
}  // namespace scrivlet
