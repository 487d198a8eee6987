// The output guard's first half and the word diff over a 200-word email and a 5,000-word document,
// each with a faithful rewrite (capitals, contractions, a few words changed, as a model returns
// it). Every pass runs once before the timed loop, so the patterns built from draft words are in
// the pattern cache and nothing is compiled while the loop is measured. Peak memory is the
// process's maximum resident size after the benchmark, in kilobytes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchTexts.h"
#include "core/guard/Capitals.h"
#include "core/guard/Commentary.h"
#include "core/guard/CurrencyTimeRepairs.h"
#include "core/guard/DashFilter.h"
#include "core/guard/DetailDetectors.h"
#include "core/guard/Greetings.h"
#include "core/guard/InventedNames.h"
#include "core/guard/NarrationWatch.h"
#include "core/guard/References.h"
#include "core/guard/Shape.h"
#include "core/language/RewriteDiff.h"
#include "core/language/RewriteTrailer.h"

namespace {

using namespace scrivlet;

using scrivlet::bench::Texts;

const Texts& email() { return scrivlet::bench::guardEmail(); }
const Texts& document() { return scrivlet::bench::guardDocument(); }

const RewriteContext& context() {
    static const RewriteContext c = [] {
        RewriteContext ctx{.profile = AppProfile("com.example.mail", "Mail", RewriteMode::email, PromptTarget::unknown,
                                                 std::nullopt, false, false, {}, {}, false, false),
                           .composer = Composer(nullptr, "AXTextArea", std::nullopt),
                           .conversation = {"On 18 Sep, Ana wrote:", "Any news on the pilot?"}};
        ctx.signerFirstName = "Bruno";
        return ctx;
    }();
    return c;
}

// The stream guards over the answer as it arrives in pieces of about forty bytes.
std::string streamed(const std::string& answer, const std::string& draft) {
    OutputGuard::NarrationWatch watch;
    OutputGuard::DashFilter filter;
    std::string written;
    for (std::size_t at = 0; at < answer.size(); at += 40) {
        const std::string piece = answer.substr(at, 40);
        if (watch.take(piece, draft, RewriteMode::document)) written += filter.filter(piece);
    }
    return written + filter.flush();
}

// One pass of this half of the guard over a finished answer.
std::size_t guardPass(const Texts& t) {
    using namespace OutputGuard;
    const std::string& draft = t.draft;
    const std::string answer = t.rewrite + "\n<<<ADDED>>>\nfixed the capitals\nassumed: the review is today";
    std::string text = shipped(answer);
    text = restoringReferences(draft, text);
    text = restoringDroppedMentions(draft, text).text;
    text = keepingCapitals(draft, text);
    text = restoringEdges(draft, text);
    text = strippingSelfGreeting(text, std::string("Bruno"), draft);
    text = collapsingInventedBlocks(draft, text);
    text = restoringBlocks(draft, text);
    text = restoringCurrency(draft, text);
    text = restoringTimes(draft, text);
    text = restoringGreeting(draft, text);
    text = restoringClosingWord(draft, text);
    text = strippingInventedSignOff(draft, text, std::string("Bruno"));
    std::size_t findings = 0;
    findings += meansNoChange(text, draft);
    findings += looksLikeCommentary(text, draft, RewriteMode::email);
    findings += driftedFromDraft(text, draft);
    findings += droppedSignOff(draft, text);
    findings += droppedGreeting(draft, text);
    findings += promisedSomething(text);
    findings += droppedReferences(draft, text).size();
    findings += inventedNames(draft, text, knownText(context(), std::nullopt), false, std::string("English")).size();
    findings += lostDetails(draft, text).size();
    findings += addedFigures(draft, text).size();
    findings += addedDates(draft, text).size();
    findings += static_cast<std::size_t>(blockCount(text) + lineCount(text));
    findings += RewriteTrailer::split(answer).chips.size();
    return findings + text.size();
}

void BM_GuardPass(benchmark::State& state, const Texts& t) {
    benchmark::DoNotOptimize(guardPass(t));  // first pass: fills the pattern cache
    for (auto _ : state) benchmark::DoNotOptimize(guardPass(t));
    state.counters["peak_kB"] = static_cast<double>(scrivlet::bench::peakKilobytes());
    state.counters["draft_words"] = static_cast<double>(RewriteDiff::words(t.draft).size());
}

void BM_StreamGuards(benchmark::State& state, const Texts& t) {
    benchmark::DoNotOptimize(streamed(t.rewrite, t.draft));
    for (auto _ : state) benchmark::DoNotOptimize(streamed(t.rewrite, t.draft));
    state.counters["peak_kB"] = static_cast<double>(scrivlet::bench::peakKilobytes());
}

void BM_WordDiff(benchmark::State& state, const Texts& t) {
    benchmark::DoNotOptimize(RewriteDiff::summary(t.draft, t.rewrite));
    for (auto _ : state) benchmark::DoNotOptimize(RewriteDiff::summary(t.draft, t.rewrite));
    state.counters["peak_kB"] = static_cast<double>(scrivlet::bench::peakKilobytes());
}

BENCHMARK_CAPTURE(BM_GuardPass, email_200_words, email())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StreamGuards, email_200_words, email())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WordDiff, email_200_words, email())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GuardPass, document_5000_words, document())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamGuards, document_5000_words, document())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WordDiff, document_5000_words, document())->Unit(benchmark::kMillisecond);

}  // namespace
