// bench_signin_window: what the sign-in window costs off screen: one frame of the whole window
// (the animation step and the window drawn) while its demo's miniature enters and the draft types,
// and how many main-queue wake-ups the window makes over 10 s once it is closed (in the start stage
// and after waiting in the browser stage). Percentiles over repeated runs. Measures; asserts nothing.
// On a real display (QT_QPA_PLATFORM=xcb inside live_desktop) each frame is painted into the shown
// window and flushed to the X server instead, timed also in wall time, and the closed window's
// event-loop wake-ups are counted over real time too.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <vector>

#include "CpuTimes.h"
#include "OnScreen.h"
#include "desktop/kit/Animation.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/account/SignInWindow.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

using namespace scrivlet;
using bench::report;
using bench::threadCpuMs;
using bench::wallMs;

namespace {

// An account that answers at once and never finishes: no network.
class QuietAccount final : public account::SignInAccount {
public:
    bool reachable() override { return true; }
    Account::BrowserStart startBrowserSignIn() override {
        return Account::BrowserStarted{"x", "https://lumeno.example/signin/app?s=x"};
    }
    bool browserSignInDone(const std::string&) override { return false; }
    void stopBrowserSignIn() override {}
    bool safeToOpen(const std::string& url) override { return Account::safeToOpen(url); }
    std::optional<std::string> openPage(const std::string&) override { return std::nullopt; }
    std::optional<Account::Profile> profile() override { return std::nullopt; }
    std::string webHost() override { return "lumeno.example"; }
    std::string webPage(std::string_view path) override { return "https://lumeno.example" + std::string(path); }
    std::optional<LoginGate::Era> era() override { return std::nullopt; }
};

account::SignInWindow::Options options() {
    account::SignInWindow::Options o;
    o.account = std::make_shared<QuietAccount>();
    // The workers' calls run at once, on the main thread: the bench counts the window's own work.
    o.background = [](std::string, std::function<void()> body) { body(); };
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    render::prepareEnvironment();
    QApplication app(argc, argv);
    platform::fixture::FixtureEnvironment env;
    platform::fixture::FixtureDesktop desktop(env.clockPtr());
    desktop.install();

    const bool shown = bench::onScreen();
    std::vector<double> frameMs, frameWallMs;
    for (int run = 0; run < 3; ++run) {
        account::SignInWindow window(options());
        window.show();
        QWidget& root = *window.window();
        render::layOut(root);
        if (shown) bench::showOnScreen(root);
        QImage canvas(root.size() * render::kPixelRatio, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(render::kPixelRatio);
        for (int f = 0; f < 60 * 4; ++f) {
            env.advance(platform::Seconds(kit::FrameDriver::kInterval));
            const double c = threadCpuMs(), w = wallMs();
            kit::FrameDriver::tick();
            if (shown) {
                bench::paintShown(root);
            } else {
                QPainter painter(&canvas);
                root.render(&painter);
                painter.end();
            }
            frameMs.push_back(threadCpuMs() - c);
            frameWallMs.push_back(wallMs() - w);
        }
        root.close();
        env.advance(platform::Seconds(1));
    }
    std::printf("sign-in window %s (%s)\n", shown ? "on screen" : "off screen",
                qPrintable(QApplication::platformName()));
    report("sign-in window frame, demo entering and typing (CPU)", frameMs, "ms");
    if (shown) report("sign-in window frame, painted and flushed to the server (wall)", frameWallMs, "ms");

    for (bool browser : {false, true}) {
        account::SignInWindow window(options());
        window.show();
        env.advance(platform::Seconds(1));
        if (browser) window.controller().primary();
        env.advance(platform::Seconds(5));
        window.window()->close();
        env.advance(platform::Seconds(2));
        const std::size_t idle = env.advance(platform::Seconds(10));
        std::printf("closed window (%s stage before): %zu wake-ups in 10 s\n", browser ? "browser" : "start", idle);
        if (shown)
            std::printf("closed window (%s stage before), event loop over 10 s real time: %zu wake-ups\n",
                        browser ? "browser" : "start", bench::loopWakeUps(10000));
    }
    return 0;
}
