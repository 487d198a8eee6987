// The typing pill's placements as arithmetic: the centring rule and its clip, the stretch up a
// selection, the clearing of a field's text, the field's corner, the chosen corners and the search
// for the corner the automatic placement stands in, the practice field, and the card above the pill.
// All in bottom-left screen points.
#include <gtest/gtest.h>

// The tables name only the fields a case sets; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <cmath>
#include <cstdio>
#include <string>

#include "desktop/fields/PillPlacement.h"
#include "FieldTestSupport.h"

namespace scrivlet {
namespace {

using pill::Box;
using pill::Dock;
using pill::Mode;

std::string show(const std::optional<Dock>& d) {
    if (!d) return "none";
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g) %s", d->point.x, d->point.y, d->growsRight ? "right" : "left");
    return buf;
}
std::string show(const std::optional<Point>& p) {
    if (!p) return "none";
    return show(Dock{*p, true});
}

constexpr Rect kBig{0, 0, 1000, 1000};
constexpr Rect kScreen{0, 0, 1440, 875};

TEST(PillCentring, TheWorkedExamplesAndTheClip) {
    struct Case {
        const char* name;
        Rect anchor;
        double width;
        Rect window;
        std::string at;
    };
    const Case cases[] = {
        {"6 pt above the anchor, centred on it", {200, 300, 2, 17}, 90, {0, 0, 500, 500}, "(156, 323) right"},
        {"within 30 pt of the clip's top: 6 pt below the anchor", {200, 300, 2, 17}, 90, {0, 0, 500, 370},
         "(156, 268) right"},
        {"an anchor at the clip's left edge keeps 8 pt in", {0, 300, 2, 17}, 90, {0, 0, 500, 500}, "(8, 323) right"},
        {"a clip narrower than the pill: the right margin wins", {50, 300, 2, 17}, 90, {0, 0, 100, 500},
         "(2, 323) right"},
        {"kept 8 pt above the clip's bottom", {200, -40, 2, 17}, 90, {0, 0, 500, 500}, "(156, 8) right"},
        {"a clip 61 x 50: only its width is tested", {20, 10, 1, 16}, 90, {0, 0, 61, 50}, "(-37, 8) right"},
        {"a clip 60 pt wide takes no pill", {20, 10, 1, 16}, 90, {0, 0, 60, 500}, "none"},
        {"a window off the screen: no clip", {20, 10, 1, 16}, 90, {2000, 0, 400, 400}, "none"},
        {"a window touching the screen's edge: a zero-area clip is none", {20, 10, 1, 16}, 90, {1440, 0, 400, 400},
         "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(pill::centred(c.anchor, c.width, c.window, kScreen)), c.at) << c.name;
}

TEST(PillCentring, ADragTipIsAOnePointAnchorSixteenPointsHigh) {
    EXPECT_EQ(show(pill::dragTipPlacement({500, 300}, 90, kBig, kScreen)), "(455.5, 314) right");
    EXPECT_EQ(show(pill::dragTipPlacement({500, 300}, 90, {0, 0, 50, 500}, kScreen)), "none");
}

TEST(PillSelection, TheAnchorStretchesUpToASelectionTopLessThan400PointsAbove) {
    // A terminal's selection: no clearing, so the centring alone shows the stretch.
    pill::AnchorInputs in{.field = {150, 80, 300, 60}, .window = kBig, .visible = kBig, .terminal = true,
                          .wordWidth = 90, .selection = Rect{200, 100, 2, 17}};
    auto at = [&](std::optional<double> top) {
        int asked = 0;
        const auto d = pill::selectionPlacement(in, [&] {
            ++asked;
            return top;
        });
        EXPECT_EQ(asked, 1);
        return show(d);
    };
    EXPECT_EQ(at(117 + 399), "(156, 522) right");  // 6 pt above the selection's top
    EXPECT_EQ(at(117 + 400), "(156, 123) right");  // too far: the anchor alone
    EXPECT_EQ(at(std::nullopt), "(156, 123) right");
    EXPECT_EQ(at(110), "(156, 123) right");  // a top below the anchor's is no stretch
    EXPECT_EQ(pill::stretchedToTop({200, 100, 2, 17}, 516), (Rect{200, 100, 2, 416}));
}

// Placements that write the program log.
class PillLines : public testing::FieldTest {};

TEST_F(PillLines, TheSelectionsAnchorIsTheCaretThenTheSelectionThenATerminalsDragTip) {
    const Rect field{150, 80, 300, 60};
    const Rect far{700, 600, 40, 16};  // not within 24 pt of the field
    pill::AnchorInputs in{.field = field, .window = kBig, .visible = kBig, .wordWidth = 90};
    int asked = 0;
    auto top = [&] {
        ++asked;
        return std::optional<double>{};
    };

    in.caretAnchor = Rect{300, 150, 1, 16};  // on the field's top line: the pill is clear of the text
    in.selection = far;                      // never looked at while there is a caret anchor
    EXPECT_EQ(show(pill::selectionPlacement(in, top)), "(255.5, 172) right");

    in.caretAnchor.reset();
    in.selection = Rect{200, 100, 40, 16};
    // A 60-pt field whose text the centred pill would cover: it moves above the field.
    EXPECT_EQ(show(pill::selectionPlacement(in, top)), "(450, 144) left");

    in.selection = far;
    in.dragTip = Point{400, 120};
    EXPECT_EQ(show(pill::selectionPlacement(in, top)), "(450, 144) left");  // no drag tip outside terminals
    EXPECT_EQ(asked, 2);                                                    // the field's corner needs no top

    in.terminal = true;
    EXPECT_EQ(show(pill::selectionPlacement(in, top)), "(355.5, 134) right");
    EXPECT_TRUE(logged("pill: selection at 700,600 is outside its field (150,80 300x60); the field's corner instead"));
}

TEST(PillClearing, ThePillLeavesTheTextAboveOrBesideTheField) {
    struct Case {
        const char* name;
        Rect field;
        Rect caret;
        Rect window;
        std::string at;
    };
    const Case cases[] = {
        // A one-line field 30 pt high: a caret line 5 pt below its top keeps the pill over it…
        {"one line, caret 5 pt down: stays", {100, 300, 300, 30}, {150, 309, 1, 16}, kBig, "(105.5, 331) right"},
        // …11 pt down the pill's bottom comes 5 pt into the field: it moves 4 pt above the field.
        {"one line, caret 11 pt down: above the field", {100, 300, 300, 30}, {150, 303, 1, 16}, kBig,
         "(400, 334) left"},
        {"the second line of a 100-pt field with room above", {200, 400, 300, 100}, {250, 452, 1, 16}, kBig,
         "(500, 504) left"},
        {"a 300-pt field with room right", {300, 200, 300, 300}, {400, 300, 1, 16}, kBig, "(606, 322) right"},
        {"exactly w + 14 on the right", {300, 200, 596, 300}, {400, 300, 1, 16}, kBig, "(902, 322) right"},
        {"one point less on the right, room left", {300, 200, 597, 300}, {400, 300, 1, 16}, kBig, "(294, 322) left"},
        {"exactly w + 14 on the left", {104, 200, 850, 300}, {400, 300, 1, 16}, kBig, "(98, 322) left"},
        {"no room on either side: stays over the text", {103, 200, 850, 300}, {400, 300, 1, 16}, kBig,
         "(355.5, 322) right"},
        {"a 100-pt field whose top is above the clip: beside it", {200, 400, 300, 700}, {250, 452, 1, 16}, kBig,
         "(506, 474) right"},
        {"room above needs 30 pt under the clip's top too", {200, 400, 300, 100}, {250, 452, 1, 16},
         {0, 0, 1000, 559}, "(506, 474) right"},
        {"the field outside the clip: stays", {200, 400, 300, 100}, {250, 452, 1, 16}, {0, 0, 1000, 399},
         "(205.5, 365) right"},
    };
    for (const auto& c : cases) {
        pill::AnchorInputs in{.field = c.field, .window = c.window, .visible = kBig, .fullWidth = 90,
                              .caretAnchor = c.caret};
        EXPECT_EQ(show(pill::caretPlacement(in)), c.at) << c.name;
    }
}

TEST(PillFieldCorner, TerminalAboveAndInsideAndTheClipRules) {
    struct Case {
        const char* name;
        Rect field;
        Rect window;
        bool terminal;
        std::string at;
    };
    const Case cases[] = {
        {"a terminal: 14 pt inside the bottom-right corner", {100, 100, 600, 400}, kBig, true, "(686, 114) left"},
        {"room above: 4 pt over the top-right corner", {100, 100, 600, 400}, kBig, false, "(700, 504) left"},
        {"no room above: 10 pt inside the top-right corner", {100, 100, 600, 850}, kBig, false, "(690, 914) left"},
        {"the left room is 64 pt whatever the width", {0, 100, 30, 100}, kBig, false, "(64, 204) left"},
        {"a clip 61 pt wide still places", {0, 100, 61, 100}, {0, 0, 61, 500}, false, "(49, 204) left"},
        {"a clip 61 x 50: the corner needs height too", {0, 0, 61, 50}, {0, 0, 61, 50}, false, "none"},
        {"a field outside the clip", {0, 600, 100, 100}, {0, 0, 1000, 500}, false, "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(pill::fieldCorner(c.field, c.window, kBig, c.terminal)), c.at) << c.name;

    pill::AnchorInputs terminal{.field = {100, 100, 600, 400}, .window = kBig, .visible = kBig, .terminal = true,
                                .fullWidth = 120};
    EXPECT_EQ(show(pill::caretPlacement(terminal)), "(686, 114) left");
}

// A text editor whose header bar (with its buttons, under the shadow margin a client-drawn window
// keeps) lies right above the document: 72 points between the field's top and the window's top.
// Every placement keeps the pill off that strip; a field far below its window's top is left alone.
TEST(PillHeader, NoPlacementStandsOnTheWindowsHeader) {
    const Rect window{100, 100, 800, 620};  // top at 720
    const Rect field{126, 126, 748, 522};   // top at 648
    struct Cut {
        const char* name;
        Rect field;
        double top;  // the cut window's top
    };
    const Cut cuts[] = {
        {"a header strip: cut to the field's top and the top room", field, 678},
        {"a strip of exactly the band", {126, 126, 748, 720 - pill::kHeaderBand - 126}, 720 - pill::kHeaderBand + 30},
        {"a strip wider than the band: as it is", {126, 126, 748, 400}, 720},
        {"a field reaching the window's top: as it is", {100, 100, 800, 620}, 720},
        {"a field above the window: as it is", {100, 800, 800, 100}, 720},
    };
    for (const auto& c : cuts) EXPECT_EQ(pill::belowHeader(window, c.field).maxY(), c.top) << c.name;

    const Rect cut = pill::belowHeader(window, field);
    const Rect caret{140, 628, 1, 16};  // on the first line
    const pill::AnchorInputs atTop{.field = field, .window = cut, .visible = kScreen, .wordWidth = 80,
                                   .fullWidth = 120, .caretAnchor = caret};
    const pill::AnchorInputs noCaret{.field = field, .window = cut, .visible = kScreen, .wordWidth = 80, .fullWidth = 120};
    const pill::AnchorInputs selected{.field = field, .window = cut, .visible = kScreen, .wordWidth = 80,
                                      .fullWidth = 120, .selection = Rect{140, 628, 60, 16}};
    const std::pair<const char*, std::optional<Dock>> docks[] = {
        {"the field's corner", pill::fieldCorner(field, cut, kScreen, false)},
        {"at the caret", pill::caretPlacement(atTop)},
        {"no caret", pill::caretPlacement(noCaret)},
        {"a selection on the first line", pill::selectionPlacement(selected, [] { return std::optional<double>(644); })},
        {"the chosen corner above right", pill::corner(PillSpot::aboveRight, Box{field, window, kScreen}, 120)},
        {"the chosen corner above left", pill::corner(PillSpot::aboveLeft, Box{field, window, kScreen}, 120)},
    };
    for (const auto& [name, dock] : docks) {
        ASSERT_TRUE(dock) << name;
        EXPECT_LE(dock->point.y + pill::kBodyHeight, field.maxY()) << name << ": " << show(dock) << " is on the header";
    }
    EXPECT_EQ(show(pill::fieldCorner(field, cut, kScreen, false)), "(864, 612) left");

    // Deep in its window the field's corner still stands 4 points over the field.
    const Rect deep{126, 126, 748, 200};
    EXPECT_EQ(show(pill::fieldCorner(deep, pill::belowHeader(window, deep), kScreen, false)), "(874, 330) left");
}

TEST(PillCorners, EveryChosenCornerWithAndWithoutRoomOutsideTheField) {
    const Box roomy{{200, 200, 400, 100}, {0, 0, 1000, 800}, kScreen};
    const Box full{{0, 0, 1000, 800}, {0, 0, 1000, 800}, kScreen};
    struct Case {
        PillSpot spot;
        std::string roomy;
        std::string full;
    };
    const Case cases[] = {
        {PillSpot::auto_, "none", "none"},
        {PillSpot::aboveRight, "(600, 304) left", "(988, 744) left"},
        {PillSpot::belowRight, "(600, 170) left", "(988, 12) left"},
        {PillSpot::belowLeft, "(200, 170) right", "(12, 12) right"},
        {PillSpot::aboveLeft, "(200, 304) right", "(12, 744) right"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(show(pill::corner(c.spot, roomy, 90)), c.roomy) << rawValue(c.spot);
        EXPECT_EQ(show(pill::corner(c.spot, full, 90)), c.full) << rawValue(c.spot);
    }
    // A narrow clip: a right corner keeps the pill's width inside it, a left one its 12 pt.
    const Box narrow{{0, 0, 100, 100}, {0, 0, 100, 800}, kScreen};
    EXPECT_EQ(show(pill::corner(PillSpot::aboveRight, narrow, 90)), "(88, 104) left");
    EXPECT_EQ(show(pill::corner(PillSpot::aboveLeft, narrow, 90)), "(-2, 104) right");
    EXPECT_EQ(show(pill::corner(PillSpot::belowLeft, {{0, 0, 100, 100}, {0, 0, 60, 800}, kScreen}, 90)), "none");
}

TEST(PillCorners, TheAutomaticPlacementsCornerAndTheChosenOne) {
    const Box box{{200, 200, 400, 100}, {0, 0, 1000, 800}, kScreen};
    // The field's corner with room above is the top-right corner: the first move skips it.
    const Dock automatic = *pill::fieldCorner(box.frame, box.window, box.visible, false);
    auto placed = pill::placement(automatic, PillSpot::auto_, box, 90);
    EXPECT_EQ(placed.dock, automatic);
    EXPECT_EQ(placed.autoCorner, PillSpot::aboveRight);
    EXPECT_EQ(next(PillSpot::auto_, placed.autoCorner), PillSpot::belowRight);

    struct Case {
        const char* name;
        Dock dock;
        std::optional<PillSpot> corner;
    };
    const Case cases[] = {
        {"15.9 pt off still counts", {{615.9, 288.1}, false}, PillSpot::aboveRight},
        {"16 pt off does not", {{616, 304}, false}, std::nullopt},
        {"the bottom-right corner", {{600, 170}, false}, PillSpot::belowRight},
        {"a right corner is not compared with a dock growing right", {{600, 170}, true}, std::nullopt},
        {"a dock growing right finds the left corners", {{205, 300}, true}, PillSpot::aboveLeft},
        {"a left corner is not compared with a dock growing left", {{200, 170}, false}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pill::autoCorner(c.dock, box, 90), c.corner) << c.name;

    // A chosen corner replaces the dock, and nothing is skipped while one is chosen.
    placed = pill::placement(automatic, PillSpot::belowLeft, box, 90);
    EXPECT_EQ(show(placed.dock), "(200, 170) right");
    EXPECT_EQ(placed.autoCorner, std::nullopt);
    // Without a box, or in a clip of 60 pt or less, the automatic dock stays.
    EXPECT_EQ(pill::placement(automatic, PillSpot::belowLeft, std::nullopt, 90).dock, automatic);
    EXPECT_EQ(pill::placement(automatic, PillSpot::auto_, std::nullopt, 90).autoCorner, std::nullopt);
    const Box narrow{{0, 0, 60, 300}, {0, 0, 60, 800}, kScreen};
    placed = pill::placement(automatic, PillSpot::belowLeft, narrow, 90);
    EXPECT_EQ(placed.dock, automatic);
    EXPECT_EQ(placed.autoCorner, std::nullopt);
}

TEST(PillPlacementLog, TheDescriptionNamesTheAppTheWayAndThePoint) {
    EXPECT_EQ(pill::placementDescription("com.apple.mail", Mode::caret, "range caret x=160 y=160 h=16", {155.9, -3.7},
                                         PillSpot::auto_),
              "com.apple.mail tap range caret x=160 y=160 h=16 \u2192 pill at 155,-3");
    EXPECT_EQ(pill::placementDescription("com.apple.mail", Mode::selection, std::nullopt, {600, 304},
                                         PillSpot::belowLeft),
              "com.apple.mail selection no caret: field corner \u2192 pill at 600,304 (belowLeft, chosen)");
    EXPECT_EQ(pill::wholeNumber(std::nan("")), "?");
}

TEST_F(PillLines, ARectangleAwayFromItsFieldIsLoggedAndDropped) {
    const Rect field{100, 100, 400, 100};
    // The caret's left edge 20 pt right of the field's right edge: within the 24-pt margin.
    EXPECT_EQ(pill::inside(Rect{520, 150, 1, 16}, field, "caret"), (Rect{520, 150, 1, 16}));
    EXPECT_EQ(pill::inside(Rect{530, 150, 1, 16}, field, "caret"), std::nullopt);
    EXPECT_EQ(pill::inside(std::nullopt, field, "selection"), std::nullopt);
    EXPECT_TRUE(logged("pill: caret at 530,150 is outside its field (100,100 400x100); the field's corner instead"));
    EXPECT_FALSE(logged("pill: selection"));
    EXPECT_FALSE(logged("pill: caret at 520"));
}

// The practice field of the program's own window, on the fixture's one screen.
class PillPractice : public ::testing::Test {
protected:
    pill::PracticeOutcome place(const pill::LocalField& f) { return pill::practicePlacement(f, in); }

    pill::PracticeInputs in{.screens = {{{0, 0, 1440, 900}, {0, 0, 1440, 875}}}, .fullWidth = 120, .wordWidth = 90};
    pill::LocalField field{.frame = {200, 300, 440, 160},
                           .caret = Rect{300, 400, 1, 16},
                           .window = Rect{100, 100, 800, 600},
                           .appName = "Lumeno",
                           .mode = RewriteMode::email};
};

TEST_F(PillPractice, TheCaretOnlyWhileATapAsksForIt) {
    EXPECT_EQ(show(place(field).dock), "none");
    in.wantCaret = true;
    auto out = place(field);
    EXPECT_EQ(show(out.dock), "(240.5, 422) right");
    EXPECT_EQ(out.mode, Mode::caret);
    EXPECT_EQ(out.pendingSelection, std::nullopt);
    field.caret.reset();  // no caret: above the field's frame
    EXPECT_EQ(show(place(field).dock), "(360, 466) right");
    field.frame = {200, 600, 440, 80};  // near the window's top: below the frame
    EXPECT_EQ(show(place(field).dock), "(360, 568) right");
}

TEST_F(PillPractice, ASelectionShowsThePillOnceItHeldStill) {
    field.selection = Rect{300, 400, 120, 16};
    auto out = place(field);
    EXPECT_EQ(show(out.dock), "none");
    ASSERT_EQ(out.pendingSelection, "300.0,400.0");
    in.pendingSelection = out.pendingSelection;
    in.buttonDown = true;  // still dragging
    out = place(field);
    EXPECT_EQ(show(out.dock), "none");
    EXPECT_EQ(out.pendingSelection, "300.0,400.0");
    in.buttonDown = false;
    out = place(field);
    EXPECT_EQ(show(out.dock), "(315, 422) right");
    EXPECT_EQ(out.mode, Mode::selection);
    EXPECT_EQ(out.pendingSelection, std::nullopt);
    // A showing pill follows a new selection at once.
    field.selection = Rect{300.5, 450, 40, 16};
    in.pillVisible = true;
    in.buttonDown = true;
    EXPECT_EQ(show(place(field).dock), "(275.5, 472) right");
    EXPECT_EQ(pill::practiceSelectionKey({300.5, 1e-7, 1, 1}), "300.5,1e-07");
}

TEST_F(PillPractice, TheClipIsTheWindowOnTheFieldsScreen) {
    in.wantCaret = true;
    field.window.reset();
    EXPECT_EQ(show(place(field).dock), "none");
    field.window = Rect{100, 100, 60, 600};  // 60 pt wide
    EXPECT_EQ(show(place(field).dock), "none");
    // A second screen to the right: the field on it is clipped to that screen's visible frame.
    in.screens.push_back({{1440, 0, 1000, 800}, {1440, 0, 1000, 780}});
    field = {.frame = {1500, 700, 300, 60}, .caret = Rect{1600, 720, 1, 16}, .window = Rect{1400, 100, 800, 900}};
    EXPECT_EQ(show(place(field).dock), "(1540.5, 688) right");
    // No screen meets the field: the main screen's visible frame clips the window.
    field = {.frame = {3000, 300, 300, 60}, .caret = Rect{3100, 320, 1, 16}, .window = Rect{1300, 100, 2000, 600}};
    EXPECT_EQ(show(place(field).dock), "(1312, 342) right");
    // No screen at all: the window alone.
    in.screens.clear();
    EXPECT_EQ(show(place(field).dock), "(3040.5, 342) right");
}

// The pill keeps clear of the practice page's own labels: along its row to the right of those it
// would cover, else to their left, else where it was.
TEST_F(PillPractice, ThePillMovesAlongItsRowPastThePagesLabels) {
    const Rect clip{100, 100, 800, 600};
    const Point at{315, 422};  // 90 wide, 422 to 448 high
    struct Case {
        const char* name;
        std::vector<Rect> labels;
        Point expected;
    };
    const Case cases[] = {
        {"no labels", {}, at},
        {"a label in another row", {{300, 460, 80, 20}}, at},
        {"a label further along the row", {{600, 420, 50, 20}}, at},
        {"past the label it covers", {{300, 420, 80, 20}}, {386, 422}},
        {"past the label and the picker beside it", {{300, 420, 80, 20}, {384, 418, 110, 24}}, {500, 422}},
        {"no room to the right: to the left", {{300, 420, 580, 20}}, {204, 422}},
        {"no room on either side", {{110, 420, 780, 20}}, at},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pill::pastLabels(at, 90, c.labels, clip), c.expected);
    }
    // The practice placement applies it to the selection's pill.
    field.selection = Rect{300, 400, 120, 16};
    field.labels = {{300, 420, 80, 20}};
    in.pillVisible = true;
    EXPECT_EQ(show(place(field).dock), "(386, 422) right");
}

TEST(PillCard, OpensAboveThePillInsideTheScreensVisibleFrame) {
    const std::vector<platform::ScreenInfo> screens{{{0, 0, 1440, 900}, {0, 0, 1440, 875}},
                                                    {{1440, 0, 1000, 800}, {1440, 0, 1000, 780}}};
    struct Case {
        const char* name;
        Rect pill;
        std::string at;
    };
    const Case cases[] = {
        {"right edges lined up, 8 pt above", {1000, 500, 120, 26}, "(856, 534) right"},
        {"near the right edge: 8 pt inside", {1400, 500, 100, 26}, "(1168, 534) right"},
        {"near the left edge: 8 pt inside", {0, 500, 100, 26}, "(8, 534) right"},
        {"near the top: still above", {600, 870, 100, 26}, "(436, 904) right"},
        {"on the second screen", {2300, 500, 120, 26}, "(2156, 534) right"},
        {"on no screen: not clamped", {5000, 500, 120, 26}, "(4856, 534) right"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(pill::cardOrigin(c.pill, 264, screens)), c.at) << c.name;
}

}  // namespace
}  // namespace scrivlet
