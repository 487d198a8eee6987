// The memory self-test runs on its own file and settings layer, and leaves the user's alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/memory/Memory.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "tools/MemoryTest.h"

namespace scrivlet {
namespace {

namespace fs = std::filesystem;

class MemorySelfTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Defaults::installStore(store); }
    void TearDown() override { platform::Defaults::installStore(nullptr); }

    std::shared_ptr<platform::MemoryDefaultsStore> store = std::make_shared<platform::MemoryDefaultsStore>();
};

TEST_F(MemorySelfTest, LeavesTheLearningSwitchAndTheUsersMemoryAlone) {
    const std::string real = platform::dataHome() + "/Scrivlet/memory.json";
    for (const std::optional<bool>& before : {std::optional<bool>(false), std::optional<bool>(true), std::optional<bool>()}) {
        if (before) store->write(platform::Defaults::kStandardSuite, "learnsFromWriting", *before);
        else store->remove(platform::Defaults::kStandardSuite, "learnsFromWriting");
        store->write(platform::Defaults::kStandardSuite, Memory::kRemovedVocabularyKey, nlohmann::json::array({"kelp"}));

        EXPECT_EQ(MemoryTest::run(), 0);

        const auto after = store->read(platform::Defaults::kStandardSuite, "learnsFromWriting");
        if (before) EXPECT_EQ(after, nlohmann::json(*before));
        else EXPECT_FALSE(after);
        EXPECT_FALSE(platform::Defaults::hasVolatileOverlay());
        EXPECT_EQ(store->read(platform::Defaults::kStandardSuite, Memory::kRemovedVocabularyKey), nlohmann::json::array({"kelp"}));
        EXPECT_FALSE(Memory::fileOverride());
        EXPECT_FALSE(fs::exists(real));
    }
    for (const auto& e : fs::directory_iterator(platform::tempDir()))
        EXPECT_FALSE(e.path().filename().string().starts_with("scrivlet-")) << e.path();
}

TEST_F(MemorySelfTest, KeepsAnOverlayLaidBeforeIt) {
    platform::Defaults::layVolatileOverlay();
    platform::Defaults::standard().setBool("learnsFromWriting", false);
    EXPECT_EQ(MemoryTest::run(), 0);
    EXPECT_TRUE(platform::Defaults::hasVolatileOverlay());
    EXPECT_FALSE(platform::Defaults::standard().boolValue("learnsFromWriting"));
    EXPECT_TRUE(platform::Defaults::standard().has("learnsFromWriting"));
    platform::Defaults::clearVolatileOverlay();
    EXPECT_FALSE(store->read(platform::Defaults::kStandardSuite, "learnsFromWriting"));
}

}  // namespace
}  // namespace scrivlet
