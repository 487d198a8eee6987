// The stress table's operations on hostile inputs of 8 KB, 64 KB and 1 MB: for each operation
// and size, the CPU time of its slowest input (named in the counter "input"), so a cost that grows
// faster than the text shows as a growth well beyond sixteen-fold from 64 KB to 1 MB (the counter
// "growth"; a row beyond three times that fails the run). An operation's rows are measured together, at
// its first row, so that row's CPU column holds the whole operation's measuring. Then the
// whole guard pass (emoji, repairs, fidelity check, stream guards) and the whole notes pass on
// an ordinary 200-word and 5,000-word draft and rewrite.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "BenchTexts.h"
#include "support/StressTable.h"

namespace {

using namespace scrivlet;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Sample {
    std::string draft;
    std::string answer;
};

const Sample& sample(std::size_t input, std::size_t size) {
    static std::vector<std::vector<std::pair<std::size_t, Sample>>> made(stress::inputs().size());
    for (const auto& [s, sample] : made[input])
        if (s == size) return sample;
    Sample s;
    s.draft = stress::inputs()[input].make(size);
    s.answer = stress::answerTo(s.draft);
    made[input].emplace_back(size, std::move(s));
    return made[input].back().second;
}

// With SCRIVLET_STRESS_EACH set, every input's time goes to the standard error as a tab-separated
// row (operation, size, input, milliseconds), so each input's growth can be read, not only the
// worst input's at each size.
bool eachInput() {
    static const bool each = std::getenv("SCRIVLET_STRESS_EACH") != nullptr;
    return each;
}

constexpr std::array<std::size_t, 3> kSizes{std::size_t{8} << 10, std::size_t{64} << 10, std::size_t{1} << 20};

// The least of several runs of an operation on one sample: the cost a long-running process pays
// each time, without the other tenants' noise of one run or the first touch of fresh memory.
// As many runs as fit in 10 ms, up to 17: a run of a tenth of a millisecond is thrown off by a
// single interruption, and a few of them say little. A run that alone takes longer is not run
// again here: an interruption is small beside it, and the later passes measure it again.
double leastOf(std::size_t op, const Sample& s) {
    double least = 0, spent = 0;
    for (int round = 0; round == 0 || (spent < 0.010 && round < 17); ++round) {
        const double start = cpuSeconds();
        benchmark::DoNotOptimize(stress::operations()[op].run(s.draft, s.answer));
        const double one = cpuSeconds() - start;
        least = round == 0 ? one : std::min(least, one);
        spent += one;
    }
    return least;
}

// An operation's slowest input at each size, and its time.
struct Worst {
    std::array<double, kSizes.size()> seconds{};
    std::array<std::size_t, kSizes.size()> input{};
};

// Each input is measured at the three sizes side by side, in three passes, each size keeping its
// least. The host has slow periods, some minutes long and some of a few seconds in which only
// what works outside a core's own cache (the 1 MB inputs) slows down: a size measured apart from
// another could fall in one alone, and its growth from the other would be the host's and not the
// operation's; the passes, seconds apart, let one of them miss it. The first pass goes over every
// input; the later two only over the inputs that may be the slowest at some size (the few slowest
// of the first pass there), for only those can change a row, and a pass over every input at 1 MB
// costs some operations half a minute.
const Worst& worstOf(std::size_t op) {
    static std::vector<std::optional<Worst>> measured(stress::operations().size());
    if (measured[op]) return *measured[op];
    // Patterns built from the text are compiled once on a small input first, as a long-running
    // process has them compiled.
    for (std::size_t k = 0; k < stress::inputs().size(); ++k) {
        const Sample& s = sample(k, 1024);
        benchmark::DoNotOptimize(stress::operations()[op].run(s.draft, s.answer));
    }
    const std::size_t inputs = stress::inputs().size();
    std::vector<std::array<double, kSizes.size()>> took(inputs);
    for (std::size_t k = 0; k < inputs; ++k)
        for (std::size_t z = 0; z < kSizes.size(); ++z) took[k][z] = leastOf(op, sample(k, kSizes[z]));
    constexpr std::size_t kContenders = 3;
    std::vector<bool> contends(inputs, false);
    for (std::size_t z = 0; z < kSizes.size(); ++z) {
        std::vector<std::size_t> order(inputs);
        for (std::size_t k = 0; k < inputs; ++k) order[k] = k;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return took[a][z] > took[b][z]; });
        for (std::size_t i = 0; i < std::min(kContenders, inputs); ++i) contends[order[i]] = true;
    }
    for (int pass = 1; pass < 3; ++pass)
        for (std::size_t k = 0; k < inputs; ++k)
            for (std::size_t z = 0; contends[k] && z < kSizes.size(); ++z)
                took[k][z] = std::min(took[k][z], leastOf(op, sample(k, kSizes[z])));
    Worst worst;
    for (std::size_t k = 0; k < stress::inputs().size(); ++k) {
        for (std::size_t z = 0; z < kSizes.size(); ++z) {
            if (eachInput())
                std::fprintf(stderr, "%s\t%zu KB\t%s\t%.4f ms\n", stress::operations()[op].name.c_str(), kSizes[z] >> 10,
                             stress::inputs()[k].name.c_str(), took[k][z] * 1000);
            if (took[k][z] > worst.seconds[z]) {
                worst.seconds[z] = took[k][z];
                worst.input[z] = k;
            }
        }
    }
    return *(measured[op] = worst);
}

// The goal of every operation: near-linear in the text, read from 64 KB to 1 MB (below that, a
// cost may be quadratic up to a cap, as the word edits' walk is up to the longest draft). Sixteen
// times the text may cost up to three times sixteen times the time: caches and the allocator do
// not scale perfectly, and on a busy host the 1 MB row alone can take half as long again, while a
// quadratic cost grows some 256-fold. A row under a millisecond is left to noise.
constexpr double kGrowthGoal = 48;
constexpr double kGrowthFloorSeconds = 0.001;

void worstInput(benchmark::State& state, std::size_t op, std::size_t z) {
    for (auto _ : state) {
        const Worst& worst = worstOf(op);
        state.SetIterationTime(worst.seconds[z]);
        state.SetLabel(stress::inputs()[worst.input[z]].name);
    }
    if (z + 1 != kSizes.size()) return;
    const Worst& worst = worstOf(op);
    const double growth = worst.seconds[z] / std::max(worst.seconds[z - 1], 1e-9);
    state.counters["growth"] = growth;
    if (worst.seconds[z] >= kGrowthFloorSeconds && growth > kGrowthGoal)
        state.SkipWithError(("grows " + std::to_string(int(growth)) + "-fold from 64 KB to 1 MB (goal <= " +
                             std::to_string(int(kGrowthGoal)) + ")").c_str());
}

// Freed memory stays with the process, as it does in a program that has run a while. Without
// this the allocator hands a megabyte's blocks back to the system at each free, depending on
// what ran before, and the next run touches fresh pages: on a virtual machine that costs 10 to
// 25 microseconds a page, more than many operations themselves. Blocks up to the allocator's
// highest threshold come from the heap, and the heap is not trimmed.
const bool memoryKept = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

const int registered = [] {
    for (std::size_t op = 0; op < stress::operations().size(); ++op) {
        for (std::size_t z = 0; z < kSizes.size(); ++z) {
            const std::size_t size = kSizes[z];
            const std::string name = stress::operations()[op].name + "/" +
                                     (size >= (1u << 20) ? "1MB" : std::to_string(size >> 10) + "KB");
            benchmark::RegisterBenchmark(name.c_str(), [op, z](benchmark::State& st) { worstInput(st, op, z); })
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return 0;
}();

// An ordinary draft and a faithful rewrite, built to a word count.
const std::vector<bench::Sentence>& ordinary() {
    static const std::vector<bench::Sentence> s{
        {"hey ana the quarterly numbers are in and revenue is up 12 percent",
         "Hey Ana, the quarterly numbers are in, and revenue is up 12 percent."},
        {"can u send me the slides before the call at 4pm", "Can you send me the slides before the call at 4pm?"},
        {"the vendor quoted $4,500 for the new racks which seems high",
         "The vendor quoted $4,500 for the new racks, which seems high."},
        {"lets move the offsite to june if the venue is free", "Let's move the offsite to June if the venue is free."},
    };
    return s;
}

void guardPass(benchmark::State& state, std::size_t words) {
    const bench::Texts t = bench::buildTexts(ordinary(), words, 4);
    OutputGuard::RepairOptions o;
    o.mode = RewriteMode::email;
    o.language = "English";
    for (auto _ : state) {
        OutputGuard::NarrationWatch watch;
        OutputGuard::DashFilter dashes;
        for (std::size_t at = 0; at < t.rewrite.size(); at += 40) {
            const std::string_view piece = std::string_view(t.rewrite).substr(at, 40);
            if (watch.take(piece, t.draft, o.mode)) benchmark::DoNotOptimize(dashes.filter(piece));
        }
        const std::string cleaned = OutputGuard::strippingAddedEmoji(t.draft, t.rewrite, false);
        const std::string repaired = OutputGuard::repairingDetails(t.draft, cleaned, o);
        benchmark::DoNotOptimize(OutputGuard::fidelityInstruction(t.draft, repaired, "", o.mode, std::nullopt,
                                                                  o.language, Formality::neutral));
    }
}

void notesPass(benchmark::State& state, std::size_t words) {
    const bench::Texts t = bench::buildTexts(ordinary(), words, 4);
    const std::vector<std::string> notes{"capitalised the sentence starts", "tidied the wording",
                                         "assumed: the call is today"};
    for (auto _ : state) benchmark::DoNotOptimize(RewriteTrailer::truthful(notes, t.draft, t.rewrite, true));
}

// Word edits between two texts of the given number of words a side that differ throughout (words
// drawn at random from a few hundred), so the whole of both goes through the common-subsequence
// walk: its time grows with the product of the two, its memory with their sum. A draft takes at
// most 4,000 characters, some 860 of these words: the row's first sizes show the growth up to that
// limit, the others how it goes on beyond it (the counter "characters" is one side's length).
void wordEditsThroughout(benchmark::State& state) {
    const auto words = static_cast<std::size_t>(state.range(0));
    std::mt19937 rng(18);
    const auto text = [&] {
        std::string out;
        for (std::size_t k = 0; k < words; ++k) out += "w" + std::to_string(rng() % 300) + (k % 12 == 11 ? "\n" : " ");
        return out;
    };
    const std::string from = text(), to = text();
    for (auto _ : state) benchmark::DoNotOptimize(TextWriter::edits(from, to));
    state.counters["edits"] = static_cast<double>(TextWriter::edits(from, to).size());
    state.counters["characters"] = static_cast<double>(from.size());
}
BENCHMARK(wordEditsThroughout)
    ->Arg(100)->Arg(200)->Arg(430)->Arg(860)
    ->Arg(5000)->Arg(10000)->Arg(20000)->Arg(30000)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCHMARK_CAPTURE(guardPass, whole_guard_200_words, 200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(guardPass, whole_guard_5000_words, 5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(notesPass, whole_notes_200_words, 200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(notesPass, whole_notes_5000_words, 5000)->Unit(benchmark::kMillisecond);

}  // namespace
