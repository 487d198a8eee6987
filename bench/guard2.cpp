// The output guard's repair pipeline and retry instruction on a 200-word email and an image
// prompt: what one finished answer costs once the fixed patterns are compiled. The first pass
// of a process also compiles the patterns (see BM_FirstPass_Email, which is run once).
#include <benchmark/benchmark.h>

#include <string>

#include "core/guard/Emoji.h"
#include "core/guard/RepairPipeline.h"
#include "core/guard/RetryInstruction.h"
#include "core/text/Unicode.h"

namespace {

using namespace scrivlet;

// A casual draft of about 200 words and a model rewrite of it that changed many details: a
// greeting, capitals, contractions, a number spelled out, a cc request, "again", a softener,
// an emoji and a sign-off.
const std::string& emailDraft() {
    static const std::string draft =
        "hi maren, quick update on the launch. tbh im kinda worried about the timeline again, the design team said "
        "the new banners wont be ready until thursday and marketing still needs 25 copies of the deck for the partner "
        "meeting. can we push the review to friday? i dont think its a big deal but i want to be sure we have time to "
        "check everything properly. also the pricing page still shows the old plans, so we need to fix that before "
        "anyone outside sees it. i spoke to sam about the cache bug and he thinks its fixed now, but he wants another "
        "day of testing to be safe. cc legal on the invite pls, they asked to see the final terms before we send "
        "anything to the partners. the budget is still 8k for the pilot and i dont expect that to change. lmk if you "
        "need anything from me before the call, i'm around most of the afternoon and can jump on a quick call if it "
        "helps. otherwise i'll send the notes after the meeting and we can go from there. thanks for pulling this "
        "together so fast, it really helps. talk soon";
    return draft;
}

const std::string& emailRewrite() {
    static const std::string rewrite =
        "Hello Maren,\n\nA quick update on the launch. To be honest, I am worried about the timeline. The design team "
        "said the new banners will not be ready until Thursday, and marketing still needs twenty-five copies of the "
        "deck for the partner meeting. Could you push the review to Friday? I do not think it is a big deal, but I "
        "want to be sure we have time to check everything properly.\n\nThe pricing page still shows the old plans, so "
        "we need to fix that before anyone outside sees it. I spoke to Sam about the cache bug and he thinks it is "
        "fixed, but he wants another day of testing to be safe. Please copy legal on the invite, as they asked to "
        "see the final terms before we send anything to the partners. The budget is still 8k for the pilot, and I "
        "do not expect that to change. 🚀\n\nLet me know if you need anything from me before the call. I am around "
        "most of the afternoon and can jump on a quick call if it helps. Otherwise, I will send the notes after the "
        "meeting and we can go from there. Thank you for pulling this together so fast; it really helps.\n\nBest "
        "regards,\nBryn";
    return rewrite;
}

OutputGuard::RepairOptions emailOptions() {
    OutputGuard::RepairOptions o;
    o.mode = RewriteMode::email;
    o.formality = Formality::neutral;
    o.target = PromptTarget::conversational;
    o.language = "English";
    o.signer = "Bryn";
    return o;
}

void BM_FirstPass_Email(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(OutputGuard::repairingDetails(emailDraft(), emailRewrite(), emailOptions()));
        benchmark::DoNotOptimize(OutputGuard::fidelityInstruction(emailDraft(), emailRewrite(), "", RewriteMode::email,
                                                                  std::nullopt, "English", Formality::neutral));
    }
}
BENCHMARK(BM_FirstPass_Email)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RepairingDetails_Email(benchmark::State& state) {
    const auto options = emailOptions();
    for (auto _ : state) benchmark::DoNotOptimize(OutputGuard::repairingDetails(emailDraft(), emailRewrite(), options));
    state.counters["words"] = 200;
}
BENCHMARK(BM_RepairingDetails_Email)->Unit(benchmark::kMillisecond);

void BM_FidelityInstruction_Email(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(OutputGuard::fidelityInstruction(emailDraft(), emailRewrite(), "", RewriteMode::email,
                                                                  std::nullopt, "English", Formality::neutral));
}
BENCHMARK(BM_FidelityInstruction_Email)->Unit(benchmark::kMillisecond);

void BM_StrippingAddedEmoji_Email(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(OutputGuard::strippingAddedEmoji(emailDraft(), emailRewrite(), false));
}
BENCHMARK(BM_StrippingAddedEmoji_Email)->Unit(benchmark::kMicrosecond);

// Repairs, emoji and the retry instruction together: the part of a guard pass built here.
void BM_WholePass_Email(benchmark::State& state) {
    const auto options = emailOptions();
    for (auto _ : state) {
        const std::string cleaned = OutputGuard::strippingAddedEmoji(emailDraft(), emailRewrite(), false);
        const std::string repaired = OutputGuard::repairingDetails(emailDraft(), cleaned, options);
        benchmark::DoNotOptimize(OutputGuard::fidelityInstruction(emailDraft(), repaired, "", RewriteMode::email,
                                                                  std::nullopt, "English", Formality::neutral));
    }
}
BENCHMARK(BM_WholePass_Email)->Unit(benchmark::kMillisecond);

void BM_RepairingDetails_ImagePrompt(benchmark::State& state) {
    OutputGuard::RepairOptions o;
    o.mode = RewriteMode::aiPrompt;
    o.surface = SurfaceKind::imageGen;
    o.target = PromptTarget::flagParameterised;
    const std::string draft = "old fisherman mending nets in a cabin, film grain --ar 3:2 --no people --v 6";
    const std::string rewrite =
        "An old fisherman --ar 3:2 mending nets in a cabin at dawn, weathered face and hands, film grain, cinematic, "
        "high quality, no people visible. Let me know if you want changes.";
    for (auto _ : state) benchmark::DoNotOptimize(OutputGuard::repairingDetails(draft, rewrite, o));
}
BENCHMARK(BM_RepairingDetails_ImagePrompt)->Unit(benchmark::kMicrosecond);

}  // namespace
