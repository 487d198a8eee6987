// bench_signin_window: what the sign-in window costs off screen: one frame of the whole window
// (the animation step and the window drawn) while its demo's miniature enters and the draft types,
// and how many main-queue wake-ups the window makes over 10 s once it is closed (in the start stage
// and after waiting in the browser stage). Percentiles over repeated runs. Measures; asserts nothing.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <vector>

#include "CpuTimes.h"
#include "desktop/kit/Animation.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/account/SignInWindow.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

using namespace scrivlet;
using bench::report;
using bench::threadCpuMs;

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
    bool openPage(const std::string&) override { return true; }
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

    std::vector<double> frameMs;
    for (int run = 0; run < 3; ++run) {
        account::SignInWindow window(options());
        window.show();
        QWidget& root = *window.window();
        render::layOut(root);
        QImage canvas(root.size() * render::kPixelRatio, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(render::kPixelRatio);
        for (int f = 0; f < 60 * 4; ++f) {
            env.advance(platform::Seconds(kit::FrameDriver::kInterval));
            const double c = threadCpuMs();
            kit::FrameDriver::tick();
            QPainter painter(&canvas);
            root.render(&painter);
            painter.end();
            frameMs.push_back(threadCpuMs() - c);
        }
        root.close();
        env.advance(platform::Seconds(1));
    }
    std::printf("sign-in window off screen (%s)\n", qPrintable(QApplication::platformName()));
    report("sign-in window frame, demo entering and typing (CPU)", frameMs, "ms");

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
    }
    return 0;
}
