// Test entry point: every test process gets a fresh temporary home before anything runs, so a
// test never touches the developer's settings, data, keyring or session bus, and none of the
// program's own variables in the developer's shell changes a test's outcome (a test that needs
// one sets it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/TempDir.h"

int main(int argc, char** argv) {
    scrivlet::testing::TempDir home;
    namespace fs = std::filesystem;
    for (const char* sub : {"home", "config", "data", "state", "cache", "runtime", "tmp"}) fs::create_directories(home / sub);
    fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    setenv("HOME", (home / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    // Inside a live desktop the test keeps that desktop's display, bus and runtime folder (already
    // its own): the applications a test starts make their private accessibility socket there, and
    // under a longer folder its path would be too long for a socket, so they would offer none,
    // unlike on a real desktop. Anywhere else it gets none of them (libatspi follows
    // AT_SPI_BUS_ADDRESS before anything else).
    const char* live = std::getenv("SCRIVLET_LIVE_DESKTOP");
    if (!(live && *live)) setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    setenv("TMPDIR", (home / "tmp").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!(live && *live)) {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("DISPLAY");
        unsetenv("AT_SPI_BUS_ADDRESS");
        unsetenv("XAUTHORITY");
    }
    unsetenv("WAYLAND_DISPLAY");
    // The stand-in's model variables too: a developer's key must never send a test to a real model.
    for (const char* own : {"SCRIVLET_LOG", "GW_DEBUG", "GW_FORCE_CLIPBOARD", "SCRIVLET_PROXY_ORIGIN",
                            "SCRIVLET_PROXY_SECRET", "LUMENO_PROMPTS_DIR", "SCRIVLET_SCAN_LINKS",
                            "SCRIVLET_SHOT_DELAY", "SCRIVLET_UPSTREAM", "ANTHROPIC_API_KEY"})
        unsetenv(own);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
