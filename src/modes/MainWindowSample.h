#pragma once
// The main window as the renders build it: the panes that exist in this program, wired as the
// interactive program wires them (the rules editor inside "Your writing", the account block at
// the sidebar's foot), without the delegate.
#include <memory>
#include <string_view>

#include "desktop/windows/MainWindow.h"
#include "desktop/windows/Pane.h"

namespace scrivlet::rules {
class RulesEditor;
}

namespace scrivlet::modes {

struct MainWindowSample {
    MainWindowSample();
    ~MainWindowSample();

    std::shared_ptr<rules::RulesEditor> rulesEditor;
    std::shared_ptr<windows::MainWindow> window;
};

// The tab whose title equals the text without regard to case; Overview for any other text.
windows::Tab reviewTab(std::string_view text);

}  // namespace scrivlet::modes
