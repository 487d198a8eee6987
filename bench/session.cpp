// The rewrite session's own costs: the time from a trigger to the request on the wire, on the
// fixture desktop against the service stand-in on 127.0.0.1; one whole guard pass over a 200-word
// email and a 5,000-word document (up to the text handed to the writer), the completion's notes
// apart; and the stream guards over a 5,000-word answer fed in 4-word pieces. Each iteration's CPU time is recorded;
// the counters give the 50th and 95th percentiles in milliseconds. Every text is run once before
// the timed loop, so patterns built from draft words are already compiled. The conversation read
// beside another application is timed in the fixture's virtual time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "BenchTexts.h"
#include "StandIn.h"
#include "core/account/Account.h"
#include "core/account/AccountData.h"
#include "core/account/ServiceOrigin.h"
#include "core/foundation/AppProfiles.h"
#include "core/memory/Memory.h"
#include "core/prompts/Rules.h"
#include "core/session/Rewriter.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ContextExtractor.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "platform/Paths.h"
#include "platform/SecretStore.h"
#ifdef SCRIVLET_BENCH_X11
#include "backends/x11/SecretServiceStore.h"
#endif
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/RecordingPanel.h"
#include "core/guard/DashFilter.h"
#include "core/guard/NarrationWatch.h"
#include "core/notes/TruthfulNotes.h"
#include "core/session/GuardPass.h"

namespace {

using namespace scrivlet;
using scrivlet::bench::Texts;

Texts build(std::size_t words, bool email) { return scrivlet::bench::guardTexts(words, email); }

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The sample at quantile q of sorted samples (0 when there are none).
double quantile(const std::vector<double>& sorted, double q) {
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, std::size_t(q * sorted.size()))];
}

void percentiles(benchmark::State& state, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    state.counters["p50_cpu_ms"] = quantile(samples, 0.5);
    state.counters["p95_cpu_ms"] = quantile(samples, 0.95);
    state.counters["max_cpu_ms"] = samples.empty() ? 0 : samples.back();
}

// Counts and times the reads of the install token in the store it wraps.
class TimedStore final : public platform::SecretStore {
public:
    struct Read {
        std::chrono::steady_clock::time_point start;
        double ms = 0;
    };
    explicit TimedStore(std::shared_ptr<platform::SecretStore> inner) : inner_(std::move(inner)) {}
    platform::SecretRead readInstallToken() override {
        const auto start = std::chrono::steady_clock::now();
        auto read = inner_->readInstallToken();
        std::lock_guard lock(mutex_);
        reads_.push_back({start, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()});
        return read;
    }
    bool saveInstallToken(const std::string& token) override { return inner_->saveInstallToken(token); }
    bool removeInstallToken() override { return inner_->removeInstallToken(); }
    std::vector<Read> takeReads() {
        std::lock_guard lock(mutex_);
        return std::exchange(reads_, {});
    }

private:
    std::shared_ptr<platform::SecretStore> inner_;
    std::mutex mutex_;
    std::vector<Read> reads_;
};

// Runs the account's synchronisation passes on threads of their own, as the program does, and
// lets the bench wait for them. A finished rewrite asks for a pass 2 s later; the fixture's clock
// gets there at once, so without the wait the pass would run into the next trigger, which a user
// seconds later would not see.
class PassThreads {
public:
    PassThreads() {
        AccountData::testing::setPassRunner([this](std::function<void()> pass) {
            {
                std::lock_guard lock(mutex_);
                ++running_;
            }
            std::thread([this, pass = std::move(pass)] {
                pass();
                std::lock_guard lock(mutex_);
                --running_;
                ended_.notify_all();
            }).detach();
        });
    }
    ~PassThreads() {
        AccountData::testing::setPassRunner(nullptr);
        waitForAll();
    }
    void waitForAll() {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [&] { return running_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    int running_ = 0;
};

// Real time (the steady clock) from the call of fire() to the stand-in's receipt of the whole
// request, on a plain field of the fixture desktop holding a 60-word draft, with a writing memory
// and a personal rule present. Each trigger finds a new draft (the previous rewrite corrected by
// hand), so each opens a new session. The first trigger is reported apart (cold).
void BM_TriggerToRequest(benchmark::State& state) {
    const int kTriggers = 201;
    std::vector<double> warm;
    std::vector<double> onMain;  // the part fire() itself takes on the main thread
    std::vector<double> tokenReads;  // each read of the install token, warm triggers
    std::vector<double> tokenPerTrigger;  // their sum per warm trigger
    std::vector<double> tokenBeforeRequest;  // the sum of those begun before the request arrived
    double readsBeforeRequest = 0;
    double cold = 0;
    for (auto _ : state) {
        // Every setting and file of the run stays in a folder of its own, never the user's.
        const std::filesystem::path dir = platform::tempDir() + "/scrivlet-bench-session";
        std::filesystem::create_directories(dir);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            ::setenv(name, dir.c_str(), 1);
        platform::fixture::ScopedDefaultsStore defaults;
        platform::fixture::FixtureEnvironment fx;
        platform::fixture::FixtureDesktop desktop(fx.clockPtr());
        desktop.install();

        proxy::Options options;
        options.blocks = proxy::PromptBlocks::load(proxy::defaultPromptsFolder());
        proxy::StandIn standIn(options);
        standIn.start();
        ::setenv("SCRIVLET_PROXY_ORIGIN", standIn.origin().c_str(), 1);
        ::setenv(proxy::kSecretVariable, standIn.secret().c_str(), 1);
        Account::resetOriginForTesting();
        // Inside a live desktop with a keyring, with SCRIVLET_BENCH_KEYRING set (`live_desktop
        // --keyring=unlocked -- env SCRIVLET_BENCH_KEYRING=1 bench_session`), the token is read from
        // the desktop's Secret Service, as each rewrite does.
        std::shared_ptr<platform::SecretStore> store = std::make_shared<platform::MemorySecretStore>();
#ifdef SCRIVLET_BENCH_X11
        if (std::getenv("SCRIVLET_BENCH_KEYRING")) store = std::make_shared<x11::SecretServiceStore>();
#endif
        auto timed = std::make_shared<TimedStore>(store);
        Account::installStore(timed);
        store->saveInstallToken(standIn.registerInstall());

        Memory::Store memory;
        memory.profile.voice = "Writes short, warm notes to colleagues and keeps their own terms.";
        memory.profile.vocabulary = {"kelp", "QA", "standup"};
        memory.habits.drafts = 40;
        memory.habits.greetings["Hey"] = 30;
        const std::string memoryFile = (dir / "memory.json").string();
        std::ofstream(memoryFile, std::ios::binary) << Memory::encodeStore(memory);
        Memory::setFileOverride(memoryFile);
        PersonalRules::add("Keep it under three sentences.", "Notes");

        desktop.addApp({101, "com.example.notes", "Notes"});
        const auto window = desktop.addWindow(101, {.title = "Draft"});
        const auto field = desktop.addTextField(window, {.text = ""});
        desktop.focus(field);
        desktop.setFrontmost(101);

        PassThreads passes;
        auto surface = std::make_shared<DesktopTextSurface>();
        auto panel = std::make_shared<scrivlet::testing::RecordingPanel>();
        auto rewriter = Rewriter::create(surface, panel, surface);
        rewriter->arm(platform::Clock::current().now());

        const std::string words = scrivlet::bench::guardTexts(60, false).draft;
        for (int i = 0; i < kTriggers; ++i) {
            const std::string draft = words + " (take " + std::to_string(i) + ")";
            desktop.setText(field, draft);
            standIn.scriptRewrite(proxy::Reply::answer({"Rewritten take " + std::to_string(i) + "."}));
            const auto start = std::chrono::steady_clock::now();
            timed->takeReads();
            rewriter->fire();
            const double fireMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            fx.runUntil([&] { return !rewriter->inFlight(); }, platform::Seconds(60));
            fx.runFor(platform::Seconds(3));
            passes.waitForAll();
            // The first rewrite request since fire(), found by its time: the stand-in keeps only
            // its last thousand requests, so a count taken before would point past the end.
            auto arrived = std::chrono::steady_clock::time_point::max();
            for (const auto& r : standIn.requests("v1/rewrite"))
                if (r.arrived >= start) arrived = std::min(arrived, r.arrived);
            if (arrived == std::chrono::steady_clock::time_point::max()) {
                state.SkipWithError("a trigger sent no rewrite request");
                break;
            }
            const double ms = std::chrono::duration<double, std::milli>(arrived - start).count();
            const auto reads = timed->takeReads();
            if (i == 0) cold = ms;
            else {
                warm.push_back(ms);
                onMain.push_back(fireMs);
                double sum = 0, beforeRequest = 0;
                for (const auto& r : reads) {
                    tokenReads.push_back(r.ms);
                    sum += r.ms;
                    if (r.start < arrived) beforeRequest += r.ms, ++readsBeforeRequest;
                }
                tokenPerTrigger.push_back(sum);
                tokenBeforeRequest.push_back(beforeRequest);
            }
        }
        while (rewriter->busyThreads() > 0) fx.runFor(platform::Seconds(1));
        rewriter->joinWorkersForTesting();
        rewriter.reset();
        Memory::setFileOverride(std::nullopt);
        Account::installStore(nullptr);
        ::unsetenv("SCRIVLET_PROXY_ORIGIN");
        ::unsetenv(proxy::kSecretVariable);
        Account::resetOriginForTesting();
        standIn.stop();
        std::filesystem::remove_all(dir);
    }
    std::sort(warm.begin(), warm.end());
    std::sort(onMain.begin(), onMain.end());
    state.counters["fire_p50_ms"] = quantile(onMain, 0.5);
    state.counters["fire_p95_ms"] = quantile(onMain, 0.95);
    state.counters["cold_ms"] = cold;
    state.counters["p50_ms"] = quantile(warm, 0.5);
    state.counters["p95_ms"] = quantile(warm, 0.95);
    state.counters["max_ms"] = warm.back();
    state.counters["warm_triggers"] = static_cast<double>(warm.size());
    std::sort(tokenReads.begin(), tokenReads.end());
    std::sort(tokenPerTrigger.begin(), tokenPerTrigger.end());
    state.counters["token_reads_per_trigger"] = static_cast<double>(tokenReads.size()) / static_cast<double>(warm.size());
    state.counters["token_read_p50_ms"] = quantile(tokenReads, 0.5);
    state.counters["token_per_trigger_p50_ms"] = quantile(tokenPerTrigger, 0.5);
    state.counters["token_per_trigger_p95_ms"] = quantile(tokenPerTrigger, 0.95);
    // The request phase's share: the reads begun between fire() and the request's arrival.
    std::sort(tokenBeforeRequest.begin(), tokenBeforeRequest.end());
    state.counters["request_token_reads_per_trigger"] = readsBeforeRequest / static_cast<double>(warm.size());
    state.counters["request_token_p50_ms"] = quantile(tokenBeforeRequest, 0.5);
    state.counters["request_token_p95_ms"] = quantile(tokenBeforeRequest, 0.95);
}
BENCHMARK(BM_TriggerToRequest)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The conversation read when a rewrite opens its session: a composer in a sparse editor window (a
// toolbar of 300 buttons, a few labels) beside a mail application of 3,000 lines, both under the
// desktop's element, each accessibility call costing 50 µs of virtual time as a local application's
// answer does. The read stops at the editor's window: the virtual time it takes (its deadline is
// 150 ms), the nodes it asks about, and its CPU time.
void BM_ConversationBesideAnotherApplication(benchmark::State& state) {
    platform::fixture::FixtureEnvironment fx;
    platform::fixture::FixtureDesktop desktop(fx.clockPtr());
    desktop.install();
    desktop.addDesktopElement();
    desktop.addApp({101, "com.example.editor", "Editor"});
    const auto window = desktop.addWindow(101, {.title = "Draft"});
    const auto toolbar = desktop.addElement(window, {.role = "AXGroup"});
    for (int i = 0; i < 300; ++i)
        desktop.addElement(toolbar, {.role = "AXButton", .attributes = {{"AXTitle", "Tool " + std::to_string(i)}}});
    const auto pane = desktop.addElement(window, {.role = "AXGroup"});
    desktop.addElement(pane, {.role = "AXStaticText", .attributes = {{"AXValue", "Notes for Thursday"}}});
    const auto field = desktop.addTextField(pane, {.text = "the draft"});
    desktop.focus(field);
    desktop.addApp({202, "com.example.mail", "Mail"});
    const auto inbox = desktop.addWindow(202, {.title = "Inbox"});
    for (int i = 0; i < 3000; ++i)
        desktop.addElement(inbox, {.role = "AXStaticText", .attributes = {{"AXValue", "Mail line " + std::to_string(i)}}});
    desktop.setCallCost(platform::Seconds(0.00005));
    const Composer composer(std::make_shared<AXRef>(desktop.handle(field)), "AXTextArea", std::nullopt);

    std::vector<double> virtualMs, cpu;
    std::size_t lines = 0;
    for (auto _ : state) {
        const auto start = platform::Clock::current().monotonic();
        const double cpuStart = cpuMs();
        lines = ContextExtractor::conversation(composer, 2500, ContextExtractor::ThreadOrder::fromEnd).size();
        cpu.push_back(cpuMs() - cpuStart);
        virtualMs.push_back(std::chrono::duration<double, std::milli>(platform::Clock::current().monotonic() - start).count());
    }
    std::sort(virtualMs.begin(), virtualMs.end());
    percentiles(state, std::move(cpu));
    state.counters["p50_virtual_ms"] = quantile(virtualMs, 0.5);
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ConversationBesideAnotherApplication)->Unit(benchmark::kMillisecond)->Iterations(20);

void pass(benchmark::State& state, const Texts& texts, RewriteMode mode) {
    Composer composer(nullptr, "AXTextArea", std::nullopt);
    composer.draft = texts.draft;
    RewriteContext context{.profile = AppProfile::generic(), .composer = composer};
    context.profile.mode = mode;
    context.mode = mode;
    const std::string reply = texts.rewrite + "\n<<<ADDED>>>\nchose: capitals";
    RewritePass::PassInput in{.reply = reply,
                              .draft = texts.draft,
                              .composer = &composer,
                              .context = &context,
                              .formality = Formality::neutral,
                              .instruction = std::nullopt,
                              .rules = std::nullopt,
                              .appName = "Notes",
                              .watchTripped = false,
                              .retriedAfterCommentary = true,
                              .retriedWithoutThread = false,
                              .refined = false};
    benchmark::DoNotOptimize(RewritePass::guardPass(in));
    std::vector<double> samples;
    for (auto _ : state) {
        const double start = cpuMs();
        benchmark::DoNotOptimize(RewritePass::guardPass(in));
        samples.push_back(cpuMs() - start);
    }
    percentiles(state, std::move(samples));
}

void BM_PassEmail200(benchmark::State& state) {
    static const Texts t = build(200, true);
    pass(state, t, RewriteMode::email);
}
BENCHMARK(BM_PassEmail200)->Unit(benchmark::kMillisecond);

void BM_PassDocument5000(benchmark::State& state) {
    static const Texts t = build(5000, false);
    pass(state, t, RewriteMode::document);
}
BENCHMARK(BM_PassDocument5000)->Unit(benchmark::kMillisecond)->Iterations(20);

void notes(benchmark::State& state, const Texts& t) {
    const std::vector<std::string> lines{"chose: capitals", "changed: thurs to Thursday", "assumed: the pilot budget"};
    benchmark::DoNotOptimize(RewriteTrailer::truthful(lines, t.draft, t.rewrite, true));
    std::vector<double> samples;
    for (auto _ : state) {
        const double start = cpuMs();
        benchmark::DoNotOptimize(RewriteTrailer::truthful(lines, t.draft, t.rewrite, true));
        samples.push_back(cpuMs() - start);
    }
    percentiles(state, std::move(samples));
}

void BM_CompletionNotesEmail200(benchmark::State& state) {
    static const Texts t = build(200, true);
    notes(state, t);
}
BENCHMARK(BM_CompletionNotesEmail200)->Unit(benchmark::kMillisecond);

void BM_CompletionNotesDocument5000(benchmark::State& state) {
    static const Texts t = build(5000, false);
    notes(state, t);
}
BENCHMARK(BM_CompletionNotesDocument5000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The stream guards over a 5,000-word answer fed in 4-word pieces.
void BM_StreamGuards5000InFourWordPieces(benchmark::State& state) {
    static const Texts t = build(5000, false);
    std::vector<std::string> pieces;
    std::string piece;
    int words = 0;
    for (char c : t.rewrite) {
        piece += c;
        if (c == ' ' && ++words % 4 == 0) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    pieces.push_back(piece);
    std::vector<double> samples;
    for (auto _ : state) {
        const double start = cpuMs();
        OutputGuard::NarrationWatch watch;
        OutputGuard::DashFilter dash;
        std::size_t fed = 0;
        for (const auto& p : pieces)
            if (watch.take(p, t.draft, RewriteMode::document)) fed += dash.filter(p).size();
        benchmark::DoNotOptimize(fed);
        samples.push_back(cpuMs() - start);
    }
    percentiles(state, std::move(samples));
    state.counters["pieces"] = static_cast<double>(pieces.size());
}
BENCHMARK(BM_StreamGuards5000InFourWordPieces)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
