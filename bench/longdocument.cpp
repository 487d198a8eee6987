// A sentence selected in a long document and rewritten, on the fixture desktop with no virtual cost
// per call: the write with every look before and after it (the whole-field check, the transaction's
// record of each step, the paste's verification), its time and the most heap it held above what
// the document and its reading already held. The figures should follow the sentence, not the
// document.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "desktop/fields/AX.h"
#include "desktop/fields/TextWriter.h"
#include "FixtureScene.h"

namespace {

// The heap this program holds, and the most it held since the last reset: every allocation goes
// through the operators below.
std::atomic<long long> held{0};
std::atomic<long long> peak{0};

void* allocate(std::size_t n) {
    auto* p = static_cast<std::size_t*>(std::malloc(n + sizeof(std::max_align_t)));
    if (!p) throw std::bad_alloc();
    *p = n;
    const long long now = held += static_cast<long long>(n);
    for (long long top = peak.load(); now > top && !peak.compare_exchange_weak(top, now);) {
    }
    return reinterpret_cast<char*>(p) + sizeof(std::max_align_t);
}

void release(void* q) noexcept {
    if (!q) return;
    auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(q) - sizeof(std::max_align_t));
    held -= static_cast<long long>(*p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

using namespace scrivlet;
using namespace scrivlet::platform;

std::string document(std::size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += "The numbers for march are in the second tab, and the notes are below it. ";
    return out;
}

void BM_SelectedSentenceInALongDocument(benchmark::State& state) {
    bench::FixtureScene scene({101, "org.gnome.TextEditor", "Text Editor"}, "notes.txt");
    scene.desktop.setFrontmost(101);
    const std::string sentence = "pls send me ur comments by monday";
    std::string full = document(static_cast<std::size_t>(state.range(0)));
    const std::size_t at = full.size() / 2;
    full.insert(at, sentence);
    const Range16 words{at, sentence.size()};
    const auto field = scene.desktop.addTextField(scene.window, {.text = full, .selection = words});
    scene.desktop.focus(field);
    Composer c(std::make_shared<AXRef>(scene.desktop.handle(field)), "AXTextArea", std::nullopt);
    c.draft = sentence;
    c.originalFullValue = full;
    c.become(FieldKind::valueSelection);
    c.selectedRange = words;
    c.preferClipboard = true;
    const WriteTarget target{101, "Text Editor"};
    long long most = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.desktop.setText(field, full, words);
        peak = held.load();
        const long long base = held.load();
        state.ResumeTiming();
        benchmark::DoNotOptimize(TextWriter::write("Please send me your comments by Monday", c, full, target));
        state.PauseTiming();
        most = std::max(most, peak.load() - base);
        scene.env.advance(Seconds(1));  // the clipboard restore
        state.ResumeTiming();
    }
    state.counters["peak_heap_MB"] = static_cast<double>(most) / 1e6;
}
BENCHMARK(BM_SelectedSentenceInALongDocument)->Arg(64'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
