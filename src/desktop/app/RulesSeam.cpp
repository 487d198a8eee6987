/*
 * Builds the writing pane around the rules editor and gives the main window its routes into that
 * editor. The seam owns the editor, while the window's callbacks hold it weakly and do nothing, or
 * answer null, once it is gone.
 */
#include "desktop/app/RulesSeam.h"

#include "desktop/windows/WritingPane.h"

namespace scrivlet::app {

RulesEditorSeam::RulesEditorSeam(std::shared_ptr<rules::RulesEditor> editor, std::weak_ptr<windows::MainWindow> window)
    : editor_(std::move(editor)), window_(std::move(window)) {}

void RulesEditorSeam::handToMainWindow() {
    auto window = window_.lock();
    // The window is held weakly too; if it has gone, the editor is left as it was, not embedded.
    if (!window) return;
    std::weak_ptr<rules::RulesEditor> weak = editor_;
    const auto runSurvey = [weak](QWidget* over) {
        if (auto editor = weak.lock()) editor->runSurvey(over);
    };
    // The editor sits inside the tab's pane, under its heading and banner.
    editor_->setEmbedded(true);
    windows::WritingPane::Parts parts;
    parts.rules = [weak]() -> QWidget* {
        auto editor = weak.lock();
        return editor ? editor->pane() : nullptr;
    };
    parts.runSurvey = runSurvey;
    window->setPane(windows::Tab::writing, std::make_shared<windows::WritingPane>(std::move(parts)));
    // The same survey callback serves the pane and the window, so both open it in the one editor,
    // over the widget they pass.
    window->setRunSurvey(runSurvey);
    window->setTeamRoutes(
        [weak] {
            if (auto editor = weak.lock()) editor->showTeamList();
        },
        [weak](QWidget* over) {
            if (auto editor = weak.lock()) editor->startTeamQuiz(over);
        });
}

std::shared_ptr<RulesEditorSeam> makeRulesEditor(std::weak_ptr<windows::MainWindow> window) {
    return std::make_shared<RulesEditorSeam>(rules::RulesEditor::create(), std::move(window));
}

}  // namespace scrivlet::app
