// Reading around a composer on the fixture desktop with no virtual cost per call, so the figures
// are the program's own time: a conversation read under one ancestor holding 4000 elements (the
// level's node budget), the panel anchor of a text field, and the input box read off a 300-line
// terminal screen.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "desktop/fields/AX.h"
#include "desktop/fields/CaretAnchor.h"
#include "desktop/fields/ContextExtractor.h"
#include "desktop/fields/TUIInput.h"
#include "FixtureScene.h"

namespace {

using namespace scrivlet;
using namespace scrivlet::platform;

struct Scene : bench::FixtureScene {
    Scene() : FixtureScene({101, "com.example.chat", "Chat"}, "General") {}
    Composer composer(fixture::ElementId field) {
        return Composer(std::make_shared<AXRef>(desktop.handle(field)), "AXTextArea", std::nullopt);
    }
};

void BM_ConversationUnderA4000NodeLevel(benchmark::State& state) {
    Scene scene;
    const auto pane = scene.desktop.addElement(scene.window, {});
    // Two-character labels are read and dropped, so the walk runs the whole node budget.
    for (int i = 0; i < 4000; ++i)
        scene.desktop.addElement(pane, {.role = "AXStaticText", .attributes = {{"AXValue", "ok"}}});
    const auto composer = scene.composer(scene.desktop.addTextField(pane, {.text = "draft"}));
    for (auto _ : state)
        benchmark::DoNotOptimize(ContextExtractor::conversation(composer, 2500, ContextExtractor::ThreadOrder::fromEnd));
}
BENCHMARK(BM_ConversationUnderA4000NodeLevel)->Unit(benchmark::kMillisecond);

void BM_AnchorOfATextField(benchmark::State& state) {
    Scene scene;
    const auto composer = scene.composer(scene.desktop.addTextField(scene.window, {.text = std::string(400, 'a')}));
    for (auto _ : state) benchmark::DoNotOptimize(CaretAnchor::anchor(composer));
}
BENCHMARK(BM_AnchorOfATextField);

void BM_ExtractFromA300LineScreen(benchmark::State& state) {
    std::string screen;
    for (int i = 0; i < 296; ++i) screen += "output line " + std::to_string(i) + " of a long build log, nothing to see here\n";
    screen += "╭──────────────────────────────────────────────────────────────╮\n";
    screen += "│ > can you make the profile show what it fixes most           │\n";
    screen += "╰──────────────────────────────────────────────────────────────╯\n";
    screen += "  ⏵⏵ auto mode on";
    for (auto _ : state) benchmark::DoNotOptimize(TUIInput::extract(screen));
}
BENCHMARK(BM_ExtractFromA300LineScreen);

}  // namespace
