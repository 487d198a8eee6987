// The sign-in window in the running program on a private desktop: `scrivlet` without a mode on a
// fresh home, against the service stand-in, with a test browser (the http handler xdg-mime names, that
// fills the stand-in's sign-in form with an address and follows its redirect to the program's
// loopback listener). The gate shows the real window at launch; its button, pressed at the place
// the accessibility tree gives, signs in; the window says so, closes and hands over. A second copy
// then brings up the main window, whose sidebar shows the address and "Log out", which signs out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "KeyboardWalk.h"
#include "LiveApps.h"
#include "ProgramRun.h"
#include "ServiceFixture.h"
#include "core/account/DeviceID.h"
#include "core/account/SignInTexts.h"
#include "platform/Accessibility.h"
#include "backends/x11/SecretServiceStore.h"

namespace scrivlet::live {
namespace {

const std::string kBrowser = std::string("#!/bin/sh\n") + kPageAddress + R"SH(
# The test browser: reads the sign-in page, fills its form and follows the redirect.
echo "$url" >> "$(dirname "$0")/opened"
page=$(curl -s --max-time 10 "$url") || exit 1
state=$(printf '%s' "$page" | sed -n 's/.*name=state value="\([^"]*\)".*/\1/p')
base=${url%%/signin*}
curl -s -L --max-time 10 --data-urlencode "state=$state" --data-urlencode "email=ines@example.org" \
     "$base/signin" > "$(dirname "$0")/answer" 2>&1 &
exit 0
)SH";

// A desktop whose browser cannot start: it notes the address and ends with status 4.
const std::string kNoBrowser = std::string("#!/bin/sh\n") + kPageAddress + R"SH(
echo "$url" >> "$(dirname "$0")/opened"
exit 4
)SH";

std::optional<std::string> signInWindowId() {
    auto out = toolOutput({"xdotool", "search", "--name", "^Sign in to Lumeno$"});
    if (!out || out->empty()) return std::nullopt;
    return out->substr(0, out->find('\n'));
}

std::optional<std::string> mainWindowId() {
    auto out = toolOutput({"xdotool", "search", "--onlyvisible", "--name", "^Overview$"});
    if (!out || out->empty()) return std::nullopt;
    return out->substr(0, out->find('\n'));
}

class LiveSignIn : public scrivlet::testing::ServiceFixture {
protected:
    void SetUp() override {
        launchQt("live_signin");
        ServiceFixture::SetUp();
        // Each case signs in as a new install: what an earlier case's sign-in stored (its account,
        // the address onboarding was shown to) would send this one elsewhere.
        home.emplace(dir.path());
        DeviceID::resetForTesting(DeviceID::kMachineIdPath);
        const auto shim = dir / "browser";
        std::filesystem::create_directories(shim);
        useBrowser(kBrowser);
        ASSERT_TRUE(installTestBrowser(shim.string(), (shim / "xdg-open").string()));
        const char* path = std::getenv("PATH");
        pathEnv.emplace("PATH", (shim.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << "--- the program's log\n" << log() << "--- the browser\n"
                                    << readWhole((dir / "browser" / "answer").string());
        program.reset();
        x11::SecretServiceStore().removeInstallToken();
        pathEnv.reset();
        home.reset();
        ServiceFixture::TearDown();
    }
    std::string log() const { return readWhole((dir / "scrivlet.log").string()); }
    void useBrowser(const std::string& script) {
        const auto opener = dir / "browser" / "xdg-open";
        std::ofstream(opener, std::ios::trunc) << script;
        ::chmod(opener.c_str(), 0755);
    }
    // Launched signed out: the window shows and is made the active one.
    void startWithTheWindowInFront() {
        program = ProgramRun::start((dir / "scrivlet.log").string());
        ASSERT_TRUE(program);
        ASSERT_TRUE(waitUntil([] { return signInWindowId().has_value(); }, 60)) << "no window titled Sign in to Lumeno";
        ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", *signInWindowId()}), 0);
    }
    // Presses the window's button once it shows.
    void startSignIn() {
        ASSERT_TRUE(waitUntil([] { return signInWindowId().has_value(); }, 60)) << "no window titled Sign in to Lumeno";
        ASSERT_TRUE(clickText(program->pid(), std::string(SignInTexts::kBrowserButtonName), 60))
            << "no button \"" << SignInTexts::kBrowserButtonName << "\"";
    }
    // The application is asked for again each time: it may join the accessibility bus after its window shows.
    platform::AXElement app() const { return accessibility()->application(program->pid()); }
    std::optional<platform::AXElement> withText(const std::string& text) const {
        return findElement(app(), [&](const platform::AXElement& e) { return hasText(e, text); });
    }

    std::optional<scrivlet::testing::FreshHome> home;
    std::optional<scrivlet::testing::ScopedEnv> pathEnv;
    std::unique_ptr<ProgramRun> program;
};

// The window by keyboard alone: Tab and Shift+Tab go round its controls with a ring, the reader
// names each, and Space on the browser button signs in.
TEST_F(LiveSignIn, TheWindowByKeyboardAndReader) {
    ASSERT_NO_FATAL_FAILURE(startWithTheWindowInFront());
    const KeyboardWalk walk(program->pid());
    const std::string button(SignInTexts::kBrowserButtonName);
    ASSERT_TRUE(walk.tabTo("push button", button)) << "Tab never reached the browser button:" << listed(readControls(program->pid()));
    ASSERT_NO_FATAL_FAILURE(checkKeyboardRound(program->pid(), "sign-in"));
    for (const std::string& demo : unreachableButtons(readControls(program->pid())))
        ADD_FAILURE() << "a button no key reaches, " << demo;
    for (const ReadControl& window : readControls(program->pid(), "windows"))
        EXPECT_TRUE(window.role == "frame" || window.role == "dialog") << window.text();
    ASSERT_TRUE(walk.tabTo("push button", button));
    const auto at = walk.focused();
    walk.press("shift+Tab", at);
    ASSERT_TRUE(walk.tabTo("push button", button));
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(waitUntil([&] { return withText("You\u2019re in").has_value() || !signInWindowId(); }, 30))
        << "Return on the browser button did not sign in";
}

// The window opens with the focus, and its ring, on the browser button: Return then presses it,
// with no Tab first.
TEST_F(LiveSignIn, ReturnPressesTheButtonTheWindowOpensWith) {
    ASSERT_NO_FATAL_FAILURE(startWithTheWindowInFront());
    const KeyboardWalk walk(program->pid());
    const std::string button(SignInTexts::kBrowserButtonName);
    std::optional<ReadControl> first;
    ASSERT_TRUE(waitUntil([&] {
        first = walk.focused(2);
        return first && first->role == "push button";
    }, 20)) << "the window opened with the focus on " << (first ? first->text() : "nothing");
    EXPECT_EQ(first->name, button);
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(waitUntil([&] { return withText("You\u2019re in").has_value() || !signInWindowId(); }, 30))
        << "Return on the button the window opened with did not sign in";
}

TEST_F(LiveSignIn, TheGateShowsTheWindowAndTheBrowserSignsIn) {
    program = ProgramRun::start((dir / "scrivlet.log").string());
    ASSERT_TRUE(program);
    ASSERT_NO_FATAL_FAILURE(startSignIn());

    ASSERT_TRUE(waitUntil([&] {
        return findElement(app(), [](const platform::AXElement& e) { return hasText(e, "You\u2019re in"); }).has_value();
    }, 60)) << "the window never said \"You’re in\"";
    ASSERT_TRUE(waitUntil([] { return !signInWindowId().has_value(); }, 60)) << "the window stayed open";
    // The after-sign-in routing on a new install: onboarding, 620 points wide.
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& w : visibleWindows(program->pid()))
            if (w.width == 620) return true;
        return false;
    }, 60)) << "no onboarding window";
    EXPECT_NE(readWhole((dir / "browser" / "opened").string()).find("/signin?state="), std::string::npos);

    // A second copy greets the running one, which brings up its main window; the sidebar's block
    // shows the signed-in address and "Log out".
    auto second = ProgramRun::start((dir / "second.log").string());
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->waitForEnd(60).has_value()) << "the second copy kept running";
    ASSERT_TRUE(waitUntil([] { return mainWindowId().has_value(); }, 60)) << "no main window";
    std::optional<platform::AXElement> logOut;
    ASSERT_TRUE(waitUntil([&] {
        logOut = findElement(app(), [](const platform::AXElement& e) { return hasText(e, "Log out"); });
        return logOut.has_value() &&
               findElement(app(), [](const platform::AXElement& e) { return hasText(e, "ines@example.org"); });
    }, 60)) << "the sidebar does not show the address and \"Log out\"";

    // "Log out" signs out: the link goes, and while signing in is required the program returns to
    // the sign-in window, closing the main window with its block.
    // The start of a new install logs the same line: only one after the click counts.
    const std::string signedOut = "signed out \u2014 back to the sign-in window";
    const std::size_t before = occurrences(log(), signedOut);
    ASSERT_TRUE(clickCentre(*logOut));
    EXPECT_TRUE(waitUntil([&] { return occurrences(log(), signedOut) > before; }, 60))
        << "the program never noticed the sign-out";
    EXPECT_TRUE(waitUntil([&] {
        return !findElement(app(), [](const platform::AXElement& e) { return hasText(e, "Log out"); }).has_value();
    }, 60)) << "\"Log out\" is still shown";
    EXPECT_TRUE(waitUntil([] { return signInWindowId().has_value() && !mainWindowId().has_value(); }, 60))
        << "the sign-in window did not come back in place of the main window";
}

// The browser ends with status 4: the window says the browser did not open and shows the address,
// "Copy" puts it on the clipboard, the log has the status; with a browser again, "Open the page
// again" opens the page, the log naming the host really opened, and the sign-in completes.
TEST_F(LiveSignIn, ABrowserThatCannotOpenLeavesTheAddressToCopy) {
    useBrowser(kNoBrowser);
    program = ProgramRun::start((dir / "scrivlet.log").string());
    ASSERT_TRUE(program);
    ASSERT_NO_FATAL_FAILURE(startSignIn());

    std::string url;
    ASSERT_TRUE(waitUntil([&] {
        url = readWhole((dir / "browser" / "opened").string());
        return !url.empty() && url.back() == '\n';
    }, 60)) << "the opener was never run";
    url.pop_back();
    const std::string host = standIn->origin().substr(std::string("http://").size());
    ASSERT_EQ(url.rfind(standIn->origin() + "/signin?state=", 0), 0u) << url;
    std::optional<platform::AXElement> copy;
    ASSERT_TRUE(waitUntil([&] {
        copy = withText("Copy");
        return copy && withText(url);
    }, 60)) << "the address and \"Copy\" are not shown";
    EXPECT_NE(log().find("sign-in page not opened in a browser (" + host + "): test-browser.desktop ended with status 4"),
              std::string::npos);
    EXPECT_EQ(log().find(" is open in your browser"), std::string::npos);

    ASSERT_TRUE(clickCentre(*copy));
    EXPECT_TRUE(waitUntil([&] { return xclipOut("UTF8_STRING") == url; }, 60)) << "the clipboard does not hold the address";
    EXPECT_TRUE(waitUntil([&] { return withText("Copied").has_value(); }, 30));
    EXPECT_NE(log().find("sign-in address copied to the clipboard"), std::string::npos);

    useBrowser(kBrowser);
    auto again = withText("Open the page again");
    ASSERT_TRUE(again);
    ASSERT_TRUE(clickCentre(*again));
    EXPECT_TRUE(waitUntil([&] { return log().find("sign-in page opened in a browser (" + host + ")") != std::string::npos; }, 60))
        << "the log never named " << host;
    EXPECT_TRUE(waitUntil([&] { return withText("You\u2019re in").has_value(); }, 60)) << "the sign-in did not complete";
}

}  // namespace
}  // namespace scrivlet::live
