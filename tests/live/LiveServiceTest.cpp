// The program and the rewrite service it starts for itself, on a private desktop with a fresh home:
// `scrivlet` started with no service variables, as the desktop entry starts it, runs the stand-in
// beside its executable, and a test browser (the http handler xdg-mime names) fills the stand-in's
// sign-in form. Without a model the tray menu and the first rewrite say so; with the tests' fake
// model named in the config file neither does, the installed copy keeps its sign-in and its rules
// across a restart, and a stored token the service does not know is replaced with a sentence that
// says why.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <sqlite3.h>

#include "FakeUpstream.h"
#include "LiveApps.h"
#include "ProxyProgram.h"
#include "support/ProcessEnded.h"
#include "ProgramRun.h"
#include "TrayHost.h"
#include "core/account/Companion.h"
#include "core/account/ServiceAnswers.h"
#include "core/account/SignInTexts.h"
#include "core/memory/MemoryStore.h"
#include "platform/Accessibility.h"
#include "backends/x11/SecretServiceStore.h"
#include "support/TempDir.h"

namespace scrivlet::live {
namespace {

using proxy::Reply;

const std::string kBrowser = std::string("#!/bin/sh\n") + kPageAddress + R"SH(
# The test browser: reads the sign-in page, fills its form and follows the redirects to the page
# the sign-in ends on.
echo "$url" >> "$(dirname "$0")/opened"
page=$(curl -s --max-time 10 "$url") || exit 1
state=$(printf '%s' "$page" | sed -n 's/.*name=state value="\([^"]*\)".*/\1/p')
base=${url%%/signin*}
answer="$(dirname "$0")/answer"
if [ ! -e "$(dirname "$0")/late" ]; then
  curl -s -L --max-time 10 -w '\nlanded on %{url_effective}\n' --data-urlencode "state=$state" \
       --data-urlencode "email=ines@example.org" "$base/signin" > "$answer" 2>&1 &
  exit 0
fi
# A late browser: it follows the form's redirect to the program's listener only once the program
# has learnt of the sign-in by its poll, and a while after.
(
  location=$(curl -s -o /dev/null --max-time 10 -w '%{redirect_url}' --data-urlencode "state=$state" \
             --data-urlencode "email=ines@example.org" "$base/signin")
  for _ in $(seq 300); do
    grep -q "done before the browser reached the listener" "$SCRIVLET_LOG" 2>/dev/null && break
    sleep 0.1
  done
  sleep 3  # slow enough to come after the sign-in window has closed (1.4 s after it said so)
  curl -s -L --max-time 10 -w '\nlanded on %{url_effective}\n' "$location" > "$answer" 2>&1
) &
exit 0
)SH";

// Without a model the draft comes back as written, and the field is left as it is.
const std::string kDraft = "See you at the station tomorrow";
const std::string kEchoed = kDraft;
const std::string kModelText = "I'll meet you at the station tomorrow morning.";
const std::string kRule = "shorter";
// What the program logs as it starts its service, and as a panel shows a finished rewrite.
const std::regex kStartedLine("✓ the rewrite service started \\(process ([0-9]+)\\)");
const std::string kDoneLine = "  badge done on ";
const std::string kPanelShown = "trail: panel: show (visible=true";
const std::string kEchoLog = "  no model behind the service: the draft came back as written";
// What the program logs as a new account's sign-in sends it to onboarding.
const std::string kToOnboarding = "new account \u2014 onboarding, whatever this install has seen";

class LiveService : public ::testing::Test {
protected:
    void SetUp() override {
        launchQt("live_service");
        // A fresh home for each test: settings, the service's state and its config file.
        home.emplace(dir.path());
        const auto shim = dir / "browser";
        std::filesystem::create_directories(shim);
        std::ofstream(shim / "xdg-open") << kBrowser;
        ::chmod((shim / "xdg-open").c_str(), 0755);
        ASSERT_TRUE(installTestBrowser(shim.string(), (shim / "xdg-open").string()));
        const char* path = std::getenv("PATH");
        pathEnv.emplace("PATH", (shim.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
        tray = TrayHost::start(dir.path().string());
        ASSERT_TRUE(tray);
    }
    void TearDown() override {
        if (HasFailure())
            std::cerr << "--- the program's logs\n" << allLogs() << "--- the browser\n"
                      << readWhole((dir / "browser" / "answer").string());
        program.reset();
        apps.clear();
        tray.reset();
        x11::SecretServiceStore().removeInstallToken();
        pathEnv.reset();
        home.reset();
    }

    std::string logPath() const { return (dir / ("run-" + std::to_string(runs) + ".log")).string(); }
    std::string log() const { return readWhole(logPath()); }
    std::string allLogs() const {
        std::string out;
        for (int i = 1; i <= runs; ++i) out += readWhole((dir / ("run-" + std::to_string(i) + ".log")).string());
        return out;
    }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }

    // The model the config file names: the tests' fake upstream.
    void configureModel(const std::string& origin) {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        ASSERT_TRUE(config);
        std::filesystem::create_directories(std::filesystem::path(config) / "Lumeno");
        std::ofstream(std::filesystem::path(config) / "Lumeno" / "service.conf")
            << "# the tests' model\nupstream = " << origin << "\n";
    }

    // Started with no service variables, its item in the tray and its service up.
    void launch(const std::string& executable = {}) {
        ++runs;
        program = ProgramRun::start(logPath(), {}, {}, executable);
        ASSERT_TRUE(program);
        ASSERT_TRUE(tray->waitForIcon(program->pid(), 30)) << "the tray item did not dock";
        std::smatch m;
        ASSERT_TRUE(waitUntil([&] {
            const std::string text = log();
            return std::regex_search(text, m, kStartedLine);
        }, 20)) << "the program started no service";
        const std::string text = log();
        std::regex_search(text, m, kStartedLine);
        service = static_cast<pid_t>(std::stol(m[1].str()));
        ASSERT_TRUE(waitUntil([&] { return logged("✓ event tap installed — app is armed"); }, 20));
        // The trigger is ignored for a second after the listener is armed.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }

    // Started again, signed in and past onboarding, it opens its main window on its own: 0.6 s
    // after the start, and on a busy machine only after the test application has taken the focus
    // back, so that the double tap would go to the main window. It is closed first, as a person
    // who came to write elsewhere would.
    void relaunch(const std::string& executable = {}) {
        ASSERT_NO_FATAL_FAILURE(launch(executable));
        std::optional<WindowBox> shown;
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& w : visibleWindows(program->pid()))
                if (w.width == 1260) shown = w;
            return shown.has_value();
        }, 60)) << "the restart did not open the main window";
        ASSERT_TRUE(closeWindow(shown->id));
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& w : visibleWindows(program->pid()))
                if (w.id == shown->id) return false;
            return true;
        }, 20)) << "the main window stayed open";
    }

    // SIGTERM, as the menu's quit: the program ends, and its service with it.
    void quit() {
        ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
        ASSERT_TRUE(program->waitForEnd(10)) << "still running 10 s after SIGTERM";
        EXPECT_TRUE(waitUntil([&] { return scrivlet::testing::processEnded(service); }, 5)) << "its service outlived it";
        program.reset();
    }

    platform::AXElement app() const { return accessibility()->application(program->pid()); }
    bool showsText(const std::string& text) const {
        return findElement(app(), [&](const platform::AXElement& e) { return hasText(e, text); }).has_value();
    }
    // Whether any of its windows (the caret panel among them) shows a text holding `part`.
    bool showsTextWith(const std::string& part) const {
        return findElement(app(), [&](const platform::AXElement& e) {
                   for (auto attribute : {platform::AXAttribute::title, platform::AXAttribute::value,
                                          platform::AXAttribute::description})
                       if (accessibility()->string(e, attribute).value_or("").find(part) != std::string::npos) return true;
                   return false;
               }).has_value();
    }

    // Started with no service variables when its service cannot start: its tray item docks all the
    // same, and the menu's first line and a panel say why, in the stand-in's words; the stand-in's
    // lines are in the program's log.
    void launchSayingWhy(const std::string& why) {
        ++runs;
        program = ProgramRun::start(logPath(), {}, {});
        ASSERT_TRUE(program);
        ASSERT_TRUE(tray->waitForIcon(program->pid(), 30)) << "the tray item did not dock";
        EXPECT_TRUE(waitUntil([&] {
            return logged(std::string("tray: first line \u2014 ") + Account::kCompanionFailed + why);
        }, 40)) << "the menu's first line does not give the stand-in's reason: " << why;
        EXPECT_TRUE(logged("service: scrivlet-proxy: " + why)) << "the stand-in's line is not in the program's log";
        EXPECT_TRUE(waitUntil([&] { return showsTextWith(why); }, 20)) << "no panel gives the reason";
    }
    // The writing memory's file.
    static std::string memoryPath() {
        const char* data = std::getenv("XDG_DATA_HOME");
        return std::string(data ? data : "") + "/Scrivlet/memory.json";
    }
    // The state file the stand-in keeps by default.
    static std::string statePath() {
        const char* data = std::getenv("XDG_DATA_HOME");
        return std::string(data ? data : "") + "/Scrivlet/service.sqlite3";
    }

    // The sign-in window's button, then the browser's form; the window says so and closes, and
    // what a new account sees next (onboarding) is closed too.
    void signInThroughTheBrowser() {
        ASSERT_TRUE(clickText(program->pid(), std::string(SignInTexts::kBrowserButtonName), 30))
            << "no button \"" << SignInTexts::kBrowserButtonName << "\"";
        ASSERT_TRUE(waitUntil([&] { return showsText("You\u2019re in"); }, 20)) << "the window never said \"You’re in\"";
        // The browser ends on the service's own page, not on a web site that is not there.
        EXPECT_TRUE(waitUntil([&] {
            return readWhole((dir / "browser" / "answer").string()).find("/signin/app?done=1") != std::string::npos;
        }, 10)) << readWhole((dir / "browser" / "answer").string());
        ASSERT_NO_FATAL_FAILURE(closeOnboarding());
    }
    // Every sign-in here is a new account's (each test has a home and a service state of its own),
    // which the program sends to onboarding once the sign-in window has closed. The window is
    // waited for as long as it may take to come: one that came after the double tap would take it
    // ("double tap taken by the onboarding window").
    void closeOnboarding() {
        ASSERT_TRUE(waitUntil([&] { return logged(kToOnboarding); }, 60)) << "the sign-in did not lead to onboarding";
        std::optional<WindowBox> onboarding;
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& w : visibleWindows(program->pid()))
                if (w.width == 620) onboarding = w;
            return onboarding.has_value();
        }, 60)) << "no onboarding window";
        ASSERT_TRUE(closeWindow(onboarding->id));
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& w : visibleWindows(program->pid()))
                if (w.width == 620) return false;
            return true;
        }, 10)) << "onboarding stayed open";
    }

    // The GTK 3 test application's entry holding `draft`, then a double tap of the right Control;
    // answers the entry's text once the panel showed the finished rewrite.
    std::string rewriteInGtk(const std::string& draft) {
        if (apps.empty()) apps.push_back(LiveApp::start(AppKind::gtk));
        // A person writes on once the program's own windows have left the screen (or half a minute
        // on): a window of the program still being shown or hidden takes the focus back from the
        // application, and the double tap would be read there. (The tray's docked icon is the one
        // small window of the program.)
        waitUntil(
            [&] {
                const auto shown = visibleWindows(program->pid());
                return std::none_of(shown.begin(), shown.end(), [](const WindowBox& w) { return w.height > 30; });
            },
            30);
        auto& gtk = apps.front();
        EXPECT_TRUE(gtk && gtk->activate(30));
        if (!gtk) return {};
        const auto focused = gtk->focused();
        EXPECT_TRUE(focused);
        if (!focused) return {};
        entry = *focused;
        EXPECT_TRUE(accessibility()->setValue(*entry, draft));
        EXPECT_TRUE(waitUntil([&] { return value() == draft; }, 5));
        const std::string missed = doubleTapAndFollow(program->pid(), [this] { return log(); });
        EXPECT_TRUE(missed.empty()) << missed;
        return value().value_or("");
    }
    std::optional<std::string> value() const {
        return entry ? accessibility()->string(*entry, platform::AXAttribute::value) : std::nullopt;
    }

    // Whether the tray menu's first line says that no model runs (the program logs each change of
    // that line). The menu is opened once for a picture of it.
    bool menuSaysNoModel() {
        const bool says = logged(std::string("tray: first line — ") + Account::kEchoMenuLine);
        if (says) {
            // Opened once the panel has gone, for a picture of the line; Escape closes it.
            std::this_thread::sleep_for(std::chrono::seconds(5));
            const auto before = visibleWindows(program->pid()).size();
            if (const auto icon = tray->icon(program->pid()); icon && tray->click(*icon, 3) &&
                waitUntil([&] { return visibleWindows(program->pid()).size() > before; }, 4)) {
                // The line is the first stop of the arrow keys, which a screen reader reads out.
                EXPECT_TRUE(focusMenuItem(program->pid(), Account::kEchoMenuLine, 1)) << "Down does not reach the line";
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                shoot("menu");
                runTool({"xdotool", "key", "Escape"});
            }
        }
        return says;
    }
    // The screen as it is, into the test's folder (SCRIVLET_LIVE_SHOTS names another to keep it).
    void shoot(const std::string& name) {
        const char* keep = std::getenv("SCRIVLET_LIVE_SHOTS");
        const std::string folder = keep && *keep ? keep : dir.path().string();
        if (auto* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(QString::fromStdString(folder + "/" + name + ".png"));
    }

    scrivlet::testing::TempDir dir;
    std::optional<scrivlet::testing::ScopedEnv> pathEnv;
    std::optional<scrivlet::testing::FreshHome> home;
    std::unique_ptr<TrayHost> tray;
    std::unique_ptr<ProgramRun> program;
    std::vector<std::unique_ptr<LiveApp>> apps;
    std::optional<platform::AXElement> entry;
    pid_t service = -1;
    int runs = 0;
};

// No model configured: the menu's first line and the first rewrite's panel say so, and the draft
// comes back as written (its doubled spaces made one). With the fake model in the config file and
// a restart, still signed in, neither line shows and the model's text lands.
TEST_F(LiveService, WithoutAModelTheMenuAndThePanelSaySoAndWithOneNeitherDoes) {
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(signInThroughTheBrowser());
    EXPECT_EQ(rewriteInGtk(kDraft), kEchoed);
    EXPECT_TRUE(logged(kEchoLog));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // the panel stretches to its note
    shoot("panel");
    EXPECT_TRUE(menuSaysNoModel());
    // Only the first rewrite of the run says it.
    EXPECT_EQ(rewriteInGtk(kDraft), kEchoed);
    EXPECT_EQ(occurrences(log(), kEchoLog), 1u);
    ASSERT_NO_FATAL_FAILURE(quit());

    scrivlet::testing::FakeUpstream model;
    ASSERT_NO_FATAL_FAILURE(configureModel(model.origin()));
    model.script(Reply::answer({kModelText}));
    ASSERT_NO_FATAL_FAILURE(relaunch());
    EXPECT_EQ(rewriteInGtk(kDraft), kModelText);
    EXPECT_FALSE(logged(kEchoLog));
    EXPECT_FALSE(menuSaysNoModel());
    EXPECT_FALSE(showsText(std::string(SignInTexts::kBrowserButtonName))) << "the restart asked for a sign-in again";

    // A last rewrite and the quit at once, before the journal's deferred save is due: the quit
    // saves it beside the one before.
    model.script(Reply::answer({kModelText}));
    EXPECT_EQ(rewriteInGtk(kDraft), kModelText);
    ASSERT_NO_FATAL_FAILURE(quit());
    const auto memory = Memory::decodeStore(readWhole(memoryPath()));
    ASSERT_TRUE(memory) << "no memory file after the quit";
    EXPECT_EQ(memory->journal.size(), 2u);
}

// The installed copy, started as its desktop entry starts it: signs in through its service's
// form, rewrites with the model, keeps a refinement as a rule, and after a restart is still signed
// in with the rule in the prompt the model receives.
TEST_F(LiveService, TheInstalledCopyKeepsItsSignInAndItsRuleAcrossARestart) {
    scrivlet::testing::TempDir prefix;
    ASSERT_EQ(runTool({"cmake", "--install", SCRIVLET_BUILD_DIR, "--prefix", prefix.path().string()}), 0);
    const std::string entryFile = (prefix / "share/applications/io.harborkit.scrivlet.desktop").string();
    std::string exec;
    for (std::istringstream lines(readWhole(entryFile)); std::getline(lines, exec);)
        if (exec.starts_with("Exec=")) break;
    ASSERT_TRUE(exec.starts_with("Exec=")) << readWhole(entryFile);
    const std::string installed = exec.substr(5, exec.find(' ') == std::string::npos ? std::string::npos : exec.find(' ') - 5);
    ASSERT_EQ(installed, (prefix / "bin/scrivlet").string());

    scrivlet::testing::FakeUpstream model;
    ASSERT_NO_FATAL_FAILURE(configureModel(model.origin()));
    ASSERT_NO_FATAL_FAILURE(launch(installed));
    ASSERT_NO_FATAL_FAILURE(signInThroughTheBrowser());
    model.script(Reply::answer({kModelText}));
    ASSERT_EQ(rewriteInGtk(kDraft), kModelText);
    // Tab, the refinement, Return: the rerun; then "+" keeps it as a rule for the application.
    model.script(Reply::answer({"See you tomorrow morning."}));
    const std::size_t done = occurrences(log(), kDoneLine);
    // The refinement is typed once the panel has opened its field: keys typed before the program has
    // seen the Tab still go to the application, which a busy machine shows.
    const std::size_t shown = occurrences(log(), kPanelShown);
    ASSERT_EQ(runTool({"xdotool", "key", "Tab"}), 0);
    ASSERT_TRUE(waitUntil([&] { return occurrences(log(), kPanelShown) > shown; }, 60)) << "Tab opened no field";
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "60", kRule}), 0);
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    ASSERT_TRUE(waitUntil([&] { return occurrences(log(), kDoneLine) > done; }, 90)) << "the rerun did not show done";
    ASSERT_EQ(runTool({"xdotool", "key", "plus"}), 0);
    ASSERT_TRUE(waitUntil([&] { return logged("  refine kept as a rule for "); }, 10));
    ASSERT_NO_FATAL_FAILURE(quit());

    const std::size_t asked = model.requests().size();
    model.script(Reply::answer({kModelText}));
    ASSERT_NO_FATAL_FAILURE(relaunch(installed));
    EXPECT_EQ(rewriteInGtk(kDraft), kModelText);
    EXPECT_FALSE(showsText(std::string(SignInTexts::kBrowserButtonName))) << "the restart asked for a sign-in again";
    ASSERT_GT(model.requests().size(), asked);
    EXPECT_NE(model.requests().back().body.find(kRule), std::string::npos) << "the rule is not in the prompt";
}

// A token in the keyring that the service never issued (its state is new): the program drops it,
// registers anew, the sign-in window says why, a sign-in works, and the next double tap rewrites.
// The service knows of the sign-in as soon as its form is sent, and the program's poll may learn of
// it before the browser has followed the redirect to the program's listener: the browser still
// lands on the page that says it is signed in, after the sign-in window has closed.
TEST_F(LiveService, ABrowserThatComesAfterThePollStillLandsOnTheSignedInPage) {
    std::ofstream(dir / "browser" / "late") << "";
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(signInThroughTheBrowser());
    EXPECT_TRUE(logged("browser sign-in done before the browser reached the listener"));
    ASSERT_NO_FATAL_FAILURE(quit());
}

TEST_F(LiveService, ATokenTheServiceDoesNotKnowIsReplaced) {
    const std::string stale = "token-of-a-service-that-forgot-this-computer";
    ASSERT_TRUE(x11::SecretServiceStore().saveInstallToken(stale));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(waitUntil([&] { return logged(std::string("sign-in window, saying: ") + Account::kServiceForgotInstall); }, 30))
        << "the sign-in window does not say why it shows";
    ASSERT_TRUE(waitUntil([&] { return showsText(std::string(SignInTexts::kBrowserButtonName)); }, 20)) << "no sign-in window";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    shoot("signin-explained");
    ASSERT_TRUE(waitUntil([&] {
        const auto now = x11::SecretServiceStore().readInstallToken();
        return now.state == platform::SecretState::found && now.token != stale;
    }, 20)) << "no new token";
    EXPECT_TRUE(logged("✓ registered with the rewrite service"));
    ASSERT_NO_FATAL_FAILURE(signInThroughTheBrowser());
    EXPECT_EQ(rewriteInGtk(kDraft), kEchoed);
}

// The stand-in's own reason reaches the person, in the tray's first line and in a panel: a state
// file from a newer version, one held by a stand-in started by hand, and a model the config file
// sets up that the stand-in refuses (a key file others may read), named with the file and line.
TEST_F(LiveService, TheStandInsReasonIsShownInTheTrayAndThePanel) {
    std::filesystem::create_directories(std::filesystem::path(statePath()).parent_path());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(statePath().c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE later(x); PRAGMA user_version=7;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // The user's own file, as the stand-in would have left it: one others can read is refused
        // for that before its version is looked at.
        ::chmod(statePath().c_str(), 0600);
    }
    ASSERT_NO_FATAL_FAILURE(launchSayingWhy("the state file " + statePath() + " was written by a newer scrivlet-proxy"));
    shoot("reason-newer");
    ASSERT_NO_FATAL_FAILURE(quit());
    std::filesystem::remove(statePath());

    {
        scrivlet::testing::TempDir handDir;
        proxy::ProxyProgram byHand(handDir, {"--port", "0", "--state", statePath()}, {});
        ASSERT_FALSE(byHand.origin().empty()) << byHand.err();
        ASSERT_NO_FATAL_FAILURE(launchSayingWhy("the state file " + statePath() + " is in use by another scrivlet-proxy"));
        ASSERT_NO_FATAL_FAILURE(quit());
    }

    scrivlet::testing::FakeUpstream model;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(config);
    const std::string folder = std::string(config) + "/Lumeno";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/model.key") << "sk-live-test-key\n";
    ::chmod((folder + "/model.key").c_str(), 0644);
    std::ofstream(folder + "/service.conf") << "upstream = " << model.origin() << "\nkey-file = " << folder << "/model.key\n";
    const std::string why = folder + "/service.conf line 2: the key file " + folder + "/model.key is open to group or others";
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_TRUE(waitUntil([&] { return logged(std::string("tray: first line \u2014 ") + Account::kRefusedMenuLine + why); }, 30))
        << "the menu's first line does not name the file and its line";
    ASSERT_NO_FATAL_FAILURE(signInThroughTheBrowser());
    EXPECT_EQ(rewriteInGtk(kDraft), kEchoed);
    EXPECT_TRUE(waitUntil([&] { return showsTextWith(why); }, 5)) << "the panel does not name the file and its line";
    shoot("reason-refused");
    EXPECT_TRUE(model.requests().empty());
}

// Opened again while it runs (from the menu, say), the program hands over before it starts
// anything: the second copy starts no service of its own, whose failure on the first one's state
// file would show, and ends.
TEST_F(LiveService, ASecondLaunchHandsOverBeforeStartingAService) {
    ASSERT_NO_FATAL_FAILURE(launch());
    const std::string secondLog = (dir / "second.log").string();
    const auto started = std::chrono::steady_clock::now();
    auto second = ProgramRun::start(secondLog, {}, {});
    ASSERT_TRUE(second);
    const auto status = second->waitForEnd(60);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "the second launch ended after " << int(took * 1000) << " ms\n";
    EXPECT_EQ(status, 0);
    const std::string said = readWhole(secondLog);
    EXPECT_NE(said.find("another instance is already running"), std::string::npos) << said;
    EXPECT_EQ(said.find("rewrite service"), std::string::npos) << said;
    EXPECT_FALSE(logged(Account::kCompanionFailed)) << "the first copy was told of a failure";
    EXPECT_FALSE(showsTextWith(Account::kCompanionFailed));
}

}  // namespace
}  // namespace scrivlet::live
