#pragma once
// A fixture desktop, installed with the fixture clock and queue, showing one application with one
// window: the stage of the benchmarks of the platform layer and the field reader.
#include <string>

#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::bench {

struct FixtureScene {
    platform::fixture::FixtureEnvironment env;
    platform::fixture::FixtureDesktop desktop{env.clockPtr()};
    platform::fixture::ElementId window = 0;

    FixtureScene(const platform::fixture::FixtureDesktop::AppSpec& app, const std::string& title) {
        desktop.install();
        desktop.addApp(app);
        window = desktop.addWindow(app.pid, {.title = title});
    }
};

}  // namespace scrivlet::bench
