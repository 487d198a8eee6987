// Reading the conversation around a composer: which level of the tree is kept, which end of a
// long thread, what is never read (the composer itself, a sensitive neighbour), and the bounds in
// nodes, levels and virtual time.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/text/Strings.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ContextExtractor.h"
#include "FieldTestSupport.h"
#include "support/ForwardingAccessibility.h"

namespace scrivlet {
namespace {

namespace fixture = platform::fixture;

using ContextExtractor::ThreadOrder;
using fixture::ElementId;

// Builds small trees around a composer and reads them back through ContextExtractor. No locator
// takes part: the composer is made straight from an element's handle, so these tests depend on the
// shape of the tree and not on how a field is found.
class Conversation : public testing::FieldTest {
protected:
    Conversation() {
        desktop.addApp({kApp, "com.example.chat", "Chat"});
        window = desktop.addWindow(kApp, {.title = "General"});
    }
    ElementId text(ElementId parent, const std::string& value, std::string role = "AXStaticText") {
        return desktop.addElement(parent, {.role = std::move(role), .attributes = {{"AXValue", value}}});
    }
    ElementId group(ElementId parent) { return desktop.addElement(parent, {}); }
    Composer composerOf(ElementId field) {
        return Composer(std::make_shared<AXRef>(handle(field)), "AXTextArea", std::nullopt);
    }
    // The defaults are generous enough that short trees are read to their end; tests of the size
    // limit or the order pass their own values.
    std::vector<std::string> read(ElementId field, std::size_t maxChars = 2500, ThreadOrder order = ThreadOrder::fromEnd) {
        return ContextExtractor::conversation(composerOf(field), maxChars, order);
    }
    // Adding 100 keeps the number at three digits for the up to 200 messages used here, so each is
    // exactly 58 characters long and the size limits can be worked out.
    static std::string message(int i) {
        return "Message " + std::to_string(100 + i) + " of the thread says something fairly long here.";
    }

    static constexpr std::int32_t kApp = 101;
    ElementId window = 0;
};

TEST_F(Conversation, TheComposersOwnTextNeverAppears) {
    const auto pane = group(window);
    text(pane, "Are we still on for Friday?");
    text(pane, "Yes, see you then.", "AXHeading");
    const auto composer = desktop.addTextField(pane, {.text = "my own draft text"});
    text(composer, "a child of the composer");  // under the composer: not read either
    EXPECT_EQ(read(composer), (std::vector<std::string>{"Are we still on for Friday?", "Yes, see you then."}));
}

TEST_F(Conversation, ALongThreadKeepsItsNewestOrItsTopInReadingOrder) {
    const auto pane = group(window);
    for (int i = 1; i <= 10; ++i) text(pane, message(i));
    const auto composer = desktop.addTextField(pane, {.text = "draft"});
    // Each message is 58 characters: the third reaches 120 and ends the walk.
    EXPECT_EQ(read(composer, 120, ThreadOrder::fromEnd), (std::vector<std::string>{message(8), message(9), message(10)}));
    EXPECT_EQ(read(composer, 120, ThreadOrder::topDown), (std::vector<std::string>{message(1), message(2), message(3)}));
}

TEST_F(Conversation, TheRichestLevelWinsAndARichLevelEndsTheClimb) {
    const auto outer = group(window);
    text(outer, "Text of the level above the composer box.");
    const auto box = group(outer);
    const auto composer = desktop.addTextField(box, {.text = "draft"});
    const auto near = text(box, std::string(300, 'a'));
    // The outer level holds its own line as well as the 300 characters of the box, so it is the
    // richer of the two.
    auto joined = text::join(read(composer), "|");
    EXPECT_NE(joined.find("level above"), std::string::npos) << "300 characters: the climb goes on and the richer level wins";

    // The 300 characters have to go first, or the box would hold 701 and the second half would not
    // test a level just over the threshold.
    desktop.destroy(near);
    text(box, std::string(401, 'b'));
    joined = text::join(read(composer), "|");
    EXPECT_EQ(joined, std::string(401, 'b')) << "401 characters: the level above is not read";
}

TEST_F(Conversation, WhatIsDroppedOrHidden) {
    const auto pane = group(window);
    // An empty static text does not fall back on its title, whereas the link below is read by its
    // title.
    desktop.addElement(pane, {.role = "AXStaticText", .attributes = {{"AXValue", ""}, {"AXTitle", "A hidden title"}}});
    desktop.addElement(pane, {.role = "AXLink", .attributes = {{"AXTitle", "A link's title."}}});
    // A group's own value is ignored because of its role, even though it is a full sentence.
    desktop.addElement(pane, {.role = "AXGroup", .attributes = {{"AXValue", "Not a text role"}}});
    // Too short to count as a line of conversation, so it is missing from the expected result.
    text(pane, "ok");
    // Surrounding spaces are trimmed before texts are compared, so this and the next count as one
    // and appear once.
    text(pane, " Said twice. ");
    text(pane, "Said twice.");
    const auto composer = desktop.addTextField(pane, {.text = "draft"});
    EXPECT_EQ(read(composer, 2500, ThreadOrder::topDown), (std::vector<std::string>{"A link's title.", "Said twice."}));
}

TEST_F(Conversation, OnlyEightAncestorsAreRead) {
    std::vector<ElementId> chain{window};
    // Built from the outside in: number 10 lies directly under the window and number 1 is the
    // composer's parent, so each number is the distance from the composer. The lines are short,
    // under 200 characters together, so it is the count of levels and not the amount of text that
    // ends the climb.
    for (int i = 10; i >= 1; --i) {
        chain.push_back(group(chain.back()));
        text(chain.back(), "Ancestor " + std::to_string(i) + " speaks.");
    }
    const auto composer = desktop.addTextField(chain.back(), {.text = "draft"});
    const auto joined = text::join(read(composer), "|");
    EXPECT_NE(joined.find("Ancestor 8 speaks."), std::string::npos);
    EXPECT_EQ(joined.find("Ancestor 9 speaks."), std::string::npos);
}

// The fixture's accessibility noting whose children and whose values were read.
class ReadsNoted final : public testing::ForwardingAccessibility {
public:
    using ForwardingAccessibility::ForwardingAccessibility;
    std::vector<AXElement> listed, valued;
    std::vector<AXElement> children(const AXElement& e) override {
        listed.push_back(e);
        return inner_->children(e);
    }
    std::optional<std::string> string(const AXElement& e, std::string_view a) override {
        // Just reads of the value are noted; other attributes, such as the role, may be asked for
        // more than once.
        if (a == platform::AXAttribute::value) valued.push_back(e);
        return inner_->string(e, a);
    }
    // Counts pairs, not elements: one element read three times gives 3. The comparison goes
    // through isEqual because two handles can stand for the same element.
    int repeats(const std::vector<AXElement>& read) {
        int n = 0;
        for (std::size_t i = 0; i < read.size(); ++i)
            for (std::size_t j = i + 1; j < read.size(); ++j) n += inner_->isEqual(read[i], read[j]);
        return n;
    }
};

// Each level of the climb walks the level below it again: what was read there is not read twice,
// and the levels come out as a walk of each would have them, in either order.
TEST_F(Conversation, AClimbReadsEachElementOnce) {
    const auto top = group(window);
    text(top, "One at the top.");
    const auto middle = group(top);
    text(middle, "Two below it.");
    const auto near = group(middle);
    text(near, "Three near the field.");
    const auto composer = desktop.addTextField(near, {.text = "draft"});
    for (auto order : {ThreadOrder::topDown, ThreadOrder::fromEnd}) {
        // A new wrapper for each order, installed before the read, so the counts start at zero.
        // The fixture's own accessibility is put back at the end of the pass.
        auto noted = std::make_shared<ReadsNoted>(desktop.accessibility());
        platform::Accessibility::install(noted);
        EXPECT_EQ(text::join(read(composer, 2500, order), "|"), "One at the top.|Two below it.|Three near the field.");
        // The composer is not among them: its children are not even listed.
        EXPECT_EQ(noted->listed.size(), 7u);  // the window, three groups, three texts
        EXPECT_EQ(noted->repeats(noted->listed), 0);
        EXPECT_EQ(noted->repeats(noted->valued), 0);
        desktop.install();
    }
}

TEST_F(Conversation, TheDeadlineEndsTheWalkWithWhatWasKept) {
    const auto pane = group(window);
    for (int i = 1; i <= 200; ++i) text(pane, message(i));
    const auto composer = desktop.addTextField(pane, {.text = "draft"});
    desktop.setCallCost(platform::Seconds(0.001));
    const auto start = now();
    // The 200 messages have 11,600 characters, so a limit of a million cannot end the walk. At 1
    // ms a call, reading them all would take at least 0.2 s, more than the 0.16 s allowed below;
    // time must stop it, and the lines read so far are returned.
    const auto lines = read(composer, 1'000'000, ThreadOrder::topDown);
    const double took = std::chrono::duration<double>(now() - start).count();
    EXPECT_FALSE(lines.empty());
    EXPECT_LT(lines.size(), 200u);
    EXPECT_EQ(lines.front(), message(1));
    EXPECT_LT(took, 0.16);
}

// Two applications side by side under the desktop's element: a sparse window lets the climb go on,
// and it ends at the composer's window, so the other application's text is never read and the read
// costs a small part of its deadline.
TEST_F(Conversation, TheClimbEndsAtTheComposersWindowAndNeverReadsAnotherApplication) {
    desktop.addDesktopElement();
    desktop.addApp({202, "com.example.mail", "Mail"});
    text(desktop.addWindow(202, {.title = "Inbox"}), "The other application's mail about the merger.");
    const auto pane = group(window);
    text(pane, "A short line.");
    text(window, "The window's own heading.", "AXHeading");
    const auto composer = desktop.addTextField(pane, {.text = "draft"});
    desktop.setCallCost(platform::Seconds(0.0001));
    const auto start = now();
    const auto joined = text::join(read(composer, 2500, ThreadOrder::topDown), "|");
    const double took = std::chrono::duration<double>(now() - start).count();
    EXPECT_EQ(joined, "A short line.|The window's own heading.");
    // At 0.0001 s a call this leaves room for fewer than 100 calls.
    EXPECT_LT(took, 0.01);
}

TEST_F(Conversation, ASensitiveNeighbourIsNotRead) {
    const auto pane = group(window);
    // Words about a card number in a plain message do not make it sensitive; the fields below are
    // judged by their own placeholders.
    text(pane, "Bob is typing a card number for the order.");
    desktop.addTextField(pane, {.role = "AXTextField", .text = "4242 4242 4242 4242", .placeholder = "Card number"});
    const auto code = desktop.addTextField(pane, {.role = "AXTextArea", .text = "918273", .placeholder = "One-time code"});
    // Leaving out a sensitive field leaves out what lies under it too.
    text(code, "Text under the code field.");
    // An ordinary text field beside the composer is read like any other text, which shows that the
    // two above are dropped for being sensitive and not for their role.
    desktop.addTextField(pane, {.role = "AXTextField", .text = "Lunch plans for Friday"});
    const auto composer = desktop.addTextField(pane, {.text = "draft"});
    EXPECT_EQ(read(composer, 2500, ThreadOrder::topDown),
              (std::vector<std::string>{"Bob is typing a card number for the order.", "Lunch plans for Friday"}));
}

TEST_F(Conversation, NothingWithoutAnAncestorOrAnAccessibilityElement) {
    // The application's own element stands in for a field here: nothing lies above it, so there is
    // no level to read.
    const auto lone = desktop.addApp({202, "com.example.lone", "Lone"});
    EXPECT_TRUE(read(lone).empty());
    // A reference of another kind than AXRef has no accessibility element to climb from; the
    // result is empty, not an error.
    struct Other final : ElementRef {};
    EXPECT_TRUE(ContextExtractor::conversation(Composer(std::make_shared<Other>(), "AXTextArea", std::nullopt), 2500,
                                               ThreadOrder::fromEnd)
                    .empty());
}

}  // namespace
}  // namespace scrivlet
