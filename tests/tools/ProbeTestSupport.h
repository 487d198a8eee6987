#pragma once
// The diagnostics on the fixture desktop: the fixture clock and queue installed, the program log
// off (a mode may switch it on), and each mode's standard output captured.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Log.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::testing {

class ProbeTest : public ::testing::Test {
protected:
    ProbeTest() : desktop(env.clockPtr()) {
        Log::resetForTesting({});
        Trail::clearForTesting();
        desktop.install();
    }
    ~ProbeTest() override {
        env.advance(platform::Seconds(60));  // every pending clipboard restore runs
        Log::resetForTesting({});
    }

    // Runs the mode and answers its standard output; its status goes to `status`.
    std::string run(const std::function<int()>& mode) {
        ::testing::internal::CaptureStdout();
        status = mode();
        return ::testing::internal::GetCapturedStdout();
    }
    static bool has(std::string_view out, std::string_view part) { return out.find(part) != std::string_view::npos; }
    static std::vector<std::string> lines(std::string_view out) {
        std::vector<std::string> v;
        std::size_t start = 0;
        for (std::size_t nl; (nl = out.find('\n', start)) != std::string_view::npos; start = nl + 1)
            v.emplace_back(out.substr(start, nl - start));
        if (start < out.size()) v.emplace_back(out.substr(start));
        return v;
    }
    double virtualSeconds(platform::MonoTime since) const {
        return platform::Seconds(env.clockPtr()->monotonic() - since).count();
    }

    // The virtual seconds since the desktop was made, the time its scripted events count from.
    double elapsed() const { return virtualSeconds(origin); }

    platform::fixture::FixtureEnvironment env;
    platform::fixture::FixtureDesktop desktop;
    const platform::MonoTime origin = env.clockPtr()->monotonic();
    int status = -1;
};

}  // namespace scrivlet::testing
