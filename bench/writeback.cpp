// Writing a rewrite back on the fixture desktop with no virtual cost per call, so the figures are
// the program's own time: the whole-field paste with its verification over fields of growing
// size (the reads of the field must stay near-linear), twelve word edits in a long field, and the
// cutting of a terminal paste into pieces.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "desktop/fields/AX.h"
#include "desktop/fields/TextWriter.h"
#include "FixtureScene.h"

namespace {

using namespace scrivlet;
using namespace scrivlet::platform;

struct Scene : bench::FixtureScene {
    Scene() : FixtureScene({101, "com.apple.mail", "Mail"}, "New Message") { desktop.setFrontmost(101); }
    Composer composer(fixture::ElementId field, const std::string& draft) {
        Composer c(std::make_shared<AXRef>(desktop.handle(field)), "AXTextArea", std::nullopt);
        c.draft = draft;
        c.originalFullValue = draft;
        return c;
    }
    // Writes the rewrite over the draft once per iteration, the field reset before each.
    void writeRepeatedly(benchmark::State& state, const std::string& draft, const std::string& rewrite, bool settable) {
        const auto field = desktop.addTextField(window, {.text = draft, .valueSettable = settable});
        desktop.focus(field);
        const auto c = composer(field, draft);
        const WriteTarget target{101, "Mail"};
        for (auto _ : state) {
            desktop.setText(field, draft);
            benchmark::DoNotOptimize(TextWriter::replaceWholeField(rewrite, c, draft, target));
            env.advance(Seconds(1));  // the clipboard restore
        }
    }
};

std::string prose(std::size_t chars) {
    std::string out;
    while (out.size() < chars) out += "the numbers for march are in the sheet and ";
    out.resize(chars);
    return out;
}

void BM_WholeFieldPaste(benchmark::State& state) {
    Scene scene;
    const auto draft = prose(static_cast<std::size_t>(state.range(0)));
    const auto rewrite = "The numbers " + draft.substr(12);
    scene.writeRepeatedly(state, draft, rewrite, false);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WholeFieldPaste)->Arg(1000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_TwelveWordEditsInALongField(benchmark::State& state) {
    Scene scene;
    std::string draft = "@ana " + prose(4000);
    std::string rewrite = draft;
    for (std::size_t at = 100; at < 4000; at += 330) rewrite[at] = 'X';
    scene.writeRepeatedly(state, draft, rewrite, true);
}
BENCHMARK(BM_TwelveWordEditsInALongField)->Unit(benchmark::kMillisecond);

void BM_TerminalPieces(benchmark::State& state) {
    const auto text = prose(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(TextWriter::tuiPieces(text, 120));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TerminalPieces)->Arg(4000)->Arg(16000)->Arg(64000)->Complexity();

}  // namespace
