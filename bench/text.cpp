// Hot paths of the text kit: grapheme counting and UTF-16 offset mapping on a mixed text, and
// regular expression search through the pattern cache versus compiling every time.
#include <benchmark/benchmark.h>

#include <string>

#include "core/text/Regex.h"
#include "core/text/Unicode.h"

namespace {

using namespace scrivlet::text;

// About 4000 grapheme clusters: Latin with accents (precomposed and combining), CRLF, emoji ZWJ
// sequences, flags, skin tones and CJK.
const std::string& mixedText() {
    static const std::string text = [] {
        const std::string chunk =
            "Hello w\u00F6rld \u2014 caf\u00E9 and cafe\u0301, "
            "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 \U0001F1EB\U0001F1F7 "
            "\U0001F44B\U0001F3FD na\u00EFve \u65E5\u672C\u8A9E text.\r\n";
        std::string s;
        while (graphemeCount(s) < 4000) s += chunk;
        return s;
    }();
    return text;
}

const std::string& asciiText() {
    static const std::string text = [] {
        std::string s;
        while (s.size() < 4000) s += "The quick brown fox jumps over the lazy dog.\r\n";
        return s;
    }();
    return text;
}

void BM_GraphemeCount_Mixed(benchmark::State& state) {
    const std::string& s = mixedText();
    for (auto _ : state) benchmark::DoNotOptimize(graphemeCount(s));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_GraphemeCount_Mixed);

void BM_GraphemeCount_Ascii(benchmark::State& state) {
    const std::string& s = asciiText();
    for (auto _ : state) benchmark::DoNotOptimize(graphemeCount(s));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_GraphemeCount_Ascii);

void BM_GraphemePrefix_Mixed(benchmark::State& state) {
    const std::string& s = mixedText();
    for (auto _ : state) benchmark::DoNotOptimize(graphemePrefix(s, 2000));
}
BENCHMARK(BM_GraphemePrefix_Mixed);

void BM_Utf16Length_Mixed(benchmark::State& state) {
    const std::string& s = mixedText();
    for (auto _ : state) benchmark::DoNotOptimize(utf16Length(s));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_Utf16Length_Mixed);

void BM_Utf16Offset_Mixed(benchmark::State& state) {
    const std::string& s = mixedText();
    const std::size_t byte = s.size() * 3 / 4;
    for (auto _ : state) benchmark::DoNotOptimize(utf16Offset(s, byte));
}
BENCHMARK(BM_Utf16Offset_Mixed);

void BM_ByteOffsetOfUtf16_Mixed(benchmark::State& state) {
    const std::string& s = mixedText();
    const std::size_t unit = utf16Length(s) * 3 / 4;
    for (auto _ : state) benchmark::DoNotOptimize(byteOffsetOfUtf16(s, unit));
}
BENCHMARK(BM_ByteOffsetOfUtf16_Mixed);

void BM_Utf16Offset_Ascii(benchmark::State& state) {
    const std::string& s = asciiText();
    const std::size_t byte = s.size() * 3 / 4;
    for (auto _ : state) benchmark::DoNotOptimize(utf16Offset(s, byte));
}
BENCHMARK(BM_Utf16Offset_Ascii);

void BM_Trim(benchmark::State& state) {
    const std::string s = "  \t\u00A0 " + mixedText().substr(0, 200) + " \u3000\r\n";
    for (auto _ : state) benchmark::DoNotOptimize(trim(s));
}
BENCHMARK(BM_Trim);

// A phrase of letters, found near the end of the mixed text.
const char* const kPhrase = R"((?<=\s)\p{L}+\s+(?:jumps|sauta)\s+\p{L}{2,}\b)";

const std::string& regexText() {
    static const std::string text = mixedText() + " \u00C9lodie sauta haut.";
    return text;
}

void BM_RegexFind_Cached(benchmark::State& state) {
    const std::string& s = regexText();
    for (auto _ : state) benchmark::DoNotOptimize(Regex::cached(kPhrase).find(s));
}
BENCHMARK(BM_RegexFind_Cached);

void BM_RegexFind_ConstructEachTime(benchmark::State& state) {
    const std::string& s = regexText();
    for (auto _ : state) benchmark::DoNotOptimize(Regex(kPhrase).find(s));
}
BENCHMARK(BM_RegexFind_ConstructEachTime);

// The cost of the cache and of a search on a short text, where compiling dominates.
void BM_RegexShort_Cached(benchmark::State& state) {
    const std::string s = "Le caf\u00E9 \u00C9lodie sauta haut.";
    for (auto _ : state) benchmark::DoNotOptimize(Regex::cached(kPhrase).find(s));
}
BENCHMARK(BM_RegexShort_Cached);

void BM_RegexShort_ConstructEachTime(benchmark::State& state) {
    const std::string s = "Le caf\u00E9 \u00C9lodie sauta haut.";
    for (auto _ : state) benchmark::DoNotOptimize(Regex(kPhrase).find(s));
}
BENCHMARK(BM_RegexShort_ConstructEachTime);

void BM_RegexShort_Precompiled(benchmark::State& state) {
    static const Regex re(kPhrase);
    const std::string s = "Le caf\u00E9 \u00C9lodie sauta haut.";
    for (auto _ : state) benchmark::DoNotOptimize(re.find(s));
}
BENCHMARK(BM_RegexShort_Precompiled);

}  // namespace
