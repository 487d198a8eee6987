// The onboarding seam on the fixture desktop: the pages it opens name the trigger the shell listens
// for, read again by every opening.
#include <gtest/gtest.h>

#include <QApplication>
#include <optional>
#include <string>

#include "desktop/app/OnboardingSeam.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/onboarding/StagePage.h"
#include "desktop/windows/onboarding/TryPage.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::app {
namespace {

using Trigger = HotkeyMonitor::Trigger;

std::string text(const kit::WrappingLabel& label) { return label.fullText().toStdString(); }

class OnboardingSeamTest : public ::testing::Test {
protected:
    OnboardingSeamTest() : desktop(env.clockPtr()) { desktop.install(); }
    // Any delete still queued by deleteLater runs here, while the fixture desktop still exists,
    // because members are destroyed only after this body.
    ~OnboardingSeamTest() override { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared before desktop, whose initialiser takes this environment's clock.
    platform::fixture::FixtureEnvironment env;
    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureDesktop desktop;
};

TEST_F(OnboardingSeamTest, ThePagesNameTheShellsTriggerAsItIsAtEachOpening) {
    std::optional<Trigger> shell;  // none: the monitor does not exist yet
    // The lambda captures shell by reference and this one seam serves all four cases, so a trigger
    // remembered from the first opening would fail at the second.
    OnboardingSeam seam([] {}, [&] { return shell; });
    struct Case {
        std::optional<Trigger> trigger;
        const char* key;
    };
    // With no monitor the pages fall back to Right Ctrl, the same key doubleFn gives. The doubleFn
    // case follows Left Ctrl, so its Right Ctrl can't be left over from the opening before.
    for (const Case& c : {Case{std::nullopt, "Right Ctrl"}, Case{Trigger::doubleRightOption, "Right Alt"},
                          Case{Trigger::doubleLeftCommand, "Left Ctrl"}, Case{Trigger::doubleFn, "Right Ctrl"}}) {
        SCOPED_TRACE(c.key);
        shell = c.trigger;
        seam.show();
        auto& window = seam.window();
        ASSERT_TRUE(window.tryPage());
        EXPECT_NE(text(window.tryPage()->bodyLabel()).find(std::string("double-tap ") + c.key + " without leaving"),
                  std::string::npos)
            << text(window.tryPage()->bodyLabel());
        auto* gesture = dynamic_cast<onboarding::StagePage*>(window.pages().front());
        ASSERT_TRUE(gesture);
        EXPECT_EQ(text(gesture->headlineLabel()), std::string("Double-tap the ") + c.key + " key.");
        // Closing makes the next show() a new opening, which has to ask for the trigger again.
        seam.close();
    }
}

}  // namespace
}  // namespace scrivlet::app
