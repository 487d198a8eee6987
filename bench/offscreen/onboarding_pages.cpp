// bench_onboarding_pages: what the onboarding demos cost off screen: the typing label's tick over
// a 400-character rewrite with markup; one frame of the surfaces page (the animation step and the
// whole page drawn) while the miniature enters and the label types; and how many main-queue
// wake-ups a paused page (and a played-then-paused one) makes over 10 s of the virtual clock.
// Percentiles over repeated runs. Measures; asserts nothing. On a real display (QT_QPA_PLATFORM=xcb
// inside live_desktop) the page is shown and each frame painted into its window and flushed to the
// X server instead, timed also in wall time, and a paused shown page's event-loop wake-ups counted.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "CpuTimes.h"
#include "OnScreen.h"
#include "desktop/kit/Animation.h"
#include "desktop/kit/Fonts.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/onboarding/GesturePage.h"
#include "desktop/windows/onboarding/LearningPage.h"
#include "desktop/windows/onboarding/PromptPage.h"
#include "desktop/windows/onboarding/SurfacesPage.h"
#include "desktop/windows/onboarding/TabPage.h"
#include "desktop/windows/onboarding/TypingLabel.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "platform/fixture/FixtureKeyboardLayout.h"

using namespace scrivlet;
using bench::report;
using bench::threadCpuMs;
using bench::wallMs;

namespace {

// A Notion-style rewrite of about 400 characters with a heading and bold spans.
std::string notionRewrite() {
    std::string s = "## Publishing call notes \xF0\x9F\x93\x9D\n\n";
    while (s.size() < 400) s += "**70/30 split** - signed off, legal has cleared termination.\n\n";
    return s.substr(0, 400);
}

}  // namespace

int main(int argc, char** argv) {
    render::prepareEnvironment();
    QApplication app(argc, argv);
    platform::fixture::FixtureEnvironment env;
    platform::fixture::FixtureDesktop desktop(env.clockPtr());
    desktop.install();
    platform::fixture::ScopedKeyboardLayout layout(platform::fixture::FixtureKeyboardLayout::usANSI());

    // The typing label's tick, alone.
    std::vector<double> tickMs;
    const std::string rewrite = notionRewrite();
    for (int run = 0; run < 20; ++run) {
        onboarding::TypingLabel label(kit::Fonts::system(12.5));
        label.setWrapWidth(443);
        label.type(rewrite);
        while (label.isTyping()) {
            const double c = threadCpuMs();
            label.tick();
            tickMs.push_back(threadCpuMs() - c);
        }
    }

    // One frame of the surfaces page while the miniature enters and the draft types.
    const bool shown = bench::onScreen();
    std::vector<double> frameMs, frameWallMs;
    for (int run = 0; run < 5; ++run) {
        onboarding::SurfacesPage page(onboarding::SurfacesPage::kSignInHeadline, onboarding::SurfacesPage::kSignInBody);
        page.resize(620, 500);
        render::layOut(page);
        if (shown) bench::showOnScreen(page);
        QImage canvas(page.size() * render::kPixelRatio, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(render::kPixelRatio);
        page.play();
        for (int f = 0; f < 60 * 4; ++f) {
            env.advance(platform::Seconds(kit::FrameDriver::kInterval));
            const double c = threadCpuMs(), w = wallMs();
            kit::FrameDriver::tick();
            if (shown) {
                bench::paintShown(page);
            } else {
                canvas.fill(Qt::white);
                QPainter painter(&canvas);
                page.render(&painter);
                painter.end();
            }
            frameMs.push_back(threadCpuMs() - c);
            frameWallMs.push_back(wallMs() - w);
        }
        page.pause();
        env.advance(platform::Seconds(1));
    }

    std::printf("onboarding demos %s (%s)\n", shown ? "on screen" : "off screen",
                qPrintable(QApplication::platformName()));
    report("typing label tick, 400-character rewrite with markup (CPU)", tickMs, "ms");
    report("surfaces page frame, miniature entering and label typing (CPU)", frameMs, "ms");
    if (shown) report("surfaces page frame, painted and flushed to the server (wall)", frameWallMs, "ms");

    // Wake-ups: tasks the main queue runs for a page over 10 s, paused from the start, and paused
    // after it played for 3 s (the gesture page's untracked steps run out within its cycle).
    auto wakeUps = [&](const char* name, auto make) {
        auto page = make();
        page->pause();
        env.advance(platform::Seconds(1));
        const std::size_t idle = env.advance(platform::Seconds(10));
        page->play();
        env.advance(platform::Seconds(3));
        page->pause();
        env.advance(platform::Seconds(5));
        const std::size_t afterPlay = env.advance(platform::Seconds(10));
        std::printf("%-22s paused: %zu wake-ups in 10 s; paused after playing: %zu wake-ups in 10 s\n", name, idle,
                    afterPlay);
    };
    wakeUps("gesture page", [] { return std::make_unique<onboarding::GesturePage>(); });
    wakeUps("prompt page", [] { return std::make_unique<onboarding::PromptPage>(); });
    wakeUps("surfaces page", [] {
        return std::make_unique<onboarding::SurfacesPage>(onboarding::SurfacesPage::kSignInHeadline,
                                                          onboarding::SurfacesPage::kSignInBody);
    });
    wakeUps("tab page", [] { return std::make_unique<onboarding::TabPage>(); });
    wakeUps("learning page", [] { return std::make_unique<onboarding::LearningPage>(); });

    if (shown) {
        const std::size_t bare = bench::loopWakeUps(10000);
        onboarding::SurfacesPage page(onboarding::SurfacesPage::kSignInHeadline, onboarding::SurfacesPage::kSignInBody);
        page.resize(620, 500);
        bench::showOnScreen(page);
        page.play();
        env.advance(platform::Seconds(3));
        page.pause();
        env.advance(platform::Seconds(1));
        const std::size_t paused = bench::loopWakeUps(10000);
        std::printf("event loop, 10 s real time: nothing shown %zu wake-ups; paused surfaces page shown %zu\n", bare,
                    paused);
    }
    return 0;
}
