#pragma once
// A fixture desktop with the fixture clock and queue installed and the program log written to a
// file the test reads back, for the field readers' tests.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/AppProfiles.h"
#include "core/foundation/Log.h"
#include "core/formats/WriteResults.h"
#include "platform/Keys.h"
#include "platform/Pasteboard.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet::testing {

inline platform::Bytes bytes(std::string_view s) { return platform::Bytes(s.begin(), s.end()); }

// The message a write or an undo failed with; "" when it did not fail.
template <class Call>
std::string failure(Call&& call) {
    try {
        call();
    } catch (const TextWriter::WriteException& e) {
        return e.what();
    }
    return "";
}

// A profile of an application that is not in the table: "message" marks its composer, "search"
// its decoys.
inline AppProfile testProfile(std::string bundleID, RewriteMode mode = RewriteMode::chat, bool forceClipboard = false) {
    return AppProfile(std::move(bundleID), "App", mode, PromptTarget::unknown, std::nullopt, false, false, {"message"},
                      {"search"}, forceClipboard, false);
}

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

    // The presses of a key with these modifiers (⌘ unless told) since the last markKeys().
    std::size_t presses(std::uint16_t code, std::uint64_t flags = platform::KeyFlag::command) const {
        const auto log = desktop.keyLog();
        std::size_t n = 0;
        for (std::size_t i = mark; i < log.size(); ++i)
            if (log[i].keyCode == code && log[i].flags == flags) ++n;
        return n;
    }
    void markKeys() { mark = desktop.keyLog().size(); }
    std::string clipboard() const {
        return platform::Pasteboard::current()->string(platform::PasteboardType::plainText).value_or("<none>");
    }

    TempDir dir;
    platform::fixture::FixtureEnvironment env;
    platform::fixture::FixtureDesktop desktop;
    std::size_t mark = 0;
};

}  // namespace scrivlet::testing
