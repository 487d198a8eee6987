/*
 * Renders one page of the rules quiz, in its team form on request, to a PNG.
 */
#include "modes/OffscreenRender.h"
#include "modes/Renders.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/rules/QuizSheet.h"

namespace scrivlet::modes::renders {

int quiz(const CommandLine::Args& args) {
    OffscreenRender render(args, "--render-quiz");
    rules::RulesQuiz sheet(CommandLine::has(args, "--team"));
    const auto view = sheet.renderForReview(int(render::page(args)));
    // Without a view there is nothing to write, so no PNG is made.
    if (!view) return 1;
    return render.write(*view, view->size(), "quiz");
}

}  // namespace scrivlet::modes::renders
