#pragma once
// The real main window on the live desktop: its shot ("--shoot-window"), the audit of its sidebar
// and size ("--test-window") and the hit test of its controls ("--hit-settings"). The window is
// assembled as the delegate assembles it at launch, and no signed-out callback is set, so it
// opens whatever the sign-in state.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/foundation/CommandLine.h"
#include "desktop/windows/Pane.h"

class QAbstractItemView;
class QScrollArea;
class QWidget;

namespace scrivlet::windows {
class MainWindow;
}

namespace scrivlet::modes::MainWindowShot {

// The tab of a "--tab" name: "overview", "insights", "settings", "writing" or "team", matched
// exactly.
std::optional<windows::Tab> tabNamed(std::string_view name);

// The main window with its panes, as the delegate hands them over.
class Assembly {
public:
    Assembly();
    ~Assembly();
    windows::MainWindow& window();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The list views in the view's tree, in pre-order; a list view's own subviews are not searched.
std::vector<QAbstractItemView*> lists(QWidget* view);
// The scroll areas in the view's tree, in pre-order, a scroll area's own subviews searched too.
std::vector<QScrollArea*> scrolls(QWidget* view);

// "--test-window": the checks' status (0 when all passed).
int audit(const CommandLine::Args& args);
// "--hit-settings" with "--tab" (default "settings"; a name not in the table means Settings).
int hitSettings(const CommandLine::Args& args);
// "--shoot-window <path>" with "--tab", "--dark", "--bottom" and "--state".
int run(const CommandLine::Args& args);

// For the live tests, never for a user: the audit finds the window at this width
// (SCRIVLET_TEST_WINDOW_WIDTH), and the hit test puts a view that takes clicks over the first
// control it would check (SCRIVLET_TEST_COVER_CONTROL set to 1), and the shot lists where each
// label in the secondary label colour shows in its picture, one "x y width height" line each in the
// picture's pixels, in the file SCRIVLET_TEST_SECONDARY_TEXT names.
inline constexpr const char* kForcedWidthVariable = "SCRIVLET_TEST_WINDOW_WIDTH";
inline constexpr const char* kCoverVariable = "SCRIVLET_TEST_COVER_CONTROL";
inline constexpr const char* kSecondaryTextVariable = "SCRIVLET_TEST_SECONDARY_TEXT";

}  // namespace scrivlet::modes::MainWindowShot
