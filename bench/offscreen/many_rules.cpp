// bench_many_rules: a person with 10,000 personal rules, off screen. The rules editor's list made
// from them (two buttons a rule), and the first challenges filled again in a window that also
// holds that list, as every finished rewrite does on the main loop. Goal: no fill blocks the main
// loop for more than 100 ms, and the list's making grows in step with the rules. Measures the
// wall time of each; asserts nothing.
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <string>
#include <vector>

#include "CpuTimes.h"
#include "FixtureApp.h"
#include "core/prompts/Rules.h"
#include "desktop/windows/OverviewPane.h"
#include "desktop/windows/rules/RulesEditorView.h"

using namespace scrivlet;

namespace {

std::vector<Rule> manyRules(int count) {
    const std::vector<std::string> apps{"", "Mail", "Gmail", "Slack", "WhatsApp", "Claude", "Notion", "LinkedIn", "Figma"};
    std::vector<Rule> rules;
    for (int i = 0; i < count; ++i)
        rules.push_back(Rule::make("Rule number " + std::to_string(i) + " for the writing here",
                                   apps[static_cast<std::size_t>(i) % apps.size()]));
    return rules;
}

double wallMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    bench::FixtureApp fixture(argc, argv);
    for (int count : {1000, 10000}) {
        PersonalRules::setPosed(manyRules(count));
        rules::RulesEditorModel::Options options;
        options.facts = [] { return rules::TeamFacts{}; };
        options.calls.background = [](std::function<void()>) {};
        options.calls.isOwner = [] { return std::optional<bool>(); };
        rules::RulesEditorModel model(options);

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        windows::OverviewPane overview;
        layout->addWidget(overview.view());
        const auto made = std::chrono::steady_clock::now();
        auto* list = new rules::RulesEditorView(model, true);
        layout->addWidget(list);
        const double listMs = wallMs(made);

        std::vector<double> fillMs;
        for (int i = 0; i < 20; ++i) {
            const auto start = std::chrono::steady_clock::now();
            overview.fillChallenges();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            fillMs.push_back(wallMs(start));
        }
        const std::string rules = std::to_string(count) + " rules";
        bench::report(("rules list made, " + rules + " (wall)").c_str(), {listMs}, "ms");
        bench::report(("challenges filled again beside it, " + rules + " (wall)").c_str(), fillMs, "ms");
        PersonalRules::setPosed(std::nullopt);
    }
    return 0;
}
