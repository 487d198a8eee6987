// The platform layer on the fixture desktop with no virtual cost per call: what one accessibility
// attribute read, one children read, and a clipboard snapshot plus restore (three flavours, the
// write-back's scope) cost in the layer itself, before any real application answers.
#include <benchmark/benchmark.h>

#include <string>

#include "desktop/fields/ClipboardScope.h"
#include "platform/Accessibility.h"
#include "platform/Pasteboard.h"
#include "FixtureScene.h"

namespace {

using namespace scrivlet;
using namespace scrivlet::platform;

struct Scene : bench::FixtureScene {
    fixture::ElementId field = 0;

    Scene() : FixtureScene({101, "com.apple.mail", "Mail"}, "New Message") {
        for (int i = 0; i < 19; ++i) desktop.addElement(window, {.role = "AXStaticText", .attributes = {{"AXValue", "label"}}});
        field = desktop.addTextField(window, {.text = std::string(2000, 'a')});
        desktop.focus(field);
        desktop.setFrontmost(101);
    }
};

void BM_AttributeRead(benchmark::State& state) {
    Scene scene;
    auto ax = Accessibility::current();
    auto element = scene.desktop.handle(scene.field);
    for (auto _ : state) benchmark::DoNotOptimize(ax->string(element, "AXRole"));
}
BENCHMARK(BM_AttributeRead);

void BM_ChildrenRead(benchmark::State& state) {
    Scene scene;
    auto ax = Accessibility::current();
    auto window = scene.desktop.handle(scene.window);
    for (auto _ : state) benchmark::DoNotOptimize(ax->children(window));  // 20 children
}
BENCHMARK(BM_ChildrenRead);

void BM_ClipboardSnapshotAndRestore(benchmark::State& state) {
    Scene scene;
    auto board = Pasteboard::current();
    auto bytes = [](std::size_t n, char c) { return Bytes(n, static_cast<std::uint8_t>(c)); };
    board->writeItems({{{std::string(PasteboardType::plainText), bytes(4000, 'p')},
                        {std::string(PasteboardType::html), bytes(12000, 'h')},
                        {std::string(PasteboardType::rtf), bytes(16000, 'r')}}});
    for (auto _ : state) {
        ClipboardScope scope;
        scope.stash();
        scope.restore(Seconds(0));
        scene.env.runPending();
    }
}
BENCHMARK(BM_ClipboardSnapshotAndRestore);

}  // namespace
