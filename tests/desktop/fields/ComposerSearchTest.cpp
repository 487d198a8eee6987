// Finding the composer: the cache, the focused element, the bounded scored search, the nudge and
// its retries, on fixture applications with virtual time.
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/AppProfiles.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"
#include "FieldTestSupport.h"

namespace scrivlet {
namespace {

using namespace platform;
using scrivlet::Range16;
using scrivlet::Rect;
using fixture::ElementId;

constexpr std::int32_t kApp = 101;

// Shared setting: one frontmost application with a single window, "General", and one locator that
// lives for the whole test. What the locator remembers, its cached field and the nudge already
// spent, carries over from one call to the next inside a test; a test that needs a clean state
// builds a locator of its own.
class Search : public testing::FieldTest {
protected:
    Search() {
        desktop.addApp({kApp, "com.example.chat", "Chat"});
        window = desktop.addWindow(kApp, {.title = "General"});
        desktop.setFrontmost(kApp);
    }
    // Seconds on the fixture's clock, which moves by waits and call costs and not by the machine's
    // speed, so tests can compare it to within 1e-6.
    double elapsed(MonoTime since) const { return std::chrono::duration<double>(now() - since).count(); }
    std::string draftOf(const std::optional<Composer>& c) const { return c ? c->draft : "<none>"; }

    ComposerLocator locator{false};
    AppProfile chat = testing::testProfile("com.example.chat");
    ElementId window = 0;
};

TEST_F(Search, ATreeThatAppearsOnlyAfterTheNudgeIsFoundOnTheFirstRetryAfterIt) {
    desktop.focus(desktop.addTextField(window, {.text = "hello there"}));
    // The field is focused from the start, but the tree stays hidden until the nudge, so the
    // ordinary attempts must come up empty first.
    desktop.setTreeAfterNudge(kApp, true);
    const auto start = now();
    auto c = locator.locate(kApp, chat);
    EXPECT_EQ(draftOf(c), "hello there");
    // 0.24 s is what the three attempts before the nudge cost, 0.15 s the wait to the first retry
    // after it: 0.39 s in all. A locator that waited out all its retries would take 1.14 s.
    EXPECT_NEAR(elapsed(start), 0.24 + 0.15, 1e-6);
    EXPECT_TRUE(logged("  no composer found — enabling accessibility mode for this app and retrying"));
    EXPECT_TRUE(logged("  composer found 150ms after the nudge"));
    EXPECT_EQ(desktop.requests(), std::vector<std::string>{"switch manual on for 101"});
}

TEST_F(Search, AProcessIsNudgedOncePerLocator) {
    desktop.setTreeAfterNudge(kApp, true);
    desktop.setSwitchStatus(kApp, -25204, 0);  // the application refuses the switch: never a tree
    auto start = now();
    EXPECT_FALSE(locator.locate(kApp, chat));
    EXPECT_NEAR(elapsed(start), 0.24 + 0.9, 1e-6);
    EXPECT_TRUE(logged("  still no composer 900ms after the nudge"));

    start = now();
    EXPECT_FALSE(locator.locate(kApp, chat));
    EXPECT_NEAR(elapsed(start), 0.24, 1e-6);  // three attempts, no second nudge
    // The refused request still counts as this process's nudge: the locator remembers having
    // asked, not having succeeded.
    EXPECT_EQ(desktop.requests().size(), 1u);

    ComposerLocator other(false);  // another locator nudges on its own
    other.locate(kApp, chat);
    EXPECT_EQ(desktop.requests().size(), 2u);
}

TEST_F(Search, AnApplicationThatNeedsNoNudgeIsNeverNudged) {
    const auto start = now();
    // The profile passed in decides, not the application's own identifier: process 101 is
    // registered as com.example.chat, yet the log names com.apple.mail.
    EXPECT_FALSE(locator.locate(kApp, testing::testProfile("com.apple.mail", RewriteMode::email)));
    EXPECT_NEAR(elapsed(start), 0.24, 1e-6);
    EXPECT_TRUE(logged("  no composer found — not nudging com.apple.mail (measured: doesn't need it)"));
    EXPECT_TRUE(desktop.requests().empty());
}

TEST_F(Search, ACachedElementInAWindowThatLostFocusIsDropped) {
    // Two windows with one title share a cache entry.
    const ElementId first = desktop.addTextField(window, {.text = "in the first window"});
    const ElementId second = desktop.addTextField(desktop.addWindow(kApp, {.title = "General"}), {.text = "in the second"});
    desktop.focus(first);
    EXPECT_EQ(draftOf(locator.attemptLocate(kApp, chat)), "in the first window");
    // The first field is still alive and still holds its text, so reading it again would succeed;
    // the focus its window lost is the sign that the cache entry is stale.
    desktop.focus(second);
    EXPECT_EQ(draftOf(locator.attemptLocate(kApp, chat)), "in the second");
}

TEST_F(Search, ACachedFieldThatWasClearedIsFoundAgain) {
    const ElementId field = desktop.addTextField(window, {.text = "draft"});
    desktop.focus(field);
    EXPECT_EQ(draftOf(locator.attemptLocate(kApp, chat)), "draft");
    // The element stays the same and keeps the focus; just its text goes. The answer must still be
    // this field, reported as empty, and not "no composer".
    desktop.setText(field, "");
    auto c = locator.attemptLocate(kApp, chat);  // the search finds the (now empty) text area
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isEmpty);
}

TEST_F(Search, AFocusedWebAreaIsAcceptedUpTo2000Characters) {
    // The limit is inclusive: 2000 characters pass, 2001 do not. Each length gets a new locator,
    // so the second pass cannot be answered from the first one's cache.
    for (std::size_t length : {2000u, 2001u}) {
        ComposerLocator fresh(false);
        // No title, placeholder or description, hence no composer hint: the length alone decides.
        const ElementId area = desktop.addElement(
            window, {.role = "AXWebArea", .attributes = {{"AXValue", std::string(length, 'a')}}, .settable = {"AXValue"}});
        desktop.focus(area);
        auto c = fresh.attemptLocate(kApp, chat);
        if (length == 2000) {
            ASSERT_TRUE(c);
            EXPECT_EQ(c->draft.size(), 2000u);
            EXPECT_TRUE(logged("  accepting focused AXWebArea with no matching hint (2000 chars)"));
        } else {
            EXPECT_FALSE(c);  // and the search wants a hint from a web area
            EXPECT_TRUE(logged("  focused AXWebArea holds 2001 chars — too large to treat as a composer"));
        }
        desktop.destroy(area);
    }
}

TEST_F(Search, AFocusedEditableElementIsTheComposerWhateverItsRole) {
    // A web page's editable section: a group whose value cannot be set, beside a textarea of the
    // same window that the search would otherwise score higher.
    struct Case {
        const char* name;
        std::string role;
        bool editable;
        std::string text;
        std::string draft;  // of the composer located
    };
    // The last case is the control: a focused group without the editable state is passed over, and
    // the search falls back to the textarea.
    const Case cases[] = {
        {"an editable section", "AXGroup", true, "my contenteditable draft", "my contenteditable draft"},
        {"an empty editable section", "AXGroup", true, "", ""},
        {"an editable web area", "AXWebArea", true, "typed in the page", "typed in the page"},
        {"a group that takes no text", "AXGroup", false, "a static heading", "the unfocused textarea"},
    };
    for (const auto& c : cases) {
        ComposerLocator fresh(false);
        const ElementId other = desktop.addTextField(window, {.text = "the unfocused textarea", .placeholder = "Message"});
        // The value cannot be set, so it is the editable state that has to qualify the element.
        const ElementId section =
            desktop.addTextField(window, {.role = c.role, .text = c.text, .valueSettable = false, .editable = c.editable});
        desktop.focus(section);
        auto found = fresh.locate(kApp, chat);
        EXPECT_EQ(draftOf(found), c.draft) << c.name;
        // In the control case the composer found is the textarea, so the checks on the section do
        // not apply to it.
        if (found && c.editable) {
            EXPECT_EQ(found->isEmpty, c.text.empty()) << c.name;
            EXPECT_EQ(ComposerLocator::explain(handle(section), chat), c.role + ": accepted (editable state)") << c.name;
        }
        desktop.destroy(section);
        desktop.destroy(other);
    }
}

// The caret in editable text of a role no reader knows (a toolkit's heading, say): the field is
// refused with a message, and the textarea beside it is never taken in its place.
TEST_F(Search, FocusedEditableTextOfAnUnknownRoleIsRefusedNotReplaced) {
    desktop.addTextField(window, {.text = "the unfocused textarea", .placeholder = "Message"});
    const ElementId heading = desktop.addTextField(window, {.role = "", .text = "release notes", .editable = true});
    desktop.focus(heading);
    const auto found = locator.locate(kApp, chat);
    // A refusal comes back as a composer, not as an absent result: unreadable is set, the draft is
    // empty and the message travels in refusal. Code that uses the draft has to look at unreadable
    // first.
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->unreadable);
    EXPECT_EQ(found->draft, "");
    EXPECT_EQ(found->refusal, "The caret is in a kind of text this program cannot read yet, so nothing was changed.");
}

TEST_F(Search, TheCachedFieldGivesWayToTheEditableElementThatTookTheFocus) {
    const ElementId textarea = desktop.addTextField(window, {.text = "rewritten before", .editable = true});
    const ElementId section =
        desktop.addTextField(window, {.role = "AXGroup", .text = "typed in the page", .valueSettable = false, .editable = true});
    desktop.focus(textarea);
    EXPECT_EQ(draftOf(locator.locate(kApp, chat)), "rewritten before");
    // Both fields are in one window here, so a check of the window's focus would not notice the
    // change: the cached field, alive and filled, has to yield to the focused element itself.
    desktop.focus(section);
    EXPECT_EQ(draftOf(locator.locate(kApp, chat)), "typed in the page");
}

TEST_F(Search, AValueOfOnlyEmbeddedObjectsIsNeverTakenForTheDraft) {
    // A mail body whose value holds one object replacement character per paragraph.
    auto mail = testing::testProfile("com.example.mail", RewriteMode::email);
    struct Case {
        const char* name;
        std::string value;
        const char* childRole;  // of the two paragraphs under the body
        std::string draft;
        ReadStrategy strategy;
        bool unreadable;
        bool childrenShowText = true;
    };
    // In the first two cases the value is nothing but object characters and white space, so the
    // draft is put together from the paragraphs, one line each. In the third the paragraphs give
    // nothing either: the strategy stays axValue and the composer is unreadable. In the fourth the
    // value has real words and is used itself, less the object character and the line break before
    // it, which leaves "Bruno"; the paragraphs' text is ignored.
    const Case cases[] = {
        {"read from its static text", "\uFFFC\n\uFFFC", "AXStaticText", "Hi Ana,\nsee you at noon", ReadStrategy::descendantText,
         false},
        {"read from its paragraphs", "\uFFFC \uFFFC\n", "AXTextField", "Hi Ana,\nsee you at noon",
         ReadStrategy::descendantText, false},
        {"nothing readable under it", "\uFFFC \uFFFC\n", "AXTextField", "", ReadStrategy::axValue, true, false},
        // The image is an object of the mail, never a character of the draft.
        {"text beside an inline image", "Bruno\n\uFFFC", "AXStaticText", "Bruno", ReadStrategy::axValue, false},
    };
    for (const auto& c : cases) {
        ComposerLocator fresh(false);
        // The subject line is the wrong answer a search of this window could give; the identity
        // check below rules it out.
        const ElementId subject = desktop.addTextField(window, {.role = "AXTextField", .text = "Lunch", .placeholder = "Subject"});
        const ElementId body = desktop.addTextField(window, {.text = c.value, .editable = true});
        for (const char* line : {"Hi Ana,", "see you at noon"}) {
            fixture::FixtureDesktop::ElementSpec spec{.role = c.childRole};
            if (c.childrenShowText) spec.attributes["AXValue"] = line;
            desktop.addElement(body, spec);
        }
        desktop.focus(body);
        auto found = fresh.locate(kApp, mail);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(desktop.idOf(elementOf(*found)), body) << c.name;
        EXPECT_EQ(found->draft, c.draft) << c.name;
        EXPECT_EQ(found->readStrategy(), c.strategy) << c.name;
        EXPECT_EQ(found->unreadable, c.unreadable) << c.name;
        // An unreadable body reports itself empty too, so isEmpty alone does not tell a blank mail
        // from one that could not be read.
        EXPECT_EQ(found->isEmpty, c.draft.empty()) << c.name;
        if (c.unreadable) { EXPECT_EQ(found->originalFullValue, "") << c.name; }
        desktop.destroy(body);
        desktop.destroy(subject);
    }
}

TEST_F(Search, TheSearchScoresCandidates) {
    using ElementSpec = fixture::FixtureDesktop::ElementSpec;
    struct Case {
        const char* name;
        std::vector<ElementSpec> fields;  // under one group, in walk order
        std::string expected;             // the title of the chosen field
    };
    // The fields all have an empty value, so their drafts cannot tell them apart; the title
    // identifies the one chosen.
    auto area = [](std::string title, std::map<std::string, std::string> more = {}) {
        more["AXTitle"] = title;
        more["AXValue"] = "";
        return ElementSpec{.role = "AXTextArea", .attributes = more, .settable = {"AXValue"}};
    };
    // Except in the tie, the field that must win comes second, so a search that simply took the
    // first text area would fail.
    const Case cases[] = {
        {"a built-in decoy loses even with a composer hint",
         {area("x", {{"AXPlaceholderValue", "Search or enter a message"}}), area("plain")},
         "plain"},
        {"equal scores keep the first", {area("one"), area("two")}, "one"},
        {"a composer hint wins", {area("plain"), area("x", {{"AXPlaceholderValue", "Message #general"}})}, "x"},
        {"the profile's decoy is no candidate", {area("search box", {{"AXDescription", "Search"}}), area("plain")}, "plain"},
        {"a sensitive field is never chosen", {area("p", {{"AXPlaceholderValue", "Message password"}}), area("plain")},
         "plain"},
    };
    for (const auto& c : cases) {
        const auto w = desktop.addWindow(kApp, {.title = c.name});
        const auto group = desktop.addElement(w, {.role = "AXGroup"});
        for (const auto& f : c.fields) desktop.addElement(group, f);
        // The focus goes to the window itself: a focused field would be accepted before the scores
        // came into play.
        desktop.focus(w);
        ComposerLocator fresh(false);
        auto found = fresh.attemptLocate(kApp, chat);
        ASSERT_TRUE(found) << c.name;
        auto ref = std::dynamic_pointer_cast<AXRef>(found->ref());
        ASSERT_TRUE(ref) << c.name;
        EXPECT_EQ(AX::string(ref->element, "AXTitle"), c.expected) << c.name;
        desktop.destroy(w);
    }
}

// A tree of `count` groups under one window, five per level; a text area among the first nodes.
void bigTree(fixture::FixtureDesktop& desktop, ElementId window, int count) {
    desktop.addElement(window, {.role = "AXTextArea", .attributes = {{"AXValue", "early"}}, .settable = {"AXValue"}});
    std::vector<ElementId> level{desktop.addElement(window, {.role = "AXGroup"})};
    // The first group counts, hence 1. With a count of 7 the next level brings the total to 6 and
    // the one after adds a single group: the inner bound stops in the middle of a level, so the
    // count is met exactly.
    int made = 1;
    while (made < count) {
        std::vector<ElementId> next;
        for (ElementId parent : level)
            for (int i = 0; i < 5 && made < count; ++i, ++made) next.push_back(desktop.addElement(parent, {.role = "AXGroup"}));
        level = std::move(next);
    }
}

TEST_F(Search, ASlowLargeTreeStopsAtTheDeadlineWithNothing) {
    // At one call per node, 10,000 nodes would take 5 s, far beyond the 1.5 s a search may last.
    bigTree(desktop, window, 10'000);
    desktop.setCallCost(Seconds(0.0005));
    const auto start = now();
    // The early text area does not help here: a search cut off by time returns nothing, whereas
    // one that spends its node budget returns its best candidate.
    EXPECT_FALSE(locator.attemptLocate(kApp, chat));
    // Fifty nodes cost 0.025 s for each call made per node, so the 0.2 s of slack covers up to
    // eight calls per node between two looks at the clock.
    EXPECT_LT(elapsed(start), 1.7);  // the clock is read every 50 nodes
    EXPECT_GT(elapsed(start), 1.5);
    EXPECT_TRUE(logged("  composer search stopped after 1.5s, "));
    EXPECT_TRUE(logged(" nodes in: too large a tree to walk"));
    EXPECT_NE(Trail::text().find("search: stopped at "), std::string::npos);
    EXPECT_NE(Trail::text().find(" nodes, over 1.5s"), std::string::npos);
}

// A whole locate, its retries and the nudge's included, ends by one deadline of 2.4 s, and at the
// first call that waits out its time-out: an application that stopped answering costs one time-out,
// not one per call and attempt.
TEST_F(Search, OneLocateEndsByItsWholeDeadlineAndAtTheFirstTimedOutCall) {
    desktop.addApp({102, "com.example.stopped", "Stopped"});
    desktop.focus(desktop.addTextField(desktop.addWindow(102, {.title = "Draft"}), {.text = "never read"}));
    desktop.setHung(102, true);
    desktop.addApp({103, "com.example.huge", "Huge"});
    bigTree(desktop, desktop.addWindow(103, {.title = "Everything"}), 10'000);
    desktop.setCallCost(Seconds(0.0005));
    struct Case {
        std::int32_t pid;
        double least, most;
        const char* line;
    };
    // The hung application may cost one time-out of 2 s; a second would bring it to about 4 s. In
    // the huge one a single attempt already lasts about 1.5 s, so the next has to be cut short at
    // 2.4 s instead of running its full time to about 3 s.
    for (const Case& c : {Case{102, 2.0, 2.0 + 1e-6, "  composer search stopped: the application did not answer within its time-out"},
                          Case{103, 2.4, 2.41, "  composer search stopped: no composer within 2.4s"}}) {
        const auto start = now();
        EXPECT_FALSE(locator.locate(c.pid, testing::testProfile("com.example.app")));
        EXPECT_GE(elapsed(start), c.least) << c.pid;
        EXPECT_LE(elapsed(start), c.most) << c.pid;
        EXPECT_TRUE(logged(c.line)) << c.pid << "\n" << log();
    }
}

TEST_F(Search, ATreeThatSpendsTheNodeBudgetGivesItsBestCandidate) {
    // No call cost is set, so the clock does not move during the walk and the node budget, not the
    // deadline, is what ends it.
    bigTree(desktop, window, 7000);
    auto c = locator.attemptLocate(kApp, chat);
    EXPECT_EQ(draftOf(c), "early");
    EXPECT_FALSE(logged("composer search stopped"));
}

TEST_F(Search, FocusedWindowRect) {
    // A window one unit high is no usable rectangle, so the result is empty although the window
    // has the focus.
    desktop.focus(desktop.addTextField(desktop.addWindow(kApp, {.title = "Thin", .frame = {10, 20, 300, 1}}), {.text = "x"}));
    EXPECT_FALSE(ComposerLocator::focusedWindowRect(kApp));
    desktop.focus(desktop.addTextField(window, {.text = "x"}));
    // The vertical position is turned round to count from the bottom of a screen 900 high: a top
    // edge at 100 and a height of 600 give 900 - 100 - 600 = 200.
    EXPECT_EQ(ComposerLocator::focusedWindowRect(kApp), (Rect{100, 900 - 100 - 600, 800, 600}));
    EXPECT_FALSE(ComposerLocator::focusedWindowRect(999));
}

}  // namespace
}  // namespace scrivlet
