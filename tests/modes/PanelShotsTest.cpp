// The panel shots' rules that need no display: which phase and layout the command line asks for,
// the backdrop's number as printed, which window is photographed and what a capture that fails
// says, the contact sheet's geometry and fill, and the visibility probe's lines.
#include <gtest/gtest.h>

#include <QImage>

#include "modes/EntryShot.h"
#include "modes/PanelShot.h"
#include "modes/PanelVisibility.h"

namespace scrivlet::modes {
namespace {

CommandLine::Args line(std::vector<std::string> rest) {
    rest.insert(rest.begin(), {"scrivlet", "--shoot-panel", "/tmp/p.png"});
    return rest;
}

TEST(PanelShot, PhaseAndLayoutFollowTheFirstMatchingOption) {
    using K = PanelPhase::Kind;
    const auto P = PanelLayout::prompt;
    const auto R = PanelLayout::register_;
    struct Case {
        std::vector<std::string> options;
        K kind;
        std::string text;
        std::size_t notes;
        PanelLayout layout;
    };
    const std::vector<Case> cases = {
        {{}, K::done, "", 0, R},
        {{"--working", "--asking", "a", "--failed", "f", "--notice", "n", "--added"}, K::working, "", 0, P},
        {{"--working"}, K::working, "", 0, R},
        {{"--asking", "make it warmer", "--failed", "f", "--notice", "n"}, K::asking, "make it warmer", 0, P},
        {{"--asking", "make it warmer"}, K::asking, "make it warmer", 0, R},
        {{"--failed", "No network", "--notice", "n"}, K::failed, "No network", 0, P},
        {{"--notice", "Saved"}, K::notice, "Saved", 0, P},
        {{"--added"}, K::done, "", 3, P},
        {{"--added-typical"}, K::done, "", 3, P},
        {{"--prompt"}, K::done, "", 0, P},
        // A value option as the last argument is not given.
        {{"--failed"}, K::done, "", 0, R},
        {{"--notice", "--asking"}, K::notice, "--asking", 0, P},
    };
    for (const auto& c : cases) {
        const auto pose = PanelShot::pose(line(c.options));
        std::string label;
        for (const auto& o : c.options) label += o + " ";
        EXPECT_EQ(pose.phase.kind, c.kind) << label;
        EXPECT_EQ(pose.phase.text, c.text) << label;
        EXPECT_EQ(pose.phase.added.size(), c.notes) << label;
        EXPECT_EQ(pose.layout, c.layout) << label;
    }
    EXPECT_EQ(PanelShot::pose(line({"--added-typical", "--added"})).phase.added.front(),
              "specified a 16:9 aspect ratio and framing");
}

TEST(PanelShot, BackdropReadsADecimalAndPrintsItShortest) {
    EXPECT_EQ(PanelShot::backdrop(line({})), 1);
    EXPECT_EQ(PanelShot::backdrop(line({"--backdrop", "0.5"})), 0.5);
    EXPECT_EQ(PanelShot::backdrop(line({"--backdrop", "grey"})), 1);
    EXPECT_EQ(PanelShot::backdrop(line({"--backdrop"})), 1);
    EXPECT_EQ(PanelShot::decimal(1), "1.0");
    EXPECT_EQ(PanelShot::decimal(0), "0.0");
    EXPECT_EQ(PanelShot::decimal(0.35), "0.35");
    EXPECT_EQ(PanelShot::decimal(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(Backdrop::grey(0), QColor(Qt::black));
    EXPECT_EQ(Backdrop::grey(1), QColor(Qt::white));
    EXPECT_EQ(Backdrop::grey(7), QColor(Qt::white));
}

OwnWindow window(unsigned long number, QRect bounds, bool onScreen = true) {
    OwnWindow w;
    w.number = number;
    w.bounds = bounds;
    w.onScreen = onScreen;
    return w;
}

TEST(PanelShot, PhotographsTheSmallestWindowOnScreenAndSaysWhyNot) {
    std::optional<QRect> asked;
    auto grab = [&](const QRect& r) {
        asked = r;
        QImage image(r.size(), QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    };
    const QRect backdrop(120, 150, 1200, 600), panel(500, 400, 380, 110), hidden(0, 0, 10, 10);
    auto shot = PanelShot::capture({window(1, backdrop), window(2, hidden, false), window(3, panel)}, grab);
    EXPECT_EQ(asked, panel);
    EXPECT_EQ(shot.image.size(), panel.size());
    EXPECT_TRUE(shot.failure.empty());

    asked.reset();
    PanelShot::capture({window(4, QRect(0, 0, 20, 10)), window(5, QRect(50, 50, 10, 20))}, grab);
    EXPECT_EQ(asked, QRect(0, 0, 20, 10)) << "equal areas: the earlier window";

    EXPECT_EQ(PanelShot::capture({window(2, hidden, false)}, grab).failure, "✗ no on-screen window found for this process");
    EXPECT_EQ(PanelShot::capture({}, grab).failure, "✗ no on-screen window found for this process");
    const auto failed = PanelShot::capture({window(77, panel)}, [](const QRect&) { return QImage(); });
    EXPECT_TRUE(failed.image.isNull());
    EXPECT_EQ(failed.failure, "✗ could not photograph window 77");
}

QImage filled(int w, int h, QColor c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

TEST(EntryShot, TheSheetStacksTheFramesOnStripsOfTheBackdropsGrey) {
    const QImage sheet = EntryShot::contactSheet({filled(300, 100, Qt::red), filled(280, 90, Qt::blue)}, 1);
    ASSERT_EQ(sheet.size(), QSize(300, 2 * (100 + 6)));
    const QRgb light = Backdrop::grey(0.55).rgb();
    EXPECT_EQ(sheet.pixel(0, 0), QColor(Qt::red).rgb()) << "the first frame on top";
    EXPECT_EQ(sheet.pixel(150, 102), light) << "the strip under the first row";
    EXPECT_EQ(sheet.pixel(150, 106 + 5), light) << "a shorter frame stands on its strip";
    EXPECT_EQ(sheet.pixel(0, 106 + 10), QColor(Qt::blue).rgb());
    EXPECT_EQ(sheet.pixel(290, 150), light) << "a narrower frame leaves the grey beside it";
    EXPECT_EQ(EntryShot::contactSheet({filled(10, 10, Qt::red)}, 0.49).pixel(0, 12), Backdrop::grey(0.35).rgb());
    EXPECT_EQ(EntryShot::contactSheet({filled(10, 10, Qt::red)}, 0.5).pixel(0, 12), light);
    EXPECT_TRUE(EntryShot::contactSheet({}, 1).isNull());
}

TEST(EntryShot, FramesReadAWholeNumber) {
    const auto frames = [](std::vector<std::string> rest) {
        rest.insert(rest.begin(), {"scrivlet", "--shoot-entry", "/tmp/e.png"});
        return EntryShot::frames(rest);
    };
    EXPECT_EQ(frames({}), 14);
    EXPECT_EQ(frames({"--frames", "3"}), 3);
    EXPECT_EQ(frames({"--frames", "-2"}), -2);
    EXPECT_EQ(frames({"--frames", "+5"}), 5);
    EXPECT_EQ(frames({"--frames", ""}), 14);
    EXPECT_EQ(frames({"--frames", "2.5"}), 14);
    EXPECT_EQ(frames({"--frames"}), 14);
}

TEST(PanelVisibility, ReportsEveryWindowOrThatThereIsNone) {
    auto panel = window(9, QRect(530, 395, 380, 110));
    panel.level = kPanelLevel;
    auto chip = window(10, QRect(-5, 0, 60, 30), false);
    chip.alpha = 0;
    EXPECT_EQ(PanelVisibility::report({panel, chip}),
              (std::vector<std::string>{"  window layer=101 onscreen=YES alpha=1.00 bounds=(530,395 380x110)",
                                        "  window layer=0 onscreen=NO alpha=0.00 bounds=(-5,0 60x30)"}));
    EXPECT_EQ(PanelVisibility::report({}), std::vector<std::string>{"❌ the app owns no windows at all"});
}

}  // namespace
}  // namespace scrivlet::modes
