// The accessibility backend on real GTK 3 and Qt 6 programs inside a private desktop: roles,
// values, hints, selections in UTF-16 units, value sets, password fields, labels, range bounds,
// links, and the time-out of an application that stopped answering.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "LiveApps.h"
#include "apps/TestAppTexts.h"
#include "platform/PlatformLog.h"
#include "platform/Workspace.h"

namespace scrivlet::live {
namespace {

namespace A = platform::AXAttribute;
using platform::AXElement;

const std::string kEmoji = "\xF0\x9F\x98\x80";

std::optional<std::string> role(const AXElement& e) { return accessibility()->string(e, A::role); }

// The hint text: the first present, non-blank of placeholder, description and title.
std::optional<std::string> hint(const AXElement& e) {
    for (auto a : {A::placeholder, A::description, A::title}) {
        auto v = accessibility()->string(e, a);
        if (v && v->find_first_not_of(" \t\n") != std::string::npos) return v;
    }
    return std::nullopt;
}

class LiveAccessibility : public ::testing::TestWithParam<AppKind> {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(accessibility()->requestTrust());
        gtk_ = LiveApp::start(AppKind::gtk);
        qt_ = LiveApp::start(AppKind::qt);
        ASSERT_TRUE(gtk_ && qt_);
    }
    static void TearDownTestSuite() {
        gtk_.reset();
        qt_.reset();
    }
    LiveApp& app() { return GetParam() == AppKind::gtk ? *gtk_ : *qt_; }
    AXElement entry() {
        // The entry is focused at start; later cases may move the focus, so it is found by role.
        auto root = app().application();
        EXPECT_TRUE(root) << app().name() << " is not on the accessibility bus";
        auto e = findElement(root, [](const AXElement& el) {
            return role(el) == "AXTextField" && accessibility()->string(el, A::value).has_value() &&
                   hint(el) == std::string(kEntryPlaceholder);
        });
        EXPECT_TRUE(e);
        return e.value_or(AXElement());
    }

    static std::unique_ptr<LiveApp> gtk_, qt_;
};
std::unique_ptr<LiveApp> LiveAccessibility::gtk_, LiveAccessibility::qt_;

TEST_P(LiveAccessibility, FocusedEntryRoleValueAndHint) {
    // A toolkit names no focused element in a window without the keyboard focus, and a busy
    // machine may hand the focus over late: the window is brought forward until it has it.
    std::optional<AXElement> focused;
    waitUntil(
        [&] {
            app().activate(2);
            return (focused = app().focused(1)) && role(*focused) == "AXTextField";
        },
        90);
    ASSERT_TRUE(focused) << app().name() << (app().application(1) ? " (on the bus)" : " (not on the bus)");
    EXPECT_EQ(role(*focused), "AXTextField");
    EXPECT_EQ(accessibility()->string(*focused, A::value), kEntryText);
    EXPECT_EQ(hint(*focused), kEntryPlaceholder);
    EXPECT_TRUE(accessibility()->isSettable(*focused, A::value));
    auto pid = accessibility()->pid(*focused);
    EXPECT_EQ(pid, app().pid());
}

TEST_P(LiveAccessibility, EmojiValueAndSelectionInUtf16) {
    AXElement e = entry();
    ASSERT_TRUE(e);
    std::string value = "a" + kEmoji + "b";
    ASSERT_TRUE(accessibility()->setValue(e, value));
    EXPECT_EQ(accessibility()->string(e, A::value), value);
    EXPECT_EQ(accessibility()->numberOfCharacters(e), 4u);
    ASSERT_TRUE(accessibility()->setSelectedRange(e, Range16{3, 1}));
    EXPECT_EQ(accessibility()->selectedRange(e), (Range16{3, 1}));
    EXPECT_EQ(accessibility()->string(e, A::selectedText), "b");
    ASSERT_TRUE(accessibility()->setSelectedRange(e, Range16{1, 2}));
    EXPECT_EQ(accessibility()->string(e, A::selectedText), kEmoji);
    ASSERT_TRUE(accessibility()->setValue(e, kEntryText));
}

TEST_P(LiveAccessibility, PasswordTextIsNeverReturned) {
    auto password = findElement(app().application(), [](const AXElement& el) { return role(el) == "AXSecureTextField"; });
    ASSERT_TRUE(password) << app().name();
    EXPECT_EQ(accessibility()->string(*password, A::value), std::nullopt);
    EXPECT_EQ(accessibility()->string(*password, A::selectedText), std::nullopt);
    EXPECT_EQ(accessibility()->attributedText(*password, Range16{0, 100}), std::nullopt);
    EXPECT_FALSE(accessibility()->isSettable(*password, A::value));
}

TEST_P(LiveAccessibility, ConversationLabelsReadAsStaticText) {
    for (const char* line : kConversation) {
        auto label = findElement(app().application(), [&](const AXElement& el) {
            return role(el) == "AXStaticText" && accessibility()->string(el, A::value) == std::string(line);
        });
        EXPECT_TRUE(label) << line;
    }
}

TEST_P(LiveAccessibility, RangeBoundsLieInsideTheWidget) {
    AXElement e = entry();
    ASSERT_TRUE(e);
    auto pos = accessibility()->position(e);
    auto size = accessibility()->size(e);
    ASSERT_TRUE(pos && size);
    auto bounds = accessibility()->boundsForRange(e, Range16{0, 5});
    ASSERT_TRUE(bounds);
    EXPECT_GE(bounds->x, pos->x);
    EXPECT_GE(bounds->y, pos->y);
    EXPECT_LE(bounds->x + bounds->width, pos->x + size->width);
    EXPECT_LE(bounds->y + bounds->height, pos->y + size->height);
    EXPECT_GT(bounds->width, 0);
    // The caret at the end stands at the right edge of the last character.
    std::size_t n = std::string(kEntryText).size();
    auto last = accessibility()->boundsForRange(e, Range16{n - 1, 1});
    auto caret = accessibility()->boundsForRange(e, Range16{n, 0});
    ASSERT_TRUE(last && caret);
    EXPECT_NEAR(caret->x, last->x + last->width, 1.5);
    EXPECT_GT(caret->height, 0);
}

TEST_P(LiveAccessibility, AStoppedApplicationAnswersAbsentAfterItsTimeout) {
    AXElement e = entry();
    ASSERT_TRUE(e);
    accessibility()->setMessagingTimeout(e, platform::Seconds(2.0));
    app().pause();
    auto start = std::chrono::steady_clock::now();
    auto value = accessibility()->string(e, A::value);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    app().resume();
    EXPECT_EQ(value, std::nullopt);
    EXPECT_LT(took, 6.0);  // bounded by the time-out, not hanging
    // Answers again once it runs.
    EXPECT_TRUE(waitUntil([&] { return accessibility()->string(e, A::value).has_value(); }, 10));
}

TEST_P(LiveAccessibility, ABatchReadsOnTheBackendsThreadAndHandsBackWhatWentWrong) {
    AXElement e = entry();
    ASSERT_TRUE(e);
    std::optional<std::string> value, kind;
    std::thread::id ranOn;
    accessibility()->batch([&] {
        ranOn = std::this_thread::get_id();
        kind = role(e);
        value = accessibility()->string(e, A::value);
    });
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(kind, "AXTextField");
    EXPECT_EQ(value, kEntryText);

    // A call in a batch that waits out its time-out is counted where the batch compares, and by
    // the caller, whose count the batch starts from: a deadline taken before a batch sees it.
    accessibility()->setMessagingTimeout(e, platform::Seconds(0.3));
    app().pause();
    std::uint64_t timedOut = 0, startedFrom = 0;
    const auto callerBefore = platform::Accessibility::timedOutCalls() + 1000;
    platform::Accessibility::setTimedOutCalls(callerBefore);
    accessibility()->batch([&] {
        startedFrom = platform::Accessibility::timedOutCalls();
        value = accessibility()->string(e, A::value);
        timedOut = platform::Accessibility::timedOutCalls() - startedFrom;
    });
    app().resume();
    EXPECT_EQ(value, std::nullopt);
    EXPECT_GE(timedOut, 1u);
    EXPECT_EQ(startedFrom, callerBefore);
    EXPECT_EQ(platform::Accessibility::timedOutCalls(), callerBefore + timedOut);

    EXPECT_THROW(accessibility()->batch([] { throw std::runtime_error("thrown in a batch"); }), std::runtime_error);
    EXPECT_TRUE(waitUntil([&] { return accessibility()->string(e, A::value).has_value(); }, 10));

    // A batch reads a field once, and a write inside it makes the reads after it read afresh.
    const std::string written = "written inside a batch";
    std::optional<std::string> before, after;
    std::optional<Range16> range, selected;
    accessibility()->batch([&] {
        before = accessibility()->string(e, A::value);
        range = accessibility()->selectedRange(e);
        accessibility()->setValue(e, written);
        after = accessibility()->string(e, A::value);
        accessibility()->setSelectedRange(e, Range16{0, 7});
        selected = accessibility()->selectedRange(e);
    });
    accessibility()->setValue(e, kEntryText);
    EXPECT_EQ(before, kEntryText);
    EXPECT_TRUE(range);
    EXPECT_EQ(after, written);
    EXPECT_EQ(selected, (Range16{0, 7}));
}

// The user clicks from one field of the window into another and back: where the layer last saw the
// focus follows them, from the toolkit's own focus events, so a key typed in the other field is
// never taken for one typed in the field that was read.
TEST_P(LiveAccessibility, TheFocusMarkFollowsTheFieldClickedInto) {
    const std::int32_t pid = app().pid();
    auto root = app().application();
    ASSERT_TRUE(root);
    const auto reply = findElement(root, [](const AXElement& el) {
        return accessibility()->string(el, A::value).value_or("").starts_with(std::string(kMailText).substr(0, 12));
    });
    ASSERT_TRUE(reply) << app().name() << ": no mail reply";
    const auto mark = [&](const AXElement& e) -> std::optional<std::uintptr_t> {
        // Clicked and read as a rewrite reads it: the mark is where the focus is seen then.
        if (!clickCentre(e)) return std::nullopt;
        std::optional<std::uintptr_t> seen;
        waitUntil(
            [&] {
                const auto focused = app().focused(1);
                if (!focused || !accessibility()->isEqual(*focused, e)) return false;
                seen = accessibility()->focusMark(pid);
                return seen.has_value();
            },
            30);
        return seen;
    };
    app().activate(10);
    const auto atEntry = mark(entry());
    ASSERT_TRUE(atEntry) << app().name();
    const auto atReply = mark(*reply);
    ASSERT_TRUE(atReply) << app().name();
    EXPECT_NE(*atEntry, *atReply);
    // Only the focus events move it from here: nothing asks the application for its focus.
    ASSERT_TRUE(clickCentre(entry()));
    EXPECT_TRUE(waitUntil([&] { return accessibility()->focusMark(pid) == atEntry; }, 30)) << app().name();
    std::printf("%s: the focus mark went entry → reply → entry\n", app().name());
}

INSTANTIATE_TEST_SUITE_P(Apps, LiveAccessibility, ::testing::Values(AppKind::gtk, AppKind::qt),
                         [](const auto& info) { return info.param == AppKind::gtk ? "gtk" : "qt"; });

// The GTK label's link: its address comes back with the run it covers (Qt's bridge has no
// hypertext; the readers take other paths there).
TEST(LiveAccessibilityGtk, LinkAddressIsRead) {
    ASSERT_TRUE(accessibility()->requestTrust());
    auto gtk = LiveApp::start(AppKind::gtk);
    ASSERT_TRUE(gtk);
    std::optional<platform::AXAttributedText> linked;
    auto label = findElement(gtk->application(), [&](const AXElement& el) {
        if (role(el) != "AXStaticText") return false;
        auto t = accessibility()->attributedText(el, Range16{0, 200});
        if (!t) return false;
        for (const auto& run : t->runs)
            if (run.link) {
                linked = t;
                return true;
            }
        return false;
    });
    ASSERT_TRUE(label && linked);
    bool found = false;
    for (const auto& run : linked->runs) {
        if (!run.link) continue;
        EXPECT_EQ(*run.link, kLinkAddress);
        std::string covered = linked->text.substr(run.range.location, run.range.length);
        EXPECT_EQ(covered, kLinkText);
        found = true;
    }
    EXPECT_TRUE(found);
}

// Started with accessibility off: a Qt program started before the trust request (without the
// variable) stays unseen, the log says why, and one started after it is found.
TEST(LiveAccessibilityOff, QtProgramsStartedBeforeTheSwitchStayUnseen) {
    std::vector<std::string> lines;
    std::mutex mutex;
    platform::setLogSink([&](std::string_view line) {
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
    });
    accessibility();  // installs the backend
    AppOptions plain;
    plain.qtAccessibilityAlwaysOn = false;
    auto before = LiveApp::start(AppKind::qt, plain);
    ASSERT_TRUE(before);
    // Its window is listed, so it has looked for the switch (Qt does so before any window exists).
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& app : platform::Workspace::current()->running())
                if (app.pid == before->pid()) return true;
            return false;
        },
        90))
        << "the Qt program's window did not appear";
    EXPECT_FALSE(accessibility()->isTrusted());
    EXPECT_TRUE(accessibility()->requestTrust());
    auto after = LiveApp::start(AppKind::qt, plain);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->application(60)) << "a Qt program started after the switch is on the bus";
    EXPECT_FALSE(before->application(3)) << "a Qt program started before the switch stays off the bus";
    platform::setLogSink({});
    bool said = false;
    for (const auto& l : lines) said = said || l.find("must be restarted to be read") != std::string::npos;
    EXPECT_TRUE(said);
}

}  // namespace
}  // namespace scrivlet::live
