/*
 * Exercises the stored record of whether onboarding was seen, mostly through tables that pair
 * stored values with expected answers. A typical case writes the keys straight into a scoped
 * defaults store, calls the function, then reads the keys back, because hasBeenSeen and
 * consumeResumeNote also change what is stored. The order of calls therefore matters: a second
 * read can rest on what the first one wrote or removed. Other cases bring in the rewrite memory, a
 * clock moved by hand, and plain functions of their arguments.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/formats/LogCapture.h"
#include "core/memory/Memory.h"
#include "desktop/shell/OnboardingState.h"
#include "desktop/shell/Updates.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet {
namespace {

namespace O = OnboardingState;
using platform::Seconds;

struct SeenCase {
    // An empty optional leaves the key unwritten, which is a different starting point from any
    // stored string.
    std::optional<std::string> seenVersion;
    std::optional<std::string> arrivedByUpdate;
    bool seen;
    // After the read:
    bool markerLeft;
    std::optional<std::string> seenVersionAfter;
    // No row stores this flag beforehand, so true here means the read itself wrote it.
    bool seenFlagAfter;
};

TEST(OnboardingState, HasBeenSeenByVersionAndByUpdate) {
    const std::string v = O::installedVersion();
    // Appending to the installed version guarantees a different string whatever version the build
    // reports.
    const std::string other = v + ".1";
    const SeenCase cases[] = {
        {std::nullopt, std::nullopt, false, false, std::nullopt, false},
        {v, std::nullopt, true, false, v, false},
        {other, std::nullopt, false, false, other, false},
        // An update that installed this version: seen, marker gone, both flags written.
        {std::nullopt, v, true, false, v, true},
        {other, v, true, false, v, true},
        // A marker for another version only compares, and stays.
        {std::nullopt, other, false, true, std::nullopt, false},
        {v, other, true, true, v, false},
    };
    for (const auto& c : cases) {
        platform::fixture::ScopedDefaultsStore store;
        testing::LogCapture log;
        const auto d = platform::Defaults::standard();
        if (c.seenVersion) d.setString(O::kSeenVersionKey, *c.seenVersion);
        if (c.arrivedByUpdate) d.setString(Updates::kArrivedByUpdateKey, *c.arrivedByUpdate);
        const std::string name = c.seenVersion.value_or("-") + " / " + c.arrivedByUpdate.value_or("-");
        // This call does the work the next checks look at. For the row {other, v} it answers true,
        // removes the marker, replaces the stored version with v and sets the flag.
        EXPECT_EQ(O::hasBeenSeen(), c.seen) << name;
        EXPECT_EQ(d.has(Updates::kArrivedByUpdateKey), c.markerLeft) << name;
        EXPECT_EQ(d.stringValue(O::kSeenVersionKey), c.seenVersionAfter) << name;
        EXPECT_EQ(d.boolValue(O::kSeenKey), c.seenFlagAfter) << name;
        // An empty optional never equals a string, so rows without a marker expect no log message.
        const bool byUpdate = c.arrivedByUpdate == v;
        EXPECT_EQ(log.messages(), byUpdate ? std::vector<std::string>{"arrived by update \u2014 not showing onboarding"}
                                           : std::vector<std::string>{})
            << name;
        // A second read after an update's arrival is an ordinary comparison.
        if (byUpdate) {
            // The marker is gone by now, so this answer depends on the version stored by the first
            // read.
            EXPECT_TRUE(O::hasBeenSeen());
        }
    }
}

TEST(OnboardingState, EverCompletedAndItsReset) {
    struct Case {
        std::optional<std::string> version;
        // Optional separates "never stored" from "stored false". A stored false outranks a legacy
        // true, while with nothing stored here the legacy true counts. A stored version, even an
        // old one like "0.9", outranks both.
        std::optional<bool> seen;
        std::optional<bool> legacy;
        bool expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, false},
        {"0.9", std::nullopt, std::nullopt, true},
        {"0.9", false, false, true},
        {std::nullopt, true, std::nullopt, true},
        {std::nullopt, false, true, false},
        {std::nullopt, std::nullopt, true, true},
        {std::nullopt, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        platform::fixture::ScopedDefaultsStore store;
        const auto d = platform::Defaults::standard();
        if (c.version) d.setString(O::kSeenVersionKey, *c.version);
        if (c.seen) d.setBool(O::kSeenKey, *c.seen);
        if (c.legacy) d.setBool(O::kLegacySeenKey, *c.legacy);
        // This marker does not count as completion, as the first row still expects false; it is
        // planted so that the reset has to remove it too.
        d.setString(Updates::kArrivedByUpdateKey, "x");
        d.setBool("unrelated", true);
        EXPECT_EQ(O::everCompleted(), c.expected) << c.version.value_or("-");
        O::resetForTesting();
        EXPECT_FALSE(O::everCompleted());
        EXPECT_FALSE(O::hasBeenSeen());
        // Comparing the whole key list shows both that the onboarding keys are gone and that the
        // unrelated one survives.
        EXPECT_EQ(d.keys(), std::vector<std::string>{"unrelated"});
    }
    // A close records the version and the flag.
    platform::fixture::ScopedDefaultsStore store;
    O::recordSeen();
    EXPECT_TRUE(O::everCompleted());
    EXPECT_TRUE(O::hasBeenSeen());
    EXPECT_TRUE(platform::Defaults::standard().boolValue(O::kSeenKey));
}

// Settings back to their defaults because their file could not be read (cut short, not JSON,
// empty, too large) say nothing of onboarding: a person whose writing memory holds rewrites is not
// shown it again; one whose memory holds none is.
TEST(OnboardingState, UnreadableSettingsMakeNoNewInstallOfSomeoneWhoRewrote) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        std::string file;
        bool rewrote;
    };
    // The seen version is complete in this text, but the text stops inside the second key and so
    // does not parse as JSON.
    const std::string cut = R"({"io.harborkit.scrivlet.welcomeSeenVersion": "5", "io.harborkit.scrivlet.welc)";
    // The random bytes need the explicit length 5, since the second byte is null and would
    // otherwise end the string after one. The large file is one byte over the limit.
    const Case cases[] = {
        {"cut in half, after rewrites", cut, true},
        {"random bytes, after rewrites", std::string("\x8f\x00\xfe{[", 5), true},
        {"empty, after rewrites", "", true},
        {"too large, after rewrites", std::string(platform::FileDefaultsStore::kMaxFileBytes + 1, ' '), true},
        {"cut in half, nothing rewritten", cut, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Numbering gives each case its own settings folder and memory file, so a rewrite recorded
        // in one cannot answer for the next.
        const auto folder = dir / ("config-" + std::to_string(++n));
        std::filesystem::create_directories(folder);
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the store is opened on the folder.
        std::ofstream(folder / "io.harborkit.scrivlet.json", std::ios::binary) << c.file;
        Memory::setFileOverride((dir / ("memory-" + std::to_string(n) + ".json")).string());
        if (c.rewrote)
            Memory::record("can we move the weekly sync to thursday", "Slack", "Chat", std::nullopt, std::nullopt, 1, {});
        platform::fixture::ScopedDefaultsStore store(std::make_shared<platform::FileDefaultsStore>(folder.string()));
        platform::keepUnreadableSettingsAside();
        const auto kept = platform::unreadableSettingsKeptAs();
        // Must be an ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->starts_with((folder / "io.harborkit.scrivlet.json.unreadable-").string())) << *kept;
        EXPECT_EQ(std::filesystem::file_size(*kept), c.file.size());
        EXPECT_NE(platform::unreadableSettingsSentence()->find(*kept), std::string::npos);
        // The first and last rows hold identical settings bytes, so only the recorded rewrite can
        // make their answers differ.
        EXPECT_EQ(O::everCompleted(), c.rewrote);
        EXPECT_EQ(O::hasBeenSeen(), c.rewrote);
        Memory::setFileOverride(std::nullopt);
    }
}

TEST(OnboardingState, TheResumeNoteHoldsForUnderFiveMinutesAndIsReadOnce) {
    struct Case {
        std::optional<double> age;  // seconds since the note; none: no note
        bool resumes;
    };
    // The limit is exclusive: 299.999 seconds still resumes, exactly 300 does not.
    const Case cases[] = {{0, true}, {299, true}, {299.999, true}, {300, false}, {3600, false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        platform::fixture::FixtureEnvironment env;
        platform::fixture::ScopedDefaultsStore store;
        if (c.age) {
            O::writeResumeNote();
            // The note has to be written before the clock moves, as its age is the distance
            // between the two.
            env.clock().advance(Seconds(*c.age));
        }
        EXPECT_EQ(O::consumeResumeNote(), c.resumes) << c.age.value_or(-1);
        // The key goes even when the note was too old to resume, as in the 300 and 3600 rows.
        EXPECT_FALSE(platform::Defaults::standard().has(O::kResumeKey));
        EXPECT_FALSE(O::consumeResumeNote());
    }
    // A note of 0 (or a negative one) is no note, and is left alone.
    platform::fixture::ScopedDefaultsStore store;
    platform::Defaults::standard().setDouble(O::kResumeKey, 0);
    EXPECT_FALSE(O::consumeResumeNote());
}

TEST(OnboardingState, InstalledVersion) {
    // The first non-empty argument wins, with "dev" as the last resort.
    EXPECT_EQ(O::installedVersion("57", "2.1"), "57");
    EXPECT_EQ(O::installedVersion("", "2.1"), "2.1");
    EXPECT_EQ(O::installedVersion("", ""), "dev");
    EXPECT_FALSE(O::installedVersion().empty());
}

TEST(OnboardingState, ADoubleTapBelongsToOnboardingOnlyOffThePracticePageOfTheFocusedWindow) {
    int consumed = 0;
    // Every combination of the five facts: only one answers true.
    for (int bits = 0; bits < 32; ++bits) {
        // Each bit of the counter sets one fact, so 0 to 31 covers all combinations. The expected
        // 15 is 1 + 2 + 4 + 8: the first four facts true and the practice page false.
        O::TriggerFacts f;
        f.windowExists = bits & 1;
        f.windowVisible = bits & 2;
        f.windowKey = bits & 4;
        f.applicationActive = bits & 8;
        f.onPracticePage = bits & 16;
        if (O::consumeTrigger(f)) {
            ++consumed;
            EXPECT_EQ(bits, 15);
        }
    }
    // Without this count the test would pass if nothing were ever consumed, since the check inside
    // the branch would not run.
    EXPECT_EQ(consumed, 1);
}

}  // namespace
}  // namespace scrivlet
