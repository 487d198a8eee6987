// What the stand-in remembers across starts: every kind of record after a restart, nothing
// committed lost to a kill, a damaged file kept aside, a newer one left alone; and the program
// itself still signed in at its second start, and ending with its starter in companion mode.
#include "ServiceStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "ProxyProgram.h"
#include "core/account/AuthorisedCall.h"
#include "core/account/ServiceAnswers.h"
#include "core/account/ServiceOrigin.h"
#include "core/account/Account.h"
#include "platform/Notifications.h"
#include "platform/SecretStore.h"
#include "StandIn.h"
#include "StandInCalls.h"
#include "support/TempDir.h"

namespace scrivlet::proxy {
namespace {

using nlohmann::json;

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

mode_t modeOf(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::shared_ptr<ServiceStore> openStore(const std::string& path, std::vector<std::string>* log = nullptr) {
    auto opened = ServiceStore::open(path, [log](const std::string& line) {
        if (log) log->push_back(line);
    });
    EXPECT_TRUE(opened.store) << opened.error;
    return opened.store;
}

// A stand-in on a state file, and its calls as the program makes them.
struct Service {
    explicit Service(const std::string& path) : standIn([&] {
        Options o;
        o.store = openStore(path);
        return o;
    }()) {
        standIn.start();
    }
    std::pair<int, json> call(const std::string& method, const std::string& path, const std::string& token,
                              const json& body = nullptr, httplib::Headers headers = {}) {
        return callStandIn(standIn, method, path, token, body, std::move(headers));
    }
    StandIn standIn;
};

TEST(ServiceStore, EveryKindOfRecordComesBackAfterARestart) {
    testing::TempDir dir;
    const std::string path = (dir / "state" / "service.sqlite3").string();
    const json teamRules = {{"global", "Sign with the team name."}, {"perSurface", {{"email", "Short."}}},
                            {"items", json::array({{{"id", "t1"}, {"text", "No jargon"}, {"app", ""}}})}};
    const json personal = json::array({{{"id", "r1"}, {"text", "Say hi first"}, {"app", "Mail"}}});
    const json gathered = json::array({{{"id", "r2"}, {"text", "Kept while signed out"}, {"app", ""}}});
    const json events = json::array({{{"day", "2026-12-01"}, {"app", "Mail"}, {"before", 12}, {"after", 10}}});
    std::string owner, later, signedOut, updated, outsider;
    {
        Service s(path);
        auto& accounts = s.standIn.accounts();
        const auto [status, install] =
            s.call("POST", "v1/install", "", json::object(), {{"X-Lumeno-Device", "desk"}, {"X-Scrivlet-OS", "Linux"}});
        ASSERT_EQ(status, 200);
        owner = install["token"];
        later = s.standIn.registerInstall();
        signedOut = s.standIn.registerInstall();
        accounts.createAccount("ana@example.org", "Ana", "2026-01-02T03:04:05Z");
        accounts.makeTeam("team-1", "ana@example.org", {"ben@example.org"});
        accounts.signIn(owner, "ana@example.org");
        accounts.signIn(signedOut, "ben@example.org");
        EXPECT_EQ(s.call("POST", "v1/auth/signout", signedOut, json::object()).first, 200);
        EXPECT_EQ(s.call("PUT", "v1/rules", owner, teamRules).first, 200);
        EXPECT_EQ(s.call("POST", "v1/team", owner, {{"name", "Writers"}}).first, 200);
        EXPECT_EQ(s.call("PUT", "v1/rules/personal", owner, {{"rules", personal}}).first, 200);
        updated = s.call("PUT", "v1/profile", owner, {{"profile", {{"voice", "warm"}}}}).second["updated"];
        EXPECT_EQ(s.call("POST", "v1/stats", owner, {{"batch", "b1"}, {"events", events}}).second["counted"], 1);
        EXPECT_EQ(s.call("POST", "v1/stats/import", owner, {{"rewrites", 5}, {"draftWords", 50}, {"resultWords", 40}})
                      .second["imported"], true);
        EXPECT_EQ(s.call("POST", "v1/signals", owner, {{"counts", {{"taps", 3}}}, {"events", json::array()}}).first, 200);
        EXPECT_EQ(s.call("POST", "v1/contribute", owner,
                         {{"draft", "d"}, {"rewrite", "r"}, {"mode", "email"}, {"model", "m"}}).first, 200);
        EXPECT_EQ(s.call("POST", "v1/feedback", owner, {{"message", "Lovely"}}).first, 200);
        // What an install gathers signed out moves to the account it then signs in to.
        EXPECT_EQ(s.call("PUT", "v1/rules/personal", later, {{"rules", gathered}}).first, 200);
        EXPECT_EQ(s.call("POST", "v1/stats", later, {{"batch", "b-later"}, {"events", events}}).second["counted"], 1);
        outsider = accounts.ownerOf(later);
        ASSERT_TRUE(outsider.starts_with("install:")) << outsider;
        accounts.signIn(later, "cy@example.org");
        // Tokens and addresses are for the user's eyes only, the journal's copies too.
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(modeOf(path + "-wal"), 0600u);
        EXPECT_EQ(modeOf((dir / "state").string()), 0700u);
    }

    Service s(path);
    auto& accounts = s.standIn.accounts();
    ASSERT_TRUE(s.standIn.knowsToken(owner));
    const auto installs = s.standIn.installs();
    const auto mine = std::find_if(installs.begin(), installs.end(), [&](const Install& i) { return i.token == owner; });
    ASSERT_NE(mine, installs.end());
    EXPECT_EQ(mine->device, "desk");
    EXPECT_EQ(mine->os, "Linux");
    EXPECT_EQ(s.call("GET", "v1/account", owner).second,
              json({{"signedIn", true}, {"email", "ana@example.org"}, {"name", "Ana"},
                    {"accountCreated", "2026-01-02T03:04:05Z"},
                    {"team", {{"isTeam", true}, {"name", "Writers"}, {"isOwner", true}}}}));
    EXPECT_FALSE(accounts.signedInEmail(signedOut));
    EXPECT_EQ(accounts.teamRules("team-1"), teamRules);
    EXPECT_EQ(s.call("GET", "v1/rules/personal", owner).second["rules"], personal);
    EXPECT_EQ(accounts.personalRules("account:cy@example.org"), gathered);
    EXPECT_EQ(accounts.personalRules(outsider), json::array());
    EXPECT_EQ(s.call("GET", "v1/stats", later).second["rewrites"], 1);
    EXPECT_EQ(s.call("POST", "v1/stats", later, {{"batch", "b-later"}, {"events", events}}).second["counted"], 0);
    const json profile = s.call("GET", "v1/profile", owner).second;
    EXPECT_EQ(profile["profile"], json({{"voice", "warm"}}));
    EXPECT_EQ(profile["updated"], updated);
    // The profile's version goes on from where it was, so a new save never repeats an old mark.
    EXPECT_NE(s.call("PUT", "v1/profile", owner, {{"profile", {{"voice", "brisk"}}}}).second["updated"], updated);
    const json stats = s.call("GET", "v1/stats", owner).second;
    EXPECT_EQ(stats["rewrites"], 6);
    EXPECT_EQ(stats["days"], json({{"2026-12-01", 1}}));
    EXPECT_EQ(s.call("POST", "v1/stats", owner, {{"batch", "b1"}, {"events", events}}).second["counted"], 0);
    EXPECT_EQ(s.call("POST", "v1/stats/import", owner, {{"rewrites", 1}, {"draftWords", 1}, {"resultWords", 1}})
                  .second["imported"], false);
    EXPECT_EQ(accounts.signalBatches().size(), 1u);
    EXPECT_EQ(accounts.contributions(owner).size(), 1u);
    EXPECT_EQ(accounts.feedback().size(), 1u);
    EXPECT_EQ(accounts.ownerOf(signedOut).rfind("install:", 0), 0u);
    // The roster is made from the kept sessions and accounts.
    const json devices = s.call("GET", "v1/devices", owner).second["devices"];
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["email"], "ana@example.org");
}

long long residentAnonymousKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("RssAnon:")) return std::atoll(line.c_str() + 8);
    return -1;
}

// Years of reports and statistics uploads make a large file: a start reads none of them, and
// each answer that needs them asks the file.
TEST(ServiceStore, ALargeStateIsAskedForWhatAnAnswerNeedsNotReadWholeAtStart) {
    testing::TempDir dir;
    const std::string path = (dir / "service.sqlite3").string();
    const std::string token = "install-token-of-a-long-used-computer";
    const std::string owner = "install:0123456789abcdef";
    constexpr int kReports = 6000;
    json signal = {{"counts", {{"taps", 3}}}, {"events", json::array()}};
    for (int e = 0; e < 40; ++e) signal["events"].push_back({{"kind", "outcome"}, {"app", "Mail"}, {"ms", e}});
    {
        auto store = openStore(path);
        ASSERT_TRUE(store->write([&](ServiceStore::Change& c) {
            c.put("install", token, {{"device", "desk"}, {"os", "Linux"}});
            c.put("owner", token, owner);
            for (int i = 0; i < kReports; ++i) {
                c.append("signal", "", signal);
                c.append("feedback", "", {{"message", std::string(200, 'f')}});
                c.append("batch", owner, "b" + std::to_string(i));
            }
        }));
    }
    const auto fileBytes = static_cast<long long>(std::filesystem::file_size(path));  // its journal is folded in
    ASSERT_GT(fileBytes, 8LL << 20);
    const long long before = residentAnonymousKb();
    Service s(path);
    const long long grown = residentAnonymousKb() - before;
    // Reading the file whole grew the start by many times its size; what a start may keep is the
    // page cache and the open's integrity check, a few megabytes (more under the address sanitizer,
    // whose quarantine keeps freed blocks resident), so half the file is the bound.
    EXPECT_LT(grown * 1024, fileBytes / 2) << "a start on " << fileBytes << " bytes of state grew by " << grown << " kB";
    const json events = json::array({{{"day", "2026-12-01"}, {"app", "Mail"}, {"before", 3}, {"after", 2}}});
    for (const std::string batch : {"b0", "b5999"}) {
        SCOPED_TRACE(batch);
        EXPECT_EQ(s.call("POST", "v1/stats", token, {{"batch", batch}, {"events", events}}).second["counted"], 0);
    }
    EXPECT_EQ(s.call("POST", "v1/stats", token, {{"batch", "b-new"}, {"events", events}}).second["counted"], 1);
    EXPECT_EQ(s.call("POST", "v1/stats", token, {{"batch", "b-new"}, {"events", events}}).second["counted"], 0);
    EXPECT_EQ(s.standIn.accounts().signalBatches().size(), std::size_t(kReports));
    EXPECT_EQ(s.standIn.accounts().feedback().size(), std::size_t(kReports));
}

// The text a record holds in the file, byte for byte; none when there is no such record.
std::optional<std::string> storedText(const std::string& path, const std::string& kind, const std::string& keyStart) {
    sqlite3* db = nullptr;
    std::optional<std::string> text;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* row = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM record WHERE kind = ?1 AND substr(key, 1, length(?2)) = ?2", -1, &row,
                           nullptr);
        sqlite3_bind_text(row, 1, kind.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(row, 2, keyStart.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(row) == SQLITE_ROW)
            text = std::string(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)), sqlite3_column_bytes(row, 0));
        sqlite3_finalize(row);
    }
    sqlite3_close(db);
    return text;
}

// A data record the service cannot read, whole or in its rules, is never answered as an empty
// list of rules: it is kept aside as it was, answered as damaged, and replaced only by the rules
// the owner's program sends, which are kept from then on.
TEST(ServiceStore, ADamagedRecordOfRulesIsKeptAsideAndAnsweredAsDamaged) {
    const json personal = json::array({{{"id", "r1"}, {"text", "Say hi first"}, {"app", "Mail"}}});
    struct Case {
        const char* name;
        std::function<std::string(const std::string& whole)> damage;  // the record's new text
    };
    const Case cases[] = {
        {"cut in half", [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }},
        {"rules of the wrong type",
         [](const std::string& whole) {
             json v = json::parse(whole);
             v["rules"] = {{"r1", "Say hi first"}};
             return v.dump();
         }},
        {"a rule of the wrong shape",
         [](const std::string& whole) {
             json v = json::parse(whole);
             v["rules"] = json::array({"Say hi first"});
             return v.dump();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const std::string path = (dir / "service.sqlite3").string();
        std::string token, owner;
        {
            Service s(path);
            token = s.standIn.registerInstall();
            owner = s.standIn.accounts().ownerOf(token);
            ASSERT_EQ(s.call("PUT", "v1/rules/personal", token, {{"rules", personal}}).first, 200);
        }
        const auto whole = storedText(path, "data", owner);
        ASSERT_TRUE(whole);
        const std::string damaged = c.damage(*whole);
        {
            // Written as the damaged file holds it, past the store's JSON writer.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            sqlite3_stmt* row = nullptr;
            sqlite3_prepare_v2(db, "UPDATE record SET value = ?1 WHERE kind = 'data' AND key = ?2", -1, &row, nullptr);
            sqlite3_bind_text(row, 1, damaged.c_str(), static_cast<int>(damaged.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(row, 2, owner.c_str(), -1, SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(row), SQLITE_DONE);
            sqlite3_finalize(row);
            sqlite3_close(db);
        }

        Service s(path);
        const auto [status, answer] = s.call("GET", "v1/rules/personal", token);
        EXPECT_EQ(status, Account::kDamagedRecordStatus) << answer.dump();
        EXPECT_EQ(answer["error"]["type"], Account::kDamagedRecordError);
        EXPECT_NE(answer["error"]["message"].get<std::string>().find("kept aside in " + path), std::string::npos)
            << answer.dump();
        EXPECT_EQ(storedText(path, "unreadable", owner + "/"), damaged);
        // The program's own rules take its place; the copy stays aside.
        const json mine = json::array({{{"id", "r2"}, {"text", "Keep it short"}, {"app", ""}}});
        EXPECT_EQ(s.call("PUT", "v1/rules/personal", token, {{"rules", mine}}).first, 200);
        EXPECT_EQ(s.call("GET", "v1/rules/personal", token).second["rules"], mine);
        EXPECT_EQ(storedText(path, "unreadable", owner + "/"), damaged);
    }
}

TEST(ServiceStore, AKillDuringWritesLosesNothingCommitted) {
    testing::TempDir dir;
    const std::string path = (dir / "service.sqlite3").string();
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string program = SERVICE_STORE_WRITER;
    char* argv[] = {program.data(), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string printed;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::count(printed.begin(), printed.end(), '\n') < 150 && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        printed.append(buffer, static_cast<std::size_t>(n));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    printed.erase(printed.rfind('\n') + 1);  // a number cut off mid-line was not reported
    const long last = std::stol(printed.substr(printed.rfind('\n', printed.size() - 2) + 1));
    ASSERT_GE(last, 100);

    StandIn standIn([&] {
        Options o;
        o.store = openStore(path);
        return o;
    }());
    for (long i = 0; i <= last; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_EQ(standIn.accounts().signedInEmail("token-" + n).value_or("(lost)"), "user" + n + "@example.org");
    }
}

// The helper's stand-in (full_disk_service), whose disk fills up at the test's word.
class FullDiskService {
public:
    explicit FullDiskService(const std::string& path) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string program = FULL_DISK_SERVICE;
        char* argv[] = {program.data(), const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        origin = line();
        secret = line();
        token = line();
        port = origin.empty() ? 0 : std::stoi(origin.substr(origin.rfind(':') + 1));
    }
    ~FullDiskService() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0) {
            int status = 0;
            for (int i = 0; i < 1000 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
        }
        if (output_ >= 0) ::close(output_);
    }
    // From now on no file of the service's can grow.
    bool fill() {
        const std::string word = "full\n";
        return ::write(input_, word.data(), word.size()) == static_cast<ssize_t>(word.size()) && line() == "full";
    }
    std::pair<int, json> call(const std::string& method, const std::string& path, const json& body = nullptr) {
        return callStandInAt(port, secret, method, path, token, body);
    }
    std::string origin, secret, token;
    int port = 0;

private:
    // The next line it prints, waiting at most 30 s (empty without one).
    std::string line() {
        std::string text;
        char c = 0;
        pollfd p{output_, POLLIN, 0};
        while (::poll(&p, 1, 30000) == 1 && ::read(output_, &c, 1) == 1 && c != '\n') text += c;
        return text;
    }
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// A full disk: every change is answered 507 with the store's reason, the stand-in's memory keeps
// none of it (what it answers is what the file holds, as a restart shows), and the program hears
// it as a change not kept, with the service's reason.
TEST(ServiceStore, OnAFullDiskEveryChangeIsRefusedAndNothingOfItIsKept) {
    testing::TempDir dir;
    const std::string path = (dir / "service.sqlite3").string();
    const json events = json::array({{{"day", "2026-12-01"}, {"app", "Mail"}, {"before", 12}, {"after", 10}}});
    const json rules = {{"global", "Sign with the team name."}, {"perSurface", json::object()}, {"items", json::array()}};
    const auto seen = [](const auto& call) {
        json out;
        for (const char* path : {"v1/account", "v1/rules/personal", "v1/profile", "v1/stats", "v1/rules", "v1/devices"})
            out[path] = call(path);
        for (auto& device : out["v1/devices"]["devices"]) device.erase("seen");  // the time of asking
        return out;
    };
    json before;
    std::string token;
    {
        FullDiskService s(path);
        ASSERT_GT(s.port, 0) << "the helper did not start";
        token = s.token;
        ASSERT_EQ(s.call("PUT", "v1/rules/personal", {{"rules", json::array({{{"id", "r1"}, {"text", "Say hi"}, {"app", ""}}})}}).first, 200);
        ASSERT_EQ(s.call("PUT", "v1/profile", {{"profile", {{"voice", "warm"}}}}).first, 200);
        ASSERT_EQ(s.call("POST", "v1/stats", {{"batch", "b1"}, {"events", events}}).first, 200);
        ASSERT_EQ(s.call("POST", "v1/contribute", {{"draft", "d"}, {"rewrite", "r"}, {"mode", "email"}, {"model", "m"}}).first, 200);
        const auto get = [&](const char* path) { return s.call("GET", path).second; };
        before = seen(get);
        ASSERT_TRUE(s.fill());

        struct Change {
            const char* method;
            const char* path;
            json body;
        };
        const Change changes[] = {
            {"PUT", "v1/rules/personal", {{"rules", json::array({{{"id", "r2"}, {"text", "Be brief"}, {"app", ""}}})}}},
            {"PUT", "v1/profile", {{"profile", {{"voice", "brisk"}}}}},
            {"DELETE", "v1/profile", nullptr},
            {"POST", "v1/stats", {{"batch", "b2"}, {"events", events}}},
            {"DELETE", "v1/stats", nullptr},
            {"POST", "v1/stats/import", {{"rewrites", 5}, {"draftWords", 50}, {"resultWords", 40}}},
            {"PUT", "v1/rules", rules},
            {"POST", "v1/team", {{"name", "Writers"}}},
            {"POST", "v1/contribute", {{"draft", "d2"}, {"rewrite", "r2"}, {"mode", "email"}, {"model", "m"}}},
            {"DELETE", "v1/contribute", nullptr},
            {"POST", "v1/feedback", {{"message", "Lovely"}}},
            {"POST", "v1/signals", {{"counts", {{"taps", 3}}}, {"events", json::array()}}},
            {"POST", "v1/install", json::object()},
            {"POST", "v1/auth/signout", json::object()},
        };
        for (const auto& c : changes) {
            SCOPED_TRACE(std::string(c.method) + " " + c.path);
            const auto [status, answer] = s.call(c.method, c.path, c.body);
            EXPECT_EQ(status, 507) << answer.dump();
            const std::string message = answer.is_object() ? answer["error"].value("message", "") : "";
            EXPECT_TRUE(message.starts_with("the change could not be saved, so nothing of it was kept: ")) << message;
        }
        EXPECT_EQ(seen(get), before) << "the stand-in's memory kept a change its file did not";

        // The program's own call: not taken as done, and the person is told in the service's words.
        testing::ScopedEnv origin("SCRIVLET_PROXY_ORIGIN", s.origin.c_str());
        testing::ScopedEnv secret(Account::kSecretVariable, s.secret.c_str());
        Account::resetOriginForTesting();
        auto store = std::make_shared<platform::MemorySecretStore>();
        store->saveInstallToken(s.token);
        Account::installStore(store);
        Account::testing::resetServiceAnswers();
        std::atomic<int> told{0};
        auto observer = platform::NotificationCenter::standard().observe(
            Account::kServiceNotSaved, platform::Delivery::postingThread, [&](const platform::Notification&) { ++told; });
        EXPECT_FALSE(Account::jsonCall("PUT", "v1/rules/personal", json{{"rules", json::array()}}).ok);
        EXPECT_EQ(told.load(), 1);
        EXPECT_TRUE(Account::notSavedMessage().starts_with(std::string(Account::kNotSavedPrefix) +
                                                           "the change could not be saved, so nothing of it was kept: "))
            << Account::notSavedMessage();
        // The rules stay on this computer and go again: said so, not only that the service kept none.
        EXPECT_TRUE(Account::notSavedMessage().ends_with(Account::kKeptHere)) << Account::notSavedMessage();
        Account::installStore(nullptr);
        Account::testing::resetServiceAnswers();
        Account::resetOriginForTesting();
    }
    Service again(path);
    EXPECT_EQ(seen([&](const char* p) { return again.call("GET", p, token).second; }), before)
        << "the file and the memory of the full stand-in differ";
    EXPECT_EQ(again.standIn.installs().size(), 1u);
    EXPECT_EQ(again.standIn.accounts().contributions(token).size(), 1u);
    EXPECT_TRUE(again.standIn.accounts().feedback().empty());
    EXPECT_TRUE(again.standIn.accounts().signalBatches().empty());
}

TEST(ServiceStore, AFileItCannotReadIsKeptAsideAndANewerOrBusyOneIsLeftAlone) {
    testing::TempDir dir;
    const std::string damaged = (dir / "damaged.sqlite3").string();
    const std::string junk = "this is no database, only text where one should be\n" + std::string(4096, 'x');
    std::ofstream(damaged) << junk;
    ::chmod(damaged.c_str(), 0600);  // the user's own file, private as the stand-in makes them
    std::vector<std::string> log;
    auto store = openStore(damaged, &log);
    ASSERT_TRUE(store);
    ASSERT_EQ(log.size(), 1u);
    const auto aside = log[0].substr(log[0].find(" kept it as ") + 12, log[0].find(" and started afresh") - log[0].find(" kept it as ") - 12);
    EXPECT_NE(aside.find("damaged.sqlite3.unreadable-"), std::string::npos) << log[0];
    EXPECT_EQ(bytesOf(aside), junk);
    EXPECT_TRUE(store->write([](ServiceStore::Change& c) { c.put("k", "1", 1); }));
    EXPECT_EQ(store->records("k").size(), 1u);
    EXPECT_EQ(modeOf(damaged), 0600u);
    // One stand-in to a file: a second would write its own view over the first one's.
    EXPECT_EQ(ServiceStore::open(damaged, {}).error,
              "the state file " + damaged + " is in use by another scrivlet-proxy: name another file with --state");

    const std::string newer = (dir / "newer.sqlite3").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(newer.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE later(x); PRAGMA user_version=7;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ::chmod(newer.c_str(), 0600);
    const std::string before = bytesOf(newer);
    const auto refused = ServiceStore::open(newer, [](const std::string& line) { ADD_FAILURE() << line; });
    EXPECT_FALSE(refused.store);
    EXPECT_NE(refused.error.find("was written by a newer scrivlet-proxy (layout 7, this one reads up to 1)"),
              std::string::npos) << refused.error;
    EXPECT_EQ(bytesOf(newer), before);

    // The program says it in one line and ends, serving nothing.
    ProxyProgram proxy(dir, {"--port", "0", "--state", newer}, {});
    EXPECT_EQ(proxy.endsWithin(10s), 1);
    EXPECT_EQ(proxy.out(), "");
    EXPECT_EQ(proxy.err(), "scrivlet-proxy: " + refused.error + "\n");
    EXPECT_EQ(bytesOf(newer), before);
}

// A browser sign-in as the program and the browser make it, on the program's stand-in.
std::string signInWithBrowser(ProxyProgram& proxy, const std::string& email) {
    httplib::Client program(proxy.origin());
    program.set_default_headers({{kSecretHeader, proxy.secret()}});
    const auto install = program.Post("/v1/install", "", "text/plain");
    if (!install) return {};
    const std::string token = json::parse(install->body)["token"];
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    const auto started = program.Post("/v1/auth/app/start", auth, "{}", "application/json");
    const std::string state = json::parse(started->body)["state"];
    httplib::Client browser(proxy.origin());
    browser.Post("/signin", httplib::Params{{"state", state}, {"email", email}});
    return token;
}

json account(ProxyProgram& proxy, const std::string& token) {
    httplib::Client program(proxy.origin());
    const auto res = program.Get("/v1/account", {{kSecretHeader, proxy.secret()}, {"Authorization", "Bearer " + token}});
    return res ? json::parse(res->body, nullptr, false) : json();
}

// State files it cannot use as they are: each start says which file and what is wrong with it,
// and one it can use after all (an empty file, journals left by a read-only start) starts. Run as
// an account without root's powers, which a read-only file would not stop.
// A file of the given mode (umask aside), of `owner` when one is given.
void plant(const std::string& path, mode_t mode, int owner = -1) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::fchmod(fd, mode), 0);
    if (owner >= 0) {
        EXPECT_EQ(::fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(owner)), 0);
    }
    ::close(fd);
}

TEST(ProxyProgramState, AStateFileItCannotUseIsNamedWithWhatIsWrong) {
    const bool root = ::geteuid() == 0;
    // Under /tmp itself: the tests' own temporary folder is closed to other accounts.
    std::optional<testing::ScopedEnv> top;
    if (root) top.emplace("TMPDIR", "/tmp");
    testing::TempDir dir;
    top.reset();
    constexpr uid_t kNobody = 65534;
    if (root) ::chmod(dir.path().c_str(), 0711);
    std::vector<std::string> asUser;
    if (root) asUser = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::vector<std::string> through;
        bool starts;
        std::string said;  // after the file's path
        mode_t journals = 0;  // the -wal and -shm files' mode after the start, when checked
        bool afresh = false;  // its answers say it started afresh
    };
    const auto database = [](const std::string& path) {
        ServiceStore::open(path, {});
        for (const char* suffix : {"", "-wal", "-shm", ".lock"}) ::chmod((path + suffix).c_str(), 0600);
    };
    const Case cases[] = {
        {"a link", [&](const std::string& path) {
             database(path + "-real");
             std::filesystem::create_symlink(path + "-real", path);
         }, asUser, false, " is a symbolic link, which is not followed"},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, asUser, false,
         " is not a file (a folder)"},
        {"read-only", [&](const std::string& path) {
             database(path);
             ::chmod(path.c_str(), 0400);
         }, asUser, false, " cannot be written (mode 0400"},
        {"journals a read-only start left", [&](const std::string& path) {
             database(path);
             for (const char* suffix : {"-wal", "-shm"}) {
                 std::ofstream(path + suffix).close();
                 ::chmod((path + suffix).c_str(), 0400);
             }
         }, asUser, true, "", 0600},
        {"empty", [](const std::string& path) { plant(path, 0600); }, asUser, true,
         " is empty (0 bytes), so nothing kept before is in it", 0, true},
        {"damaged", [](const std::string& path) {
             std::ofstream(path) << std::string(8192, 'x');
             ::chmod(path.c_str(), 0600);
         }, asUser, true,
         " could not be read (file is not a database); kept it as ", 0, true},
        // Files another account made, or that others may open (and may hold open still): the
        // install token would go where they read it, so none is used, nor narrowed.
        {"an empty file open to others", [](const std::string& path) { plant(path, 0666); }, {}, false,
         " is open to other accounts (mode 0666)"},
        {"another account's empty file", [&](const std::string& path) { plant(path, root ? 0600 : 0644, root ? kNobody : -1); },
         {}, false, root ? " belongs to another account (uid 65534)" : " is open to other accounts (mode 0644)"},
        {"a lock file open to others", [](const std::string& path) { plant(path + ".lock", 0666); }, {}, false,
         " cannot be locked: its lock %.lock is open to other accounts (mode 0666)"},
        {"a pipe as the lock", [](const std::string& path) { ASSERT_EQ(::mkfifo((path + ".lock").c_str(), 0600), 0); },
         {}, false, " cannot be locked: its lock %.lock is not a file"},
        {"another account's journal", [&](const std::string& path) {
             database(path);
             plant(path + "-wal", 0666, root ? kNobody : -1);
         }, {}, false, "'s journal %-wal "},
        // A disk with no room: no file of the program's may grow (a write past the limit fails
        // instead of ending it).
        {"a full disk", {}, {"/bin/sh", "-c", "trap '' XFSZ; exec /usr/bin/prlimit --fsize=2048 \"$0\" \"$@\""}, false,
         " cannot be opened: disk I/O error (a file beside it cannot be written either: File too large)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = dir / ("state-" + std::to_string(++n));
        std::filesystem::create_directory(folder);
        const std::string path = (folder / "service.sqlite3").string();
        if (c.make) c.make(path);
        if (root && !c.through.empty() && c.through == asUser) {
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                ::lchown(entry.path().c_str(), kNobody, kNobody);
            ::chown(folder.c_str(), kNobody, kNobody);
        }
        ProxyProgram proxy(dir, {"--port", "0", "--state", path}, {}, false, c.through);
        if (c.starts) {
            const std::string origin = proxy.origin();
            ASSERT_FALSE(origin.empty()) << proxy.err();
            for (const char* suffix : {"-wal", "-shm"}) {
                if (c.journals) {
                    EXPECT_EQ(modeOf(path + suffix), c.journals) << suffix;
                }
            }
            const auto res = httplib::Client(origin).Get("/v1/auth/methods", {{kSecretHeader, proxy.secret()}});
            ASSERT_TRUE(res);
            EXPECT_EQ(res->get_header_value(kStateHeader), c.afresh ? "afresh" : "");
            // Where a damaged file went, for the program to tell its user.
            if (c.afresh && c.said.find("kept it as") != std::string::npos) {
                EXPECT_TRUE(res->get_header_value(kStateKeptHeader).starts_with(path + ".unreadable-"))
                    << res->get_header_value(kStateKeptHeader);
            }
            proxy.stop();
        } else {
            EXPECT_EQ(proxy.endsWithin(10s), 1) << proxy.err();
            // A file this start made and could not begin would be taken for a lost one next time.
            if (!c.make) EXPECT_FALSE(std::filesystem::exists(path));
        }
        if (!c.said.empty()) {
            std::string said = c.said;
            if (const auto at = said.find('%'); at != std::string::npos) said.replace(at, 1, path);
            const std::string whole = said.starts_with("'s") ? "the state file" + said : "the state file " + path + said;
            EXPECT_NE(proxy.err().find(whole), std::string::npos) << proxy.err();
        }
    }
}

TEST(ProxyProgramState, ASecondStartIsStillSignedIn) {
    testing::TempDir dir;
    const std::string state = (dir / "service.sqlite3").string();
    std::string token;
    {
        ProxyProgram first(dir, {"--port", "0", "--state", state}, {});
        ASSERT_FALSE(first.origin().empty()) << first.err();
        token = signInWithBrowser(first, "noor@example.org");
        EXPECT_EQ(account(first, token).value("email", ""), "noor@example.org");
        EXPECT_EQ(first.stop(), 0);
    }
    ProxyProgram second(dir, {"--port", "0", "--state", state}, {});
    ASSERT_FALSE(second.origin().empty()) << second.err();
    const json again = account(second, token);
    EXPECT_EQ(again.value("signedIn", false), true) << again;
    EXPECT_EQ(again.value("email", ""), "noor@example.org");
    // Kept in memory only, a start knows nothing of the last.
    EXPECT_EQ(second.stop(), 0);
    ProxyProgram forgetful(dir, {"--port", "0", "--state", ":memory:"}, {});
    ASSERT_FALSE(forgetful.origin().empty()) << forgetful.err();
    httplib::Client program(forgetful.origin());
    const auto res = program.Get("/v1/account", {{kSecretHeader, forgetful.secret()}, {"Authorization", "Bearer " + token}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
}

TEST(ProxyProgramCompanion, EndsWhenItsStarterClosesItsInput) {
    testing::TempDir dir;
    ProxyProgram proxy(dir, {"--port", "0", "--companion", "--state", (dir / "s.sqlite3").string()}, {}, true);
    const std::string origin = proxy.origin();
    ASSERT_TRUE(origin.starts_with("http://127.0.0.1:")) << proxy.err();
    EXPECT_EQ(proxy.secret().size(), 64u);
    EXPECT_FALSE(proxy.endsWithin(200ms));
    proxy.closeInput();
    EXPECT_EQ(proxy.endsWithin(10s), 0) << proxy.err();
    // Its standard output holds the two lines and nothing after them.
    EXPECT_EQ(proxy.out(), origin + "\n" + proxy.secret() + "\n");
}

}  // namespace
}  // namespace scrivlet::proxy
