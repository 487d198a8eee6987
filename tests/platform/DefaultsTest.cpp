// The Defaults handle: the installed store, suites, the volatile overlay, and the memory store.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet::platform {
namespace {

using json = nlohmann::json;

TEST(MemoryDefaultsStore, KeepsSuitesApart) {
    MemoryDefaultsStore s;
    s.write("a", "k", 1);
    s.write("b", "k", 2);
    EXPECT_EQ(s.read("a", "k"), json(1));
    EXPECT_EQ(s.read("b", "k"), json(2));
    EXPECT_EQ(s.read("c", "k"), std::nullopt);
    EXPECT_EQ(s.keys("a"), std::vector<std::string>{"k"});
    s.write("a", "j", 0);
    EXPECT_EQ(s.keys("a"), (std::vector<std::string>{"j", "k"}));
    s.remove("a", "k");
    EXPECT_EQ(s.read("a", "k"), std::nullopt);
    s.remove("a", "nothing");
    s.removeSuite("b");
    EXPECT_EQ(s.read("b", "k"), std::nullopt);
    EXPECT_TRUE(s.keys("b").empty());
    EXPECT_EQ(s.read("a", "j"), json(0));
}

TEST(MemoryDefaultsStore, UpdateIsAtomicAcrossThreads) {
    MemoryDefaultsStore s;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                s.update("a", "n", [](std::optional<json> v) { return json((v ? v->get<int>() : 0) + 1); });
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(s.read("a", "n"), json(8000));
    s.update("a", "n", [](auto) { return std::optional<json>(); });
    EXPECT_EQ(s.read("a", "n"), std::nullopt);
}

TEST(DefaultsGlobals, StandardAndNamedSuitesUseTheInstalledStore) {
    fixture::ScopedDefaultsStore scoped;
    EXPECT_EQ(Defaults::store(), scoped.store());
    EXPECT_EQ(Defaults::installedStore(), scoped.store());
    Defaults::standard().setInteger("n", 3);
    EXPECT_EQ(scoped.store()->read(Defaults::kStandardSuite, "n"), json(3));
    EXPECT_EQ(Defaults::standard().suiteName(), Defaults::kStandardSuite);

    EXPECT_EQ(Defaults::suite(""), std::nullopt);
    EXPECT_EQ(Defaults::suite(Defaults::kStandardSuite), std::nullopt);
    auto other = Defaults::suite("io.harborkit.scrivlet.other");
    ASSERT_TRUE(other);
    other->setString("s", "x");
    EXPECT_EQ(scoped.store()->read("io.harborkit.scrivlet.other", "s"), json("x"));
    Defaults::removeSuite("io.harborkit.scrivlet.other");
    EXPECT_FALSE(other->has("s"));
    EXPECT_EQ(Defaults::standard().integerValue("n"), 3);
}

TEST(DefaultsGlobals, TheDefaultStoreIsTheFileStoreUnderXdgConfigHome) {
    // TestMain points XDG_CONFIG_HOME at a temporary folder.
    auto previous = Defaults::installedStore();
    Defaults::installStore(nullptr);
    auto s = Defaults::store();
    auto* file = dynamic_cast<FileDefaultsStore*>(s.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->folder(), configHome() + "/Lumeno");
    EXPECT_EQ(Defaults::store(), s);  // made once
    EXPECT_EQ(Defaults::installedStore(), nullptr);
    Defaults::suite("defaults.test.file")->setBool("b", true);
    EXPECT_TRUE(std::filesystem::exists(configHome() + "/Lumeno/defaults.test.file.json"));
    Defaults::removeSuite("defaults.test.file");
    EXPECT_FALSE(std::filesystem::exists(configHome() + "/Lumeno/defaults.test.file.json"));
    Defaults::installStore(previous);
}

TEST(DefaultsGlobals, StoreIsMadeOnceAcrossThreads) {
    auto previous = Defaults::installedStore();
    Defaults::installStore(nullptr);
    std::vector<std::shared_ptr<DefaultsStore>> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = Defaults::store(); });
    for (auto& t : threads) t.join();
    for (auto& s : seen) EXPECT_EQ(s, seen[0]);
    Defaults::installStore(previous);
}

class Overlay : public ::testing::Test {
protected:
    fixture::ScopedDefaultsStore scoped;
    std::shared_ptr<DefaultsStore> base = scoped.store();
    const std::string std_ = Defaults::kStandardSuite;
    void TearDown() override { Defaults::clearVolatileOverlay(); }
};

TEST_F(Overlay, ReadsFallThroughAndWritesStayInMemory) {
    base->write(std_, "fromFile", "file");
    base->write(std_, "shadowed", "file");
    Defaults before = Defaults::standard();  // made before the overlay: still goes through it
    Defaults::layVolatileOverlay();
    EXPECT_TRUE(Defaults::hasVolatileOverlay());
    Defaults d = Defaults::standard();

    EXPECT_EQ(d.stringValue("fromFile"), "file");
    d.setString("shadowed", "overlay");
    d.setInteger("new", 7);
    EXPECT_EQ(d.stringValue("shadowed"), "overlay");
    EXPECT_EQ(before.stringValue("shadowed"), "overlay");
    EXPECT_EQ(d.integerValue("new"), 7);
    EXPECT_EQ(base->read(std_, "shadowed"), json("file"));  // the store never saw the write
    EXPECT_EQ(base->read(std_, "new"), std::nullopt);

    before.setBool("viaOldHandle", true);
    EXPECT_EQ(base->read(std_, "viaOldHandle"), std::nullopt);

    // A key removed in the overlay reads as absent even though the store has it.
    d.remove("fromFile");
    EXPECT_FALSE(d.has("fromFile"));
    EXPECT_EQ(d.stringValue("fromFile"), std::nullopt);
    EXPECT_EQ(base->read(std_, "fromFile"), json("file"));
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"new", "shadowed", "viaOldHandle"}));

    // update goes to the overlay, starting from what the overlay reads.
    d.update("shadowed", [](std::optional<json> v) { return json((v ? v->get<std::string>() : std::string()) + "+"); });
    EXPECT_EQ(d.stringValue("shadowed"), "overlay+");
    base->write(std_, "counter", 10);
    d.update("counter", [](std::optional<json> v) { return json((v ? v->get<int>() : 0) + 1); });
    EXPECT_EQ(d.integerValue("counter"), 11);
    EXPECT_EQ(base->read(std_, "counter"), json(10));
    d.update("counter", [](auto) { return std::optional<json>(); });
    EXPECT_FALSE(d.has("counter"));
    EXPECT_EQ(base->read(std_, "counter"), json(10));

    // Other suites are not affected.
    Defaults::suite("other")->setInteger("x", 1);
    EXPECT_EQ(base->read("other", "x"), json(1));

    // Removing the standard suite hides the store's keys, in the overlay only.
    Defaults::removeSuite(std_);
    EXPECT_FALSE(d.has("shadowed"));
    EXPECT_TRUE(d.keys().empty());
    EXPECT_EQ(base->read(std_, "shadowed"), json("file"));
    d.setInteger("after", 1);
    EXPECT_EQ(d.keys(), std::vector<std::string>{"after"});

    // Clearing the overlay shows the store again, untouched.
    Defaults::clearVolatileOverlay();
    EXPECT_FALSE(Defaults::hasVolatileOverlay());
    EXPECT_EQ(d.stringValue("shadowed"), "file");
    EXPECT_EQ(d.stringValue("fromFile"), "file");
    EXPECT_FALSE(d.has("new"));
    EXPECT_FALSE(d.has("after"));
}

TEST_F(Overlay, LayingTwiceKeepsTheLayer) {
    Defaults::layVolatileOverlay();
    Defaults::standard().setInteger("n", 1);
    Defaults::layVolatileOverlay();
    EXPECT_EQ(Defaults::standard().integerValue("n"), 1);
    EXPECT_EQ(base->read(std_, "n"), std::nullopt);
}

TEST_F(Overlay, ProtectsTheFileStore) {
    testing::TempDir tmp;
    auto file = std::make_shared<FileDefaultsStore>((tmp / "Lumeno").string());
    Defaults::installStore(file);
    Defaults::standard().setInteger("persisted", 1);
    Defaults::layVolatileOverlay();
    Defaults::standard().setInteger("persisted", 2);
    Defaults::standard().setInteger("volatile", 3);
    Defaults::standard().remove("persisted");
    Defaults::removeSuite(Defaults::kStandardSuite);
    EXPECT_EQ(file->read(std_, "persisted"), json(1));
    EXPECT_EQ(file->read(std_, "volatile"), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(tmp / "Lumeno" / (std_ + ".json")));
}

}  // namespace
}  // namespace scrivlet::platform
