/*
 * Builds a main window with its panes and account block already set, and turns a tab's title into
 * that tab, falling back to the overview.
 */
#include "modes/MainWindowSample.h"

#include "core/text/Unicode.h"
#include "desktop/windows/OverviewPane.h"
#include "desktop/windows/SettingsWindow.h"
#include "desktop/windows/WritingPane.h"
#include "desktop/windows/account/AccountBlock.h"
#include "desktop/windows/rules/RulesEditor.h"
#include "desktop/windows/rules/TeamPane.h"

namespace scrivlet::modes {

MainWindowSample::MainWindowSample()
    : rulesEditor(rules::RulesEditor::create()), window(windows::MainWindow::create()) {
    window->setPane(windows::Tab::overview, std::make_shared<windows::OverviewPane>());
    window->setPane(windows::Tab::team, std::make_shared<rules::TeamPane>());
    window->setPane(windows::Tab::settings, std::make_shared<windows::SettingsWindow>());
    rulesEditor->setEmbedded(true);
    windows::WritingPane::Parts parts;
    // Held weakly so the callback does not prolong the editor's life; once the editor is gone it
    // returns null instead of a dangling pane.
    std::weak_ptr<rules::RulesEditor> editor = rulesEditor;
    parts.rules = [editor]() -> QWidget* {
        auto e = editor.lock();
        return e ? e->pane() : nullptr;
    };
    window->setPane(windows::Tab::writing, std::make_shared<windows::WritingPane>(std::move(parts)));
    window->setAccountBlock([]() -> QWidget* { return new account::AccountBlock({}); });
}

// The body runs before the members are released, window first and editor second, so both pointers
// still hold their objects during the call.
MainWindowSample::~MainWindowSample() { window->forget(); }

windows::Tab reviewTab(std::string_view text) {
    const std::string wanted = text::lower(text);
    for (windows::Tab tab : windows::kAllTabs)
        if (text::lower(windows::title(tab)) == wanted) return tab;
    return windows::Tab::overview;
}

}  // namespace scrivlet::modes
