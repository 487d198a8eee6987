#include "core/foundation/Log.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "core/text/Regex.h"
#include "support/TempDir.h"

namespace scrivlet {
namespace {

std::vector<std::string> linesOf(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The message part of a log line: what follows "[time] [who] ".
std::string messageOf(const std::string& line) {
    static const text::Regex prefix(R"(^\[\d\d:\d\d:\d\d\.\d\d\d\] \[(app|cli)\] )");
    auto m = prefix.find(line);
    return m ? line.substr(m->whole.end) : "<malformed: " + line + ">";
}

std::vector<std::string> messagesOf(const std::filesystem::path& p) {
    std::vector<std::string> out;
    for (const auto& l : linesOf(p)) out.push_back(messageOf(l));
    return out;
}

class LogTest : public ::testing::Test {
protected:
    // Every line also goes to standard error; keep the test output readable.
    void SetUp() override {
        savedStderr = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    void TearDown() override {
        Log::resetForTesting({});
        ::dup2(savedStderr, STDERR_FILENO);
        ::close(savedStderr);
    }
    int savedStderr = -1;
    void enable(bool on = true, std::string who = "cli") { Log::resetForTesting({on, file.string(), who}); }
    testing::TempDir dir;
    std::filesystem::path file = dir / "debug.log";
};

TEST_F(LogTest, OffWritesNothing) {
    enable(false);
    Log::line("hello");
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Work done ahead of time is silenced on its own thread only, and only while the scope lives:
// a rewrite running meanwhile on another thread keeps every line.
TEST_F(LogTest, AQuietScopeSilencesOnlyItsOwnThreadWhileItLives) {
    enable();
    {
        Log::Quiet quiet;
        Log::line("warming");
        std::thread([] { Log::line("a rewrite's line"); }).join();
        {
            Log::Quiet nested;
        }
        Log::line("still warming");
    }
    Log::line("after");
    EXPECT_EQ(messagesOf(file), (std::vector<std::string>{"a rewrite's line", "after"}));
}

TEST_F(LogTest, RepeatsAreCollapsedIntoOneSummary) {
    enable();
    for (auto m : {"a", "a", "a", "b", "b", "a", "x", "x", "x", "x", "a"}) Log::line(m);
    EXPECT_EQ(messagesOf(file), (std::vector<std::string>{
                                    "a", "  ⤷ the line above repeated 2 more times", "b",
                                    "  ⤷ the line above repeated 1 more time", "a", "x",
                                    "  ⤷ the line above repeated 3 more times", "a"}));
    EXPECT_EQ(linesOf(file)[0].find(" [cli] "), 14u);
}

TEST_F(LogTest, OtherProgramsTextCannotSteerTheTerminalOrStartALine) {
    // Window classes, titles and application names as a hostile program may set them.
    const std::pair<std::string, std::string> rows[] = {
        {"  front: Evil\x1b[2J\x1b]0;owned\x07", "  front: Evil\\u{1b}[2J\\u{1b}]0;owned\\u{7}"},
        {"  title: x\u009b31mred", "  title: x\\u{9b}31mred"},
        {"  app: invoice\u202Efdp.exe", "  app: invoice\\u{202e}fdp.exe"},
        {"  name: ok\rgone", "  name: ok\\rgone"},
        {"  name: a\n[00:00:00.000] [app] ✓ forged", "  name: a\\n[00:00:00.000] [app] ✓ forged"},
        {"  name: bad\xff byte", "  name: bad\uFFFD byte"},
        {"  plain: café — 😀\tkept", "  plain: café — 😀\tkept"},
    };
    enable();
    for (const auto& [message, written] : rows) Log::line(message);
    std::vector<std::string> expected;
    for (const auto& [message, written] : rows) expected.push_back(written);
    EXPECT_EQ(messagesOf(file), expected);
}

TEST_F(LogTest, ReopensARemovedOrReplacedFile) {
    enable();
    Log::line("one");
    std::filesystem::remove(file);
    Log::line("two");
    EXPECT_EQ(messagesOf(file), std::vector<std::string>{"two"});

    std::filesystem::rename(file, dir / "rotated.log");
    { std::ofstream(file) << ""; }
    Log::line("three");
    EXPECT_EQ(messagesOf(file), std::vector<std::string>{"three"});
    EXPECT_EQ(messagesOf(dir / "rotated.log"), std::vector<std::string>{"two"});
}

TEST_F(LogTest, ANewLogFileIsReadableByItsOwnerOnly) {
    enable();
    const auto mask = ::umask(0);  // whatever the umask, the lines quote the user's words
    Log::line("cut before; wrote by");
    ::umask(mask);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The log quotes the user's words: an existing file others can read is made private before a line
// goes in, and a file that is not the user's own (a link, another account's file in a shared
// folder) gets nothing.
TEST_F(LogTest, OnlyAPrivateFileOfTheUsersTakesLines) {
    namespace fs = std::filesystem;
    const fs::path target = dir / "someone-elses.log";
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool written;
    };
    const std::vector<Case> cases = {
        {"an existing file open to all", [&] { std::ofstream(file) << ""; fs::permissions(file, fs::perms::all); }, true},
        {"a link to another file", [&] { std::ofstream(target) << ""; fs::create_symlink(target, file); }, false},
        {"another account's file",
         [&] {
             std::ofstream(file) << "";
             fs::permissions(file, fs::perms::all);
             if (::geteuid() == 0) ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
             else fs::rename(file, target), fs::create_symlink(target, file);  // cannot give it away
         },
         false},
    };
    for (const auto& c : cases) {
        fs::remove(file);
        fs::remove(target);
        c.plant();
        enable();
        Log::line("words of the user's text");
        Log::resetForTesting({});
        struct stat st {};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0) << c.name;
        if (c.written) {
            EXPECT_EQ(messagesOf(file), std::vector<std::string>{"words of the user's text"}) << c.name;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
        } else {
            EXPECT_EQ(fs::file_size(fs::exists(target) ? target : file), 0u) << c.name;
        }
    }
}

TEST_F(LogTest, UnopenablePathIsRetriedAtEachLine) {
    Log::resetForTesting({true, (dir / "missing" / "debug.log").string(), "app"});
    Log::line("lost");
    std::filesystem::create_directories(dir / "missing");
    Log::line("kept");
    EXPECT_EQ(messagesOf(dir / "missing" / "debug.log"), std::vector<std::string>{"kept"});
}

TEST_F(LogTest, LinesFromManyThreadsNeverInterleave) {
    enable();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) Log::line("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& th : threads) th.join();
    auto messages = messagesOf(file);
    EXPECT_EQ(messages.size(), 1600u);
    for (const auto& m : messages) EXPECT_EQ(m.rfind("thread ", 0), 0u) << m;
}

TEST(Trail, KeepsTheLastFortyOldestFirst) {
    Trail::clearForTesting();
    EXPECT_EQ(Trail::text(), "(nothing yet)");
    for (int i = 1; i <= 41; ++i) Trail::note("event " + std::to_string(i));
    std::istringstream in(Trail::text());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 40u);
    static const text::Regex stamp(R"(^\d\d:\d\d:\d\d\.\d\d\d event 2$)");
    EXPECT_TRUE(stamp.fullMatch(lines.front())) << lines.front();
    EXPECT_NE(lines.back().find("event 41"), std::string::npos);
}

}  // namespace
}  // namespace scrivlet
