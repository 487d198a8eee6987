#pragma once
// The rules editor as the delegate reaches it: created once at launch, it hands the main window
// the "Your writing" pane around the editor's view and the routes into the editor (the person's
// quiz, the team's list and the team's quiz).
#include <memory>

#include "desktop/app/Seams.h"
#include "desktop/windows/MainWindow.h"
#include "desktop/windows/rules/RulesEditor.h"

namespace scrivlet::app {

class RulesEditorSeam final : public RulesEditor {
public:
    RulesEditorSeam(std::shared_ptr<rules::RulesEditor> editor, std::weak_ptr<windows::MainWindow> window);

    void handToMainWindow() override;
    rules::RulesEditor& editor() { return *editor_; }

private:
    std::shared_ptr<rules::RulesEditor> editor_;
    std::weak_ptr<windows::MainWindow> window_;
};

std::shared_ptr<RulesEditorSeam> makeRulesEditor(std::weak_ptr<windows::MainWindow> window);

}  // namespace scrivlet::app
