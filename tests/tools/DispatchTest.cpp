#include "tools/Dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/PasteStaging.h"
#include "platform/Pasteboard.h"
#include "tools/ProbeTestSupport.h"

namespace scrivlet::tools {
namespace {

using Args = CommandLine::Args;

// A table shaped like the real one, whose modes answer their row number.
std::vector<ModeRow> numberedTable() {
    std::vector<ModeRow> t;
    int n = 2;
    for (const auto& row : modeTable()) {
        const int number = n++;
        t.push_back({row.flag, row.kind, [number](const Args&) { return number; }});
    }
    return t;
}

TEST(Dispatch, FirstRowInTableOrderWinsWhateverTheArgumentOrder) {
    struct Case {
        Args args;
        std::optional<int> row;
    } cases[] = {
        {{"scrivlet"}, std::nullopt},
        {{"scrivlet", "--installed"}, std::nullopt},
        {{"scrivlet", "--hosts", "--test-guard"}, 13},
        {{"scrivlet", "--probe"}, std::nullopt},                // a value flag as the last argument
        {{"scrivlet", "--probe", "--coverage"}, 3},             // takes the next argument whatever it is
        {{"scrivlet", "--render-panel", "--dark"}, 18},
        {{"scrivlet", "--test-panel-visible"}, 29},             // optional number: matches even last
        {{"scrivlet", "--dry-run", "3"}, 45},
        {{"scrivlet", "--coverage"}, 44},
        {{"scrivlet", "x", "--coverage", "--dry-run"}, 44},
    };
    auto table = numberedTable();
    for (const auto& c : cases) {
        std::string err;
        auto got = dispatch(c.args, table, [&](std::string_view m) { err += m; });
        EXPECT_EQ(got, c.row) << c.args.back();
        EXPECT_TRUE(err.empty());
    }
}

TEST(Dispatch, CompiledOutFlagsStopEverythingWithStatusTwo) {
    auto table = numberedTable();
    std::string err;
    auto got = dispatch({"scrivlet", "--test-guard", "--bench", "--eval"}, table, [&](std::string_view m) { err += m; });
    EXPECT_EQ(got, 2);
    // "--eval" is checked first, so its message is the one written.
    EXPECT_EQ(err.rfind("--eval is not in this build. It is compiled out along with the API key path, so it did "
                        "nothing rather than failing.\n",
                        0),
              0u);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2);
}

TEST(Dispatch, RowsWithoutAModeNeverMatch) {
    std::vector<ModeRow> table = {{"--test-guard", FlagKind::plain, {}},
                                  {"--coverage", FlagKind::plain, [](const Args&) { return 7; }}};
    auto ignore = [](std::string_view) {};
    EXPECT_EQ(dispatch({"p", "--test-guard"}, table, ignore), std::nullopt);
    EXPECT_EQ(dispatch({"p", "--test-guard", "--coverage"}, table, ignore), 7);
}

// A mode that pasted returns before the user's clipboard came back from the main queue (the
// modes pause without turning it): it comes back before the program ends, also after a long
// give-back.
using DispatchOnTheDesktop = testing::ProbeTest;
TEST_F(DispatchOnTheDesktop, AModeEndsWithTheUsersClipboardBack) {
    using namespace platform;
    for (double delay : {0.05, 0.4, 30.0}) {
        Pasteboard::current()->setString(PasteboardType::plainText, "the user's text");
        const std::vector<ModeRow> table = {{"--paste", FlagKind::plain, [delay](const Args&) {
                                                 ClipboardScope scope;
                                                 scope.stash();
                                                 TextWriter::stage("the draft", false, false, {});
                                                 scope.restore(Seconds(delay));
                                                 return 0;
                                             }}};
        const auto started = env.clockPtr()->monotonic();
        EXPECT_EQ(dispatch({"p", "--paste"}, table, [](std::string_view) {}), 0);
        EXPECT_FALSE(ClipboardScope::hasPending()) << delay;
        EXPECT_EQ(Pasteboard::current()->string(PasteboardType::plainText), "the user's text") << delay;
        EXPECT_LE(virtualSeconds(started), 1.05) << delay;
    }
}

// The panel render's body comes from the desktop side: without it the row stands in its place and
// never matches; with it, the row between "--modes" and "--shoot-panel" runs it, before the later
// rows.
TEST(Dispatch, ThePanelRenderRowRunsOnlyWhatTheEntryPointHandsIt) {
    const auto& t = modeTable();
    ASSERT_EQ(t[15].flag, "--modes");
    ASSERT_EQ(t[16].flag, "--render-panel");
    ASSERT_EQ(t[17].flag, "--shoot-panel");
    auto ignore = [](std::string_view) {};
    const Args args{"scrivlet", "--coverage", "--render-panel", "out.png"};
    setMode("--render-panel", {});
    EXPECT_FALSE(t[16].run);
    EXPECT_EQ(dispatch({"scrivlet", "--render-panel", "out.png"}, t, ignore), std::nullopt);

    Args seen;
    setMode("--render-panel", [&](const Args& a) {
        seen = a;
        return 5;
    });
    EXPECT_EQ(dispatch(args, t, ignore), 5);
    EXPECT_EQ(seen, args);
    EXPECT_EQ(dispatch({"scrivlet", "--render-panel"}, t, ignore), std::nullopt) << "no path: no match";
    setMode("--render-panel", {});
    EXPECT_FALSE(t[16].run);
    EXPECT_FALSE(setMode("--render-nothing", [](const Args&) { return 0; }));
}

TEST(Dispatch, TableHasEveryModeInOrder) {
    const auto& t = modeTable();
    ASSERT_EQ(t.size(), 44u);  // rows 2 to 45
    EXPECT_EQ(t.front().flag, "--probe-links");
    EXPECT_EQ(t[11].flag, "--test-guard");
    EXPECT_EQ(t[42].flag, "--coverage");
    EXPECT_EQ(t.back().flag, "--dry-run");
}

TEST(CommandLineArgs, ValuesAndNumbers) {
    Args a{"p", "--frames", "abc", "--backdrop", "0.5", "--page", "3", "--tab"};
    EXPECT_EQ(CommandLine::integerAfter(a, "--frames"), std::nullopt);
    EXPECT_EQ(CommandLine::numberAfter(a, "--backdrop"), 0.5);
    EXPECT_EQ(CommandLine::integerAfter(a, "--page"), 3);
    EXPECT_EQ(CommandLine::valueAfter(a, "--tab"), std::nullopt);
    EXPECT_FALSE(CommandLine::has({"--dark"}, "--dark"));  // the program path is not an argument
    for (const char* bad : {"", "1e", "0x10", "nan", "inf", " 1"}) EXPECT_EQ(CommandLine::parseNumber(bad), std::nullopt) << bad;
    EXPECT_EQ(CommandLine::parseNumber("-2.5"), -2.5);
}

// One sign at most, "+" allowed; nothing around the digits.
TEST(CommandLineArgs, SignsAndSpellings) {
    struct Case {
        const char* text;
        std::optional<long long> integer;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"+7", 7, 7.0},        {"-3", -3, -3.0},          {"+-1", std::nullopt, std::nullopt},
        {"++1", std::nullopt, std::nullopt}, {"-+1", std::nullopt, std::nullopt}, {"+", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, 1.5}, {".5", std::nullopt, 0.5}, {"+2e3", std::nullopt, 2000.0},
        {"1,5", std::nullopt, std::nullopt}, {"12 ", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandLine::parseInteger(c.text), c.integer) << c.text;
        EXPECT_EQ(CommandLine::parseNumber(c.text), c.number) << c.text;
    }
}

}  // namespace
}  // namespace scrivlet::tools
