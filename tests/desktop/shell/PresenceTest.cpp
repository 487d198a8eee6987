/*
 * Checks that wantedPolicy answers regular when at least one window is visible, titled and not a
 * panel, and accessory otherwise.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "desktop/shell/Presence.h"

namespace scrivlet::shell {
namespace {

TEST(Presence, WantedPolicy) {
    using enum ActivationPolicy;
    const WindowPresence titled{.visible = true, .titled = true};
    const WindowPresence closed{.visible = false, .titled = true};
    const WindowPresence panel{.visible = true, .titled = true, .panel = true};
    // The row using this relies on titled being false by default.
    const WindowPresence untitled{.visible = true};
    // The last row puts the closed window first, so looking at the first window alone would fail
    // it.
    const std::vector<std::tuple<const char*, std::vector<WindowPresence>, ActivationPolicy>> cases = {
        {"no windows", {}, accessory},
        {"a visible titled window", {titled}, regular},
        {"the caret panel and the pill", {panel, panel}, accessory},
        {"an untitled window", {untitled}, accessory},
        {"the last titled window closed", {closed, panel}, accessory},
        {"two titled, one closed", {closed, titled}, regular},
    };
    for (const auto& [name, windows, policy] : cases) EXPECT_EQ(wantedPolicy(windows), policy) << name;
}

}  // namespace
}  // namespace scrivlet::shell
