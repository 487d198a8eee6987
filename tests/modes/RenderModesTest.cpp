// The off-screen render modes run in this process, as the program runs them with no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <filesystem>

#include "core/memory/Memory.h"
#include "core/prompts/Rules.h"
#include "modes/MainWindowSample.h"
#include "modes/Renders.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/rules/RulesEditor.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/VolatileOverlay.h"
#include "support/TempDir.h"

namespace scrivlet::modes {
namespace {

namespace fs = std::filesystem;

class RenderModes : public ::testing::Test {
protected:
    void TearDown() override { PersonalRules::setPreview(std::nullopt); }

    // Runs a mode with its flag and the PNG path first, then the options.
    int run(int (*mode)(const CommandLine::Args&), const std::string& flag, const std::string& path,
            const CommandLine::Args& options = {}) {
        CommandLine::Args args = {"scrivlet", flag, path};
        args.insert(args.end(), options.begin(), options.end());
        return mode(args);
    }
    std::string file(const std::string& name) const { return (temp_ / name).string(); }

    scrivlet::testing::TempDir temp_;
};

TEST_F(RenderModes, TeamIsItsFixedHeightAndTheEditorsWidthTimesThePixelRatio) {
    for (const CommandLine::Args& options : {CommandLine::Args{}, CommandLine::Args{"--dark"}}) {
        ASSERT_EQ(run(renders::team, "--render-team", file("team.png"), options), 0);
        const QImage image(QString::fromStdString(file("team.png")));
        // The editor's own fixed width, wider than 620.
        EXPECT_EQ(image.size(), QSize(1020, 520) * render::kPixelRatio);
    }
}

TEST_F(RenderModes, WindowOpensOnTheTabNamedWithoutRegardToCase) {
    EXPECT_EQ(reviewTab("Your writing"), windows::Tab::writing);
    EXPECT_EQ(reviewTab("your writing"), windows::Tab::writing);
    EXPECT_EQ(reviewTab("INSIGHTS"), windows::Tab::insights);
    EXPECT_EQ(reviewTab("writing"), windows::Tab::overview);

    ASSERT_EQ(run(renders::window, "--render-window", file("writing.png"), {"--tab", "Your writing"}), 0);
    ASSERT_EQ(run(renders::window, "--render-window", file("overview.png")), 0);
    const QImage writing(QString::fromStdString(file("writing.png")));
    const QImage overview(QString::fromStdString(file("overview.png")));
    EXPECT_EQ(writing.width(), 1286 * render::kPixelRatio);
    EXPECT_EQ(writing.size(), overview.size());
    EXPECT_NE(writing, overview);
}

TEST_F(RenderModes, RulesPreviewFollowsEmptyAndMany) {
    struct Case {
        CommandLine::Args options;
        std::size_t rules;
    };
    for (const auto& c : {Case{{}, 10}, Case{{"--many"}, 18}, Case{{"--empty", "--many"}, 0}}) {
        CommandLine::Args args = {"scrivlet", "--render-rules", "x.png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto editor = renders::posedRulesEditor(args);
        EXPECT_EQ(PersonalRules::current().size(), c.rules);
        if (c.rules == 0) {
            EXPECT_TRUE(editor->model().currentRows().empty());
            EXPECT_TRUE(editor->model().view().rows.empty());
        }
    }
}

TEST_F(RenderModes, SignInWithAnUnknownStageRendersTheStartStage) {
    ASSERT_EQ(run(renders::signIn, "--render-signin", file("bogus.png"), {"--state", "bogus"}), 0);
    ASSERT_EQ(run(renders::signIn, "--render-signin", file("start.png")), 0);
    ASSERT_EQ(run(renders::signIn, "--render-signin", file("offline.png"), {"--state", "offline"}), 0);
    const QImage bogus(QString::fromStdString(file("bogus.png")));
    EXPECT_EQ(bogus, QImage(QString::fromStdString(file("start.png"))));
    EXPECT_NE(bogus, QImage(QString::fromStdString(file("offline.png"))));
}

TEST_F(RenderModes, AFailedWriteSaysWhyAndLeavesNothingOfTheSampleBehind) {
    platform::Defaults::standard().setBool("learnsFromWriting", false);
    const auto overlay = platform::volatileOverlay();
    const std::string path = file("missing/overview.png");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(renders::overview, "--render-overview", path, {"--state", "member"}), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("write failed: ", 0), 0u);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(platform::volatileOverlay(), overlay);
    for (const auto& entry : fs::directory_iterator(platform::tempDir()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("scrivlet-dashboard-")) << entry.path();
    EXPECT_FALSE(platform::Defaults::standard().boolValue("learnsFromWriting"));
}

TEST_F(RenderModes, RevealLeavesNoTemporaryMemoryBehindWrittenOrNot) {
    struct Case {
        std::string path;
        int status;
    };
    for (const Case& c : {Case{file("reveal.png"), 0}, Case{file("missing/reveal.png"), 1}}) {
        SCOPED_TRACE(c.path);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run(renders::reveal, "--render-reveal", c.path), c.status);
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (c.status == 1) { EXPECT_EQ(err.rfind("write failed: ", 0), 0u) << err; }
        EXPECT_EQ(fs::exists(c.path), c.status == 0);
        for (const auto& entry : fs::directory_iterator(platform::tempDir()))
            EXPECT_FALSE(entry.path().filename().string().starts_with("scrivlet-reveal-")) << entry.path();
        EXPECT_EQ(Memory::fileOverride(), std::nullopt);
    }
}

}  // namespace
}  // namespace scrivlet::modes
