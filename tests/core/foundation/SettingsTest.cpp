/*
 * Exercises the static Settings accessors against a scoped defaults store. Most tests write raw
 * values through `d` and read them back through Settings; the pill tests also go the other way,
 * which fixes the key names and the stored format. Accessors have to see the latest write at once,
 * since several tests change a key and read again within one body. Steps inside a test often build
 * on what earlier steps stored, so their order matters.
 */
#include "core/foundation/Settings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/Defaults.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "tools/cases/ModelCases.h"

namespace scrivlet {
namespace {

using nlohmann::json;
using platform::Defaults;

// GoogleTest constructs a new fixture for each test, so stored values do not carry over from one
// to the next. Members are destroyed in reverse order, so `d` is gone before the store it was made
// from.
class SettingsTest : public ::testing::Test {
protected:
    platform::fixture::ScopedDefaultsStore memoryStore;  // installed before `d` is made from it
    Defaults d = Defaults::standard();
};

TEST_F(SettingsTest, DefaultsWhenNothingIsStored) {
    EXPECT_TRUE(Settings::learns());
    EXPECT_TRUE(Settings::qualityForCreative());
    EXPECT_TRUE(Settings::allowTerminals());
    EXPECT_TRUE(Settings::showPill());
    EXPECT_TRUE(Settings::rewriteTUIInput());
    EXPECT_FALSE(Settings::betterModelAlways());
    EXPECT_EQ(Settings::model(), ModelChoice::haiku45);
    EXPECT_EQ(Settings::formality(), Formality::neutral);
    EXPECT_EQ(Settings::expansionStyle(), ExpansionStyle::engineered);
    EXPECT_TRUE(Settings::pillHiddenApps().empty());
    EXPECT_EQ(Settings::pillSpot("com.example.app"), PillSpot::auto_);
}

// The default here is true, so it is the rows expecting false that prove the stored value was
// read; the rows expecting true would also pass if it were ignored.
TEST_F(SettingsTest, DefaultOnSwitchesReadStoredValuesOfAnyType) {
    // Present: the settings' Boolean reading, so an unreadable value is false, not the default.
    struct Case {
        json stored;
        bool expected;
    } cases[] = {{false, false}, {0, false}, {"NO", false}, {"garbage", false}, {json::array(), false},
                 {true, true},   {1, true},  {"yes", true}, {"1", true}};
    for (const auto& c : cases) {
        d.set("learnsFromWriting", c.stored);
        EXPECT_EQ(Settings::learns(), c.expected) << c.stored.dump();
    }
}

// Zero is set apart before the ranges: 0 is neutral, while other values up to 2, even -7, are
// casual. 3 is neutral again and 4 upwards is formal. Strings are read as numbers, so "5" is
// formal and "x" ends up neutral, and 4.9 is formal whether it is cut to 4 or rounded to 5.
TEST_F(SettingsTest, FormalityMapping) {
    struct Case {
        json stored;
        Formality expected;
    } cases[] = {{0, Formality::neutral}, {1, Formality::casual}, {2, Formality::casual},  {-7, Formality::casual},
                 {3, Formality::neutral}, {4, Formality::formal}, {5, Formality::formal},  {99, Formality::formal},
                 {"5", Formality::formal}, {"x", Formality::neutral}, {4.9, Formality::formal}};
    for (const auto& c : cases) {
        d.set("formality", c.stored);
        EXPECT_EQ(Settings::formality(), c.expected) << c.stored.dump();
    }
}

TEST_F(SettingsTest, ExpansionStyleIsFaithfulOnlyForTheExactWord) {
    // Neither case nor white space is forgiven, so "Faithful " with its trailing space falls back
    // to the default style.
    for (const char* s : {"Engineered", "faithful", "Faithful ", ""}) {
        d.setString("expansionStyle", s);
        EXPECT_EQ(Settings::expansionStyle(), ExpansionStyle::engineered) << s;
    }
    d.setString("expansionStyle", "Faithful");
    EXPECT_EQ(Settings::expansionStyle(), ExpansionStyle::faithful);
}

TEST_F(SettingsTest, ModelForSurface) {
    // The order matters: each position here is the column of the same index in the expected arrays
    // below. The last entry stands for a call with no known surface.
    const std::optional<SurfaceKind> surfaces[] = {SurfaceKind::imageGen, SurfaceKind::videoGen,
                                                   SurfaceKind::imageOrVideo, SurfaceKind::textChat, std::nullopt};
    auto expectAll = [&](const char* what, std::array<ModelChoice, 5> expected) {
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(Settings::model(surfaces[i]), expected[i]) << what << " #" << i;
    };
    using M = ModelChoice;
    // From here each step keeps what the earlier ones stored, so the steps cannot be reordered or
    // run alone.
    d.setString("model", "claude-sonnet-5");
    expectAll("sonnet stored", {M::sonnet5, M::sonnet5, M::sonnet5, M::sonnet5, M::sonnet5});
    d.setString("model", "claude-haiku-4-5");
    // The creative switch has not been written yet and is on by default. It lifts the image and
    // video surfaces to sonnet5, but not the surface that could be either.
    expectAll("haiku stored", {M::sonnet5, M::sonnet5, M::haiku45, M::haiku45, M::haiku45});
    d.setBool("qualityForCreative", false);
    expectAll("creative off", {M::haiku45, M::haiku45, M::haiku45, M::haiku45, M::haiku45});
    // The stored model is still haiku and the creative switch is off, so the lift on all five
    // surfaces comes from this switch alone.
    d.setBool("betterModelAlways", true);
    expectAll("better always", {M::sonnet5, M::sonnet5, M::sonnet5, M::sonnet5, M::sonnet5});
    // The switch raises a weaker choice but does not pull a stored opus down to sonnet.
    d.setString("model", "claude-opus-5");
    expectAll("opus stored", {M::opus5, M::opus5, M::opus5, M::opus5, M::opus5});
    // The dot makes this an unknown id, which reads as the default. The call without an argument
    // also ignores the better-model switch, which is still on; passing std::nullopt does not, as
    // the "better always" step showed.
    d.setString("model", "claude-haiku-4.5");
    EXPECT_EQ(Settings::model(), M::haiku45);
}

// No model stored and the creative-quality switch on: the "better model" switch moves chat up and
// leaves a video brief where it was.
TEST_F(SettingsTest, BetterModelSwitchWithNothingStored) {
    d.setBool("qualityForCreative", true);
    for (const auto& row : cases::kModelRows) {
        d.setBool("betterModelAlways", row.betterModelAlways);
        // A row can also state what the model must not be: with `is` false, the test passes when
        // the chosen model differs from the row's.
        EXPECT_EQ(Settings::model(row.surface) == row.model, row.is) << row.name;
    }
}

TEST_F(SettingsTest, PillSpotsAndHiddenApps) {
    Settings::setPillSpot(PillSpot::belowLeft, "a");
    Settings::setPillSpot(PillSpot::aboveRight, "b");
    EXPECT_EQ(Settings::pillSpot("a"), PillSpot::belowLeft);
    // Choosing the automatic spot removes the app's entry instead of storing a word for it, so
    // only "b" is left in the dictionary.
    Settings::setPillSpot(PillSpot::auto_, "a");
    EXPECT_EQ(d.dictionary("typingPillSpots"), json({{"b", "aboveRight"}}));

    // One value that is not a string makes the whole dictionary unusable; the next write keeps only its own entry.
    d.set("typingPillSpots", json{{"a", "belowLeft"}, {"b", 3}});
    EXPECT_EQ(Settings::pillSpot("a"), PillSpot::auto_);
    Settings::setPillSpot(PillSpot::aboveLeft, "c");
    EXPECT_EQ(d.dictionary("typingPillSpots"), json({{"c", "aboveLeft"}}));
    // A spot name that is not recognised reads as automatic, the same as having no entry.
    d.set("typingPillSpots", json{{"c", "sideways"}});
    EXPECT_EQ(Settings::pillSpot("c"), PillSpot::auto_);

    // The list is stored sorted by character code, which puts the capital in "Mid" ahead of the
    // lower-case names.
    Settings::setPillHiddenApps({"zeta", "alpha", "Mid"});
    EXPECT_EQ(d.stringArray("typingPillHiddenApps"), (std::vector<std::string>{"Mid", "alpha", "zeta"}));
    EXPECT_EQ(Settings::pillHiddenApps().size(), 3u);
}

TEST_F(SettingsTest, MigrationCopiesOnlyAbsentListedKeysOnce) {
    auto legacy = Defaults::suite(Settings::kLegacySuite);
    // An assertion that stops the test, because the lines below dereference the suite.
    ASSERT_TRUE(legacy);
    legacy->setString("model", "claude-opus-5");
    legacy->setInteger("formality", 5);
    legacy->setString("fastMode", "odd type kept as it is");
    legacy->setBool("showTypingPill", false);  // not in the list
    // Already present in the new store, so the legacy 5 must not overwrite it.
    d.setInteger("formality", 1);

    Settings::migrateFromLegacyDomainIfNeeded();
    EXPECT_TRUE(d.boolValue(Settings::kMigratedKey));
    EXPECT_EQ(d.stringValue("model"), "claude-opus-5");
    EXPECT_EQ(d.integerValue("formality"), 1);
    EXPECT_EQ(d.stringValue("fastMode"), "odd type kept as it is");
    EXPECT_FALSE(d.has("showTypingPill"));

    // The legacy store still holds a model, so only the migrated flag keeps the second call from
    // copying it back. Without the flag, a setting the user had cleared would return.
    d.remove("model");
    Settings::migrateFromLegacyDomainIfNeeded();
    EXPECT_FALSE(d.has("model"));
}

TEST_F(SettingsTest, ModelNote) {
    const std::string first = "Deep takes a few seconds longer and does more with long or messy drafts.";
    // The second sentence depends on the creative switch, on by default here, and ends with the
    // caller's phrase. With the switch off the phrase is not used at all.
    EXPECT_EQ(Settings::modelNote("as set in Settings"),
              first + " Image and video prompts use Deep either way, as set in Settings.");
    d.setBool("qualityForCreative", false);
    EXPECT_EQ(Settings::modelNote("as set in Settings"), first);
}

}  // namespace
}  // namespace scrivlet
