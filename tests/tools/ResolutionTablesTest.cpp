#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/foundation/AISurfaces.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "tools/Report.h"
#include "tools/ResolutionTables.h"

namespace scrivlet::DryRun {
namespace {

namespace fixture = platform::fixture;
using tools::padded;

struct Output {
    int status = 0;
    std::vector<std::string> lines;
};

template <class F>
Output captured(F&& run) {
    ::testing::internal::CaptureStdout();
    Output o;
    o.status = run();
    std::string out = ::testing::internal::GetCapturedStdout();
    std::size_t at = 0;
    for (std::size_t nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
        o.lines.push_back(out.substr(at, nl - at));
    return o;
}

TEST(HostsTable, EveryRowRightAndAWrongRowFails) {
    fixture::ScopedDefaultsStore defaults;
    const auto o = captured([] { return hosts(); });
    EXPECT_EQ(o.status, 0);
    ASSERT_EQ(o.lines.size(), 2u + 21u + 2u);
    EXPECT_EQ(o.lines[0], padded("HOST", 26) + " " + padded("AI?", 5) + " " + padded("NAME / KIND", 26) + " NOTE");
    EXPECT_EQ(o.lines[1].size(), 96u * 3);
    EXPECT_EQ(o.lines[2], padded("flow.google", 26) + " yes   " + padded("Flow / imageOrVideo", 26) +
                              " ✅ video tool; title is localised and unguessable");
    EXPECT_EQ(o.lines[21], padded("github.com", 26) + " no    " + padded("—", 26) + " ✅ ");
    EXPECT_EQ(o.lines.back(), "21/21 correct");
    EXPECT_EQ(o.lines[o.lines.size() - 2], "");  // no taught hosts: no taught line

    auto rows = hostFixture();
    rows[19].expectsAI = true;  // github.com is no AI site
    const auto wrong = captured([&] { return hosts(rows); });
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.lines[21], padded("github.com", 26) + " yes   " + padded("—", 26) + " ❌ ");
    EXPECT_EQ(wrong.lines.back(), "20/21 correct");
}

TEST(HostsTable, TaughtHostsShowSortedAndOnce) {
    fixture::ScopedDefaultsStore defaults;
    platform::Defaults::standard().set(AISurfaces::kTaughtHostsKey,
                                       std::vector<std::string>{"zeta.example", "alpha.example", "zeta.example"});
    const auto o = captured([] { return hosts(); });
    ASSERT_GE(o.lines.size(), 4u);
    EXPECT_EQ(o.lines[o.lines.size() - 4], "");
    EXPECT_EQ(o.lines[o.lines.size() - 3], "taught on this computer: alpha.example, zeta.example");
}

TEST(TitlesTable, EveryRowRightLongTitlesCutInTheTableOnly) {
    const auto o = captured([] { return titles(); });
    EXPECT_EQ(o.status, 0);
    ASSERT_EQ(o.lines.size(), 2u + 12u + 2u);
    EXPECT_EQ(o.lines[0], padded("WINDOW TITLE", 56) + " " + padded("EXPECTED", 11) + " " + padded("GOT", 11) + " ");
    EXPECT_EQ(o.lines[1].size(), 92u * 3);
    EXPECT_EQ(o.lines[8], "Inbox (12) - sam.rivera@example.com - Gmail - Google Chr Email       Email       ✅");
    EXPECT_EQ(o.lines.back(), "12/12 correct");

    // The whole title decides, though the table shows only its first 56 characters.
    std::vector<TitleRow> rows = {{std::string(60, 'x') + " Slack - Google Chrome", RewriteMode::chat},
                                  {"New Tab - Google Chrome", RewriteMode::email}};
    const auto wrong = captured([&] { return titles(rows); });
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.lines[2], std::string(56, 'x') + " Chat        Chat        ✅");
    EXPECT_EQ(wrong.lines[3], padded("New Tab - Google Chrome", 56) + " Email       Text        ❌");
    EXPECT_EQ(wrong.lines.back(), "1/2 correct");
}

}  // namespace
}  // namespace scrivlet::DryRun
