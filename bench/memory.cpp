// The writing memory at its largest: every map at its cap and a full journal of 60 long drafts.
// Loading reads and decodes the file once; saving encodes the whole document and writes it
// atomically (with its two fsyncs), as every change does; recording adds the habit counting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/memory/Memory.h"
#include "core/text/Dates.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"

namespace {

using namespace scrivlet;

std::string draft(int i) {
    std::string d = "Draft " + std::to_string(i) + ": ";
    while (d.size() < 600) d += "hey, can you push the kelp build to the QA folks before Friday? caf\u00E9 ";
    return d.substr(0, 600);
}

Memory::Store fullStore() {
    Memory::Store s;
    const auto at = *text::parseIso8601("2026-03-14T09:26:53Z");
    s.profile.voice = std::string(1200, 'v');
    for (int i = 0; i < 5; ++i) s.profile.observations.push_back("observation number " + std::to_string(i));
    for (const char* k : {"textChat", "imageGen", "videoGen", "search", "grounded", "codeBuilder", "codingAgent",
                          "imageOrVideo", "AI prompt", "Email", "Chat", "Document", "Text"})
        s.profile.perSurface[k] = "a note for " + std::string(k);
    for (int i = 0; i < 24; ++i) s.profile.vocabulary.push_back("Term" + std::to_string(i));
    for (int i = 0; i < 6; ++i) s.profile.preferences.push_back("a standing preference " + std::to_string(i));
    s.profile.updated = at;
    s.profile.samplesSeen = 480;
    for (int i = 0; i < 60; ++i) {
        Memory::Signal e;
        e.at = at;
        e.app = "App " + std::to_string(i % 12);
        e.mode = "Chat";
        e.surface = "textChat";
        e.draft = draft(i);
        e.instruction = "shorter; warmer";
        e.formality = 3;
        e.corrected = "cut Please attached; wrote Thanks";
        s.journal.push_back(e);
    }
    for (int i = 0; i < 400; ++i) s.habits.terms["Term" + std::to_string(i)] = 2 + i % 5;
    for (int i = 0; i < 600; ++i) s.habits.plainTerms["plainword" + std::to_string(i)] = 2 + i % 7;
    for (int i = 0; i < 10; ++i) s.habits.greetings["Hi" + std::to_string(i)] = i + 1;
    for (int i = 0; i < 10; ++i) s.habits.signoffs["Thanks " + std::to_string(i)] = i + 1;
    s.habits.drafts = 540;
    for (int i = 0; i < 60; ++i) s.tones["App " + std::to_string(i)] = {{"1", 4}, {"3", 2}, {"5", 7}};
    for (int i = 0; i < 300; ++i) s.changeTally["a change note number " + std::to_string(i)] = 2 + i % 9;
    s.sinceDistil = 7;
    return s;
}

struct Setup {
    Setup() {
        platform::Defaults::installStore(std::make_shared<platform::MemoryDefaultsStore>());
        std::filesystem::create_directories(folder);
        bytes = Memory::encodeStore(fullStore());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    ~Setup() { std::filesystem::remove_all(folder); }
    const std::string folder = platform::tempDir() + "/scrivlet-bench-memory";
    const std::string file = folder + "/memory.json";
    std::string bytes;
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_Memory_Encode(benchmark::State& state) {
    const auto store = fullStore();
    for (auto _ : state) benchmark::DoNotOptimize(Memory::encodeStore(store));
    state.counters["bytes"] = static_cast<double>(setup().bytes.size());
}
BENCHMARK(BM_Memory_Encode)->Unit(benchmark::kMicrosecond);

void BM_Memory_Decode(benchmark::State& state) {
    const auto& bytes = setup().bytes;
    for (auto _ : state) benchmark::DoNotOptimize(Memory::decodeStore(bytes));
}
BENCHMARK(BM_Memory_Decode)->Unit(benchmark::kMicrosecond);

// The first use in a process: read the file and decode it.
void BM_Memory_Load(benchmark::State& state) {
    for (auto _ : state) {
        Memory::setFileOverride(setup().file);
        benchmark::DoNotOptimize(Memory::snapshot().journal.size());
    }
}
BENCHMARK(BM_Memory_Load)->Unit(benchmark::kMicrosecond);

// One change: the whole document is written again, atomically.
void BM_Memory_Save(benchmark::State& state) {
    Memory::setFileOverride(setup().file);
    for (auto _ : state) Memory::seed({}, {});
}
BENCHMARK(BM_Memory_Save)->Unit(benchmark::kMicrosecond);

// A rewrite recorded into the full memory: habit counting, the journal's cap and the save.
void BM_Memory_Record(benchmark::State& state) {
    Memory::setFileOverride(setup().file);
    const std::string d = draft(7);
    for (auto _ : state) Memory::record(d, "Slack", "Chat", std::nullopt, std::nullopt, 1, {"cut the greeting"});
}
BENCHMARK(BM_Memory_Record)->Unit(benchmark::kMicrosecond);

void BM_Memory_RenderBlock(benchmark::State& state) {
    Memory::setFileOverride(setup().file);
    for (auto _ : state) {
        std::lock_guard guard(Memory::lock());
        benchmark::DoNotOptimize(Memory::renderBlock("Chat", std::string("textChat")));
    }
}
BENCHMARK(BM_Memory_RenderBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
