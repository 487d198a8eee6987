// The modes that put the program's real windows on a private desktop: the main window's audit,
// hit test and shot, the onboarding page and the accessibility guide photographed, and the
// onboarding window's open-and-page cycles. Each case runs `scrivlet` in the mode, as a developer
// does, on a 1440 × 900 screen of its own, and reads what it printed and the picture it wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "modes/LiveRun.h"
#include "modes/MainWindowShot.h"
#include "modes/WelcomeLifecycle.h"
#include "support/TempDir.h"
#include "support/UserFiles.h"

// Apart from the delay parser, which is called in process, these tests launch the program as a
// child process and judge it from outside. One helper builds the arguments and environment,
// redirects both output streams to files, polls until exit or a time limit, and returns status,
// text and elapsed time. It also compares the user's files before and after the run. The tests
// then match the printed lines and, where a picture was written, load it and check its size and
// content. POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace scrivlet::live {
namespace {

// The status is the exit code after a normal exit and the negated signal number after a kill, so a
// child stopped by SIGKILL gives -9. It stays -1 when the process could not be started.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    double seconds = 0;
};

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// text match in the test.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The user's files, the autostart entry among them (onboarding's practice page applies its
// start-at-login switch as it first plays).
std::map<std::string, std::string> settingsAndData() { return testing::userFiles(); }

// Runs the program with the arguments and extra "NAME=value" environment entries; kills it after
// `limit` seconds. Afterwards the user's settings and data are as they were: a mode shows
// real windows, which record what they would for the user (onboarding marks itself seen as it
// closes), but never in the user's files.
Outcome scrivlet(const std::vector<std::string>& arguments, const std::vector<std::string>& env = {}, double limit = 60) {
    // Taken before the child starts, since the comparison at the end needs the state from before
    // the mode ran.
    const auto before = settingsAndData();
    testing::TempDir dir;
    std::vector<std::string> argv{SCRIVLET_EXE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Pointers are taken only once the string vector has its final size. Adding a string later
    // could reallocate it and leave these pointers dangling; the same order holds for the
    // environment below.
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(s.data());
    // posix_spawn finds the end of both arrays by a null pointer, as they carry no length.
    a.push_back(nullptr);
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<char*> e;
    for (auto& s : envs) e.push_back(s.data());
    e.push_back(nullptr);
    // Files rather than pipes: the loop below only polls for exit and reads nothing meanwhile, so
    // a child with much to print would block on a full pipe until the limit killed it.
    const std::string out = (dir / "out").string(), err = (dir / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Outcome run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data()) != 0) return run;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, and collects its status in the
    // call that ends the loop. The 20 ms sleep means the measured time can run slightly past the
    // real exit.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(limit)) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon. It reaps the child and
            // fills in the status that is decoded below.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    run.out = slurp(out);
    run.err = slurp(err);
    // An expectation rather than an assertion: the helper returns a value, which gtest's fatal
    // assertions do not allow, and the caller still gets the outcome to check.
    EXPECT_EQ(settingsAndData(), before) << "the mode changed the user's settings or data";
    return run;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string env(const char* name, const std::string& value) { return std::string(name) + "=" + value; }

// Not blank: some of the picture differs from its most common colour, in many colours.
void expectDrawn(const QImage& image) {
    // A picture of one colour gives one entry and no differing pixels, and a null image gives none
    // at all, so both fail the two checks below.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    int most = 0;
    for (auto& [colour, n] : counts) most = std::max(most, n);
    const int total = image.width() * image.height();
    EXPECT_GE(counts.size(), 8u);
    // More than a fiftieth of the pixels must differ from the commonest colour. For a 316 by 222
    // picture that is 70152 / 50, so at least 1404 pixels.
    EXPECT_GT(total - most, total / 50);
}

// Unset, empty, padded or non-numeric text falls back to 1.2 seconds, "nan" included, although
// common number parsers accept it. A negative number does parse, but is raised to 0.
TEST(LiveShotsDelay, OnlyAWholeDecimalNumberSetsTheDelay) {
    struct Case {
        const char* value;
        double seconds;
    };
    for (const Case& c : {Case{nullptr, 1.2}, Case{"", 1.2}, Case{"0.5", 0.5}, Case{" 0.5", 1.2}, Case{"0.5 ", 1.2},
                          Case{"half", 1.2}, Case{"2", 2}, Case{"-3", 0}, Case{"nan", 1.2}})
        EXPECT_DOUBLE_EQ(modes::shotDelay(c.value), c.seconds) << (c.value ? c.value : "unset");
}

// The width is matched up to the "x" only, which leaves the height open.
TEST(LiveShotsWindow, AuditPassesOnTheRealWindow) {
    const Outcome run = scrivlet({"--test-window"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "  ✅ sidebar exists  — 1 table views\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "  ✅ a row is selected  — row 0\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "  ✅ window is one fixed size  — 1286x")) << run.out;
    EXPECT_TRUE(contains(run.out, "\n\n✓ window checks passed\n")) << run.out;
}

// The forced width is 13 more than the designed 1286. The closing count of 1 shows that the other
// checks still pass, so the failure comes from the width alone.
TEST(LiveShotsWindow, AuditFailsAWindowOfTheWrongWidth) {
    const Outcome run = scrivlet({"--test-window"}, {env(modes::MainWindowShot::kForcedWidthVariable, "1299")});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "  ❌ window is one fixed size  — 1299x")) << run.out;
    EXPECT_TRUE(contains(run.out, ", designed 1286\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "\n\n✗ 1 failed\n")) << run.out;
}

TEST(LiveShotsWindow, EveryVisibleControlOfSettingsTakesAClick) {
    const Outcome run = scrivlet({"--hit-settings"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Needed beside the next check: output that lists no controls would also contain no failure
    // mark.
    EXPECT_TRUE(contains(run.out, "  ✅ ")) << run.out;
    EXPECT_FALSE(contains(run.out, "❌")) << run.out;
    EXPECT_TRUE(contains(run.out, "\n\n✓ every visible control takes a click\n")) << run.out;
}

// The counterpart of the test above: with one control covered, the run must name the view that got
// the click, count exactly one control and exit with 1.
TEST(LiveShotsWindow, AControlUnderAViewThatTakesClicksFails) {
    const Outcome run = scrivlet({"--hit-settings"}, {env(modes::MainWindowShot::kCoverVariable, "1")});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "\"  → click lands on ClickShield\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "\n\n✗ 1 controls cannot be clicked\n")) << run.out;
}

// The state is the same for each call, so pictures differ by tab and not by the data shown. The
// printed line comes back through the last parameter, and an unreadable file gives a null image,
// which callers must check.
QImage shot(const std::string& path, const std::string& tab, std::string& line) {
    const Outcome run = scrivlet({"--shoot-window", path, "--tab", tab, "--state", "counted"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    line = run.out;
    return QImage(QString::fromStdString(path));
}

// The share of pixels that differ between two pictures of one size.
double differing(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return double(n) / (a.width() * a.height());
}

TEST(LiveShotsWindow, TheShotIsTheWindowsOwnArea) {
    testing::TempDir dir;
    const std::string path = (dir / "window.png").string();
    const Outcome run = scrivlet({"--shoot-window", path});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1286);
    // The height comes from the picture itself, so the printed size must agree with the file.
    // Without a tab argument, the settings tab is shot.
    EXPECT_EQ(run.out, "✓ " + path + "  1286x" + std::to_string(image.height()) + "  tab settings\n");
    expectDrawn(image);
}

// Each shot waits until its window has settled, so two shots of one tab agree however loaded the
// machine is; "insights" is a tab of its own.
TEST(LiveShotsWindow, AnUnknownTabShootsTheOverviewUnderItsOwnName) {
    testing::TempDir dir;
    std::string overviewLine, unknownLine, insightsLine, settingsLine;
    const QImage overview = shot((dir / "overview.png").string(), "overview", overviewLine);
    const QImage unknown = shot((dir / "history.png").string(), "history", unknownLine);
    const QImage insights = shot((dir / "insights.png").string(), "insights", insightsLine);
    const QImage settings = shot((dir / "settings.png").string(), "settings", settingsLine);
    EXPECT_TRUE(contains(unknownLine, "  tab history\n")) << unknownLine;
    EXPECT_TRUE(contains(insightsLine, "  tab insights\n")) << insightsLine;
    ASSERT_FALSE(overview.isNull());
    // The comparison below needs equal sizes. This also catches a picture that failed to load,
    // whose size is 0 by 0.
    for (const QImage* other : {&unknown, &insights, &settings}) ASSERT_EQ(other->size(), overview.size());
    // Under 1% counts as the same page and over 5% as another. In a picture of 1286 by 800, that
    // is fewer than 10288 pixels against more than 51440.
    EXPECT_LT(differing(unknown, overview), 0.01);
    EXPECT_GT(differing(insights, overview), 0.05);
    EXPECT_GT(differing(settings, overview), 0.05);
}

TEST(LiveShotsOnboarding, FiveCyclesThroughTheRealWindow) {
    const Outcome run = scrivlet({"--test-window-lifecycle"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "✅ onboarding survived 5 open/close cycles and 5 full passes through 7 pages\n") << run.err;
}

TEST(LiveShotsOnboarding, FivePagesAreTooFew) {
    const Outcome run = scrivlet({"--test-window-lifecycle"}, {env(modes::WelcomeLifecycle::kStandInVariable, "five-pages")});
    EXPECT_EQ(run.status, 1);
    // Nothing may reach standard output, where the success line would go; the failure is reported
    // on the error stream.
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(contains(run.err, "❌ paging did not land where it should\n")) << run.err;
}

TEST(LiveShotsOnboarding, APageChangeThatNeverReturnsTimesOut) {
    const Outcome run = scrivlet({"--test-window-lifecycle"}, {env(modes::WelcomeLifecycle::kStandInVariable, "stuck")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "❌ lifecycle test timed out\n")) << run.err;
    // The lower bound shows that the watchdog ended the run and not an earlier failure. The upper
    // bound lies below the helper's 60 second limit, whose kill would give -9 instead of 1.
    EXPECT_GE(run.seconds, modes::WelcomeLifecycle::kWatchdog);
    EXPECT_LT(run.seconds, 40);
}

TEST(LiveShotsOnboarding, TheGuideToRemoveAnOldEntry) {
    testing::TempDir dir;
    const std::string path = (dir / "guide.png").string();
    const Outcome run = scrivlet({"--render-guide", path, "--remove"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "✓ " + path + "\n");
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(316, 222));
    expectDrawn(image);
}

TEST(LiveShotsOnboarding, AGuideThatCannotBeWrittenIsNoSuccess) {
    testing::TempDir dir;
    // The "missing" directory is not created here, so the path has no parent to write into.
    const std::string path = (dir / "missing" / "guide.png").string();
    const Outcome run = scrivlet({"--render-guide", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.out, "✗ could not write " + path + ": ")) << run.out;
    EXPECT_FALSE(contains(run.out, "✓")) << run.out;
}

TEST(LiveShotsOnboarding, AWelcomePageOnTheDesktop) {
    testing::TempDir dir;
    const std::string path = (dir / "welcome.png").string();
    const Outcome run = scrivlet({"--render-welcome", path, "--live", "--page", "2"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "✓ " + path + " (live)\n");
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(620, 560));
    expectDrawn(image);
}

}  // namespace
}  // namespace scrivlet::live
