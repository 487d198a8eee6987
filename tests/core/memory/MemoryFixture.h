#pragma once
// A test of the writing memory: settings in memory, a fixed clock, the memory on a file in a
// temporary folder, the log captured, and the memory's change notifications counted.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "core/formats/LogCapture.h"
#include "core/memory/Memory.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Notifications.h"
#include "platform/fixture/FixtureClock.h"
#include "support/TempDir.h"

namespace scrivlet::testing {

// The memory set up for one test; made and undone by its constructor and destructor, so it can be
// combined with other fixtures.
class MemorySandbox {
public:
    MemorySandbox() {
        platform::Defaults::installStore(std::make_shared<platform::MemoryDefaultsStore>());
        platform::Clock::install(clock);
        Memory::setFileOverride(file());
        changes = platform::NotificationCenter::standard().observe(
            Memory::didChange, platform::Delivery::postingThread, [this](const platform::Notification&) { ++posted; });
    }

    ~MemorySandbox() {
        changes.reset();
        Memory::setFileOverride(std::nullopt);
        platform::Clock::install(nullptr);
        platform::Defaults::installStore(nullptr);
    }

    std::string file() const { return (dir / "memory.json").string(); }

    // The file's bytes; empty when there is none.
    std::string onDisk() const { return read(file()); }
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Points the memory at its file again, so the next operation reads it from disk.
    void reload() { Memory::setFileOverride(file()); }

    static void setLearns(bool on) { platform::Defaults::standard().setBool("learnsFromWriting", on); }

    // A profile made by `set`, put in place as a review would.
    static void withProfile(const std::function<void(Memory::Profile&)>& set) {
        Memory::Profile p;
        set(p);
        Memory::seedForReview(p);
    }

    static std::optional<Memory::EntryId> recordDraft(std::string_view draft, std::string_view app = "Slack",
                                                      std::vector<std::string> added = {}) {
        return Memory::record(draft, app, "Chat", std::nullopt, std::nullopt, 1, added);
    }

    TempDir dir;
    LogCapture log;
    std::shared_ptr<platform::fixture::FixtureClock> clock = std::make_shared<platform::fixture::FixtureClock>();
    std::atomic<int> posted{0};
    platform::Observer changes;
};

class MemoryTest : public ::testing::Test, public MemorySandbox {};

}  // namespace scrivlet::testing
