// The program's windows by ear: the desktop's screen reader runs on the private desktop beside the
// running program, and each step, done by keyboard alone, is checked against what the reader
// spoke. The sign-in window, onboarding page by page, the main window before and after it is
// closed and opened again (its sidebar, a rule saved and removed, the settings' combo boxes,
// feedback sent), the rules quiz, a rewrite, a refusal and an undo. The entries run it on a
// 1280 × 800 screen, on 1024 × 600 and at scale 1.5 ($SCRIVLET_LIVE_SCALE, handed to the program).
// Every step's spoken lines go to the output, whether it passes or not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <utility>

#include "MainWindowFixture.h"
#include "ScreenReader.h"
#include "support/TempDir.h"
#include "core/account/SignInTexts.h"
#include "core/prompts/RuleGroups.h"
#include "core/prompts/RulesQuiz.h"
#include "platform/Defaults.h"

namespace scrivlet::live {
namespace {

std::string programEnv() {
    const char* scale = std::getenv("SCRIVLET_LIVE_SCALE");
    return scale && *scale ? std::string("QT_SCALE_FACTOR=") + scale : std::string();
}

class LiveScreenReader : public LiveMainWindow {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kScreenReader)) GTEST_SKIP() << kScreenReader << " is not installed";
        LiveMainWindow::SetUp();
        // Each case is a new install: what an earlier case's program stored would send this one
        // elsewhere (past onboarding, for one).
        home.emplace(dir.path());
        // This process's settings, too: its store is made once, in the folder of the first case
        // that asked, and what a later case marked (onboarding seen) went there, not where this
        // case's program reads.
        platform::Defaults::installStore(std::make_shared<platform::FileDefaultsStore>(platform::FileDefaultsStore::defaultFolder()));
        reader = ScreenReader::start(dir.path());
        ASSERT_TRUE(reader) << "the screen reader did not come up:\n" << readWhole((dir / "orca-debug.txt").string());
    }
    void TearDown() override {
        if (reader) {
            reader->stop();
            // A reader left holding an element its program destroyed says so in its log.
            EXPECT_EQ(occurrences(reader->debugLog(), "was not found in object"), 0u)
                << "the reader met elements that had gone without the tree saying so";
        }
        LiveMainWindow::TearDown();
        platform::Defaults::installStore(nullptr);
        home.reset();
    }

    // Starts a step: what is spoken from here on belongs to it.
    void step(const std::string& name) {
        closeStep();
        stepName = name;
        stepMark = reader->mark();
    }
    // The spoken lines of the step before, to the output.
    void closeStep() {
        if (stepName.empty()) return;
        std::cout << "[heard] " << stepName << ":" << ScreenReader::joined(reader->linesSince(stepMark)) << "\n";
        stepName.clear();
    }
    bool heard(const std::string& words, double seconds = 30) const { return reader->waitHeard(stepMark, words, seconds); }
    std::string sinceStep() const { return ScreenReader::joined(reader->linesSince(stepMark)); }

    // Presses the key until the reader speaks the words (at most `most` presses); answers whether
    // it did, leaving the step's mark after the press that did it.
    bool keyUntilHeard(const std::string& key, const std::string& words, int most = 40) {
        // What an earlier key or window brought is spoken first: a line of it arriving after the
        // first press would pass for that press's, and the second press would go past the words.
        untilQuiet(1.0, 15);
        for (int i = 0; i < most; ++i) {
            const std::size_t before = reader->mark();
            if (runTool({"xdotool", "key", key}) != 0) return false;
            // The press is spoken, then the reader falls quiet, before the next: a press sent while
            // the last is unspoken would move on past what was looked for. A reader on a loaded
            // desktop has been seen to speak a press more than 10 s late.
            waitUntil([&] { return reader->mark() > before; }, 30);
            untilQuiet(1.2, 15);
            std::cout << "[key] " << key << " " << (i + 1) << ":" << ScreenReader::joined(reader->linesSince(before)) << "\n";
            if (saidLast(before, words)) return true;
        }
        return false;
    }
    // Whether the words were said since `from` of the last control the focus reached. A loaded
    // reader says what an earlier focus brought after the press too: a line naming another
    // control, its name then its role, after the words means the focus went on past them. (A
    // role said with only a state before it, "not selected radio button", is the same control's.)
    bool saidLast(std::size_t from, const std::string& words) const {
        const auto lines = reader->linesSince(from);
        std::optional<std::size_t> at;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(words) != std::string::npos) at = i;
        if (!at) return false;
        static const std::set<std::string> kStates = {"", "selected", "not selected", "checked", "not checked"};
        static const char* const kRoles[] = {" push button", " link", " combo box", " check box", " radio button",
                                             " text.", " frame.", " menu item"};
        for (std::size_t i = *at + 1; i < lines.size(); ++i)
            for (const char* role : kRoles)
                if (const auto pos = (" " + lines[i]).find(role); pos != std::string::npos) {
                    std::string name = lines[i].substr(0, pos);
                    while (!name.empty() && name.back() == ' ') name.pop_back();
                    if (!kStates.count(name)) return false;
                }
        return true;
    }
    // Until the reader has said nothing for `still` seconds, or `most` seconds have passed.
    void untilQuiet(double still, double most) {
        for (std::size_t seen = reader->mark(), turns = 0; turns * still < most; ++turns) {
            waitUntil([] { return false; }, still);
            if (reader->mark() == seen) return;
            seen = reader->mark();
        }
    }

    // Signed in, started as a user starts it (scaled when the entry says so).
    void startSignedIn(bool onboardingSeen) {
        Account::installStore(x11::makeSecretStore());
        const std::string token = Account::ensureRegistered();
        ASSERT_FALSE(token.empty());
        ASSERT_TRUE(signInWithEmailCode(standIn->port(), token, "noor@example.org"));
        if (onboardingSeen) markOnboardingSeen();
        program = ProgramRun::start(logPath(), programEnv(), {}, installedLikeCopy(dir.path().string()));
        ASSERT_TRUE(program);
        icon = tray->waitForIcon(program->pid(), 30);
        ASSERT_TRUE(icon) << "the tray item did not dock";
        ASSERT_TRUE(waitUntil([&] { return logged("app is armed"); }, 30));
    }

    // The window whose title is `title`, shown by the program.
    std::optional<WindowBox> windowTitled(const std::string& title) const {
        for (const auto& w : visibleWindows(program->pid()))
            if (toolOutput({"xdotool", "getwindowname", w.id}) == title + "\n") return w;
        return std::nullopt;
    }

    // The window made (again) from the tray's menu; a machine busy past its cores, with the reader
    // taking in every control of a new window, can take most of a minute.
    void openMain(WindowBox& out) {
        ASSERT_NO_FATAL_FAILURE(openLumeno());
        std::optional<WindowBox> w;
        const auto shown = [&] {
            std::string names;
            for (const auto& v : visibleWindows(program->pid()))
                names += " \"" + toolOutput({"xdotool", "getwindowname", v.id}).value_or("?") + "\" " + std::to_string(v.width) + "x" +
                         std::to_string(v.height) + ";";
            return names;
        };
        ASSERT_TRUE(waitUntil([&] { return (w = windowTitled("Overview")).has_value() && w->width > 600; }, 60))
            << "no main window; the program shows:" << shown();
        out = *w;
    }

    std::optional<scrivlet::testing::FreshHome> home;
    std::unique_ptr<ScreenReader> reader;
    std::string stepName;
    std::size_t stepMark = 0;
};

TEST_F(LiveScreenReader, TheSignInWindowSpeaksItsButtonOnArrival) {
    program = ProgramRun::start(logPath(), programEnv());
    ASSERT_TRUE(program);
    step("sign-in window shown");
    ASSERT_TRUE(waitUntil([&] { return windowTitled(kSignInTitle).has_value(); }, 60)) << "no sign-in window";
    EXPECT_TRUE(heard("Sign in with your browser push button", 60)) << sinceStep();
    EXPECT_FALSE(heard("\u2197", 1)) << "the arrow drawn beside the words is read out:" << sinceStep();
    step("Tab round the sign-in window");
    EXPECT_TRUE(keyUntilHeard("Tab", "Terms of Service link", 4)) << sinceStep();
    EXPECT_TRUE(keyUntilHeard("Tab", "Privacy Policy link", 4)) << sinceStep();
    closeStep();
}

TEST_F(LiveScreenReader, OnboardingPageByPageThenTheQuiz) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn(false));
    step("onboarding shown");
    std::optional<WindowBox> welcome;
    ASSERT_TRUE(waitUntil([&] { return (welcome = windowTitled("Lumeno")).has_value() && welcome->width > 400; }, 60))
        << "no onboarding window";
    ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", welcome->id}), 0);
    EXPECT_TRUE(heard("Continue", 30)) << sinceStep();
    // Return is Continue: each page says where the user is, and more than its button.
    for (int page = 2; page <= 7; ++page) {
        step("onboarding page " + std::to_string(page));
        ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
        const std::string where = "Page " + std::to_string(page) + " of 7";
        EXPECT_TRUE(heard(where)) << sinceStep();
        waitUntil([] { return false; }, 1.5);
        // Words beyond the page's place and the button: the line said of the page runs on.
        bool more = false;
        for (const auto& line : reader->linesSince(stepMark))
            if (line.find("Continue push button") == std::string::npos &&
                (line.find(where) == std::string::npos || line.size() > line.find(where) + where.size() + 8))
                more = true;
        EXPECT_TRUE(more) << "page " << page << " said only its button:" << sinceStep();
    }
    closeStep();
    // The last page's Done hands over to the main window, which the reader names.
    step("Done");
    ASSERT_TRUE(keyUntilHeard("Tab", "Done", 12)) << sinceStep();
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(heard("Overview", 30)) << sinceStep();
    std::optional<WindowBox> main;
    ASSERT_TRUE(waitUntil([&] { return (main = windowTitled("Overview")).has_value(); }, 30));

    // The quiz from "Your writing": each question is spoken as its page arrives, the arrows move
    // between a question's options, and the end is heard.
    step("sidebar to Your writing");
    ASSERT_TRUE(keyUntilHeard("Tab", "Sidebar", 40)) << sinceStep();
    ASSERT_TRUE(keyUntilHeard("Down", "Your writing", 3)) << sinceStep();
    step("the quiz opened");
    ASSERT_TRUE(keyUntilHeard("Tab", "Set up my rules", 30)) << sinceStep();
    const auto all = RulesQuizData::personalQuestions(RuleCategories::apps());
    std::set<std::string> asked;
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    const std::size_t quizStart = stepMark;
    for (int page = 1; page <= 16 && !reader->heardSince(quizStart, "Your rules are ready."); ++page) {
        // The step began before the key that brought the page: its question is spoken on arrival.
        const RulesQuizData::Question* question = nullptr;
        waitUntil([&] {
            for (const auto& q : all)
                if (!asked.count(q.title) && reader->heardSince(stepMark, q.title)) question = &q;
            return question != nullptr || reader->heardSince(stepMark, "Your rules are ready.");
        }, 20);
        if (!question) {
            if (!reader->heardSince(stepMark, "Your rules are ready."))
                ADD_FAILURE() << "quiz page " << page << ": no question was spoken:" << sinceStep();
            break;
        }
        asked.insert(question->title);
        const auto& options = question->options;
        if (question->picksApps || question->multi) {
            // Check boxes: the first ticked, then on by Continue.
            ASSERT_TRUE(keyUntilHeard("Tab", "check box", 12)) << sinceStep();
            ASSERT_EQ(runTool({"xdotool", "key", "space"}), 0);
            ASSERT_TRUE(keyUntilHeard("Tab", "Continue", 20)) << sinceStep();
            step("quiz page " + std::to_string(page + 1));
            ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
        } else {
            // A radio group: Down moves to the next option; Space chooses it and moves on (an
            // option that asks for typed words is left alone).
            ASSERT_TRUE(keyUntilHeard("Tab", "radio button", 12)) << sinceStep();
            if (options.size() > 1 && !options[1].custom) {
                EXPECT_TRUE(keyUntilHeard("Down", options[1].label, 1)) << "Down did not move:" << sinceStep();
            }
            step("quiz page " + std::to_string(page + 1));
            ASSERT_EQ(runTool({"xdotool", "key", "space"}), 0);
        }
    }
    step("the quiz's end");
    EXPECT_TRUE(reader->waitHeard(quizStart, "Your rules are ready.", 30)) << sinceStep();
    closeStep();
}

TEST_F(LiveScreenReader, TheMainWindowBeforeAndAfterAReopenARewriteARefusalAndAnUndo) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn(true));
    WindowBox w;
    step("main window opened");
    ASSERT_NO_FATAL_FAILURE(openMain(w));
    EXPECT_TRUE(heard("Overview")) << sinceStep();

    // Reaching the sidebar says the page shown, not only the list.
    step("Tab to the sidebar");
    ASSERT_TRUE(keyUntilHeard("Tab", "Sidebar", 40)) << sinceStep();
    EXPECT_TRUE(heard("Overview", 5)) << "the sidebar did not say the page shown:" << sinceStep();

    step("Your writing");
    ASSERT_TRUE(keyUntilHeard("Down", "Your writing", 3)) << sinceStep();
    step("a rule saved");
    // No rules yet: the empty state's button opens the field.
    ASSERT_TRUE(keyUntilHeard("Tab", "or add a rule yourself", 30)) << sinceStep();
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    ASSERT_TRUE(heard("Add a rule for")) << sinceStep();
    const std::string rule = "Never start with an apology";
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", rule}), 0);
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(heard("Saved. It goes into your next rewrite in every app.")) << sinceStep();
    step("the rule removed");
    ASSERT_TRUE(keyUntilHeard("Tab", "Remove \u201c" + rule + "\u201d", 20)) << sinceStep();
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(heard("Removed \u201c" + rule + "\u201d.")) << sinceStep();

    step("Settings");
    ASSERT_TRUE(keyUntilHeard("Tab", "Sidebar", 40)) << sinceStep();
    ASSERT_TRUE(keyUntilHeard("Down", "Settings", 3)) << sinceStep();
    for (const std::string combo : {"Trigger", "AI prompts"}) {
        step("combo " + combo);
        ASSERT_TRUE(keyUntilHeard("Tab", combo, 40)) << sinceStep();
        // Its name and role, then its value, the line after.
        const auto valueSaid = [&](std::size_t from) {
            const auto lines = reader->linesSince(from);
            for (std::size_t i = 0; i + 1 < lines.size(); ++i)
                if (lines[i].find(combo + " combo box") != std::string::npos) return lines[i + 1];
            return std::string();
        };
        std::string value;
        EXPECT_TRUE(waitUntil([&] { return !(value = valueSaid(stepMark)).empty(); }, 5)) << "no value:" << sinceStep();
        // A new value is spoken; the old one is put back, and spoken too.
        step("combo " + combo + " changed");
        const auto saidSince = [&] { return !reader->linesSince(stepMark).empty(); };
        // Down on the last item moves nowhere and says nothing: Up chooses anew there.
        std::pair<const char*, const char*> keys{"Down", "Up"};
        ASSERT_EQ(runTool({"xdotool", "key", keys.first}), 0);
        if (!waitUntil(saidSince, 15)) {
            keys = {"Up", "Down"};
            ASSERT_EQ(runTool({"xdotool", "key", keys.first}), 0);
        }
        EXPECT_TRUE(waitUntil(saidSince, 90)) << "the new value was not spoken";
        waitUntil([] { return false; }, 0.5);
        const std::size_t back = reader->mark();
        ASSERT_EQ(runTool({"xdotool", "key", keys.second}), 0);
        EXPECT_TRUE(reader->waitHeard(back, value, 90)) << "the old value was not spoken:" << sinceStep();
    }

    // A tone picked by Space is said; the one before is picked back.
    step("tone changed");
    ASSERT_TRUE(keyUntilHeard("Tab", "Casual", 40)) << sinceStep();
    const std::size_t picked = reader->mark();
    ASSERT_EQ(runTool({"xdotool", "key", "space"}), 0);
    EXPECT_TRUE(reader->waitHeard(picked, "selected", 30)) << "the new tone was not said:" << sinceStep();
    ASSERT_TRUE(keyUntilHeard("Tab", "Neutral", 3)) << sinceStep();
    ASSERT_EQ(runTool({"xdotool", "key", "space"}), 0);
    waitUntil([] { return false; }, 1);

    step("feedback sent");
    ASSERT_TRUE(keyUntilHeard("Tab", "Sidebar", 40)) << sinceStep();
    for (int up = 0; up < 4; ++up) ASSERT_EQ(runTool({"xdotool", "key", "Up"}), 0);
    EXPECT_TRUE(heard("Overview")) << sinceStep();
    ASSERT_TRUE(keyUntilHeard("Tab", "Tell us what to fix", 40)) << sinceStep();
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", "The panel covers my text"}), 0);
    ASSERT_TRUE(keyUntilHeard("Tab", "Send feedback", 10)) << sinceStep();
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(heard("Sent. Thank you.")) << sinceStep();

    // Closed and opened again: every control of the pane still speaks.
    step("closed with Ctrl+W");
    ASSERT_EQ(runTool({"xdotool", "key", "ctrl+w"}), 0);
    ASSERT_TRUE(waitUntil([&] { return !windowTitled("Overview").has_value(); }, 20));
    step("opened again");
    ASSERT_NO_FATAL_FAILURE(openMain(w));
    // A window made anew is read out whole (its title, the sidebar's list, the pane), which a
    // machine busy past its cores can stretch past half a minute.
    EXPECT_TRUE(heard("Overview", 60)) << sinceStep();
    EXPECT_FALSE(heard("Sent. Thank you.", 3)) << "what was said before the close was said again:" << sinceStep();
    step("the pane after the reopen");
    for (const std::string control : {"Quick", "Deep", "Tell us what to fix"})
        EXPECT_TRUE(keyUntilHeard("Tab", control, 40)) << control << " was never spoken:" << sinceStep();
    closeStep();

    // Rewrites in the GTK application: the panel's result is spoken; Escape undoes one, heard as
    // "Undone"; an empty field is refused, and the refusal is spoken.
    // The day's first rewrite is followed by the streak's notice, which takes the result's place
    // on the panel, and a reader seconds behind would say the notice for both: that rewrite comes
    // first, and its notice is let go before the next.
    step("the day's first rewrite");
    std::unique_ptr<LiveApp> app;
    ASSERT_NO_FATAL_FAILURE(rewriteIn(AppKind::gtk, &app));
    const auto focused = app->focused();
    ASSERT_TRUE(focused);
    const platform::AXElement entry = *focused;
    const auto value = [&] { return accessibility()->string(entry, platform::AXAttribute::value); };
    if (waitUntil([&] { return logged("panel: notice"); }, 15)) waitUntil([] { return false; }, 6);
    // The draft back, rewritten again; answers once the rewrite is in the field and its result
    // shows.
    const auto rewriteAgain = [&] {
        ASSERT_TRUE(accessibility()->setValue(entry, kDraft));
        ASSERT_TRUE(waitUntil([&] { return value() == kDraft; }, 5));
        const std::size_t shownBefore = occurrences(log(), "badge done");
        standIn->scriptRewrite(proxy::Reply::answer({kRewrite}));
        const std::string missed = doubleTapAndFollow(program->pid(), [this] { return log(); }, true);
        ASSERT_TRUE(missed.empty()) << missed;
        ASSERT_TRUE(waitUntil([&] { return occurrences(log(), "badge done") > shownBefore; }, 30));
    };
    step("a rewrite");
    ASSERT_NO_FATAL_FAILURE(rewriteAgain());
    // The panel's result, said as it shows.
    EXPECT_TRUE(heard("notification Done", 30)) << "the panel said nothing of the rewrite:" << sinceStep();
    // Esc undoes while the result shows (3 s): it is pressed as soon as the program shows the
    // result, not once the reader has said it, which a loaded desktop holds back by seconds.
    step("an undo");
    ASSERT_NO_FATAL_FAILURE(rewriteAgain());
    ASSERT_EQ(runTool({"xdotool", "key", "Escape"}), 0);
    EXPECT_TRUE(waitUntil([&] { return value() == kDraft; }, 60)) << value().value_or("?");
    EXPECT_TRUE(heard("Undone", 60)) << sinceStep();
    step("a refusal");
    ASSERT_TRUE(accessibility()->setValue(entry, ""));
    ASSERT_TRUE(waitUntil([&] { return value() == ""; }, 5));
    waitUntil([] { return false; }, 4);
    ASSERT_TRUE(doubleTapRightControl());
    EXPECT_TRUE(heard("Nothing to rewrite yet. Type something first.", 30)) << sinceStep();
    closeStep();
    app->stop();
}

}  // namespace
}  // namespace scrivlet::live
