// The bounded reader of outside JSON: what its depth scan adds to a parse (both linear in the
// text), and what refusing a deeply nested text costs (the scan stops at the first level too deep).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/BoundedJson.h"

namespace {

// A service answer of about `bytes`: an object of rules, each a small object with text.
std::string answerOf(std::size_t bytes) {
    std::string s = R"({"owner": "install:0123456789abcdef", "rules": [)";
    for (int i = 0; s.size() < bytes; ++i) {
        if (i) s += ",";
        s += R"({"id": "R)" + std::to_string(i) + R"(", "text": "Never use \"exclamation\" marks [sic] {ok}", "app": ""})";
    }
    return s + "]}";
}

void BM_PlainParse(benchmark::State& state) {
    const std::string text = answerOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text, nullptr, false));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainParse)->RangeMultiplier(8)->Range(16 << 10, 1 << 20);

void BM_BoundedParse(benchmark::State& state) {
    const std::string text = answerOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(scrivlet::platform::parseJson(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BoundedParse)->RangeMultiplier(8)->Range(16 << 10, 1 << 20);

void BM_RefuseDeep(benchmark::State& state) {
    const auto levels = static_cast<std::size_t>(state.range(0));
    const std::string text = std::string(levels, '[') + std::string(levels, ']');
    for (auto _ : state) benchmark::DoNotOptimize(scrivlet::platform::parseJson(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RefuseDeep)->RangeMultiplier(8)->Range(1 << 10, 1 << 19);

}  // namespace
