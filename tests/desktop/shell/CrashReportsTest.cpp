/*
 * Checks how crash report files become short summaries and how these are sent to the service. The
 * first tests give report text straight to summary() and compare version, system and signature.
 * The upload tests write files with chosen ages into a temporary state folder, call sendNew(), and
 * read the posted bodies, the log and the stored "sent up to" time. That time decides which
 * reports are new on the next call, so most upload tests check whether it moved.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/formats/LogCapture.h"
#include "desktop/shell/CrashReports.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "proxy/ServiceFixture.h"
#include "support/TempDir.h"

namespace scrivlet {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using CrashReports::Summary;

// A report: the header on one line, a line feed, the body.
std::string ips(const json& header, const json& body) { return header.dump() + "\n" + body.dump(2); }

// Positions count from 1, so position i has the symbol "f" plus i. Image index 1 is the program
// itself in the image list that body() writes, and 0 is a system library.
json framesWithOwnAt(std::initializer_list<int> ownPositions, int count) {
    json frames = json::array();
    for (int i = 1; i <= count; ++i) {
        const bool own = std::find(ownPositions.begin(), ownPositions.end(), i) != ownPositions.end();
        frames.push_back({{"imageIndex", own ? 1 : 0}, {"imageOffset", i}, {"symbol", "f" + std::to_string(i)}});
    }
    return frames;
}

// The crashed thread is the second one, marked as triggered; the first has no frames, so picking
// the wrong thread would show as a signature without symbols. A null exception leaves the key out
// altogether.
json body(const json& frames, const json& exception = {{"type", "EXC_BAD_ACCESS"}, {"signal", "SIGSEGV"}}) {
    json b = {{"usedImages", {{{"name", "libsystem"}}, {{"name", "Scrivlet"}}}},
              {"threads", {{{"frames", json::array()}}, {{"triggered", true}, {"frames", frames}}}}};
    if (!exception.is_null()) b["exception"] = exception;
    return b;
}

const json kHeader = {{"app_version", "2.1"}, {"os_version", "Debian 12"}, {"bug_type", "309"}};

TEST(CrashSummary, SignaturesOfTheReportsTable) {
    struct Case {
        const char* name;
        std::string report;
        std::optional<std::string> signature;
    };
    // Index 7 lies outside the two images of body(), so the image name becomes "?", and the offset
    // 4096 is written in hex as 0x1000.
    json noSymbol = body({{{"imageIndex", 7}, {"imageOffset", 4096}}}, nullptr);
    json byIndex = body(framesWithOwnAt({}, 3));
    byIndex["faultingThread"] = 0;  // the first thread, though the second says it triggered
    byIndex["threads"][0]["frames"] = framesWithOwnAt({1}, 1);
    // The bad byte is put in after dumping, because the JSON library's dump() throws on a string
    // that is not UTF-8.
    std::string notUtf8 = ips(kHeader, body({{{"symbol", "bad BYTE"}}}));
    notUtf8.replace(notUtf8.find("BYTE"), 4, "\xff");
    // The signature starts with the exception, then takes the frame just before the first own one
    // and up to three own frames: own frames at 3, 4, 9 and 12 give f2, f3, f4 and f9, and f12 is
    // dropped. An own frame on top has nothing before it. Without own frames the top two are used.
    const std::vector<Case> cases = {
        {"own frames at 3, 4, 9 and 12 of 20", ips(kHeader, body(framesWithOwnAt({3, 4, 9, 12}, 20))),
         "EXC_BAD_ACCESS SIGSEGV | f2 | f3 | f4 | f9"},
        {"own frame on top", ips(kHeader, body(framesWithOwnAt({1, 3}, 5))), "EXC_BAD_ACCESS SIGSEGV | f1 | f3"},
        {"no own frame", ips(kHeader, body(framesWithOwnAt({}, 5), {{"signal", "SIGABRT"}})), "SIGABRT | f1 | f2"},
        {"no exception and no frames", ips(kHeader, body(json::array(), nullptr)), "crash"},
        {"out-of-range image and no symbol", ips(kHeader, noSymbol), "crash | ?+0x1000"},
        {"the faulting thread's index wins", ips(kHeader, byIndex), "EXC_BAD_ACCESS SIGSEGV | f1"},
        {"a frame list with a non-object", ips(kHeader, body({{{"symbol", "a"}}, 3})), "EXC_BAD_ACCESS SIGSEGV"},
        {"another bug type", ips({{"bug_type", "288"}}, body(json::array())), std::nullopt},
        {"no line feed", kHeader.dump(), std::nullopt},
        {"a header that is not JSON", "Process: Scrivlet\n{}", std::nullopt},
        {"a body that is an array", kHeader.dump() + "\n[1, 2]", std::nullopt},
        {"a report that is not UTF-8", notUtf8, std::nullopt},
        {"a body nested 100,000 levels deep", kHeader.dump() + "\n{\"x\": " + std::string(100000, '[') +
                                                  std::string(100000, ']') + "}", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = CrashReports::summary(c.report);
        ASSERT_EQ(s.has_value(), c.signature.has_value());
        if (s) {
            EXPECT_EQ(s->signature, *c.signature);
        }
    }
}

TEST(CrashSummary, VersionAndOsAndTheirCuts) {
    const std::string longOs(60, 'o');
    // The bug type is a number here and text in kHeader; both are accepted. The missing version
    // becomes "?".
    const auto s = CrashReports::summary(ips({{"os_version", longOs}, {"bug_type", 309}}, json::object()));
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, (Summary{"?", std::string(40, 'o'), "crash"}));
    json longSymbols = body(json::array({{{"symbol", std::string(200, 's')}}, {{"symbol", std::string(200, 't')}}}));
    longSymbols["exception"] = {{"type", std::string(200, 'x')}};
    const auto cut = CrashReports::summary(ips(kHeader, longSymbols));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->version, "2.1");
    // A symbol is cut at 80 characters and the whole signature at 300: 200 + 3 + 80 + 3 leaves 14
    // for the last symbol.
    EXPECT_EQ(cut->signature, std::string(200, 'x') + " | " + std::string(80, 's') + " | " + std::string(14, 't'));
}

class CrashUpload : public testing::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        registered();
        fs::create_directories(folder);
    }

    // Writes a report modified `age` seconds before now.
    void report(const std::string& name, const std::string& text, double age) {
        const fs::path path = folder / name;
        std::ofstream(path) << text;
        // Ages count from the fixture's clock; a file just written would carry the real time
        // instead, so the modification time is set by hand.
        const auto when = env.clock().now() - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                   std::chrono::duration<double>(age));
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
        const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    std::string crash(const std::string& version, const std::string& symbol, const std::string& os = "Debian 12") {
        // The header has no bug type, and such a report is still summarized.
        return ips({{"app_version", version}, {"os_version", os}}, body({{{"symbol", symbol}}}));
    }
    double secondsAgo(double age) const {
        return std::chrono::duration<double>(env.clock().now().time_since_epoch()).count() - age;
    }
    std::vector<json> posted() const {
        std::vector<json> out;
        for (const auto& r : standIn->requests()) {
            if (r.path == "v1/crash") out.push_back(json::parse(r.body));
        }
        return out;
    }
    std::vector<std::string> postedSymbols() const {
        std::vector<std::string> out;
        // Drops "EXC_BAD_ACCESS SIGSEGV | ", which is 14 + 1 + 7 + 3 = 25 characters, and leaves
        // the symbol. It fits only reports made by crash() above.
        for (const auto& p : posted()) out.push_back(p["signature"].get<std::string>().substr(25));
        std::sort(out.begin(), out.end());
        return out;
    }

    platform::fixture::FixtureEnvironment env;
    platform::fixture::ScopedDefaultsStore defaults;
    testing::TempDir state;
    // Points the state directory at the temporary folder. It must come after state, whose path it
    // uses, and it is undone before that folder is removed.
    testing::ScopedEnv stateHome{"XDG_STATE_HOME", state.path().c_str()};
    fs::path folder = state / "Lumeno" / "DiagnosticReports";
    testing::LogCapture log;
    const platform::Defaults stored = platform::Defaults::standard();
};

TEST_F(CrashUpload, SevenNewReportsSendTheFiveNewest) {
    // Report 1 is 700 s old and report 7 is 100 s old, so s3 to s7 are the five newest.
    for (int i = 1; i <= 7; ++i) report("Scrivlet-" + std::to_string(i) + ".ips", crash("2.1", "s" + std::to_string(i)), 800 - i * 100);
    report("Other-1.ips", crash("2.1", "other"), 10);
    report("Scrivlet-notes.txt", crash("2.1", "notes"), 10);
    CrashReports::sendNew();
    EXPECT_EQ(postedSymbols(), (std::vector<std::string>{"s3", "s4", "s5", "s6", "s7"}));
    const auto request = standIn->requests().back();
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_TRUE(request.header("authorization").starts_with("Bearer "));
    // The time moves to the newest of the seven, which also covers the two that were not sent. The
    // two 10 s old files with other names do not count, or it would be later.
    EXPECT_DOUBLE_EQ(stored.doubleValue(CrashReports::kSentUpToKey), secondsAgo(100));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"crash reports: sent 5 summary(ies) from 7 file(s)"});

    // Nothing new: nothing sent, nothing logged.
    CrashReports::sendNew();
    EXPECT_EQ(posted().size(), 5u);
    EXPECT_EQ(log.messages().size(), 1u);
}

TEST_F(CrashUpload, EqualSummariesAreFoldedByVersionAndSignature) {
    report("Scrivlet-a.ips", crash("2.1", "same", "Debian 12.1"), 300);
    report("Scrivlet-b.ips", crash("2.1", "same", "Debian 12.4"), 100);
    report("Scrivlet-c.ips", crash("2.1", "same", "Debian 12.2"), 200);
    report("Scrivlet-d.ips", crash("2.2", "same"), 200);
    report("Scrivlet-e.ips", "not a report", 50);
    CrashReports::sendNew();
    auto sent = posted();
    ASSERT_EQ(sent.size(), 2u);
    std::sort(sent.begin(), sent.end(), [](const json& a, const json& b) { return a["version"] < b["version"]; });
    // Three reports differ only in their system, which is not part of the key; the newest of them,
    // 100 s old, supplies "Debian 12.4".
    EXPECT_EQ(sent[0], (json{{"version", "2.1"}, {"os", "Debian 12.4"}, {"signature", "EXC_BAD_ACCESS SIGSEGV | same"}, {"count", 3}}));
    EXPECT_EQ(sent[1]["count"], 1);
    // The report without a summary is covered all the same.
    EXPECT_DOUBLE_EQ(stored.doubleValue(CrashReports::kSentUpToKey), secondsAgo(50));
}

TEST_F(CrashUpload, OnlyNewRegularReportsOfTheLastThirtyDaysCount) {
    report("Scrivlet-old.ips", crash("2.1", "old"), 31 * 86400);
    fs::create_directory(folder / "Scrivlet-folder.ips");
    // Trailing spaces leave the JSON valid, so it is the size of over 8 MiB that keeps this report
    // from being sent.
    report("Scrivlet-big.ips", crash("2.1", "big") + std::string(8u << 20, ' '), 100);
    report("Scrivlet-bytes.ips", crash("2.1", "bytes") + "\xff", 100);
    fs::create_symlink(folder / "Scrivlet-old.ips", folder / "Scrivlet-link.ips");
    CrashReports::sendNew();
    EXPECT_TRUE(posted().empty());
    // The oversized report and the one with a bad byte are the two files counted: they give no
    // summary, yet the time moves past them.
    EXPECT_DOUBLE_EQ(stored.doubleValue(CrashReports::kSentUpToKey), secondsAgo(100));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"crash reports: sent 0 summary(ies) from 2 file(s)"});

    // A stored time later than a report keeps it out too.
    report("Scrivlet-new.ips", crash("2.1", "new"), 200);
    CrashReports::sendNew();
    EXPECT_TRUE(posted().empty());
}

TEST_F(CrashUpload, WithoutATokenOrAFolderNothingHappens) {
    report("Scrivlet-1.ips", crash("2.1", "s1"), 100);
    // The first call has a folder but no token, the second a token but no folder. Neither stores a
    // time, so the report would still be new once a token exists.
    store->removeInstallToken();
    CrashReports::sendNew();
    store->saveInstallToken(standIn->registerInstall());
    fs::remove_all(folder);
    CrashReports::sendNew();
    EXPECT_TRUE(standIn->requests().empty());
    EXPECT_FALSE(stored.has(CrashReports::kSentUpToKey));
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(CrashUpload, SummariesTheServiceDidNotTakeAreKeptForTheNextLaunch) {
    report("Scrivlet-1.ips", crash("2.1", "s1"), 300);
    report("Scrivlet-2.ips", crash("2.1", "s2"), 200);
    // A time older than both reports, so that "unchanged" can be told from "never stored".
    stored.setDouble(CrashReports::kSentUpToKey, secondsAgo(400));
    standIn->respond("POST", "v1/crash", proxy::Reply::plain(503, "{}"));
    CrashReports::sendNew();
    EXPECT_EQ(posted().size(), 2u);
    EXPECT_DOUBLE_EQ(stored.doubleValue(CrashReports::kSentUpToKey), secondsAgo(400));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"crash reports: sent 0 summary(ies) from 2 file(s)",
                                                        "crash reports: 2 summary(ies) kept for the next launch"}));

    standIn->respond("POST", "v1/crash", proxy::Reply::plain(200, "{}"));
    CrashReports::sendNew();
    EXPECT_EQ(postedSymbols(), (std::vector<std::string>{"s1", "s1", "s2", "s2"}));
    EXPECT_DOUBLE_EQ(stored.doubleValue(CrashReports::kSentUpToKey), secondsAgo(200));
    EXPECT_EQ(log.messages().back(), "crash reports: sent 2 summary(ies) from 2 file(s)");
}

TEST_F(CrashUpload, AStoppedServiceKeepsThemAndADefiniteRefusalDoesNot) {
    report("Scrivlet-1.ips", crash("2.1", "s1"), 300);
    standIn->respond("POST", "v1/crash", proxy::Reply::plain(422, R"({"error":"unknown version"})"));
    CrashReports::sendNew();
    // A 422 is final: the time moves past the report and no line about keeping it is logged,
    // unlike after a 503.
    EXPECT_DOUBLE_EQ(stored.doubleValue(CrashReports::kSentUpToKey), secondsAgo(300));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"crash reports: sent 0 summary(ies) from 1 file(s)"});

    report("Scrivlet-2.ips", crash("2.1", "s2"), 100);
    standIn->stop();
    CrashReports::sendNew();
    // With the service gone the time stays at the first report, so the second is still new at the
    // next launch.
    EXPECT_DOUBLE_EQ(stored.doubleValue(CrashReports::kSentUpToKey), secondsAgo(300));
    EXPECT_EQ(log.messages().back(), "crash reports: 1 summary(ies) kept for the next launch");
}

}  // namespace
}  // namespace scrivlet
