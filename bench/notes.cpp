// The notes of a whole rewrite after the write: the model's note lines through the truthful
// filter (each claim checked against the edit, the diff described, the meaning notes made), over a
// 200-word chat message and a 5,000-word document with a faithful rewrite; and the choice notes of
// an AI prompt that the model filled in. Each pass runs once before the timed loop. Peak memory is
// the process's maximum resident size after the benchmark, in kilobytes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchTexts.h"
#include "core/language/RewriteDiff.h"
#include "core/notes/ChoiceNotes.h"
#include "core/notes/DiffDescription.h"
#include "core/notes/MeaningNotes.h"
#include "core/notes/TruthfulNotes.h"

namespace {

using namespace scrivlet;

using scrivlet::bench::Sentence;
using scrivlet::bench::Texts;

// A writer's sentences and what a model makes of them: capitals, apostrophes, a word written
// out, a cut "really", a modal made firmer.
const std::vector<Sentence>& sentences() {
    static const std::vector<Sentence> s{
        {"the migration is really close to done and we can ship it thurs",
         "The migration is close to done, and we will ship it Thursday."},
        {"i checked the logs and the timeouts are from the old cache", "I checked the logs, and the timeouts are from the old cache."},
        {"dont merge the branch until qa signs off pls", "Don't merge the branch until QA signs off, please."},
        {"the dashboard still shows the wrong totals for march", "The dashboard still shows the wrong totals for March."},
        {"u can find the notes in the shared folder", "You can find the notes in the shared folder."},
        {"we moved the review to 3pm so theres time to test", "We moved the review to 3pm, so there's time to test."},
    };
    return s;
}

Texts build(std::size_t words) { return scrivlet::bench::buildTexts(sentences(), words, 5); }

const Texts& message() {
    static const Texts t = build(200);
    return t;
}

const Texts& document() {
    static const Texts t = build(5000);
    return t;
}

// Five note lines of the kinds a model writes: claims the filter checks, a vague one it replaces,
// a guess it cuts down to what the rewrite shows.
const std::vector<std::string>& modelNotes() {
    static const std::vector<std::string> notes{"assumed: the review is today, a staging server",
                                                "capitalised the sentence starts", "fixed the apostrophes",
                                                "tidied the wording", "wrote out the shorthand"};
    return notes;
}

const Texts& logoPrompt() {
    static const Texts t{
        "make me a logo",
        "Design a logo for my business. Commit to one style, for example minimalist geometric or typographic. The "
        "logo must work in full colour and in solid black, and stay legible from favicon size up to large signage. "
        "Avoid gradients, drop shadows and photographic elements. Deliver it as a scalable vector on a transparent "
        "background, with a wordmark variant."};
    return t;
}

void BM_NotesPass(benchmark::State& state, const Texts& t) {
    benchmark::DoNotOptimize(RewriteTrailer::truthful(modelNotes(), t.draft, t.rewrite, true));
    for (auto _ : state) benchmark::DoNotOptimize(RewriteTrailer::truthful(modelNotes(), t.draft, t.rewrite, true));
    state.counters["peak_kB"] = static_cast<double>(scrivlet::bench::peakKilobytes());
    state.counters["draft_words"] = static_cast<double>(RewriteDiff::words(t.draft).size());
}

// The two parts of the pass that do not depend on the model's lines, on their own.
void BM_Describe(benchmark::State& state, const Texts& t) {
    for (auto _ : state) benchmark::DoNotOptimize(RewriteDiff::describe(t.draft, t.rewrite, 3));
}

void BM_MeaningChanges(benchmark::State& state, const Texts& t) {
    for (auto _ : state) benchmark::DoNotOptimize(RewriteTrailer::meaningChanges(t.draft, t.rewrite));
}

void BM_ChoiceNotes(benchmark::State& state, const Texts& t) {
    const std::vector<std::string> notes{"chose: geometric or icon-based style, scalability as the constraint"};
    const auto pass = [&] {
        const std::vector<std::string> kept = RewriteTrailer::truthful(notes, t.draft, t.rewrite, false);
        return RewriteTrailer::flaggingAdditions(kept, t.draft, t.rewrite);
    };
    benchmark::DoNotOptimize(pass());
    for (auto _ : state) benchmark::DoNotOptimize(pass());
}

BENCHMARK_CAPTURE(BM_NotesPass, message_200_words, message())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Describe, message_200_words, message())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MeaningChanges, message_200_words, message())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChoiceNotes, logo_prompt, logoPrompt())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NotesPass, document_5000_words, document())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Describe, document_5000_words, document())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeaningChanges, document_5000_words, document())->Unit(benchmark::kMillisecond);

}  // namespace
