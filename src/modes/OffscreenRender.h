#pragma once
// The frame every off-screen render runs in: the offscreen Qt platform before the application
// object exists, the application object when there is none yet, one pinned screen in place of
// whatever display the process was given, the appearance from "--dark", and the write through
// the render harness. No window is shown and the event loop never runs. For the whole render the
// volatile overlay lies over the standard settings, so whatever a view writes as it is built (a
// challenge card marking itself celebrated) never reaches the user's settings.
#include <QSize>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/CommandLine.h"
#include "desktop/kit/Appearance.h"
#include "modes/PinnedSettings.h"

class QApplication;
class QWidget;

namespace scrivlet::platform {
class Screens;
}

namespace scrivlet::modes {

class OffscreenRender {
public:
    // The screen every render sees, in points: the main window's height derives from its height
    // (860 points here), so a render never depends on the developer's display.
    static constexpr double kScreenWidth = 1440;
    static constexpr double kScreenHeight = 900;

    // `flag` is the mode's flag; the PNG path is the argument after it.
    OffscreenRender(const CommandLine::Args& args, std::string_view flag);
    ~OffscreenRender();
    OffscreenRender(const OffscreenRender&) = delete;
    OffscreenRender& operator=(const OffscreenRender&) = delete;

    const CommandLine::Args& args() const { return args_; }
    const std::string& path() const { return path_; }
    kit::Appearance appearance() const { return appearance_; }
    // Pins a setting for the rest of the render, in the overlay the render lays.
    void pin(const std::string& key, const nlohmann::json& value) { settings_.pin(key, value); }

    // Sizes the view (the fixed size, else its fitting size), gives it the appearance, lays it
    // out and writes it. Answers 0 when the PNG was written, 1 otherwise.
    int write(QWidget& view, std::optional<QSize> size, std::string_view what);

private:
    const CommandLine::Args& args_;
    std::string path_;
    kit::Appearance appearance_;
    PinnedSettings settings_;
    std::unique_ptr<QApplication> app_;
    std::shared_ptr<platform::Screens> screens_;
};

}  // namespace scrivlet::modes
