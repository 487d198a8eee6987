// The start of an off-screen bench of a window: the render environment, the application object,
// the virtual clock, a defaults store of its own and the fixture desktop, in the order they need.
#pragma once

#include <QApplication>

#include "desktop/render/RenderHarness.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::bench {

struct FixtureApp {
    FixtureApp(int& argc, char** argv) : prepared((render::prepareEnvironment(), true)), app(argc, argv) {
        desktop.install();
    }

    bool prepared;  // the environment is set before the application object exists
    QApplication app;
    platform::fixture::FixtureEnvironment env;
    platform::fixture::ScopedDefaultsStore defaults;
    platform::fixture::FixtureDesktop desktop{env.clockPtr()};
};

}  // namespace scrivlet::bench
