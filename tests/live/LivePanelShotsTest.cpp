// The caret panel's shots and visibility probe, run as the program's own modes on a private
// desktop: the panel photographed over its backdrop, the entry's contact sheet, the probe's
// report, and the lines a shot prints when its window cannot be photographed or its picture
// cannot be written. Every mode ends with status 0 (toolOutput answers nothing otherwise).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "LiveApps.h"
#include "support/TempDir.h"

namespace scrivlet::live {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::optional<std::string> program(std::vector<std::string> args) {
    args.insert(args.begin(), SCRIVLET_EXE);
    return toolOutput(args, {}, 40);
}

QRgb grey(double white) { return QColor::fromRgbF(float(white), float(white), float(white)).rgb(); }

class LivePanelShots : public ::testing::Test {
protected:
    testing::TempDir dir;
    std::string png(const std::string& name) { return (dir / name).string(); }
};

TEST_F(LivePanelShots, ThePanelsMarginShowsTheBackdropAndItsBodyDoesNot) {
    const std::string path = png("panel.png");
    const auto out = program({"--shoot-panel", path, "--backdrop", "0.5", "--failed", "No network"});
    ASSERT_TRUE(out);
    const QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull()) << *out;
    EXPECT_EQ(lines(*out), (std::vector<std::string>{
                               "✓ " + path + "  " + std::to_string(shot.width()) + "x" +
                                   std::to_string(shot.height()) + "  backdrop white 0.5",
                               "  panel appearance: light", "  app appearance: light"}));
    // The 34-point margin on every side is the backdrop; the body's middle is the glass.
    for (QPoint p : {QPoint(2, 2), QPoint(shot.width() / 2, 10), QPoint(shot.width() - 3, shot.height() - 3),
                     QPoint(10, shot.height() / 2)})
        EXPECT_EQ(shot.pixel(p), grey(0.5)) << p.x() << "," << p.y();
    int body = 0;
    for (int x = 40; x < shot.width() - 40; ++x) body += shot.pixel(x, shot.height() / 2) != grey(0.5);
    EXPECT_GT(body, (shot.width() - 80) / 2) << "the body covers the backdrop";

    const auto dark = program({"--shoot-panel", png("dark.png"), "--dark", "--backdrop", "0"});
    ASSERT_TRUE(dark);
    const auto darkLines = lines(*dark);
    ASSERT_EQ(darkLines.size(), 3u) << *dark;
    EXPECT_TRUE(darkLines[0].ends_with("  backdrop white 0.0")) << darkLines[0];
    EXPECT_EQ(darkLines[2], "  app appearance: dark");
    EXPECT_EQ(QImage(QString::fromStdString(png("dark.png"))).pixel(2, 2), grey(0));
}

TEST_F(LivePanelShots, TheContactSheetStacksFramesAsLargeAsThePanel) {
    const auto still = program({"--shoot-panel", png("working.png"), "--working"});
    ASSERT_TRUE(still);
    const QImage frame(QString::fromStdString(png("working.png")));
    ASSERT_FALSE(frame.isNull()) << *still;

    const std::string path = png("entry.png");
    const auto out = program({"--shoot-entry", path, "--frames", "3", "--backdrop", "0.2"});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "✓ " + path + "  3 frames, 25ms apart\n");
    const QImage sheet(QString::fromStdString(path));
    ASSERT_EQ(sheet.size(), QSize(frame.width(), 3 * (frame.height() + 6)));
    for (int row = 0; row < 3; ++row) {
        const int strip = (row + 1) * (frame.height() + 6) - 3;
        EXPECT_EQ(sheet.pixel(sheet.width() / 2, strip), grey(0.35)) << "row " << row;
        EXPECT_EQ(sheet.pixel(2, strip - 6), grey(0.2)) << "the frame's margin shows its backdrop, row " << row;
    }

    const auto one = program({"--shoot-entry", png("one.png"), "--frames", "0"});
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, "✓ " + png("one.png") + "  1 frames, 25ms apart\n");
    const QImage single(QString::fromStdString(png("one.png")));
    EXPECT_EQ(single.size(), QSize(frame.width(), frame.height() + 6));
    EXPECT_EQ(single.pixel(single.width() / 2, single.height() - 2), grey(0.55)) << "backdrop 1: the lighter grey";
}

TEST_F(LivePanelShots, TheProbeReportsThePanelsWindowAfterOneSecond) {
    EXPECT_EQ(program({"--test-panel-visible", "0.5"}), std::optional<std::string>(""));
    const auto out = program({"--test-panel-visible", "1.5"});
    ASSERT_TRUE(out);
    const auto report = lines(*out);
    ASSERT_FALSE(report.empty());
    EXPECT_TRUE(report.front().starts_with("  window layer=101 onscreen=YES alpha=1.00 bounds=(")) << *out;
}

TEST_F(LivePanelShots, AShotThatCannotBeWrittenOrPhotographedSaysSo) {
    const std::string missing = png("missing/panel.png");
    const auto panel = program({"--shoot-panel", missing});
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->starts_with("✗ could not write " + missing + ": ")) << *panel;
    EXPECT_EQ(lines(*panel).size(), 1u) << *panel;
    const auto entry = program({"--shoot-entry", missing, "--frames", "1"});
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->starts_with("✗ could not write " + missing + ": ")) << *entry;

    // The panel's window pushed half off the screen while the shot waits: the root window has no
    // pixels for the part beyond the edge. The shot is taken 1.4 s after its windows are exposed;
    // the program is held still while the test looks for them and moves them, so that however
    // slowly a busy machine runs the test's tools, the move comes before the shot.
    const auto moved = toolOutput({"bash", "-c", R"sh(
        "$1" --shoot-panel "$2" & pid=$!
        for i in $(seq 1200); do
          kill -STOP $pid 2>/dev/null || break
          if [ "$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)" -ge 2 ]; then
            for w in $(xdotool search --onlyvisible --pid $pid); do timeout 20 xdotool windowmove --sync "$w" -200 10; done
            kill -CONT $pid
            break
          fi
          kill -CONT $pid
          sleep 0.05
        done
        wait $pid)sh", "shot", SCRIVLET_EXE, png("moved.png")}, {}, 120);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->starts_with("✗ could not photograph window ")) << *moved;
    EXPECT_FALSE(std::filesystem::exists(png("moved.png")));
}

}  // namespace
}  // namespace scrivlet::live
