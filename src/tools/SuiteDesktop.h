#pragma once
// The desktop the guard suite's field checks run on: the fixture desktop on the fixture clock and
// main queue, never the user's display, clipboard or applications. A terminal is frontmost, as
// when the suite is run by hand, and one other regular application runs beside it: the target a
// stale write must refuse.
#include <memory>

#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::tools {

class SuiteDesktop {
public:
    static constexpr std::int32_t kFrontmostPid = 100;
    static constexpr std::int32_t kOtherPid = 101;

    SuiteDesktop();
    // Uninstalls the desktop, then puts back the clock and queue that were installed before.
    ~SuiteDesktop();
    SuiteDesktop(const SuiteDesktop&) = delete;
    SuiteDesktop& operator=(const SuiteDesktop&) = delete;

    platform::fixture::FixtureDesktop& desktop() { return *desktop_; }

private:
    platform::fixture::FixtureEnvironment environment_;
    std::unique_ptr<platform::fixture::FixtureDesktop> desktop_;
};

}  // namespace scrivlet::tools
