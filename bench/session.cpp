// The rewrite session's own costs: one whole guard pass over a 200-word email and a 5,000-word
// document (up to the text handed to the writer), the completion's notes apart, and the stream
// guards over a 5,000-word answer fed in 4-word pieces. Each iteration's CPU time is recorded;
// the counters give the 50th and 95th percentiles in milliseconds. Every text is run once before
// the timed loop, so patterns built from draft words are already compiled.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchTexts.h"
#include "core/foundation/AppProfiles.h"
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

void percentiles(benchmark::State& state, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples.empty() ? 0 : samples[std::min(samples.size() - 1, std::size_t(q * samples.size()))]; };
    state.counters["p50_cpu_ms"] = at(0.5);
    state.counters["p95_cpu_ms"] = at(0.95);
    state.counters["max_cpu_ms"] = samples.empty() ? 0 : samples.back();
}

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
