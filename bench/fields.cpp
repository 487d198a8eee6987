// Finding and describing the composer on the fixture desktop: a focused text field of 2000
// characters found afresh, the same field as a cache hit, and a search through a tree of 2000
// nodes without a focused field. The fixture's per-call cost is virtual (it moves the fixture
// clock and takes no real time), so the figures are the program's own work per locate.
#include <benchmark/benchmark.h>

#include <string>

#include "core/foundation/AppProfiles.h"
#include "desktop/fields/ComposerLocator.h"
#include "FixtureScene.h"

namespace {

using namespace scrivlet;
using namespace scrivlet::platform;

constexpr std::int32_t kApp = 101;

struct Scene : bench::FixtureScene {
    explicit Scene(bool focusedField) : FixtureScene({kApp, "com.example.notes", "Notes"}, "Draft") {
        desktop.setFrontmost(kApp);
        desktop.setCallCost(Seconds(0.0001));
        if (focusedField) {
            for (int i = 0; i < 19; ++i) desktop.addElement(window, {.role = "AXStaticText", .attributes = {{"AXValue", "label"}}});
            desktop.focus(desktop.addTextField(window, {.text = std::string(2000, 'a')}));
            return;
        }
        // 2000 nodes: groups five to a level, the text area at the bottom of the last branch.
        std::vector<fixture::ElementId> level{desktop.addElement(window, {.role = "AXGroup"})};
        int made = 1;
        while (made < 1999) {
            std::vector<fixture::ElementId> next;
            for (auto parent : level)
                for (int i = 0; i < 5 && made < 1999; ++i, ++made)
                    next.push_back(desktop.addElement(parent, {.role = "AXGroup", .attributes = {{"AXTitle", "x"}}}));
            level = std::move(next);
        }
        desktop.addTextField(level.back(), {.text = std::string(2000, 'b')});
    }
};

void BM_LocateFocusedField(benchmark::State& state) {
    Scene scene(true);
    for (auto _ : state) {
        ComposerLocator locator(false);
        benchmark::DoNotOptimize(locator.locate(kApp, AppProfile::generic()));
    }
}
BENCHMARK(BM_LocateFocusedField);

void BM_LocateCacheHit(benchmark::State& state) {
    Scene scene(true);
    ComposerLocator locator(false);
    locator.locate(kApp, AppProfile::generic());
    for (auto _ : state) benchmark::DoNotOptimize(locator.locate(kApp, AppProfile::generic()));
}
BENCHMARK(BM_LocateCacheHit);

void BM_LocateBySearchOf2000Nodes(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) {
        ComposerLocator locator(false);
        benchmark::DoNotOptimize(locator.locate(kApp, AppProfile::generic()));
    }
}
BENCHMARK(BM_LocateBySearchOf2000Nodes);

}  // namespace
