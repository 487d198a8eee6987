// The rules editor's list rebuild with 200 rules over 8 tabs: the model's view alone, and the
// pane's widgets made again from it, off screen. Goal for the rebuild: under 30 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>

#include "../support/BenchRun.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/rules/RulesEditorView.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace {

using namespace scrivlet;

// Index modulo the nine app names spreads the rules, so "" and "Mail" get 23 each and the others
// 22. Halving the index gives neighbours the same text under different apps: rules 0 and 1 both
// read "Rule number 0", one for "" and one for "Mail".
std::vector<Rule> twoHundredRules() {
    const std::vector<std::string> apps{"", "Mail", "Gmail", "Slack", "WhatsApp", "Claude", "Notion", "LinkedIn", "Figma"};
    std::vector<Rule> rules;
    for (int i = 0; i < 200; ++i)
        rules.push_back(Rule::make("Rule number " + std::to_string(i / 2) + " for the writing here", apps[static_cast<std::size_t>(i) % apps.size()]));
    return rules;
}

rules::RulesEditorModel::Options offline() {
    rules::RulesEditorModel::Options options;
    options.facts = [] { return rules::TeamFacts{}; };
    // Drops the work it is handed, so nothing given to it ever runs or reports back during a
    // measurement.
    options.calls.background = [](std::function<void()>) {};
    options.calls.isOwner = [] { return std::optional<bool>(); };
    return options;
}

void BM_ModelView(benchmark::State& state) {
    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureEnvironment env;
    PersonalRules::setPosed(twoHundredRules());
    rules::RulesEditorModel model(offline());
    model.start();
    model.pickTab("Email");
    for (auto _ : state) benchmark::DoNotOptimize(model.view());
    // The posed rules are set through a static call and outlive this function's locals, so they
    // are cleared for whatever runs next.
    PersonalRules::setPosed(std::nullopt);
}
BENCHMARK(BM_ModelView)->Unit(benchmark::kMillisecond);

void BM_PaneRebuild(benchmark::State& state) {
    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureEnvironment env;
    PersonalRules::setPosed(twoHundredRules());
    rules::RulesEditorModel model(offline());
    rules::RulesEditorView view(model, false);
    model.pickTab("Email");
    for (auto _ : state) {
        view.rebuild();
        // No event loop runs between iterations, so widgets released with deleteLater would pile
        // up; deleting them here also counts their destruction in the time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PersonalRules::setPosed(std::nullopt);
}
BENCHMARK(BM_PaneRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    scrivlet::render::prepareEnvironment();
    // Must exist before the benchmarks run, since BM_PaneRebuild creates widgets.
    QApplication app(argc, argv);
    return scrivlet::bench::runBenchmarks(argc, argv);
}
