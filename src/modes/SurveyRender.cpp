#include <QWidget>
#include <algorithm>
#include <climits>

#include "core/prompts/Rules.h"
#include "modes/OffscreenRender.h"
#include "modes/Renders.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/MainWindow.h"
#include "desktop/windows/onboarding/WritingSurvey.h"

namespace scrivlet::modes::renders {

int survey(const CommandLine::Args& args) {
    OffscreenRender render(args, "--render-survey");
    // The survey asks only what the stored rules leave open: "--answered" poses one rule that
    // settles the spelling question.
    PersonalRules::setPreview(CommandLine::has(args, "--answered")
                                  ? std::vector<Rule>{Rule::make("Use British spelling", "")}
                                  : std::vector<Rule>{});
    // The main window's own survey, with its questions and texts.
    const auto main = windows::MainWindow::create();
    const auto view = main->survey().renderForReview(int(std::clamp<long long>(render::page(args), INT_MIN, INT_MAX)));
    if (!view) return 1;
    return render.write(*view, view->size(), "survey");
}

}  // namespace scrivlet::modes::renders
