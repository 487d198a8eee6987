#pragma once
// Golden files for prompt texts: every test compares a built text with a file under
// tests/core/prompts/golden/, so that a change in wording shows up as a test failure. Run the
// tests with SCRIVLET_UPDATE_GOLDEN=1 in the environment to write the files anew instead (then
// review the difference with git diff before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace scrivlet::testing {

// The checkout root, from this header's own path (tests/core/prompts/Golden.h).
inline std::filesystem::path checkoutRoot() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

inline std::filesystem::path goldenFolder() { return std::filesystem::path(__FILE__).parent_path() / "golden"; }

inline bool updatingGolden() {
    const char* v = std::getenv("SCRIVLET_UPDATE_GOLDEN");
    return v && std::string(v) == "1";
}

inline void expectGolden(const std::string& name, const std::string& actual) {
    auto path = goldenFolder() / name;
    if (updatingGolden()) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "golden file missing: " << path << " (run with SCRIVLET_UPDATE_GOLDEN=1 to write it)";
        return;
    }
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(expected.str(), actual) << "differs from the golden file " << path
                                      << " (run with SCRIVLET_UPDATE_GOLDEN=1 to accept the new text)";
}

}  // namespace scrivlet::testing
