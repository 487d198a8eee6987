#pragma once
// A fixture desktop with the fixture clock and queue installed and the program log written to a
// file the test reads back, for the field readers' tests.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/foundation/Log.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet::testing {

class FieldTest : public ::testing::Test {
protected:
    FieldTest() : desktop(env.clockPtr()) {
        Log::resetForTesting({true, (dir / "log.txt").string(), "test"});
        Trail::clearForTesting();
        desktop.install();
    }
    ~FieldTest() override {
        env.advance(platform::Seconds(60));  // every pending clipboard restore runs
        Log::resetForTesting({});
    }

    std::string log() const {
        std::ifstream in(dir / "log.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool logged(std::string_view part) const { return log().find(part) != std::string::npos; }
    platform::AXElement handle(platform::fixture::ElementId id) const { return desktop.handle(id); }
    platform::MonoTime now() const { return env.clockPtr()->monotonic(); }

    TempDir dir;
    platform::fixture::FixtureEnvironment env;
    platform::fixture::FixtureDesktop desktop;
};

}  // namespace scrivlet::testing
