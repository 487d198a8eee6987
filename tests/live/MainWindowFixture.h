#pragma once
// The running program's main window on the live desktop, as the live tests of its windows drive
// it: signed in through the stand-in, opened from the tray item's menu, its tabs picked and its
// elements found and clicked through accessibility, and a rewrite made in the GTK 3 application.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "LiveApps.h"
#include "ProgramFixture.h"
#include "core/account/DeviceID.h"
#include "core/prompts/Rules.h"
#include "desktop/shell/Install.h"
#include "platform/Base64.h"
#include "backends/x11/SecretServiceStore.h"

namespace scrivlet::live {

inline const std::string kSignInTitle = "Sign in to Lumeno";
inline const std::string kDraft = "can we move the weekly sync to thursday afternoon instead";
inline const std::string kRewrite = "Can we move the weekly sync to Thursday afternoon instead?";

// Whether one of the process's visible windows carries the title.
inline bool showsWindowTitled(pid_t pid, const std::string& title) {
    for (const auto& w : visibleWindows(pid))
        if (toolOutput({"xdotool", "getwindowname", w.id}) == title + "\n") return true;
    return false;
}

// The process's visible windows at least `minWidth` wide.
inline std::vector<WindowBox> bigWindows(pid_t pid, int minWidth = 600) {
    std::vector<WindowBox> out;
    for (const auto& w : visibleWindows(pid))
        if (w.width >= minWidth) out.push_back(w);
    return out;
}

class LiveMainWindow : public ProgramFixture {
protected:
    void SetUp() override {
        startFixture("live_main_window");
        startTray();
    }

    // Started where an installed copy lies (only there is starting at login offered).
    void launch() {
        program = ProgramRun::start(logPath(), {}, {}, installedLikeCopy(dir.path().string()));
        ASSERT_TRUE(program);
        icon = tray->waitForIcon(program->pid(), 20);
        ASSERT_TRUE(icon) << "the tray item did not dock";
    }

    // The tray item's menu, then its item "Open Lumeno", walked to by the arrow keys. A menu
    // rebuilt while it opens (the account's answer arriving) closes; the click is tried again.
    void openLumeno() {
        bool reached = false;
        for (int attempt = 0; attempt < 4 && !reached; ++attempt) {
            // The menu is a window that was not there before the click: an open main window is not it,
            // and the arrow keys would walk its sidebar instead.
            const auto before = visibleWindows(program->pid());
            const auto menuShows = [&] {
                for (const auto& w : bigWindows(program->pid(), 60))
                    if (std::none_of(before.begin(), before.end(), [&](const WindowBox& b) { return b.id == w.id; })) return true;
                return false;
            };
            ASSERT_TRUE(tray->click(*icon, 3));
            reached = waitUntil(menuShows, 4) && focusMenuItem(program->pid(), "Open Lumeno");
            if (!reached) runTool({"xdotool", "key", "Escape"});
        }
        ASSERT_TRUE(reached) << "the tray item's menu did not open at \"Open Lumeno\"";
        ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    }

    // Signed in through the stand-in's e-mail code, launched, its account read and its listener
    // armed.
    void launchSignedIn(const std::function<void()>& beforeTheWindow = {}) {
        Account::installStore(x11::makeSecretStore());
        const std::string token = Account::ensureRegistered();
        ASSERT_FALSE(token.empty());
        ASSERT_TRUE(signInWithEmailCode(standIn->port(), token, "noor@example.org"));
        markOnboardingSeen();
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_TRUE(waitUntil([&] { return standIn->countRequests("v1/account") > 0; }, 20));
        ASSERT_TRUE(waitUntil([&] { return log().find("✓ event tap installed") != std::string::npos; }, 20));
        // What the window's panes must find when they first ask the service.
        if (beforeTheWindow) beforeTheWindow();
        // A launch by hand opens the main window on Overview a moment after it arms. A tray menu
        // opened before that window takes the keyboard loses it to the window.
        ASSERT_TRUE(waitUntil([&] { return showsWindowTitled(program->pid(), "Overview"); }, 20))
            << "the launch opened no main window";
    }

    // "Open Lumeno", then the one main window once it shows at its size.
    void openMainWindow(WindowBox& out) {
        ASSERT_NO_FATAL_FAILURE(openLumeno());
        std::vector<WindowBox> windows;
        ASSERT_TRUE(waitUntil(
            [&] {
                windows = bigWindows(program->pid());
                return !windows.empty() && windows.front().width == 1260;
            },
            15))
            << "no main window";
        ASSERT_EQ(windows.size(), 1u);
        out = windows.front();
    }

    // The first element of the program's accessible tree that the predicate accepts.
    std::optional<platform::AXElement> programElement(const std::function<bool(const platform::AXElement&)>& accept) {
        const platform::AXElement app = accessibility()->application(program->pid());
        if (!app) return std::nullopt;
        return findElement(app, accept);
    }
    std::optional<platform::AXElement> feedbackBox() {
        return programElement([](const platform::AXElement& e) { return accessibility()->isEditable(e); });
    }
    std::optional<std::string> valueOf(const std::optional<platform::AXElement>& e) {
        if (!e) return std::nullopt;
        return accessibility()->string(*e, platform::AXAttribute::value);
    }

    // The titles of the menu the program has just opened (a window that was not among `before`), and
    // the item titled `wanted` once it is listed. An open menu is no child of the application in the
    // accessible tree (the toolkit leaves pop-ups out of it): Down makes its first item the focused
    // element, whose parent is the menu.
    void readOpenMenu(const std::vector<WindowBox>& before, std::vector<std::string>& titles, const std::string& wanted,
                      std::optional<platform::AXElement>& item) {
        // New, and taller than a tooltip.
        const auto isNew = [&](const WindowBox& w) {
            return w.height > 30 &&
                   std::none_of(before.begin(), before.end(), [&](const WindowBox& b) { return b.id == w.id; });
        };
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto now = visibleWindows(program->pid());
                return std::any_of(now.begin(), now.end(), isNew);
            },
            10))
            << "no menu opened";
        ASSERT_EQ(runTool({"xdotool", "key", "Down"}), 0);
        const platform::AXElement app = accessibility()->application(program->pid());
        waitUntil(
            [&] {
                titles.clear();
                item.reset();
                const auto focused = accessibility()->focusedElement(app);
                const auto menu = focused ? accessibility()->parent(*focused) : std::nullopt;
                if (!menu) return false;
                for (const auto& e : accessibility()->children(*menu)) {
                    titles.push_back(accessibility()->string(e, platform::AXAttribute::title).value_or(""));
                    if (titles.back() == wanted) item = e;
                }
                return item.has_value();
            },
            10);
    }

    // The program's element whose accessible name is the text, right of the sidebar when asked.
    std::optional<platform::AXElement> named(const std::string& text, std::optional<int> rightOf = std::nullopt) {
        return programElement([&](const platform::AXElement& e) {
            if (accessibility()->string(e, platform::AXAttribute::title) != text) return false;
            if (!rightOf) return true;
            const auto at = accessibility()->position(e);
            return at && at->x > *rightOf;
        });
    }

    // Scrolls the element into the window's view with the wheel over the pane, then clicks its middle.
    void clickElement(const WindowBox& w, const platform::AXElement& e) {
        bool gone = false;
        ASSERT_NO_FATAL_FAILURE(clickIfThere(w, e, gone));
        ASSERT_FALSE(gone) << "the element is no longer in the window";
    }
    // The same for the element `find` finds. A pane builds its list again when the account's data
    // arrives, and an element it replaced while it was being clicked is looked for anew.
    void clickElement(const WindowBox& w, const std::function<std::optional<platform::AXElement>()>& find) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            std::optional<platform::AXElement> e;
            ASSERT_TRUE(waitUntil([&] { return (e = find()).has_value(); }, 15)) << "no element to click";
            bool gone = false;
            ASSERT_NO_FATAL_FAILURE(clickIfThere(w, *e, gone));
            if (!gone) return;
        }
        FAIL() << "the element was replaced on every try";
    }

    // clickElement's steps; `gone` when the element's place could not be read (it left the window).
    void clickIfThere(const WindowBox& w, const platform::AXElement& e, bool& gone) {
        std::optional<Point> at;
        std::optional<Size> size;
        ASSERT_EQ(runTool({"xdotool", "mousemove", std::to_string(w.x + w.width / 2), std::to_string(w.y + w.height / 2)}), 0);
        // The pane may still be scrolling after a wheel step: the element is clicked where it rests.
        bool inView = false;
        for (int step = 0; step < 60 && !inView; ++step) {
            at = accessibility()->position(e);
            size = accessibility()->size(e);
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
            const auto again = accessibility()->position(e);
            if (!at || !size || !again) {
                gone = true;
                return;
            }
            if (again->y != at->y) continue;
            if (at->y + size->height >= w.y + w.height - 10)
                ASSERT_EQ(runTool({"xdotool", "click", "5"}), 0);
            else if (at->y < w.y + 40)
                ASSERT_EQ(runTool({"xdotool", "click", "4"}), 0);
            else
                inView = true;
        }
        ASSERT_TRUE(inView) << "the element did not come into view: at " << at->x << "," << at->y << " " << size->width << "x"
                            << size->height << " in the window at " << w.x << "," << w.y << " " << w.width << "x" << w.height;
        ASSERT_EQ(runTool({"xdotool", "mousemove", std::to_string(int(at->x + size->width / 2)),
                           std::to_string(int(at->y + size->height / 2)), "click", "1"}),
                  0);
    }

    // Picks a tab's sidebar row and waits for the window to carry its title.
    void openTab(const WindowBox& w, const std::string& title) {
        // The row, not the window, which carries the title of the tab it shows.
        const auto isRow = [&](const platform::AXElement& e) {
            if (accessibility()->string(e, platform::AXAttribute::title) != title) return false;
            const auto size = accessibility()->size(e);
            return size && size->height < 100;
        };
        std::optional<platform::AXElement> row;
        ASSERT_TRUE(waitUntil([&] { return (row = programElement(isRow)).has_value(); }, 10)) << "no sidebar row " << title;
        // A click that reaches the window while it is still being raised is lost on a loaded desktop:
        // the row is clicked once more when the title has not followed.
        const auto onTab = [&] { return toolOutput({"xdotool", "getwindowname", w.id}) == title + "\n"; };
        for (int attempt = 0; attempt < 2 && !onTab(); ++attempt) {
            ASSERT_NO_FATAL_FAILURE(clickElement(w, *row));
            if (waitUntil(onTab, 5)) return;
        }
        ASSERT_TRUE(onTab()) << "the window is not on " << title;
    }

    // The draft rewritten in the GTK 3 application's entry by a double tap of the right Control,
    // while the main window stays open; the application is stopped again.
    void rewriteInGtk() { rewriteIn(AppKind::gtk); }
    // The same in either test application; with `kept`, the application is handed there, still
    // running, instead of stopped.
    void rewriteIn(AppKind kind, std::unique_ptr<LiveApp>* kept = nullptr) {
        auto app = LiveApp::start(kind);
        ASSERT_TRUE(app && app->activate(30));
        const auto focused = app->focused();
        ASSERT_TRUE(focused);
        const platform::AXElement entry = *focused;
        const auto value = [&] { return accessibility()->string(entry, platform::AXAttribute::value); };
        ASSERT_TRUE(accessibility()->setValue(entry, kDraft));
        ASSERT_TRUE(waitUntil([&] { return value() == kDraft; }, 5));
        standIn->scriptRewrite(proxy::Reply::answer({"Can we move ", "the weekly sync to Thursday ", "afternoon instead?"}));
        const std::string missed = doubleTapAndFollow(program->pid(), [this] { return log(); }, true);
        ASSERT_TRUE(missed.empty()) << missed;
        ASSERT_TRUE(waitUntil([&] { return value() == kRewrite; }, 30)) << value().value_or("?");
        if (kept) *kept = std::move(app);
        else app->stop();
    }

    // The add card's field, which carries its card's title ("Add a rule for " and the tab) as its name.
    std::optional<platform::AXElement> addField() {
        return programElement([](const platform::AXElement& e) {
            return accessibility()->isEditable(e) &&
                   accessibility()->string(e, platform::AXAttribute::title).value_or("").starts_with("Add a rule for ");
        });
    }

    // What the rewrite requests sent: their bodies and their system prompts as the stand-in
    // expanded them.
    std::string rewritePrompts() const {
        std::string all;
        for (const auto& r : standIn->requests("v1/rewrite")) all += r.body + "\n";
        for (const auto& p : standIn->expandedPrompts()) all += p + "\n";
        return all;
    }

    // The person's rules in the settings files the program wrote (a binary value, in Base64).
    static std::string storedRules() {
        std::string all;
        const char* base = std::getenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(base ? base : "") / "Lumeno", ignored)) {
            if (entry.path().extension() != ".json") continue;
            const auto top = nlohmann::json::parse(readWhole(entry.path().string()), nullptr, false);
            if (!top.is_object() || !top.contains(PersonalRules::kStoreKey)) continue;
            const auto& value = top[PersonalRules::kStoreKey];
            if (!value.is_object() || !value.contains("$data") || !value["$data"].is_string()) continue;
            if (const auto bytes = platform::base64Decode(value["$data"].get<std::string>())) all.append(bytes->begin(), bytes->end());
        }
        return all;
    }

    std::optional<TrayIcon> icon;
};

}  // namespace scrivlet::live
