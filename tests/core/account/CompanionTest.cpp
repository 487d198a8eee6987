// The program's own rewrite service: started beside it, its origin and secret read from its
// output, ended with the program however the program ends, started again once when it dies.
// A shell script stands in for the stand-in: it prints an origin and a secret numbered by its
// starts, then waits on its input as the real one does.
#include "core/account/Companion.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/account/ServiceOrigin.h"
#include "core/formats/LogCapture.h"
#include "support/ProcessEnded.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet::Account {
namespace {

using namespace std::chrono_literals;
using scrivlet::testing::LogCapture;
using scrivlet::testing::ScopedEnv;
using scrivlet::testing::TempDir;

bool endsWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!scrivlet::testing::processEnded(pid)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class CompanionTest : public ::testing::Test {
protected:
    void SetUp() override { resetOriginForTesting(); }
    void TearDown() override { resetOriginForTesting(); }

    // An executable script in the test's folder.
    std::string script(const std::string& name, const std::string& body) {
        const std::string path = (dir / name).string();
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // The stand-in's likeness: it insists on the companion's arguments, and each start prints
    // its own origin and secret.
    std::string standIn() {
        const std::string starts = (dir / "starts").string();
        return script("stand-in", "[ \"$1 $2 $3 $4\" = \"--port 0 --companion --socket\" ] || exit 3\n"
                                  "n=$(( $(cat '" + starts + "' 2>/dev/null || echo 0) + 1 ))\n"
                                  "echo $n > '" + starts + "'\n"
                                  "printf '%s' \"$5\" > '" + starts + ".socket'\n"
                                  "printf '%s' \"$ANTHROPIC_API_KEY\" > '" + starts + ".key'\n"
                                  "echo http://127.0.0.1:$((40000 + n))\n"
                                  "echo secret-$n\n"
                                  // Its output stays open as long as it runs, as the real one's does.
                                  "exec cat 3>&1 >/dev/null\n");
    }

    // The main queue's stand-in: what the companion posts waits here until the test runs it.
    Companion::Post post() {
        return [this](std::function<void()> fn) {
            std::lock_guard lock(mutex);
            posted.push_back(std::move(fn));
            arrived.notify_all();
        };
    }
    bool runPosted(std::chrono::milliseconds limit = 5000ms) {
        std::function<void()> fn;
        {
            std::unique_lock lock(mutex);
            if (!arrived.wait_for(lock, limit, [&] { return !posted.empty(); })) return false;
            fn = std::move(posted.front());
            posted.pop_front();
        }
        fn();
        return true;
    }

    TempDir dir;
    ScopedEnv noOrigin{"SCRIVLET_PROXY_ORIGIN", nullptr};
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::function<void()>> posted;
    std::vector<std::string> told;
};

TEST_F(CompanionTest, TheConfiguredOriginDecidesWhetherOneIsStarted) {
    struct Case {
        std::optional<std::string_view> environment;
        std::string_view builtIn;
        bool configured;
    };
    const Case cases[] = {
        {std::nullopt, "https://api.lumeno.invalid", false},
        {"", "https://api.lumeno.invalid", false},
        {"http://127.0.0.1:8799", "https://api.lumeno.invalid", true},
        {std::nullopt, "https://invalid", false},
        {std::nullopt, "https://api.example.com", true},
        {std::nullopt, "https://api.invalid.example.com", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(originConfigured(c.environment, c.builtIn), c.configured)
            << c.environment.value_or("(unset)") << " / " << c.builtIn;
    }
}

TEST_F(CompanionTest, ItsFirstTwoLinesMustBeALocalOriginAndASecret) {
    struct Case {
        std::string output;
        bool closes;
        std::optional<std::string> origin;  // none: refused, with `why` in the reason
        std::string why;
    };
    const Case cases[] = {
        {"http://127.0.0.1:4000\nabc-123\n", false, "http://127.0.0.1:4000", ""},
        {"http://127.0.0.1:4000\r\nabc-123\r\nmore\n", true, "http://127.0.0.1:4000", ""},
        {"http://127.0.0.1:4000\n", true, std::nullopt, "ended before"},
        {"", true, std::nullopt, "ended before"},
        {"http://127.0.0.1:4000", false, std::nullopt, "within"},
        {"https://example.com\nabc\n", true, std::nullopt, "not an origin on this machine"},
        {"http://127.0.0.1:4000\n\n", true, std::nullopt, "not a secret"},
        {"http://127.0.0.1:4000\nab c\n", true, std::nullopt, "not a secret"},
        {std::string(2000, 'a'), true, std::nullopt, "not an origin and a secret"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.substr(0, 60));
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        std::thread writer([&] {
            [[maybe_unused]] auto n = ::write(ends[1], c.output.data(), c.output.size());
            if (c.closes) ::close(ends[1]);
        });
        const auto read = readCompanionLines(ends[0], 0.3);
        writer.join();
        if (!c.closes) ::close(ends[1]);
        ::close(ends[0]);
        if (c.origin) {
            ASSERT_TRUE(std::holds_alternative<CompanionLines>(read)) << std::get<std::string>(read);
            EXPECT_EQ(std::get<CompanionLines>(read).origin, *c.origin);
            EXPECT_EQ(std::get<CompanionLines>(read).secret, "abc-123");
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(read));
            EXPECT_NE(std::get<std::string>(read).find(c.why), std::string::npos) << std::get<std::string>(read);
        }
    }
}

TEST_F(CompanionTest, ItIsStartedItsSecretGoesToItsOriginAloneAndItEndsWithTheProgram) {
    // The model's key leaves the program's environment and reaches the companion alone.
    {
        ScopedEnv key(kModelKeyVariable, "sk-for-the-service-only");
        takeModelKeyFromEnvironment();
        EXPECT_EQ(std::getenv(kModelKeyVariable), nullptr);
    }
    Companion companion(standIn(), post(), [this](const std::string& m) { told.push_back(m); });
    ASSERT_EQ(companion.start(), std::nullopt);
    const pid_t pid = companion.pid();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(scrivlet::testing::processEnded(pid));
    ASSERT_TRUE(origin());
    EXPECT_EQ(origin()->text(), "http://127.0.0.1:40001");
    EXPECT_EQ(secretFor("http://127.0.0.1:40001/v1/rewrite"), "secret-1");
    EXPECT_EQ(secretFor("http://127.0.0.1:40002/v1/rewrite"), std::nullopt);
    EXPECT_EQ(secretFor("https://api.lumeno.invalid/v1/rewrite"), std::nullopt);
    // Its calls go over its socket, in a folder of its own that only this user can enter.
    std::ifstream named(dir / "starts.socket");
    const std::string socket(std::istreambuf_iterator<char>(named), {});
    EXPECT_TRUE(socket.ends_with("/service.sock")) << socket;
    EXPECT_EQ(socketFor("http://127.0.0.1:40001/v1/rewrite"), socket);
    EXPECT_EQ(socketFor("http://127.0.0.1:40002/v1/rewrite"), std::nullopt);
    const std::string folder = socket.substr(0, socket.rfind('/'));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    std::ifstream seen(dir / "starts.key");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(seen), {}), "sk-for-the-service-only");

    companion.stop();
    EXPECT_TRUE(scrivlet::testing::processEnded(pid));
    EXPECT_NE(::stat(folder.c_str(), &st), 0) << "its folder goes with it";
    // Stopped at quit, it is not started again.
    EXPECT_FALSE(runPosted(300ms));
    EXPECT_TRUE(told.empty());
}

// One that dies is started again, however often in a long run; one that dies twice within the
// window is not, and the person hears that it stopped (not that it could not start), with no
// start-up line passed off as the reason.
TEST_F(CompanionTest, OneThatDiesIsStartedAgainUnlessItDiedJustBefore) {
    LogCapture log;
    platform::fixture::FixtureEnvironment env;
    Companion companion(standIn(), post(), [this](const std::string& m) { told.push_back(m); });
    ASSERT_EQ(companion.start(), std::nullopt);
    pid_t pid = companion.pid();
    for (int start = 2; start <= 3; ++start) {
        SCOPED_TRACE(start);
        if (start > 2) env.clock().advance(platform::Seconds(kRestartWindow + 1));  // far from the last end
        ::kill(pid, SIGKILL);
        ASSERT_TRUE(runPosted());
        EXPECT_NE(companion.pid(), pid);
        pid = companion.pid();
        EXPECT_FALSE(scrivlet::testing::processEnded(pid));
        // The new origin and secret are in force from the next call.
        EXPECT_EQ(origin()->text(), "http://127.0.0.1:4000" + std::to_string(start));
        EXPECT_EQ(secretFor(origin()->text() + "/v1/rewrite"), "secret-" + std::to_string(start));
        EXPECT_TRUE(told.empty());
        EXPECT_FALSE(serviceStopped());
    }

    env.clock().advance(platform::Seconds(kRestartWindow - 1));
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(runPosted());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::string(kCompanionStopped) + "it stopped twice within 10 minutes, saying nothing of why");
    EXPECT_EQ(companionTrouble(), told[0]);
    EXPECT_EQ(origin(), std::nullopt) << "nothing goes anywhere else, the built-in origin included";
    EXPECT_TRUE(serviceStopped()) << "a rewrite now says what starts it again";
    EXPECT_FALSE(runPosted(300ms));
}

TEST_F(CompanionTest, OneThatCannotStartIsReportedAndNothingIsSent) {
    struct Case {
        std::string executable;
        std::string why;
        std::vector<std::string> said = {};  // its lines in the log, before the program's own
    };
    const Case cases[] = {
        {(dir / "missing").string(), "No such file or directory"},
        {script("silent", "exec sleep 30\n"), "printed no origin and secret within"},
        {script("talks", "echo listening on port 4000\necho ready\nexec cat >/dev/null\n"),
         "not an origin on this machine"},
        // Its own reason, its last line on standard error, is the one shown; every line is logged.
        {script("refuses", "echo 'scrivlet-proxy: serving 3 prompt blocks' >&2\n"
                           "printf 'scrivlet-proxy: the state file /s/service.sqlite3 is in use by another\\033[2J "
                           "scrivlet-proxy\\n' >&2\nexit 1\n"),
         "start: the state file /s/service.sqlite3 is in use by another [2J scrivlet-proxy",
         {"service: scrivlet-proxy: serving 3 prompt blocks",
          "service: scrivlet-proxy: the state file /s/service.sqlite3 is in use by another [2J scrivlet-proxy"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        resetOriginForTesting();
        LogCapture log;
        Companion companion(c.executable, post(), [this](const std::string& m) { told.push_back(m); }, 0.5);
        const auto message = companion.start();
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->starts_with(kCompanionFailed)) << *message;
        EXPECT_NE(message->find(c.why), std::string::npos) << *message;
        EXPECT_EQ(origin(), std::nullopt);
        EXPECT_EQ(companion.pid(), -1) << "a stand-in that never answered is not left running";
        auto lines = log.messages();
        ASSERT_EQ(lines.size(), c.said.size() + 1);
        EXPECT_TRUE(lines.back().starts_with("✗ the rewrite service could not start: " + c.executable)) << lines.back();
        lines.pop_back();
        EXPECT_EQ(lines, c.said);
    }
}

#ifdef COMPANION_PARENT
TEST_F(CompanionTest, TheKernelEndsItWhenTheProgramIsKilled) {
    auto started = platform::startBoundChild({COMPANION_PARENT, standIn()});
    ASSERT_TRUE(std::holds_alternative<platform::BoundChild>(started));
    auto program = std::get<platform::BoundChild>(started);
    std::string pidLine;
    {
        pollfd p{program.output, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 5000), 0);
        char buffer[32] = {};
        ASSERT_GT(::read(program.output, buffer, sizeof buffer - 1), 0);
        pidLine = buffer;
    }
    const pid_t companion = static_cast<pid_t>(std::stol(pidLine));
    ASSERT_GT(companion, 0);
    EXPECT_FALSE(scrivlet::testing::processEnded(companion));
    ::kill(program.pid, SIGKILL);
    ::waitpid(program.pid, nullptr, 0);
    program.pid = -1;
    EXPECT_TRUE(endsWithin(companion, 5000ms));
    platform::endBoundChild(program);
}
#endif

}  // namespace
}  // namespace scrivlet::Account
