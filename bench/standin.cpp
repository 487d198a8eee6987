// The stand-in over a long run and with a slow model, against a fake Messages server on 127.0.0.1:
//
// - BM_SlowDistillation: a model that writes its profile at about 20 tokens a second, some 2,000
//   tokens over about 100 s, asked through the program's own call with its 45 s idle limit.
//   Counters: whether the profile arrived, and the seconds it took.
// - BM_RewritesResidentMemory/<test mode>: scrivlet-proxy as its own process, 1,000 rewrites
//   through it to the model, its resident memory read after every 100. Counters: the memory at
//   100 and at 1,000 rewrites and the growth between them, in kB.
// - BM_StateChange: one change the stand-in writes through to its state file (a stats batch of an
//   install's owner), committed to disk before the answer goes.
// - BM_StateLoad/<installs>: a stand-in started on a state file of that many signed-in installs,
//   each with its rules, profile and statistics, until it serves.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ServiceStore.h"
#include "StandIn.h"
#include "core/account/Account.h"
#include "core/account/AuthorisedCall.h"
#include "core/account/Http.h"
#include "core/account/ServiceOrigin.h"
#include "platform/SecretStore.h"
#include "proxy/FakeUpstream.h"

extern char** environ;

namespace {

using namespace scrivlet;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

void BM_SlowDistillation(benchmark::State& state) {
    for (auto _ : state) {
        testing::FakeUpstream fake;
        // A profile of some 2,000 tokens, written four characters (about a token) at a time.
        json profile = {{"voice", std::string(3600, 'v')}, {"observations", json::array()}};
        for (int i = 0; i < 5; ++i) profile["observations"].push_back(std::string(800, 'o'));
        const std::string text = profile.dump();
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < text.size(); at += 4) pieces.push_back(text.substr(at, 4));
        proxy::Reply slowly = proxy::Reply::answer(pieces);
        const auto gap = std::chrono::milliseconds(100000 / static_cast<long>(pieces.size()));
        for (std::size_t i = 0; i < pieces.size(); ++i) slowly.steps[2 + i].delay = gap;
        fake.script(slowly);

        proxy::Options options;
        options.blocks = proxy::PromptBlocks(std::map<std::string, std::string>{{"distillation", "Distil the profile."}});
        options.upstream.origin = fake.origin();
        proxy::StandIn standIn(options);
        standIn.start();
        ::setenv("SCRIVLET_PROXY_ORIGIN", standIn.origin().c_str(), 1);
        ::setenv(Account::kSecretVariable, standIn.secret().c_str(), 1);
        Account::resetOriginForTesting();
        auto store = std::make_shared<platform::MemorySecretStore>();
        Account::installStore(store);
        store->saveInstallToken(standIn.registerInstall());

        const json request = {{"profile", json::object()}, {"observed", ""}, {"samples", json::array()}};
        const auto start = Clock::now();
        // The program's own call to "v1/learn", with its idle limit.
        const auto answer = Account::authorisedCall("POST", "v1/learn", 45, request);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const bool distilled = answer && answer->status == 200 &&
                               json::parse(answer->body, nullptr, false).value("profile", json()) == profile;
        state.counters["distilled"] = distilled ? 1 : 0;
        state.counters["seconds"] = seconds;
        state.counters["tokens"] = static_cast<double>(pieces.size());
        Account::installStore(nullptr);
        standIn.stop();
    }
}
BENCHMARK(BM_SlowDistillation)->Iterations(1)->Unit(benchmark::kSecond);

// scrivlet-proxy started with these arguments; its origin and secret read from its first lines.
struct ProxyProcess {
    pid_t pid = -1;
    std::string origin, secret;

    explicit ProxyProcess(std::vector<std::string> args) {
        args.insert(args.begin(), SCRIVLET_PROXY_PROGRAM);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid, SCRIVLET_PROXY_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string text;
        char c;
        while (std::count(text.begin(), text.end(), '\n') < 2 && ::read(out[0], &c, 1) == 1) text += c;
        ::close(out[0]);
        const auto line = text.find('\n');
        origin = text.substr(0, line);
        if (line != std::string::npos) secret = text.substr(line + 1, text.find('\n', line + 1) - line - 1);
    }
    ~ProxyProcess() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    // Its resident memory in kB.
    long residentKb() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
        return -1;
    }
};

void BM_RewritesResidentMemory(benchmark::State& state) {
    const bool testMode = state.range(0) != 0;
    for (auto _ : state) {
        testing::FakeUpstream fake;
        // Its state in memory: a bench never writes the user's own state file.
        std::vector<std::string> args = {"--port", "0", "--upstream", fake.origin(), "--state", ":memory:"};
        if (testMode) args.push_back("--test-mode");
        ProxyProcess proxy(args);
        if (proxy.secret.empty()) {
            state.SkipWithError("scrivlet-proxy did not start");
            return;
        }
        Http::Request install;
        install.method = "POST";
        install.url = proxy.origin + "/v1/install";
        install.headers = {{proxy::kSecretHeader, proxy.secret}};
        const auto installed = Http::send(install);
        const std::string token =
            json::parse(std::get<Http::Response>(installed).body, nullptr, false).value("token", std::string());

        // A rewrite as the program sends it: the prompt blocks the stand-in expands, a draft.
        Http::Request rewrite;
        rewrite.method = "POST";
        rewrite.url = proxy.origin + "/v1/rewrite";
        rewrite.headers = {{"Content-Type", "application/json"},
                           {"Authorization", "Bearer " + token},
                           {proxy::kSecretHeader, proxy.secret}};
        long at100 = 0, at1000 = 0;
        for (int i = 1; i <= 1000; ++i) {
            const json body = {
                {"model", "claude-haiku-4-5"},
                {"max_tokens", 4096},
                {"system", json::array({{{"type", "text"}, {"text", "\u27E6invariants\u27E7\n\n\u27E6standards\u27E7"}},
                                        {{"type", "text"}, {"text", "\u27E6chat\u27E7"}},
                                        {{"type", "text"}, {"text", std::string(2000, 'p')}}})},
                {"messages", json::array({{{"role", "user"},
                                           {"content", json::array({{{"type", "text"},
                                                                     {"text", "<draft>\n" + std::to_string(i) +
                                                                                  std::string(3000, 'd') + "\n</draft>"}}})}}})}};
            rewrite.body = body.dump();
            Http::send(rewrite);
            if (i % 100 == 0) {
                const long kb = proxy.residentKb();
                std::printf("%s rewrites %4d: %ld kB resident\n", testMode ? "test mode" : "serving  ", i, kb);
                if (i == 100) at100 = kb;
                if (i == 1000) at1000 = kb;
            }
        }
        state.counters["kB_at_100"] = static_cast<double>(at100);
        state.counters["kB_at_1000"] = static_cast<double>(at1000);
        state.counters["kB_growth"] = static_cast<double>(at1000 - at100);
    }
}
// A folder of its own under the temporary folder, removed with everything in it.
struct BenchFolder {
    std::string path;
    BenchFolder() {
        std::string pattern = "/tmp/scrivlet-bench.XXXXXX";
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~BenchFolder() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
};

proxy::Options onState(const std::string& path) {
    proxy::Options options;
    options.store = proxy::ServiceStore::open(path, {}).store;
    options.keepBodies = false;
    return options;
}

// The stats batch of one day of rewrites an install uploads.
json statsBatch(long n) {
    json events = json::array();
    for (int i = 0; i < 20; ++i) events.push_back({{"day", "2026-12-01"}, {"app", "Mail"}, {"before", 40}, {"after", 36}});
    return {{"batch", "b" + std::to_string(n)}, {"events", events}};
}

void BM_StateChange(benchmark::State& state) {
    BenchFolder folder;
    proxy::StandIn standIn(onState(folder.path + "/service.sqlite3"));
    standIn.start();
    const std::string token = standIn.registerInstall();
    standIn.accounts().signIn(token, "ana@example.org");
    httplib::Client client("127.0.0.1", standIn.port());
    const httplib::Headers headers{{"Authorization", "Bearer " + token}, {proxy::kSecretHeader, standIn.secret()}};
    long n = 0;
    for (auto _ : state) {
        const auto res = client.Post("/v1/stats", headers, statsBatch(++n).dump(), "application/json");
        if (!res || res->status != 200) state.SkipWithError("the stats were not taken");
    }
}
BENCHMARK(BM_StateChange)->Unit(benchmark::kMillisecond);

void BM_StateLoad(benchmark::State& state) {
    BenchFolder folder;
    const std::string path = folder.path + "/service.sqlite3";
    {
        proxy::StandIn filler(onState(path));
        filler.start();
        const json rules = {{"rules", json::array({{{"id", "r"}, {"text", "Say hi first"}, {"app", ""}}})}};
        for (long i = 0; i < state.range(0); ++i) {
            const std::string token = filler.registerInstall("desk", "Linux");
            filler.accounts().signIn(token, "user" + std::to_string(i) + "@example.org");
            httplib::Client client("127.0.0.1", filler.port());
            const httplib::Headers headers{{"Authorization", "Bearer " + token}, {proxy::kSecretHeader, filler.secret()}};
            client.Put("/v1/rules/personal", headers, rules.dump(), "application/json");
            client.Put("/v1/profile", headers, json({{"profile", {{"voice", std::string(800, 'w')}}}}).dump(), "application/json");
            client.Post("/v1/stats", headers, statsBatch(i).dump(), "application/json");
        }
    }
    for (auto _ : state) {
        proxy::StandIn standIn(onState(path));
        standIn.start();
        benchmark::DoNotOptimize(standIn.port());
    }
}
BENCHMARK(BM_StateLoad)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RewritesResidentMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
