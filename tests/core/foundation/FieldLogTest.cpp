#include "core/foundation/FieldLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "platform/Defaults.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "scrivlet/Version.h"

namespace scrivlet {
namespace {

using nlohmann::json;
using platform::Defaults;

class FieldLogTest : public ::testing::Test {
protected:
    platform::fixture::ScopedDefaultsStore store;
    json stored() const {
        FieldLog::flush();
        return json::parse(*Defaults::standard().data(FieldLog::kKey));
    }
};

TEST_F(FieldLogTest, NotesCountPerKeyAndKeepTheLatestName) {
    FieldLog::noteSuccess("Mail", std::string("com.apple.mail"));
    auto e = FieldLog::entries().at("com.apple.mail");
    EXPECT_EQ(e, (FieldLog::Entry{"Mail", 1, 0, "", "", std::nullopt}));
    FieldLog::noteSuccess("Mail", std::nullopt);  // no bundle id: counted under the name, separately
    EXPECT_EQ(FieldLog::entries().size(), 2u);

    FieldLog::noteFailure("Mail 2", std::string("com.apple.mail"), "AXTextArea", "Message");
    FieldLog::noteSuccess("Mail 3", std::string("com.apple.mail"));
    e = FieldLog::entries().at("com.apple.mail");
    EXPECT_EQ(e.name, "Mail 3");
    EXPECT_EQ(e.worked, 2);
    EXPECT_EQ(e.failed, 1);
    EXPECT_EQ(e.lastRole, "AXTextArea");
    EXPECT_EQ(e.lastHint, "Message");
    EXPECT_TRUE(e.lastFailure.has_value());
    EXPECT_TRUE(FieldLog::hasFailures());

    // Member names and the date as seconds since 2001 are what other readers of the setting expect.
    auto j = stored().at("com.apple.mail");
    EXPECT_TRUE(j.at("lastFailure").is_number());
    EXPECT_GT(j.at("lastFailure").get<double>(), 7e8);
    EXPECT_FALSE(stored().at("Mail").contains("lastFailure"));
}

TEST_F(FieldLogTest, NotesFromSeveralThreadsAllCount) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i) {
                if (t % 2) FieldLog::noteSuccess("Mail", std::string("com.apple.mail"));
                else FieldLog::noteFailure("Mail", std::string("com.apple.mail"), "AXTextArea", "");
            }
        });
    }
    for (auto& thread : threads) thread.join();
    const auto e = FieldLog::entries().at("com.apple.mail");
    EXPECT_EQ(e.worked, 50);
    EXPECT_EQ(e.failed, 50);
}

TEST_F(FieldLogTest, CoverageAndReport) {
    EXPECT_EQ(FieldLog::coverage(), (FieldLog::Coverage{0, 0, 0}));
    EXPECT_EQ(FieldLog::coverageText(), "Nothing recorded yet. The trigger has not been used on this computer.\n");
    EXPECT_NE(FieldLog::report().find("Apps where the trigger found nothing:\n  (none)\n\nApps where it works: (none yet)"),
              std::string::npos);

    for (auto app : {"zed", "Alpha", "beta"}) FieldLog::noteSuccess(app, std::nullopt);
    FieldLog::noteFailure("Notes", std::string("com.apple.Notes"), "", "");
    EXPECT_EQ(FieldLog::coverage(), (FieldLog::Coverage{4, 3, 75}));

    for (int i = 0; i < 5; ++i) FieldLog::noteSuccess("Slack", std::string("com.tinyspeck.slackmacgap"));
    for (int i = 0; i < 2; ++i) FieldLog::noteFailure("Slack", std::string("com.tinyspeck.slackmacgap"), "AXGroup", "Reply…");

    const std::string expected =
        "Lumeno field report\n"
        "Version " + std::string(kVersion) + "\n"
        "\n"
        "Apps where the trigger found nothing:\n"
        "  Slack  [com.tinyspeck.slackmacgap]\n"
        "      failed 2x, worked 5x\n"
        "      focused role: AXGroup\n"
        "      placeholder:  \"Reply…\"\n"
        "  Notes  [com.apple.Notes]\n"
        "      failed 1x, worked 0x\n"
        "      focused role: (none reported)\n"
        "      placeholder:  (none)\n"
        "\n"
        "Apps where it works: Alpha, beta, zed\n"
        "\n"
        "No draft text, rewrite text or window titles are included.";
    EXPECT_EQ(FieldLog::report(), expected);
    EXPECT_EQ(FieldLog::coverageText(), "4 of 5 apps produced a rewrite (80%)\n\n" + expected + "\n");
}

TEST_F(FieldLogTest, DamagedEntriesAreKeptAndOthersStillCount) {
    auto d = Defaults::standard();
    d.setData(FieldLog::kKey, R"({"ok":{"name":"Ok","worked":2,"failed":0,"lastRole":"","lastHint":""},
                                 "bad":{"name":"Bad","worked":"many","failed":3,"lastRole":"AXGroup"},
                                 "old":{"name":"Old","worked":1,"failed":0,"lastRole":"","lastHint":""}})");
    EXPECT_EQ(FieldLog::entries().size(), 2u);  // "bad" is not readable
    FieldLog::noteSuccess("Ok", std::string("ok"));
    auto j = stored();
    EXPECT_EQ(j.at("ok").at("worked"), 3);
    EXPECT_EQ(j.at("old").at("worked"), 1);
    EXPECT_EQ(j.at("bad").at("worked"), "many");  // written back as it was

    // A note for the damaged app itself carries on from what of it is readable.
    FieldLog::noteFailure("Bad", std::string("bad"), "AXTextArea", "");
    auto bad = FieldLog::entries().at("bad");
    EXPECT_EQ(bad.failed, 4);
    EXPECT_EQ(bad.worked, 0);
}

// An entry reads only when every member is there with its type; a date, when there, is a number.
TEST_F(FieldLogTest, AnEntryReadsOnlyWithEveryMemberOfItsType) {
    const std::string members = R"("worked":1,"failed":2,"lastRole":"r","lastHint":"h")";
    const struct {
        std::string entry;
        bool readable;
    } cases[] = {
        {R"({"name":"A",)" + members + "}", true},
        {R"({"name":"A",)" + members + R"(,"lastFailure":10.5})", true},
        {R"({"name":"A",)" + members + R"(,"lastFailure":"yesterday"})", false},
        {"{" + members + "}", false},
        {R"({"name":1,)" + members + "}", false},
        {R"({"name":"A","worked":1.5,"failed":2,"lastRole":"r","lastHint":"h"})", false},
        {R"({"name":"A","worked":1,"lastRole":"r","lastHint":"h"})", false},
        {R"({"name":"A","worked":1,"failed":2,"lastRole":null,"lastHint":"h"})", false},
        {R"({"name":"A","worked":1,"failed":2,"lastRole":"r"})", false},
        {"[1]", false},
    };
    for (const auto& c : cases) {
        Defaults::standard().setData(FieldLog::kKey, R"({"a":)" + c.entry + "}");
        const auto all = FieldLog::entries();
        ASSERT_EQ(all.count("a"), c.readable ? 1u : 0u) << c.entry;
        if (c.readable) {
            const auto& e = all.at("a");
            EXPECT_EQ(e.name, "A");
            EXPECT_EQ(e.worked, 1);
            EXPECT_EQ(e.failed, 2);
            EXPECT_EQ(e.lastRole, "r");
            EXPECT_EQ(e.lastHint, "h");
            EXPECT_EQ(e.lastFailure.has_value(), c.entry.find("lastFailure") != std::string::npos) << c.entry;
        }
    }
}

TEST_F(FieldLogTest, CountsAtTheirLimitStayThere) {
    const std::string max = "9223372036854775807";
    Defaults::standard().setData(FieldLog::kKey,
                                 R"({"a": {"name": "A", "worked": )" + max + R"(, "failed": )" + max +
                                     R"(, "lastRole": "", "lastHint": ""},
                                     "b": {"name": "B", "worked": 18446744073709551615, "failed": 0, "lastRole": "", "lastHint": ""}})");
    FieldLog::noteSuccess("A", std::string("a"));
    FieldLog::noteFailure("A", std::string("a"), "AXGroup", "");
    FieldLog::noteSuccess("B", std::string("b"));
    EXPECT_EQ(FieldLog::entries().at("a").worked, INT64_MAX);
    EXPECT_EQ(FieldLog::entries().at("a").failed, INT64_MAX);
    EXPECT_EQ(FieldLog::entries().at("b").worked, INT64_MAX);  // read past the range as the limit
    EXPECT_EQ(FieldLog::coverage().apps, 2);
    const auto report = FieldLog::report();
    EXPECT_NE(report.find("failed " + max + "x, worked " + max + "x"), std::string::npos) << report;
    EXPECT_EQ(report.find("-9223372036854775808"), std::string::npos) << report;
}

TEST_F(FieldLogTest, AValueThatIsNotAnObjectIsKeptAsideBeforeItIsReplaced) {
    auto d = Defaults::standard();
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (std::string junk : {std::string("[1,2,3]"), std::string("not json at all"), R"({"x": )" + deep + "}"}) {
        d.setData(FieldLog::kKey, junk);
        EXPECT_TRUE(FieldLog::entries().empty());
        FieldLog::noteSuccess("Mail", std::nullopt);
        FieldLog::flush();
        bool kept = false;
        for (const auto& k : d.keys())
            if (k.rfind("fieldLog.apps.unreadable-", 0) == 0 && d.data(k) == junk) kept = true;
        EXPECT_TRUE(kept) << junk;
        EXPECT_EQ(FieldLog::entries().at("Mail").worked, 1);
        FieldLog::reset();
        EXPECT_FALSE(d.has(FieldLog::kKey));
    }
}

// The settings store behind a file whose writes wait (for the disk's fsync) until the gate opens.
class GatedStore final : public platform::DefaultsStore {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    std::optional<json> read(const std::string& suite, const std::string& key) override { return memory_.read(suite, key); }
    void write(const std::string& suite, const std::string& key, const json& value) override {
        wait();
        memory_.write(suite, key, value);
    }
    void remove(const std::string& suite, const std::string& key) override {
        wait();
        memory_.remove(suite, key);
    }
    std::vector<std::string> keys(const std::string& suite) override { return memory_.keys(suite); }
    void removeSuite(const std::string& suite) override { memory_.removeSuite(suite); }
    void update(const std::string& suite, const std::string& key,
                const std::function<std::optional<json>(std::optional<json>)>& change) override {
        wait();
        memory_.update(suite, key, change);
    }

private:
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return open_; });
    }
    platform::MemoryDefaultsStore memory_;
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A trigger notes what it found between finding the field and reading the conversation: the note
// returns at once while the settings file is still being written, and the notes land in order.
TEST(FieldLogWrites, ANoteNeverWaitsForTheSettingsFile) {
    auto gated = std::make_shared<GatedStore>();
    platform::fixture::ScopedDefaultsStore scoped(gated);
    auto noting = std::async(std::launch::async, [] {
        FieldLog::noteSuccess("Mail", std::string("com.apple.mail"));
        FieldLog::noteFailure("Mail 2", std::string("com.apple.mail"), "AXGroup", "");
        FieldLog::noteSuccess("Mail 3", std::string("com.apple.mail"));
    });
    const bool returned = noting.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    gated->open();
    noting.wait();
    EXPECT_TRUE(returned) << "a note waited for the settings file";
    const auto e = FieldLog::entries().at("com.apple.mail");
    EXPECT_EQ(e.name, "Mail 3");
    EXPECT_EQ(e.worked, 2);
    EXPECT_EQ(e.failed, 1);
    EXPECT_EQ(e.lastRole, "AXGroup");
}

// The settings store that counts the writes of the field log's record.
class CountingStore final : public platform::DefaultsStore {
public:
    int writes() const { return writes_; }
    std::optional<json> read(const std::string& suite, const std::string& key) override { return memory_.read(suite, key); }
    void write(const std::string& suite, const std::string& key, const json& value) override {
        if (key == FieldLog::kKey) ++writes_;
        memory_.write(suite, key, value);
    }
    void remove(const std::string& suite, const std::string& key) override { memory_.remove(suite, key); }
    std::vector<std::string> keys(const std::string& suite) override { return memory_.keys(suite); }
    void removeSuite(const std::string& suite) override { memory_.removeSuite(suite); }
    void update(const std::string& suite, const std::string& key,
                const std::function<std::optional<json>(std::optional<json>)>& change) override {
        memory_.update(suite, key, change);
    }

private:
    platform::MemoryDefaultsStore memory_;
    std::atomic<int> writes_{0};
};

// Each rewrite notes its app: a run of notes is stored with one write of the settings file, not
// one each, and notes made while another store is installed land in that store, in order.
TEST(FieldLogWrites, ARunOfNotesCostsOneWriteInTheStoreOfItsMoment) {
    auto first = std::make_shared<CountingStore>();
    auto second = std::make_shared<CountingStore>();
    {
        platform::fixture::ScopedDefaultsStore scoped(first);
        for (int i = 0; i < 5; ++i) FieldLog::noteSuccess("Mail", std::string("com.apple.mail"));
        FieldLog::noteFailure("Mail", std::string("com.apple.mail"), "AXGroup", "To");
        {
            platform::fixture::ScopedDefaultsStore inner(second);
            FieldLog::noteSuccess("Notes", std::nullopt);
        }
        FieldLog::noteSuccess("Mail 2", std::string("com.apple.mail"));
        FieldLog::flush();
        EXPECT_LE(first->writes(), 2);
        const auto all = FieldLog::entries();
        ASSERT_EQ(all.size(), 1u);
        const auto& mail = all.at("com.apple.mail");
        EXPECT_EQ(mail.name, "Mail 2");
        EXPECT_EQ(mail.worked, 6);
        EXPECT_EQ(mail.failed, 1);
        EXPECT_EQ(mail.lastHint, "To");
    }
    platform::fixture::ScopedDefaultsStore scoped(second);
    const auto all = FieldLog::entries();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.at("Notes").worked, 1);
    EXPECT_EQ(second->writes(), 1);
}

}  // namespace
}  // namespace scrivlet
