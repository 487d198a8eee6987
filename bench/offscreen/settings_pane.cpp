// bench_settings_pane: the first visit to the Settings tab off screen on the fixture desktop: the
// page built and laid out (its view made once), alone and inside a new main window shown on the
// tab, with 30 running applications, 12 of them hidden from the pill, and 12 taught AI sites. The
// first of each in the process (cold) apart, then CPU and wall time of warm runs as percentiles.
// Measures; asserts nothing.
#include <QApplication>
#include <QEvent>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "CpuTimes.h"
#include "FixtureApp.h"
#include "desktop/kit/Charts.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/MainWindow.h"
#include "desktop/windows/SettingsWindow.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

using namespace scrivlet;

namespace {

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

windows::SettingsPage::Hooks quiet() {
    windows::SettingsPage::Hooks hooks;
    hooks.version = [] { return std::optional<std::string>("2.4 (812)"); };
    return hooks;
}

}  // namespace

int main(int argc, char** argv) {
    bench::FixtureApp fixture(argc, argv);
    auto& env = fixture.env;
    auto& desktop = fixture.desktop;
    kit::Charts::setStill(true);

    std::vector<std::string> hidden, sites;
    std::map<std::string, std::string> installed;
    for (int i = 0; i < 30; ++i) {
        const std::string id = "org.example.App" + std::to_string(i);
        desktop.addApp({.pid = 200 + i, .bundleID = id, .name = "Application " + std::to_string(i)});
        installed[id] = "Application " + std::to_string(i);
        if (i % 5 < 2) hidden.push_back(id);
    }
    for (int i = 0; i < 12; ++i) sites.push_back("chat" + std::to_string(i) + ".example.test");
    desktop.setInstalledApplications(installed);
    platform::Defaults::standard().setStringArray("typingPillHiddenApps", hidden);
    platform::Defaults::standard().setStringArray("taughtAIHosts", sites);

    // Cold, the first in the process: the page alone, then a new main window around that page.
    {
        auto pane = std::make_shared<windows::SettingsWindow>(quiet());
        double c = bench::threadCpuMs(), w = wallMs();
        pane->view();
        std::printf("cold: Settings page built and laid out: CPU %.1f ms, wall %.1f ms\n", bench::threadCpuMs() - c, wallMs() - w);
        auto window = windows::MainWindow::create();
        window->setPane(windows::Tab::settings, pane);
        c = bench::threadCpuMs();
        w = wallMs();
        window->show(windows::Tab::settings);
        std::printf("cold: first main window around the built page: CPU %.1f ms, wall %.1f ms\n", bench::threadCpuMs() - c,
                    wallMs() - w);
        window.reset();
        env.runPending();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::vector<double> buildCpu, buildWall, visitCpu, visitWall;
    for (int run = 0; run < 30; ++run) {
        {
            windows::SettingsWindow pane(quiet());
            const double c = bench::threadCpuMs(), w = wallMs();
            pane.view();
            buildCpu.push_back(bench::threadCpuMs() - c);
            buildWall.push_back(wallMs() - w);
        }
        {
            auto window = windows::MainWindow::create();
            auto pane = std::make_shared<windows::SettingsWindow>(quiet());
            window->setPane(windows::Tab::settings, pane);
            const double c = bench::threadCpuMs(), w = wallMs();
            window->show(windows::Tab::settings);
            visitCpu.push_back(bench::threadCpuMs() - c);
            visitWall.push_back(wallMs() - w);
            window.reset();
        }
        env.runPending();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bench::report("Settings page built and laid out (CPU)", buildCpu, "ms");
    bench::report("Settings page built and laid out (wall)", buildWall, "ms");
    bench::report("first visit: new main window on Settings (CPU)", visitCpu, "ms");
    bench::report("first visit: new main window on Settings (wall)", visitWall, "ms");
    return 0;
}
