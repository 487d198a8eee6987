// The main window in the running program on a private desktop, started as a user starts it
// against the service stand-in: "Open Lumeno" from the tray item's menu opens one window on
// Overview, shrunk to the 1280 × 800 screen and centred, and active; "Your writing" holds the rules
// editor, whose rule reaches the next rewrite's prompt; the Team tab names an owner's team, whose
// list takes a rule to the service; a member's team list is read-only; signed out on a new
// install, the same item opens no window and the sign-in route says so. Every sidebar tab shows its
// pane; on Settings the login box writes and removes the autostart entry, the pill's app list hides
// it from a running application, and an AI site typed as an address is listed by its host. A double
// tap with the caret in the window's own feedback box ends at once with no field found.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "MainWindowFixture.h"
#include "desktop/windows/rules/TeamPaneModel.h"

namespace scrivlet::live {
namespace {

TEST_F(LiveMainWindow, OpenLumenoOpensOneCentredActiveWindowOnOverview) {
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    WindowBox w;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));
    EXPECT_EQ(w.width, 1260);
    EXPECT_EQ(w.height, 760);
    // Centred on the screen; the client sits inside the window manager's frame (its border and
    // title bar).
    EXPECT_NEAR(w.x, 10, 3);
    EXPECT_NEAR(w.y, 20, 30);
    EXPECT_EQ(toolOutput({"xdotool", "getwindowname", w.id}), "Overview\n");
    EXPECT_TRUE(waitUntil([&] { return toolOutput({"xdotool", "getactivewindow"}) == w.id + "\n"; }, 5))
        << "the main window is not the active window";
}

TEST_F(LiveMainWindow, KeepsTheFeedbackTextAcrossAReopenAndCountsARewriteWithoutReopening) {
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    WindowBox w;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));

    // Typed into the feedback box with the keyboard, after a click into it.
    const std::string note = "The overview keeps my note";
    std::optional<platform::AXElement> box;
    ASSERT_TRUE(waitUntil([&] { return (box = feedbackBox()).has_value(); }, 10)) << "no feedback box";
    // The box sits below the window's fold: the wheel over the pane scrolls it into view.
    ASSERT_NO_FATAL_FAILURE(clickElement(w, *box));
    const std::optional<Point> at = accessibility()->position(*box);
    const std::optional<Size> size = accessibility()->size(*box);
    ASSERT_TRUE(at && size);
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", note}), 0);
    ASSERT_TRUE(waitUntil([&] { return valueOf(box) == note; }, 10))
        << "'" << valueOf(box).value_or("?") << "' at " << at->x << "," << at->y << " " << size->width << "x"
        << size->height << " window " << w.x << "," << w.y << " focused '"
        << valueOf(accessibility()->focusedElement(accessibility()->application(program->pid()))).value_or("?")
        << "' active " << toolOutput({"xdotool", "getactivewindow"}).value_or("?") << " main " << w.id;

    // Closed from the window manager's close, then opened again: the same pane view, its text kept.
    ASSERT_TRUE(closeWindow(w.id));
    ASSERT_TRUE(waitUntil([&] { return bigWindows(program->pid()).empty(); }, 10)) << "the window stayed";
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));
    EXPECT_TRUE(waitUntil([&] { return valueOf(feedbackBox()) == note; }, 10)) << valueOf(feedbackBox()).value_or("?");

    // A rewrite in the GTK 3 entry while the window stays open.
    const auto weekFigure = [&] {
        return programElement([](const platform::AXElement& e) {
            return accessibility()->string(e, platform::AXAttribute::description) == "rewrites this week";
        });
    };
    const auto week = [&]() -> std::string {
        const auto figure = weekFigure();
        return figure ? accessibility()->string(*figure, platform::AXAttribute::title).value_or("?") : "none";
    };
    ASSERT_TRUE(waitUntil([&] { return week() == "0"; }, 10)) << week();
    ASSERT_NO_FATAL_FAILURE(rewriteInGtk());
    EXPECT_TRUE(waitUntil([&] { return week() == "1"; }, 10)) << "rewrites this week: " << week();
    EXPECT_EQ(bigWindows(program->pid()).size(), 1u);
}

// A double tap with the caret in the main window's feedback box: this program has no field to
// rewrite outside onboarding, and the rewrite ends at once with no field found, the program
// answering on the accessibility bus meanwhile. (Reading its own tree from the thread that answers
// it held the program for each read's 2 s time-out, about 6 s in all.)
TEST_F(LiveMainWindow, ADoubleTapInItsOwnWindowEndsAtOnceWithNoFieldFound) {
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    WindowBox w;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));
    std::optional<platform::AXElement> box;
    ASSERT_TRUE(waitUntil([&] { return (box = feedbackBox()).has_value(); }, 10)) << "no feedback box";
    ASSERT_NO_FATAL_FAILURE(clickElement(w, *box));
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", kDraft}), 0);
    ASSERT_TRUE(waitUntil([&] { return valueOf(box) == kDraft; }, 10)) << valueOf(box).value_or("?");

    const auto msSince = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    };
    ASSERT_TRUE(doubleTapRightControl());
    const auto tapped = std::chrono::steady_clock::now();
    EXPECT_EQ(valueOf(box), kDraft);
    const double answered = msSince(tapped);
    ASSERT_TRUE(waitUntil([&] { return logged("\xE2\x9C\x97 no composer found"); }, 20)) << "the trigger did not end";
    const double ended = msSince(tapped);
    EXPECT_TRUE(logged("trigger fired"));
    // Any read of its own tree waits out a 2 s time-out: under that bound nothing waited, with room
    // for a loaded machine.
    EXPECT_LT(answered, 1800) << "the program did not answer while the trigger ran";
    EXPECT_LT(ended, 1800) << "the trigger waited on the program's own accessibility";
    EXPECT_TRUE(logged("this program's own window holds no practice field"));
    EXPECT_EQ(valueOf(box), kDraft);
    EXPECT_EQ(standIn->countRequests("v1/rewrite"), 0u);
}

// "Your writing" holds the rules editor: a rule typed into its add field with Return is stored in
// the settings; signed in as the owner of a team, the Team tab is titled with the team's name.
TEST_F(LiveMainWindow, YourWritingHoldsTheRulesEditorAndTheTeamTabNamesTheTeam) {
    standIn->accounts().makeTeam("Copydesk", "noor@example.org");
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    WindowBox w;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));
    ASSERT_NO_FATAL_FAILURE(openTab(w, "Your writing"));

    // No rules yet: the empty state, whose link gives way to the add card.
    std::optional<platform::AXElement> link;
    ASSERT_TRUE(waitUntil([&] { return (link = named("or add a rule yourself")).has_value(); }, 10)) << "no empty state";
    ASSERT_NO_FATAL_FAILURE(clickElement(w, [&] { return link = named("or add a rule yourself"); }));
    std::optional<platform::AXElement> field;
    ASSERT_TRUE(waitUntil([&] { return (field = addField()).has_value(); }, 10)) << "no add field";
    ASSERT_NO_FATAL_FAILURE(clickElement(w, [&] { return field = addField(); }));
    const std::string rule = "Never start with an apology";
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", rule}), 0);
    ASSERT_TRUE(waitUntil([&] { return valueOf(field) == rule; }, 10))
        << "typed into the add field: '" << valueOf(field).value_or("?") << "', focused '"
        << valueOf(accessibility()->focusedElement(accessibility()->application(program->pid()))).value_or("?") << "'";
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(waitUntil([&] { return storedRules().find("\"" + rule + "\"") != std::string::npos; }, 10))
        << "the rule was not stored: " << storedRules();
    EXPECT_TRUE(waitUntil([&] { return named("Saved. It goes into your next rewrite in every app.").has_value(); }, 10));

    // The team's name titles the Team pane (right of the sidebar, whose account block names it too).
    ASSERT_NO_FATAL_FAILURE(openTab(w, "Team"));
    EXPECT_TRUE(waitUntil([&] { return named("Copydesk", w.x + 250).has_value(); }, 15)) << "the pane is not titled";
    std::optional<platform::AXElement> edit;
    ASSERT_TRUE(waitUntil([&] { return (edit = named("Edit team rules")).has_value(); }, 15)) << "not the owner's pane";

    // "Edit team rules" leads to the team's list under "Your writing", whose add field sends a
    // rule to the service.
    ASSERT_NO_FATAL_FAILURE(clickElement(w, *edit));
    ASSERT_TRUE(waitUntil([&] { return toolOutput({"xdotool", "getwindowname", w.id}) == "Your writing\n"; }, 10));
    ASSERT_TRUE(waitUntil(
        [&] { return named("Rules for everyone on Copydesk, you included. Only you can change them.").has_value(); }, 15))
        << "not the team's list";
    ASSERT_TRUE(waitUntil([&] { return (field = addField()).has_value(); }, 15)) << "no add field on the team's list";
    ASSERT_NO_FATAL_FAILURE(clickElement(w, [&] { return field = addField(); }));
    const std::string teamRule = "Spell out every acronym once";
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", teamRule}), 0);
    ASSERT_TRUE(waitUntil([&] { return valueOf(field) == teamRule; }, 10)) << valueOf(field).value_or("?");
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(waitUntil([&] { return standIn->accounts().teamRules("Copydesk").dump().find(teamRule) != std::string::npos; }, 15))
        << "the service holds " << standIn->accounts().teamRules("Copydesk").dump();

    // The next rewrite in the GTK 3 application carries the person's rule in its prompt.
    ASSERT_NO_FATAL_FAILURE(rewriteInGtk());
    EXPECT_NE(rewritePrompts().find("- " + rule), std::string::npos) << rewritePrompts();
}

// Signed in as a member, the team's list under "Your writing" shows the owner's rules with no
// add card and no edit or remove buttons.
TEST_F(LiveMainWindow, AMemberSeesTheTeamsListReadOnly) {
    const std::string teamRule = "Spell out every acronym once";
    standIn->accounts().makeTeam("Copydesk", "dana@example.org", {"noor@example.org"});
    const auto item = nlohmann::json{{"id", "t1"}, {"text", teamRule}, {"app", ""}};
    standIn->accounts().setTeamRules(
        "Copydesk", nlohmann::json{{"global", ""}, {"perSurface", nlohmann::json::object()}, {"items", nlohmann::json::array({item})}});
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    WindowBox w;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));
    ASSERT_NO_FATAL_FAILURE(openTab(w, "Your writing"));
    std::optional<platform::AXElement> mine;
    ASSERT_TRUE(waitUntil([&] { return (mine = named("My team")).has_value(); }, 15)) << "no team list to pick";
    ASSERT_NO_FATAL_FAILURE(clickElement(w, [&] { return mine = named("My team"); }));
    ASSERT_TRUE(waitUntil(
        [&] {
            return named("Set by Copydesk’s owner. Your rewrites follow these; only the owner can change them.").has_value();
        },
        15))
        << "not the member's team list";
    ASSERT_TRUE(waitUntil([&] { return named(teamRule, w.x + 250).has_value(); }, 15)) << "the team's rule is not listed";
    EXPECT_FALSE(addField().has_value()) << "an add card on a member's team list";
    EXPECT_FALSE(programElement([](const platform::AXElement& e) {
                     const auto name = accessibility()->string(e, platform::AXAttribute::title).value_or("");
                     return name.starts_with("Edit “") || name.starts_with("Remove “");
                 }).has_value())
        << "a row button on a member's team list";
}

// A person on no team: the Team tab lists their own computers (this one as "You", their other one
// by its address) and no failure; nobody else's computers.
TEST_F(LiveMainWindow, TheTeamTabOfAPersonOnNoTeamListsTheirOwnComputers) {
    standIn->accounts().makeTeam("Copydesk", "dana@example.org");
    ASSERT_NO_FATAL_FAILURE(launchSignedIn([&] {
        standIn->accounts().signIn(standIn->registerInstall(), "noor@example.org");
        standIn->accounts().signIn(standIn->registerInstall(), "dana@example.org");
    }));
    WindowBox w;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));
    ASSERT_NO_FATAL_FAILURE(openTab(w, "Team"));
    EXPECT_TRUE(waitUntil([&] { return named("You", w.x + 250) && named("noor@example.org", w.x + 250); }, 15))
        << "the person's computers are not listed";
    EXPECT_TRUE(named("Want to build a team?", w.x + 250) || named("Team", w.x + 250)) << "not the pane of a person on no team";
    EXPECT_FALSE(named(rules::TeamPaneModel::kPeopleFailed).has_value());
    EXPECT_FALSE(named("dana@example.org").has_value()) << "another person's computer is listed";
}

// With the service stopped, the Team tab says it could not be reached.
TEST_F(LiveMainWindow, TheTeamTabSaysWhenTheServiceCannotBeReached) {
    ASSERT_NO_FATAL_FAILURE(launchSignedIn([&] { standIn->stop(); }));
    WindowBox w;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));
    ASSERT_NO_FATAL_FAILURE(openTab(w, "Team"));
    EXPECT_TRUE(waitUntil([&] { return named(rules::TeamPaneModel::kPeopleFailed, w.x + 250).has_value(); }, 25))
        << "no unreachable text";
    EXPECT_FALSE(named("You", w.x + 250).has_value());
}

// "Copy field report" from the tray menu puts the report on the clipboard, its list of the apps
// where a rewrite worked naming both test applications as their desktop entries do.
TEST_F(LiveMainWindow, TheFieldReportNamesTheAppsWhereItWorked) {
    ASSERT_TRUE(installDesktopEntries()) << "not on the live desktop";
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    // A trigger in the program's first second after arming is ignored as settling.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_NO_FATAL_FAILURE(rewriteIn(AppKind::gtk));
    ASSERT_NO_FATAL_FAILURE(rewriteIn(AppKind::qt));
    const auto before = visibleWindows(program->pid());
    ASSERT_TRUE(tray->click(*icon, 3));
    std::vector<std::string> titles;
    std::optional<platform::AXElement> item;
    ASSERT_NO_FATAL_FAILURE(readOpenMenu(before, titles, "Copy field report", item));
    ASSERT_TRUE(item) << ::testing::PrintToString(titles);
    ASSERT_TRUE(clickCentre(*item));
    std::optional<std::string> report;
    EXPECT_TRUE(waitUntil([&] { return (report = xclipOut("UTF8_STRING")) && report->starts_with("Lumeno field report"); }, 10))
        << "the clipboard holds " << report.value_or("nothing");
    // Earlier tests on this desktop may have left apps of their own in the record.
    const std::string text = report.value_or("");
    const auto at = text.find("Apps where it works: ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string works = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(works.find(kGtkName), std::string::npos) << works;
    EXPECT_NE(works.find(kQtName), std::string::npos) << works;
    EXPECT_EQ(works.find("this app"), std::string::npos) << works;
    EXPECT_TRUE(logged("field report copied to the clipboard"));
}

// Every tab of the sidebar opens and shows its own pane.
TEST_F(LiveMainWindow, EverySidebarTabShowsItsPane) {
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    WindowBox w;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));
    // Each tab with a text only its pane shows (none for the two whose content depends on data).
    const std::vector<std::pair<std::string, std::string>> tabs{{"Insights", ""},
                                                                {"Your writing", "What Lumeno has learned"},
                                                                {"Team", ""},
                                                                {"Settings", "Open Lumeno at login"},
                                                                {"Overview", "Tell us what to fix"}};
    for (const auto& [tab, text] : tabs) {
        SCOPED_TRACE(tab);
        ASSERT_NO_FATAL_FAILURE(openTab(w, tab));
        if (!text.empty()) {
            EXPECT_TRUE(waitUntil([&] { return named(text, w.x + 250).has_value(); }, 10)) << "no " << text;
        }
    }
}

// Settings in the running program: the login box, the pill's app list and the AI sites.
TEST_F(LiveMainWindow, SettingsDriveTheLoginItemThePillsAppListAndTheAISites) {
    // The test applications run, with desktop entries that give them identifiers, before the
    // program starts: the pull-down lists what runs when the page is built.
    ASSERT_TRUE(installDesktopEntries()) << "not on the live desktop";
    auto gtk = LiveApp::start(AppKind::gtk);
    auto qt = LiveApp::start(AppKind::qt);
    ASSERT_TRUE(gtk && qt);
    ASSERT_TRUE(gtk->activate(60) && qt->activate(60));
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    WindowBox w;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));
    ASSERT_NO_FATAL_FAILURE(openTab(w, "Settings"));

    // "Open Lumeno at login": each click flips the entry, whichever state it started in.
    std::optional<platform::AXElement> login;
    ASSERT_TRUE(waitUntil([&] { return (login = named("Open Lumeno at login", w.x + 250)).has_value(); }, 10));
    const auto entryOn = [] {
        std::error_code ignored;
        return std::filesystem::is_regular_file(Install::autostartEntryPath(), ignored);
    };
    const bool before = entryOn();
    ASSERT_NO_FATAL_FAILURE(clickElement(w, *login));
    EXPECT_TRUE(waitUntil([&] { return entryOn() != before; }, 10)) << "the first click left the entry " << before;
    ASSERT_NO_FATAL_FAILURE(clickElement(w, *login));
    EXPECT_TRUE(waitUntil([&] { return entryOn() == before; }, 10)) << "the second click left the entry " << !before;
    if (entryOn()) {
        EXPECT_NE(readWhole(Install::autostartEntryPath()).find("--login-item"), std::string::npos);
    }

    // "Hide in an app…" offers both test applications; the GTK 3 one is hidden.
    std::optional<platform::AXElement> picker;
    ASSERT_TRUE(waitUntil([&] { return (picker = named("Hide in an app…", w.x + 250)).has_value(); }, 10));
    const auto windowsBefore = visibleWindows(program->pid());
    ASSERT_NO_FATAL_FAILURE(clickElement(w, *picker));
    std::vector<std::string> offered;
    std::optional<platform::AXElement> gtkItem;
    ASSERT_NO_FATAL_FAILURE(readOpenMenu(windowsBefore, offered, kGtkName, gtkItem));
    ASSERT_TRUE(gtkItem) << "the GTK 3 application is not offered: " << ::testing::PrintToString(offered);
    EXPECT_NE(std::find(offered.begin(), offered.end(), kQtName), offered.end())
        << "the Qt 6 application is not offered: " << ::testing::PrintToString(offered);
    const auto at = accessibility()->position(*gtkItem);
    const auto size = accessibility()->size(*gtkItem);
    ASSERT_TRUE(at && size);
    ASSERT_EQ(runTool({"xdotool", "mousemove", std::to_string(int(at->x + size->width / 2)),
                       std::to_string(int(at->y + size->height / 2)), "click", "1"}),
              0);
    EXPECT_TRUE(waitUntil([&] { return named("Show here", w.x + 250).has_value(); }, 10)) << "no hidden row";

    // An address typed into the AI sites field, with Return, is listed by its host.
    std::optional<platform::AXElement> field;
    ASSERT_TRUE(waitUntil([&] { return (field = named("Add a site, like chat.example.com")).has_value(); }, 10));
    ASSERT_NO_FATAL_FAILURE(clickElement(w, *field));
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", "https://www.example-chat.test/x"}), 0);
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(waitUntil([&] { return named("example-chat.test", w.x + 250).has_value(); }, 10)) << "the site is not listed";

    // In the GTK 3 application a double-clicked word no longer brings the pill; in the Qt 6 one it does.
    const auto selectAWord = [&](LiveApp& app) {
        ASSERT_TRUE(app.activate(30));
        const auto focused = app.focused();
        ASSERT_TRUE(focused);
        ASSERT_TRUE(accessibility()->setValue(*focused, kDraft));
        ASSERT_TRUE(waitUntil([&] { return accessibility()->string(*focused, platform::AXAttribute::value) == kDraft; }, 5));
        const auto word = accessibility()->boundsForRange(*focused, {16, 6});
        ASSERT_TRUE(word);
        runTool({"xdotool", "mousemove", "5", "5"});
        ASSERT_EQ(runTool({"xdotool", "mousemove", std::to_string(int(word->x + word->width / 2)),
                           std::to_string(int(word->y + word->height / 2)), "click", "--repeat", "2", "--delay", "80", "1"}),
                  0);
    };
    ASSERT_NO_FATAL_FAILURE(selectAWord(*gtk));
    EXPECT_FALSE(waitUntil([&] { return pillWindow(program->pid()).has_value(); }, 2.5))
        << "the pill came in the application it is hidden in";
    ASSERT_NO_FATAL_FAILURE(selectAWord(*qt));
    EXPECT_TRUE(waitUntil([&] { return pillWindow(program->pid()).has_value(); }, 20)) << "no pill in the other application";
    // The program ends before the applications do.
    program.reset();
}

TEST_F(LiveMainWindow, SignedOutOnANewInstallOpensNoWindow) {
    // No token and no settings from an earlier run: the program registers at launch and records
    // a new install's era.
    for (const char* base : {std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")}) {
        if (!base) continue;
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(base) / "Lumeno", ignored);
        std::filesystem::remove_all(std::filesystem::path(base) / ".config" / "Lumeno", ignored);
    }
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(waitUntil([&] { return log().find("install era: new") != std::string::npos; }, 20));
    ASSERT_TRUE(waitUntil([&] { return showsWindowTitled(program->pid(), kSignInTitle); }, 20))
        << "launch asks to sign in";
    ASSERT_TRUE(waitUntil([&] { return log().find("✓ registered with the rewrite service") != std::string::npos; }, 20));
    // Signed out, "Open Lumeno" keeps to the sign-in window and makes no main window.
    ASSERT_NO_FATAL_FAILURE(openLumeno());
    EXPECT_TRUE(waitUntil([&] { return showsWindowTitled(program->pid(), kSignInTitle); }, 10))
        << "the sign-in window went away";
    EXPECT_FALSE(waitUntil([&] { return showsWindowTitled(program->pid(), "Overview"); }, 3)) << "a main window opened";
    ASSERT_EQ(kill(program->pid(), SIGTERM), 0);
    ASSERT_TRUE(program->waitForEnd(10));
}

}  // namespace
}  // namespace scrivlet::live
