/*
 * Surrounds one off-screen render with fixed surroundings. Construction reads the arguments, lays
 * the settings overlay, makes the application and swaps in a screen of constant size; `write` then
 * hands the view to the harness, and destruction puts the former screen source back. A render must
 * therefore build its widgets after this object and drop them before it.
 */
#include "modes/OffscreenRender.h"

#include <QApplication>

#include "desktop/render/RenderHarness.h"
#include "platform/Screens.h"

namespace scrivlet::modes {
namespace {

// One screen of the pinned size with nothing on it, no panels and no windows.
class PinnedScreen final : public platform::Screens {
public:
    std::vector<platform::ScreenInfo> screens() override { return {screen()}; }
    std::optional<platform::ScreenInfo> primary() override { return screen(); }
    std::optional<Point> mouseLocation() override { return std::nullopt; }
    std::vector<platform::WindowInfo> windows() override { return {}; }
    platform::Image windowImage(std::uint32_t) override { return {}; }
    bool capturePreflight() override { return false; }
    bool requestCapture() override { return false; }

private:
    static platform::ScreenInfo screen() {
        const Rect frame{0, 0, OffscreenRender::kScreenWidth, OffscreenRender::kScreenHeight};
        return {frame, frame};
    }
};

}  // namespace

// Members initialise in declaration order, so the overlay in `settings_` is in place before the
// application is made. A missing path becomes an empty string.
OffscreenRender::OffscreenRender(const CommandLine::Args& args, std::string_view flag)
    : args_(args),
      path_(CommandLine::valueAfter(args, flag).value_or("")),
      appearance_(render::appearance(args)),
      app_(render::offscreenApplication()) {
    // Saved before the swap, or the destructor would have only the pinned screen to restore.
    screens_ = platform::Screens::current();
    platform::Screens::install(std::make_shared<PinnedScreen>());
    render::useAppearance(appearance_);
}

OffscreenRender::~OffscreenRender() { platform::Screens::install(screens_); }

int OffscreenRender::write(QWidget& view, std::optional<QSize> size, std::string_view what) {
    return render::renderView(view, appearance_, size, what, path_);
}

}  // namespace scrivlet::modes
