// The field readers on real GTK 3 and Qt 6 programs: the composer search finds and describes the
// focused field (the mail view with its quoted thread too), the password field is sensitive, and
// the labels above the entry come back as the conversation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>

#include "LiveApps.h"
#include "backends/x11/AtspiAccessibility.h"
#include "support/ForwardingAccessibility.h"
#include "apps/TestAppTexts.h"
#include "core/foundation/AppProfiles.h"
#include "desktop/fields/ComposerLocator.h"
#if __has_include("desktop/fields/ContextExtractor.h")
#include "desktop/fields/ContextExtractor.h"
#define HAVE_CONVERSATION_READER 1
#endif
#include "desktop/fields/SensitiveGuard.h"

namespace scrivlet::live {
namespace {

namespace A = platform::AXAttribute;
using platform::AXElement;

std::optional<std::string> role(const AXElement& e) { return accessibility()->string(e, A::role); }

// Gives the element the keyboard focus by clicking its middle.
bool clickInto(const AXElement& e) {
    auto pos = accessibility()->position(e);
    auto size = accessibility()->size(e);
    if (!pos || !size) return false;
    return runTool({"xdotool", "mousemove", "--sync", std::to_string(std::lround(pos->x + size->width / 2)),
                    std::to_string(std::lround(pos->y + size->height / 2)), "click", "1"}) == 0;
}

class LiveFieldReading : public ::testing::TestWithParam<AppKind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(accessibility()->requestTrust());
        app_ = LiveApp::start(GetParam());
        ASSERT_TRUE(app_);
        ASSERT_TRUE(app_->activate());
        ASSERT_TRUE(app_->focused());
    }
    // The mail view, the window's text area.
    std::optional<AXElement> mailView() {
        return findElement(app_->application(), [](const AXElement& el) { return role(el) == "AXTextArea"; });
    }
    // Clicks into the element and waits until the application reports a text area focused.
    bool focus(const AXElement& view) {
        return clickInto(view) && waitUntil(
                                      [&] {
                                          auto f = app_->focused(1);
                                          return f && role(*f) == "AXTextArea";
                                      },
                                      10);
    }
    std::unique_ptr<LiveApp> app_;
};

TEST_P(LiveFieldReading, ComposerSearchFindsAndDescribesTheFocusedEntry) {
    ComposerLocator locator(false);
    auto composer = locator.locate(app_->pid(), AppProfiles::profile(std::nullopt));
    ASSERT_TRUE(composer) << app_->name();
    EXPECT_EQ(composer->role(), "AXTextField");
    EXPECT_EQ(composer->draft, kEntryText);
    EXPECT_EQ(composer->placeholder(), kEntryPlaceholder);

#ifdef HAVE_CONVERSATION_READER
    // The labels above it are the conversation. A busy machine lays out the window late, and a
    // label has no place above the entry before then: read again until every line is there.
    std::string joined;
    auto readsWhole = [&] {
        joined.clear();
        for (const auto& l : ContextExtractor::conversation(*composer, 4000, ContextExtractor::ThreadOrder::fromEnd))
            joined += l + "\n";
        return std::ranges::all_of(kConversation, [&](const char* line) { return joined.find(line) != std::string::npos; });
    };
    waitUntil(readsWhole, 10);
    for (const char* line : kConversation) EXPECT_NE(joined.find(line), std::string::npos) << line << " in\n" << joined;
#endif
}

TEST_P(LiveFieldReading, TheMailViewIsReadWithItsQuotedThread) {
    auto view = mailView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(focus(*view));
    ComposerLocator locator(false);
    auto composer = locator.locate(app_->pid(), AppProfiles::profile("com.apple.mail"));
    ASSERT_TRUE(composer) << app_->name();
    EXPECT_EQ(composer->role(), "AXTextArea");
    EXPECT_NE(composer->draft.find("Thanks, I will send it tomorrow."), std::string::npos) << composer->draft;
    EXPECT_NE(composer->quotedThread.find("Could you send the report?"), std::string::npos) << composer->quotedThread;
}

TEST_P(LiveFieldReading, ThePasswordFieldIsSensitive) {
    auto password = findElement(app_->application(), [](const AXElement& el) { return role(el) == "AXSecureTextField"; });
    ASSERT_TRUE(password);
    EXPECT_TRUE(SensitiveGuard::isSensitive(*password));
    auto entry = app_->focused();
    ASSERT_TRUE(entry);
    EXPECT_FALSE(SensitiveGuard::isSensitive(*entry));
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An application that stopped answering (SIGSTOP): one locate gives up within its whole deadline,
// at the first call that waited out its time-out, and one call within its own.
TEST_P(LiveFieldReading, ALocateOnAStoppedApplicationEndsWithinItsDeadline) {
    const AppProfile profile = AppProfiles::profile(std::nullopt);
    ASSERT_TRUE(ComposerLocator(false).locate(app_->pid(), profile));
    ComposerLocator locator(false);
    app_->pause();
    const auto start = std::chrono::steady_clock::now();
    const auto composer = locator.locate(app_->pid(), profile);
    const double took = secondsSince(start);
    app_->resume();
    EXPECT_FALSE(composer);
    EXPECT_LE(took, 3.0);  // one time-out (2 s), where every call and attempt used to wait one out
    std::cout << app_->name() << ": locate on a stopped application " << took << " s\n";
    // Answering again, it is found again.
    EXPECT_TRUE(waitUntil([&] { return ComposerLocator(false).locate(app_->pid(), profile).has_value(); }, 20));

    // One call that asks the stopped application several things waits out one time-out, not one
    // per thing it asks.
    const AXElement application = app_->application();
    app_->pause();
    const auto callStart = std::chrono::steady_clock::now();
    const auto focused = accessibility()->focusedElement(application);
    const double call = secondsSince(callStart);
    app_->resume();
    EXPECT_FALSE(focused);
    EXPECT_LE(call, 3.0);

    // libatspi gives up on an application after one round of its time-out, or after two when its
    // millisecond clock reads the first as exactly the time-out: a locate and a call end within
    // their deadlines either way, and the application is read again once it answers.
    struct Rounds {
        Rounds() { x11::testing::setLibraryWaitFactor(2); }
        ~Rounds() { x11::testing::setLibraryWaitFactor(1); }
    } twoRounds;
    ASSERT_TRUE(waitUntil([&] { return ComposerLocator(false).locate(app_->pid(), profile).has_value(); }, 20));
    app_->pause();
    const auto longStart = std::chrono::steady_clock::now();
    const auto left = locator.locate(app_->pid(), profile);
    const double longLocate = secondsSince(longStart);
    const auto leftCall = accessibility()->focusedElement(application);
    const double both = secondsSince(longStart);
    app_->resume();
    EXPECT_FALSE(left);
    EXPECT_FALSE(leftCall);
    EXPECT_LE(longLocate, 3.0);
    EXPECT_LE(both - longLocate, 3.0);
    std::cout << app_->name() << ": with two rounds, locate " << longLocate << " s, then a call " << both - longLocate
              << " s\n";
    EXPECT_TRUE(waitUntil([&] { return ComposerLocator(false).locate(app_->pid(), profile).has_value(); }, 20));
}

// Counts the answers that carry a text of at least `whole` bytes: each is one read of the value
// across the bus, whichever call made it.
class ValueReads : public scrivlet::testing::ForwardingAccessibility {
public:
    ValueReads(std::shared_ptr<platform::Accessibility> inner, std::size_t whole)
        : ForwardingAccessibility(std::move(inner)), whole_(whole) {}
    std::optional<std::string> string(const AXElement& e, std::string_view a) override {
        return counted(ForwardingAccessibility::string(e, a));
    }
    std::optional<platform::AXAttributedText> attributedText(const AXElement& e, Range16 r) override {
        auto answer = ForwardingAccessibility::attributedText(e, r);
        if (answer && answer->text.size() >= whole_) ++reads;
        return answer;
    }
    std::optional<std::string> stringForTextMarkerRange(const AXElement& e,
                                                        const platform::AXTextMarkerRange& r) override {
        return counted(ForwardingAccessibility::stringForTextMarkerRange(e, r));
    }
    std::atomic<int> reads{0};

private:
    std::optional<std::string> counted(std::optional<std::string> answer) {
        if (answer && answer->size() >= whole_) ++reads;
        return answer;
    }
    std::size_t whole_;
};

// A long document in the mail view (2 MB: a toolkit lays out 10 MB for half a minute): the composer
// is described with one read of its value, not one per attribute. The reads are counted, not timed:
// a busy machine makes any one read as slow as two.
TEST_P(LiveFieldReading, ALongValueIsReadOnce) {
    auto view = mailView();
    ASSERT_TRUE(view);
    std::string huge;
    while (huge.size() < 2'000'000) huge += "A line of a very long document that nobody will rewrite whole.\n";
    ASSERT_TRUE(focus(*view));
    accessibility()->setMessagingTimeout(*view, platform::Seconds(30));
    ASSERT_TRUE(accessibility()->setValue(*view, huge));
    // The toolkit lays the text out for a while: wait until it answers with all of it.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto value = accessibility()->string(*view, A::value);
            return value && value->size() >= huge.size();
        },
        120))
        << "the view never answered with the whole document";

    const auto backend = accessibility();
    const auto counting = std::make_shared<ValueReads>(backend, huge.size());
    platform::Accessibility::install(counting);
    const auto start = std::chrono::steady_clock::now();
    const auto composer = ComposerLocator(false).locate(app_->pid(), AppProfiles::profile(std::nullopt));
    const double took = secondsSince(start);
    platform::Accessibility::install(backend);
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->draft.size(), huge.size());
    EXPECT_EQ(counting->reads.load(), 1) << "reads of the whole value while the composer was described";
    std::cout << app_->name() << ": locate on a " << huge.size() << "-byte value " << took << " s, "
              << counting->reads.load() << " read(s) of it\n";
}

// An application that registers again with the accessibility bus under a new name, as a browser
// turning its accessibility off and on does: it is found at its live name, never at the one that
// went, and its field is read and written there.
TEST(LiveRegistration, AnApplicationThatRegistersAgainIsReadAndWrittenAtItsNewName) {
    ASSERT_TRUE(accessibility()->requestTrust());
    auto app = LiveApp::start(AppKind::gtk, {.extraArgs = {"--register-again"}});
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->activate());
    ASSERT_TRUE(app->focused());
    const AppProfile profile = AppProfiles::profile(std::nullopt);
    // The locator keeps the field it found, and the backend the application's entry it found.
    ComposerLocator locator(false);
    const auto before = locator.locate(app->pid(), profile);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->draft, kEntryText);
    const AXElement old = app->application();
    ASSERT_TRUE(old);

    app->registerAgain();
    // The name that went answers nothing any more: what follows is read at the new one.
    ASSERT_TRUE(waitUntil([&] { return !accessibility()->focusedElement(old).has_value(); }, 30))
        << "the application never left its first connection";
    std::optional<Composer> after;
    ASSERT_TRUE(waitUntil(
        [&] {
            after = locator.locate(app->pid(), profile);
            return after && after->draft == kEntryRegisteredAgain;
        },
        30))
        << "read after registering again: " << (after ? after->draft : std::string("nothing"));
    // Each look-up from now on finds the live name at once: the application answers for its own
    // window (the focused field alone could be known from the focus events).
    std::optional<AXElement> field;
    for (int i = 0; i < 5; ++i) {
        const AXElement application = accessibility()->application(app->pid());
        ASSERT_TRUE(application);
        const auto window = accessibility()->focusedWindow(application);
        ASSERT_TRUE(window && *window) << "look-up " << i;
        EXPECT_EQ(accessibility()->string(*window, A::title), "Live GTK") << "look-up " << i;
        field = accessibility()->focusedElement(application);
        ASSERT_TRUE(field && *field) << "look-up " << i;
        EXPECT_EQ(accessibility()->string(*field, A::value), kEntryRegisteredAgain) << "look-up " << i;
    }
    const std::string written = "Written after registering again";
    ASSERT_TRUE(accessibility()->setValue(*field, written));
    EXPECT_TRUE(waitUntil([&] { return accessibility()->string(*field, A::value) == written; }, 10));
    const auto read = locator.locate(app->pid(), profile);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->draft, written);
}

INSTANTIATE_TEST_SUITE_P(Apps, LiveFieldReading, ::testing::Values(AppKind::gtk, AppKind::qt),
                         [](const auto& info) { return info.param == AppKind::gtk ? "gtk" : "qt"; });

}  // namespace
}  // namespace scrivlet::live
