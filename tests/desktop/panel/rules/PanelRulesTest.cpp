// The caret panel's pure rules: the note block and examples, the fixed widths, the sizing rules
// over measured texts and the placement geometry over screens.
#include <gtest/gtest.h>

// The tables name only the fields a case sets; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <cmath>
#include <string>
#include <vector>

#include "desktop/panel/rules/PanelMotion.h"
#include "desktop/panel/rules/PanelPlacement.h"
#include "desktop/panel/rules/PanelSizing.h"
#include "desktop/panel/rules/PanelText.h"

namespace scrivlet::panel {
namespace {

// The result holds no trailing newline and no sign that lines were dropped: seven lines in give
// exactly five bullets out, and an empty list gives an empty string rather than a lone bullet.
TEST(PanelText, BulletedKeepsTheFirstFiveLines) {
    const std::vector<std::string> seven{"a", "b", "c", "d", "e", "f", "g"};
    struct Case {
        std::vector<std::string> lines;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{"Guessed: a gym"}, "\u2022  Guessed: a gym"},
        {{"Guessed: a gym", "Chose: a table"}, "\u2022  Guessed: a gym\n\u2022  Chose: a table"},
        {seven, "\u2022  a\n\u2022  b\n\u2022  c\n\u2022  d\n\u2022  e"},
    };
    for (const auto& c : cases) EXPECT_EQ(bulleted(c.lines), c.expected);
}

// The index is the time divided by 1.6 and rounded down, so 1.59 still shows the first example and
// 1.6 the second. At 9.65 the quotient is just over 6, which wraps to the start in both lists.
// Negative, NaN and enormous times must all give the first example; casting such a NaN or huge
// quotient straight to an integer would be undefined in C++.
TEST(PanelText, FollowUpExamplesCycleEverySixteenTenths) {
    struct Case {
        double t;
        bool prompt;
        std::string_view expected;
    } cases[] = {
        {0, true, "shorter"},        {0, false, "shorter"},     {1.6, true, "add examples"},
        {1.6, false, "friendlier"},  {1.59, false, "shorter"},  {8.05, true, "in English"},
        {9.65, true, "shorter"},     {9.65, false, "shorter"},  {-3, true, "shorter"},
        {NAN, false, "shorter"},     {1e300, true, "shorter"},
    };
    for (const auto& c : cases) EXPECT_EQ(FollowUpExamples::at(c.t, c.prompt), c.expected) << c.t;
}

// Parsing is case-sensitive and reports an unknown name as nullopt, so the caller chooses the
// fallback. The second half pins the fixed widths that follow from the style.
TEST(PanelText, BadgeStyleParsesExactNamesAndNarrowsTheLayouts) {
    EXPECT_EQ(badgeStyleFromRaw("none"), BadgeStyle::none);
    EXPECT_EQ(badgeStyleFromRaw("chevron"), BadgeStyle::chevron);
    EXPECT_EQ(badgeStyleFromRaw("square"), BadgeStyle::square);
    EXPECT_EQ(badgeStyleFromRaw("None"), std::nullopt);
    EXPECT_EQ(badgeStyleFromRaw(""), std::nullopt);
    // The round trip ties the two directions together: a style renamed in only one of them fails
    // here.
    for (auto s : {BadgeStyle::square, BadgeStyle::chevron, BadgeStyle::none})
        EXPECT_EQ(badgeStyleFromRaw(rawValue(s)), s);

    // A mark, square or chevron alike, takes 23 points: the left inset is 47 with one and 24
    // without.
    EXPECT_EQ(registerWidth(BadgeStyle::chevron, 72, 38) - registerWidth(BadgeStyle::none, 72, 38), 23);
    EXPECT_EQ(registerWidth(BadgeStyle::square, 72, 38), registerWidth(BadgeStyle::chevron, 72, 38));
    // The sum is 351: the inset, three cells of 72, a gap of 2, then the two 38-point pieces with
    // 6 between them and 4 at the end. The sizing tests below rely on the same 351.
    EXPECT_EQ(registerWidth(BadgeStyle::chevron, 72, 38), 47 + 216 + 2 + 38 + 6 + 38 + 4);
    // Again 23 less than the marked width, 281 - 23.
    EXPECT_EQ(promptWidth(BadgeStyle::none), 258);
    // A cell is its widest label plus 14 points, rounded up to a whole point: 58.2 gives 72.2 and
    // so 73. Rounding to nearest would give 72 and leave the label short of room.
    EXPECT_EQ(cellWidth(58), 72);
    EXPECT_EQ(cellWidth(58.2), 73);
    // Only the three widths are passed in; the heights 42, 62 and 38 in the expected line come
    // from the function itself.
    EXPECT_EQ(geometryLine(72, 351, 281),
              "popover geometry: cell=72x42 (widest label fits) register=351x62 prompt=281x38");
}

// Six points a character, words wrapped greedily, 14-point lines.
TextMeasure sixPointMeasure() {
    // A synthetic measure keeps every expected size independent of the fonts installed, so the
    // widths below can be worked out by counting characters.
    TextMeasure m;
    m.width = [](std::string_view s) {
        double n = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a bullet or an
        // ellipsis of three bytes counts as one character. "Improving prompt…" is therefore 17
        // characters, or 102 points.
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return 6 * n;
    };
    m.wrappedHeight = [](std::string_view s, double width) {
        // At least one character must fit on a line: with zero, the loop that breaks overlong
        // words would subtract nothing and never end.
        const std::size_t perLine = std::max(1, int(width / 6));
        int lines = 0;
        std::size_t used = 0;
        bool lineOpen = false;
        std::size_t i = 0;
        // The bound includes the end of the string, so an empty text still counts as one line of
        // 14 points, and a text ending in a newline gets an empty last line.
        while (i <= s.size()) {
            // When no separator is left, find_first_of returns npos, which the minimum turns into
            // the end of the text.
            const std::size_t end = std::min(s.find_first_of(" \n", i), s.size());
            std::size_t word = 0;
            for (std::size_t k = i; k < end; ++k) word += (static_cast<unsigned char>(s[k]) & 0xC0) != 0x80;
            // A line is opened when the next word is reached, not when the newline is read; this
            // one step serves both the very first line and each one after a newline.
            if (!lineOpen) ++lines, used = 0, lineOpen = true;
            // The 1 is the space that would join the word to the line. With 48 characters a line,
            // nine four-letter words take 44 and a tenth would need 49, so it moves down.
            if (used && used + 1 + word > perLine) ++lines, used = 0;
            used += (used ? 1 : 0) + word;
            while (used > perLine) ++lines, used -= perLine;
            // Only a newline closes the line; a space leaves it open for the next word.
            if (end < s.size() && s[end] == '\n') lineOpen = false;
            i = end + 1;
        }
        return 14.0 * lines;
    };
    // This must equal the 14 used per line in wrappedHeight, or a height divided by it would not
    // give the number of lines.
    m.lineHeight = 14;
    return m;
}

// Single spaces between the words and none at the end, so the length is 5 * count - 1 characters.
// The std::string around the literal is needed because two character pointers cannot be added.
std::string words(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += (i ? " " : "") + std::string("word");
    return s;
}

// Each row sets only what its rule depends on. Errors and notices are never narrower than 392 in
// these rows, the prompt starts from its fixed 281 or 258, and text that asks for more widens the
// panel up to 470. Between the limits the width is text + chrome + 6: thirty characters give 180 +
// promptChrome + 6.
TEST(PanelSizing, TableOfRules) {
    const auto m = sixPointMeasure();
    // The icon's 11.4 points are rounded up to 12 and get 6 more, which is the 18 in the sum.
    const double failedChrome = addedChrome({.brand = true, .icon = 11.4});  // 33 + 18 + 6 + 45
    const double promptChrome = addedChrome({.brand = true, .mascot = 30});
    const double noticeChrome = addedChrome({.brand = true});
    EXPECT_EQ(failedChrome, 102);

    struct Case {
        const char* name;
        SizingInput in;
        double width, height;
    } cases[] = {
        {"register working", {.layout = PanelLayout::register_}, 47 + 3 * 72 + 2, 62},
        {"register result", {.layout = PanelLayout::register_, .undoShown = true}, 351, 62},
        {"register working, no mark", {.layout = PanelLayout::register_, .style = BadgeStyle::none}, 24 + 3 * 72 + 2, 62},
        {"one-word failure", {.isError = true, .chrome = failedChrome, .statusText = "Oops"}, 392, 38},
        {"six lines of failure", {.isError = true, .chrome = failedChrome, .statusText = words(6 * 10)}, 392, 38 + 4 * 14},
        {"empty asking", {.isError = true, .chrome = failedChrome}, 392, 38},
        {"short notice", {.chrome = noticeChrome, .noticeText = "Hi"}, 392, 38},
        {"long notice", {.chrome = noticeChrome, .noticeText = std::string(100, 'x')}, 470, 38},
        {"prompt working",
         {.layout = PanelLayout::prompt, .chrome = promptChrome, .statusShown = true, .statusText = "Improving prompt\u2026"},
         281, 38},
        {"prompt working, no mark",
         {.layout = PanelLayout::prompt, .chrome = promptChrome - 23, .statusShown = true,
          .statusText = "Improving prompt\u2026", .style = BadgeStyle::none},
         258, 38},
        {"prompt, long status",
         {.layout = PanelLayout::prompt, .chrome = promptChrome, .statusShown = true, .statusText = std::string(80, 'x')},
         470, 38},
        {"prompt, middling status",
         {.layout = PanelLayout::prompt, .chrome = promptChrome, .statusShown = true, .statusText = std::string(30, 'x')},
         180 + promptChrome + 6, 38},
        {"prompt notes on one line",
         {.layout = PanelLayout::prompt, .chrome = promptChrome, .notes = {"Changed: x"}}, 281, 38},
    };
    // Widths and heights are compared exactly, without a tolerance, so a change in rounding shows
    // up here too.
    for (const auto& c : cases) {
        const auto d = decideSize(c.in, m);
        EXPECT_EQ(d.width, c.width) << c.name;
        EXPECT_EQ(d.height, c.height) << c.name;
    }
}

TEST(PanelSizing, ErrorsWrapUpToFiveLinesAtTheirTextWidth) {
    const auto d = decideSize({.isError = true, .chrome = 102, .statusText = words(6 * 10)}, sixPointMeasure());
    EXPECT_EQ(d.labelLines, 5);
    EXPECT_EQ(d.labelWidth, 290);
    EXPECT_EQ(d.log, "  panel: error needs 5 line(s) \u2192 392x94");
}

// The tail is the part given up when the notice would pass 470 points; the day count and headline
// stay.
TEST(PanelSizing, StreakNoticeBeyondItsCapLosesItsTail) {
    const auto m = sixPointMeasure();
    SizingInput in{.chrome = addedChrome({}), .noticeText = "", .streak = StreakContent{7, 100}};
    // Forty characters are 240 points and 6 more for the gap: 269 + 84 + 246 = 599, well over the
    // cap. Without the tail the need is 353, which the minimum raises to 392.
    in.tail = std::string(40, 't');
    auto d = decideSize(in, m);
    EXPECT_TRUE(d.hideTail);
    EXPECT_EQ(d.width, 392);  // 269 of days and headline + 84 of chrome, without the tail
    // Ten characters take 60 + 6 = 66, so the whole notice needs 419, between the minimum and the
    // cap, and the panel takes exactly that width.
    in.tail = std::string(10, 't');
    d = decideSize(in, m);
    EXPECT_FALSE(d.hideTail);
    EXPECT_EQ(d.width, 269 + 84 + 66);
    EXPECT_EQ(d.log, "  panel: notice needs 419 \u2192 419x38");
}

// In the register layout the notes stand beside the track, so their room is what remains after the
// chrome, the track's 226 + 6 and a further 6.
TEST(PanelSizing, NotesWrapAndCountAtMostTenLines) {
    const auto m = sixPointMeasure();
    const double chrome = addedChrome({.brand = true, .icon = 13, .hint = 38});
    SizingInput in{.layout = PanelLayout::register_, .chrome = chrome, .undoShown = true, .trackWidth = 226};
    in.notes = {"Guessed: " + words(200)};
    auto d = decideSize(in, m);
    // Notes widen the register by at most 300 points over its usual 351; after that they wrap.
    EXPECT_EQ(d.width, 351 + 300);
    // The first line fits in the normal height of 62, so ten lines add only nine times 14.
    EXPECT_EQ(d.height, 62 + 9 * 14);
    EXPECT_EQ(d.labelWidth, 651 - chrome - 232 - 6);
    in.notes = {"Chose: a table"};
    d = decideSize(in, m);
    EXPECT_EQ(d.height, 62);
    // With its bullet and two spaces the note is 17 characters. The panel grows to fit it on one
    // line but never drops below the 351 it has without notes.
    EXPECT_EQ(d.width, std::max(351.0, 232 + chrome + 6 * 17 + 6));

    SizingInput prompt{.layout = PanelLayout::prompt, .chrome = 120, .notes = {words(100)}};
    d = decideSize(prompt, m);
    // The prompt layout keeps its own cap of 470 here, not the register's extra 300.
    EXPECT_EQ(d.width, 470);
    EXPECT_EQ(d.labelWidth, 350);  // laid out at W − C, counted at W − C − 6
}

// The primary screen as the fixture desktop has it, and a second one to its right.
const Screens kScreens{{{0, 0, 1440, 900}, {0, 0, 1440, 875}}, {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}}};
// The window is the 300 x 62 body with 34 points of margin on each side. Functions that take or
// return a window origin therefore sit 34 left of and 34 below the body's corner, which is the "-
// 34" in the expectations.
const Rect kWindow{0, 0, 300 + 68, 62 + 68};

// Desktop coordinates count up from the bottom. The body is centred on the caret, or on the field
// when there is none, and stands 8 points off the field: a field whose top is at 350 puts it at
// 358. Near the top, 838 + 62 would pass the usable 875, so it goes to 780 - 8 - 62 = 710. A field
// filling the screen gets the body inside it, 4 points from the end farther from the caret.
TEST(PanelPlacement, PositionTable) {
    struct Case {
        const char* name;
        PanelAnchor anchor;
        Point body;  // the body's bottom-left corner
        const char* spot;
    } cases[] = {
        {"room above", {.field = Rect{100, 300, 400, 50}}, {150, 358}, "above field"},
        {"near the top goes below", {.field = Rect{100, 780, 400, 50}}, {150, 710}, "below field"},
        {"no room below", {.field = Rect{100, 20, 400, 780}}, {150, 808}, "above field, tight"},
        {"tall field, caret above its middle", {.caret = Rect{300, 700, 2, 16}, .field = Rect{100, -50, 600, 1000}},
         {151, 4}, "over the foot of the field"},
        {"tall field, caret below its middle", {.caret = Rect{300, 100, 2, 16}, .field = Rect{100, -50, 600, 1000}},
         {151, 875 - 62 - 4}, "over the top of the field"},
        {"caret near the right edge", {.caret = Rect{1430, 420, 2, 16}, .field = Rect{1000, 400, 440, 100}},
         {1440 - 300 - 8, 508}, "above field"},
        {"second screen", {.field = Rect{2000, 500, 300, 40}}, {2000, 548}, "above field"},
        // A long line scrolled sideways: the caret reported past the field's edge stands at it.
        {"caret scrolled out past the right edge", {.caret = Rect{1900, 420, 2, 16}, .field = Rect{300, 400, 600, 40}},
         {900 - 150, 448}, "above field"},
        {"caret scrolled out past the left edge", {.caret = Rect{-700, 420, 2, 16}, .field = Rect{300, 400, 600, 40}},
         {300 - 150, 448}, "above field"},
    };
    for (const auto& c : cases) {
        // The mouse stays on the main screen in every row, so the second-screen row also shows
        // that the field's position decides the screen, not the mouse.
        const auto p = position(c.anchor, kWindow, PanelLayout::register_, kScreens, Point{720, 450});
        ASSERT_TRUE(p.origin) << c.name;
        // The table holds the body's corner, while the function returns the window's.
        EXPECT_EQ(p.origin->x, c.body.x - 34) << c.name;
        EXPECT_EQ(p.origin->y, c.body.y - 34) << c.name;
        // This has to stop the test: calling back() on an empty log would be undefined.
        ASSERT_FALSE(p.log.empty());
        EXPECT_NE(p.log.back().find(std::string("] ") + c.spot + " at"), std::string::npos) << p.log.back();
        // The growth anchor is measured from the body's left edge, using the caret after it has
        // been held within the field. For the caret at 1430 the body was pushed left to 1132, so
        // the anchor is 1431 - 1132 = 299, close to the body's right end. Rows with a caret must
        // also name a field, since it is dereferenced here.
        if (c.anchor.caret) EXPECT_EQ(p.growthAnchorX, std::clamp(c.anchor.caret->midX(), c.anchor.field->x, c.anchor.field->maxX()) - c.body.x) << c.name;
    }
}

// With nothing to point at, the body is centred on the screen and its growth anchor is its own
// middle, 150 of 300.
TEST(PanelPlacement, WithoutAnAnchorItCentresAboveTheBottom) {
    const auto p = position({}, kWindow, PanelLayout::prompt, kScreens, std::nullopt);
    ASSERT_TRUE(p.origin);
    EXPECT_EQ(p.origin->x, 720 - 150 - 34);
    EXPECT_EQ(p.origin->y, 28 - 34);
    EXPECT_EQ(p.growthAnchorX, 150);
    EXPECT_EQ(p.log.back(), "  popover [register] NO ANCHOR \u2014 screen bottom at (536,-6)");

    // The mouse picks the screen when there is no anchor: the second one starts at 1440 and its
    // middle is 960 further on.
    const auto mouseOnSecond = position({}, kWindow, PanelLayout::prompt, kScreens, Point{2000, 100});
    EXPECT_EQ(mouseOnSecond.origin->x, 1440 + 960 - 150 - 34);

    // Without a screen there is no origin to return, and the caller has to handle that. The growth
    // anchor is still filled in, as if the window stood at 0: 11 - 34 = -23.
    const auto none = position({.caret = Rect{10, 10, 2, 16}}, kWindow, PanelLayout::prompt, {}, std::nullopt);
    EXPECT_FALSE(none.origin);
    EXPECT_EQ(none.growthAnchorX, 11 - 0 - 34);
    EXPECT_EQ(none.log.back(), "  \u2717 popover: no screen at all \u2014 not positioning, panel would land stale");
}

// Without an anchor the body stands 28 points above the usable area's bottom, so the window (the
// body and its 34-point shadow margin) reaches 6 points below it; docks and panels lift and shift it.
TEST(PanelPlacement, WithoutAnAnchorTable) {
    // The first rectangle of a screen is its whole frame and the second its usable area. Only the
    // usable one moves the result: a dock of 48 gives 48 + 28 - 34 = 42, and a panel of 64 on the
    // left shifts the centre by 32, from 536 to 568.
    const Rect full{0, 0, 1440, 900};
    struct Case {
        const char* name;
        Screens screens;
        std::optional<Point> mouse;
        Point origin;
        std::vector<std::string> log;
    } cases[] = {
        {"dock along the bottom", {{full, {0, 48, 1440, 827}}}, std::nullopt, {536, 42},
         {"  popover [register] NO ANCHOR \u2014 screen bottom at (536,42)"}},
        {"panel along the left", {{full, {64, 0, 1376, 875}}}, std::nullopt, {568, -6},
         {"  popover [register] NO ANCHOR \u2014 screen bottom at (568,-6)"}},
        {"mouse on a screen left of and above the main one",
         {{full, full}, {{-1280, 100, 1280, 800}, {-1280, 130, 1280, 770}}}, Point{-600, 500}, {-824, 124},
         {"  popover [register] NO ANCHOR \u2014 screen bottom at (-824,124)"}},
        {"mouse off every screen", {{full, full}, {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}}}, Point{-5, -5},
         {536, -6}, {"  popover [register] NO ANCHOR \u2014 screen bottom at (536,-6)"}},
        {"screen narrower than the body", {{{0, 0, 280, 600}, {0, 0, 280, 600}}}, std::nullopt, {-26, -6},
         {"  popover: moved 18,0 to stay on screen", "  popover [register] NO ANCHOR \u2014 screen bottom at (-26,-6)"}},
    };
    // In the narrow row the body cannot fit between both edges. Centring gives a window x of -44,
    // and the shift of 18 leaves the body 8 points from the left edge while its right end runs
    // past the screen.
    for (const auto& c : cases) {
        const auto p = position({}, kWindow, PanelLayout::register_, c.screens, c.mouse);
        ASSERT_TRUE(p.origin) << c.name;
        EXPECT_EQ(*p.origin, c.origin) << c.name;
        // The whole log is compared, so an unexpected "moved" line fails a row, and so does a
        // changed order of lines.
        EXPECT_EQ(p.log, c.log) << c.name;
    }
}

// The anchor may lie outside the body: for the field alone the body starts at 150 and the field at
// 100, giving -50. growthShift, tested further down, limits such values to the body's edge.
TEST(PanelPlacement, GrowthAnchorFollowsTheCaretElseTheFieldsLeftEdge) {
    const auto caret = position({.caret = Rect{400, 320, 2, 16}, .field = Rect{100, 300, 400, 50}}, kWindow,
                                PanelLayout::register_, kScreens, std::nullopt);
    EXPECT_EQ(caret.growthAnchorX, 150);  // centred on the caret
    const auto field = position({.field = Rect{100, 300, 400, 50}}, kWindow, PanelLayout::register_, kScreens, std::nullopt);
    EXPECT_EQ(field.growthAnchorX, 100 - 150);
}

TEST(PanelPlacement, KeepOnScreenAndHome) {
    // The check applies to the body, not the window: the body is at 1334, -6 and moves to 1132, 8,
    // keeping 8 points from the edges. The margin around it may hang off the screen.
    auto n = keepOnScreen({1300, -40, 368, 130}, kScreens);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->origin.x, 1440 - 8 - 300 - 34);
    EXPECT_EQ(n->origin.y, 8 - 34);
    EXPECT_EQ(*n->log, "  popover: moved -202,14 to stay on screen");
    // A window that already fits comes back with a result but no log line; only an empty list of
    // screens gives no result at all.
    n = keepOnScreen({100, 100, 368, 130}, kScreens);
    EXPECT_FALSE(n->log);
    EXPECT_FALSE(keepOnScreen({100, 100, 368, 130}, {}));

    // The pill at the bottom right: the body's right and bottom edges level with the pill's.
    const auto home = placeAtHome({1300, 40, 80, 24}, kWindow, kScreens);
    // The pill's right edge is 1300 + 80 = 1380, and the growth anchor is the pill's middle, 1340,
    // measured from the body's left edge at 1080.
    EXPECT_EQ(home.origin->x, 1380 - 300 - 34);
    EXPECT_EQ(home.origin->y, 40 - 34);
    EXPECT_EQ(home.growthAnchorX, 1340 - 1080);
    // Near the top its top edge is level with the pill's instead.
    const auto high = placeAtHome({100, 850, 80, 20}, kWindow, kScreens);
    // Starting from the pill's bottom at 850, the body would reach 912, above the usable 875, so
    // the tops are aligned at 870 instead.
    EXPECT_EQ(high.origin->y, 870 - 62 - 34);
    // Aligning the right edges would put the body at 180 - 300 = -120; it is held 4 points inside
    // the screen, a smaller margin than keepOnScreen uses.
    EXPECT_EQ(high.origin->x, 4 - 34);
}

// By a page's own labels (the practice page's row left of the pill): the body grows right from the
// pill's left edge when growing left would cover one and growing right covers none.
TEST(PanelPlacement, AtHomeTheBodyKeepsOffThePagesLabels) {
    // Growing left the body spans 420 to 720, growing right 600 to 900, both from 400 to 462 in
    // height. The picker ending at 590 blocks only the left way. A label from 880 to 940 blocks
    // the right one, and with both blocked the usual leftward place is kept.
    const Rect pill{600, 400, 120, 26};  // the body: 300 × 62
    struct Case {
        const char* name;
        std::vector<Rect> labels;
        double x;
    };
    const Case cases[] = {
        {"no labels", {}, 720 - 300},
        {"a label clear of both", {{100, 400, 200, 20}}, 720 - 300},
        {"the row's label and picker left of the pill", {{380, 405, 90, 16}, {478, 400, 112, 24}}, 600},
        {"labels on both sides: as without", {{480, 405, 60, 16}, {880, 405, 60, 16}}, 720 - 300},
        {"a label above it only reached growing right", {{850, 440, 80, 16}}, 720 - 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = placeAtHome(pill, kWindow, kScreens, c.labels);
        ASSERT_TRUE(placed.origin);
        EXPECT_EQ(placed.origin->x, c.x - 34);
        EXPECT_EQ(placed.origin->y, 400 - 34);
        // The pill's middle is at 660, so the anchor is 240 when the body grows left and 60 when
        // it grows right.
        EXPECT_EQ(placed.growthAnchorX, 660 - c.x);
    }
}

// Left, top and bottom edges are compared separately and a shift of 4 points counts. Comparing
// origin and size instead would give wrong answers: the fourth rectangle changes its width
// although its right edge stays at 500.
TEST(PanelPlacement, FollowingIgnoresSmallMovesAndTheRightEdge) {
    const Rect placed{100, 100, 400, 100};
    EXPECT_FALSE(movedEnough(placed, {100, 100, 400, 103}));  // top up 3
    EXPECT_TRUE(movedEnough(placed, {100, 100, 400, 104}));   // top up 4
    EXPECT_FALSE(movedEnough(placed, {100, 100, 900, 100}));  // wider to the right only
    EXPECT_TRUE(movedEnough(placed, {96, 100, 404, 100}));    // left edge 4 out
    EXPECT_TRUE(movedEnough(placed, {100, 96, 400, 104}));    // bottom down 4, top the same
}

// The body starts 6 points left of the text and stands 8 above it: 68 + 8 = 76. Above the second
// rectangle it would reach 910, past 875, so it goes below. The third leaves room on neither side,
// and the empty result tells the caller to leave the panel where it is.
TEST(PanelPlacement, MoveClearAboveElseBelowElseStays) {
    const auto above = moveClear({200, 20, 400, 48}, {300, 62}, kScreens);
    ASSERT_TRUE(above);
    EXPECT_EQ(*above, (Point{194 - 34, 76 - 34}));
    const auto below = moveClear({200, 500, 400, 340}, {300, 62}, kScreens);
    ASSERT_TRUE(below);
    EXPECT_EQ(below->y, 500 - 8 - 62 - 34);
    EXPECT_FALSE(moveClear({200, 10, 400, 850}, {300, 62}, kScreens));
    // Off every screen: the main screen's area holds it.
    const auto right = moveClear({1300, 100, 100, 20}, {300, 62}, kScreens);
    // Starting at 1294 the body would run to 1594, so it is pulled back to end 4 points before the
    // screen's edge.
    EXPECT_EQ(right->x, 1440 - 300 - 4 - 34);
}

// What the body must not cover (the labels beside the practice field) takes a place away: it goes
// to the other side of the line, and stays where it is when both are taken.
TEST(PanelPlacement, MoveClearKeepsOffWhatItMustNotCover) {
    // The body's two possible places are 428 to 490 above the line and 330 to 392 below it, from x
    // 194 to 494. Each of the two labels cuts into exactly one of them, and the label at 700
    // misses both.
    const Rect line{200, 400, 400, 20};
    const Rect overAbove{200, 430, 300, 18};
    const Rect overBelow{200, 360, 300, 18};
    struct Case {
        const char* name;
        std::vector<Rect> keepClear;
        std::optional<double> y;
    };
    const Case cases[] = {
        {"nothing to keep clear of", {}, 428 - 34},
        {"labels over the line", {overAbove}, 400 - 8 - 62 - 34},
        {"a label under it", {overBelow}, 428 - 34},
        {"labels beside the body's place", {{700, 430, 100, 18}}, 428 - 34},
        {"labels on both sides", {overAbove, overBelow}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto at = moveClear(line, {300, 62}, kScreens, std::nullopt, c.keepClear);
        // Both must agree on having a value before the next line reads c.y, which is empty in the
        // last row.
        ASSERT_EQ(at.has_value(), c.y.has_value());
        if (at) EXPECT_EQ(at->y, *c.y);
    }
}

// A line scrolled sideways: what shows of the rewrite runs from the field's left edge to the caret
// at its right end. The body ends at the caret instead of starting at the field's edge; a caret
// the body already reaches changes nothing.
TEST(PanelPlacement, MoveClearKeepsToTheCaretsEndOfAWideLine) {
    // The body is 300 wide and would start at -1, reaching 299. The caret at 150 is within that,
    // so the start of the text decides; the one at 904 is not, so the body ends 6 points past the
    // caret's right edge at 906.
    struct Case {
        Rect caret;
        double x;
    } cases[] = {
        {{904, 63, 2, 18}, 906 + 6 - 300 - 34},  // the caret 900 points along the visible line
        {{150, 63, 2, 18}, 5 - 6 - 34},         // within the body's reach: under the text's start
        {{1435, 63, 2, 18}, 1440 - 300 - 4 - 34},  // at the screen's edge: the body stays on screen
    };
    for (const auto& c : cases) {
        const auto at = moveClear({5, 63, 1200, 18}, {300, 62}, kScreens, c.caret);
        ASSERT_TRUE(at);
        // The maximum stands for the 4-point margin at the left edge: it raises the second row
        // from -35 to -30 and leaves the others as they are.
        EXPECT_EQ(at->x, std::max(c.x, 4.0 - 34)) << c.caret.x;
    }
}

TEST(PanelPlacement, LerpRoundsToWholePointsAndEndsOnTheTarget) {
    // The whole run takes 0.32 seconds and slows towards the end: 1 - 0.5³ = 0.875 at half time.
    // The width is then 200 + 192 * 0.875 = 368, and the origin's 8.75 and -4.375 round to 9 and
    // -4.
    const SizeLerp lerp{{200, 62}, {392, 38}, std::pair{Point{0, 0}, Point{10, -5}}};
    auto f = lerpFrame(lerp, 0.16);  // halfway in time, 87.5 % of the way
    EXPECT_EQ(f.body, (Size{368, 41}));
    EXPECT_EQ(*f.origin, (Point{9, -4}));
    EXPECT_FALSE(f.finished);
    f = lerpFrame(lerp, 0);
    EXPECT_EQ(f.body, (Size{200, 62}));
    // Just past the end, the frame must be the target itself and not a value extrapolated beyond
    // it.
    f = lerpFrame(lerp, 0.33);
    EXPECT_TRUE(f.finished);
    EXPECT_EQ(f.body, (Size{392, 38}));
    EXPECT_EQ(*f.origin, (Point{10, -5}));
    // A lerp without origins changes only the size, so the caller gets no origin to move the
    // window to.
    EXPECT_FALSE(lerpFrame({{1, 1}, {2, 2}, std::nullopt}, 0.1).origin);
}

// A caret may lie up to 4 points outside the field, times the scale: 503 is 3 past the right edge
// at 500 and passes, 505 passes only at scale 2. With no field, or one without area, there is
// nothing to check against and the caret is returned as it came.
TEST(PanelClearanceTest, TrustedCaretNearTheField) {
    const Rect field{100, 100, 400, 100};
    EXPECT_TRUE(PanelClearance::trustedCaret(Rect{503, 150, 2, 16}, field, 1));
    EXPECT_FALSE(PanelClearance::trustedCaret(Rect{505, 150, 2, 16}, field, 1));
    EXPECT_FALSE(PanelClearance::trustedCaret(Rect{300, 79, 2, 16}, field, 1));  // 5 below
    EXPECT_TRUE(PanelClearance::trustedCaret(Rect{505, 150, 2, 16}, field, 2));
    EXPECT_EQ(PanelClearance::trustedCaret(Rect{5000, 5, 2, 16}, Rect{0, 0, 0, 0}, 1), (Rect{5000, 5, 2, 16}));
    EXPECT_EQ(PanelClearance::trustedCaret(Rect{5000, 5, 2, 16}, std::nullopt, 1), (Rect{5000, 5, 2, 16}));
    EXPECT_FALSE(PanelClearance::trustedCaret(std::nullopt, field, 1));
}

// The body drawn through the transform covers the rectangle exactly: its corners land on the
// rectangle's corners (the desktop counts up, the body is drawn top down).
TEST(PanelMotionTest, ATransformMakesTheBodyCoverARectangle) {
    // Taking the 34-point margin off each side gives the body noted beside it, which is where the
    // 640 and 334 in the checks below come from.
    const Rect window{606, 300, 408, 130};  // the body: 640,334 340x62
    const Size bounds{340, 62};
    struct Case {
        Rect rect;
        Point anchor;
    } cases[] = {
        {{700, 360, 120, 30}, kCentreAnchor},
        {{640, 334, 340, 62}, kCentreAnchor},   // the body itself: identity
        {{100, 900, 80, 24}, kCentreAnchor},    // far off
        {{700, 360, 120, 30}, Point{0, 0}},     // another anchor point covers the same rectangle
        {{700, 360, 120, 30}, Point{1, 0.25}},
    };
    // For the first row the rectangle's top is at 390 and the body's at 396, so the drawn corners
    // must be (60, 6) and (180, 36). The same anchor has to go to both calls, because the shift
    // depends on the point the scaling is about.
    for (const auto& c : cases) {
        const BodyTransform t = transformToLookLike(c.rect, window, bounds, c.anchor);
        const Point topLeft = t.apply({0, 0}, bounds, c.anchor);
        const Point bottomRight = t.apply({bounds.width, bounds.height}, bounds, c.anchor);
        // In the body's own top-down points the rectangle's top is body top − rect top.
        const double top = (334 + 62) - c.rect.maxY();
        EXPECT_NEAR(topLeft.x, c.rect.x - 640, 1e-9);
        EXPECT_NEAR(topLeft.y, top, 1e-9);
        EXPECT_NEAR(bottomRight.x, c.rect.maxX() - 640, 1e-9);
        EXPECT_NEAR(bottomRight.y, top + c.rect.height, 1e-9);
    }
    EXPECT_TRUE(transformToLookLike({640, 334, 340, 62}, window, bounds).isIdentity());
    // A body without size is treated as one point wide and high rather than dividing by zero.
    const BodyTransform flat = transformToLookLike({700, 360, 120, 30}, window, {0, 0});
    EXPECT_EQ(flat.sx, 120);
    EXPECT_EQ(flat.sy, 30);
}

// The shift is the anchor's distance from the body's middle, limited to half the width: 300 gives
// 130, while 900 and -20 stop at 170 and -170. An anchor outside the body thus makes it grow from
// the nearer edge.
TEST(PanelMotionTest, GrowingFromNinetyPercentAboutTheGrowthAnchor) {
    const Size bounds{340, 62};
    struct Case {
        double anchorX;
        double d;
    } cases[] = {{170, 0}, {300, 130}, {-20, -170}, {900, 170}, {0, -170}, {340, 170}};
    for (const auto& c : cases) {
        EXPECT_EQ(growthShift(c.anchorX, bounds.width), c.d) << c.anchorX;
        // The point the panel grows from stays where it is; the rest is drawn at 90 %.
        const BodyTransform t = BodyTransform::scaledAbout(c.d, 0.9);
        const Point fixedPoint{170 + c.d, 31};
        const Point drawn = t.apply(fixedPoint, bounds, kCentreAnchor);
        EXPECT_NEAR(drawn.x, fixedPoint.x, 1e-9) << c.anchorX;
        // A point 100 to the right of the fixed one is drawn 90 to its right, which shows that the
        // scale is applied about the fixed point and not about the centre.
        EXPECT_NEAR(t.apply({fixedPoint.x + 100, 31}, bounds, kCentreAnchor).x, fixedPoint.x + 90, 1e-9);
    }
    // The target is 60 % of the rectangle about the same centre: 50 x 20 becomes 30 x 12, still
    // centred on (125, 210).
    EXPECT_EQ(shrinkTarget({100, 200, 50, 20}), (Rect{110, 204, 30, 12}));
    // Halfway from 0.9 towards the default transform is 0.95, so the default must be the identity
    // with a scale of 1.
    const BodyTransform half = BodyTransform::scaledAbout(0, 0.9).towards({}, 0.5);
    EXPECT_NEAR(half.sx, 0.95, 1e-12);
}

// Rectangles in the work area's top-left space: a 1920 × 1032 area, a 520 × 64 panel.
TEST(PanelClearanceTest, WhatIsKeptClear) {
    // A box is kept whole up to 516 points, half the area's height of 1032. The next one is half a
    // point taller and is replaced by a strip at the caret's height across the box's full width.
    const Rect box{380, 500, 1500, 516};
    const Rect tall{380, 500, 1500, 516.5};
    const Rect caretIn{600, 700, 2, 18};
    const Rect pill{700, 960, 200, 20};
    struct Case {
        const char* what;
        std::optional<Rect> pill, caret, box;
        double scale;
        std::optional<Rect> expected;
    } cases[] = {
        {"a box of 516 points is kept whole", {}, {}, box, 1, box},
        {"and with a caret in it too", {}, caretIn, box, 1, box},
        {"one of 516.5: only the caret's line", {}, caretIn, tall, 1, Rect{380, 700, 1500, 18}},
        {"one of 516.5 without a caret: nothing", {}, {}, tall, 1, {}},
        {"one of 516.5 with a caret far off: nothing", {}, Rect{8, 30, 2, 18}, tall, 1, {}},
        {"a caret 4 points above the box is trusted", {}, Rect{600, 478, 2, 18}, tall, 1, Rect{380, 478, 1500, 18}},
        {"4.5 points above is not", {}, Rect{600, 477.5, 2, 18}, tall, 1, {}},
        {"at scale 2 the allowance is 8 points", {}, Rect{600, 474, 2, 18}, tall, 2, Rect{380, 474, 1500, 18}},
        {"and 8.5 is too far", {}, Rect{600, 473.5, 2, 18}, tall, 2, {}},
        {"no box: the caret", {}, Rect{8, 30, 2, 18}, {}, 1, Rect{8, 30, 2, 18}},
        {"a box without area: the caret", {}, Rect{8, 30, 2, 18}, Rect{0, 0, 0, 40}, 1, Rect{8, 30, 2, 18}},
        {"nothing known: nothing", {}, {}, {}, 1, {}},
        {"the pill's record over the box", pill, {}, box, 1, pill},
        {"a pill record without area does not count", Rect{700, 960, 0, 20}, {}, box, 1, box},
        {"a caret given beside the pill record wins", pill, caretIn, tall, 1, Rect{380, 700, 1500, 18}},
    };
    // Here y counts down, so a caret from 478 to 496 is 4 points above the box's top at 500. When
    // the box is too tall and the caret too far off, the result is empty: neither is used. A caret
    // given together with the pill's record takes precedence over it.
    for (const auto& c : cases) EXPECT_EQ(PanelClearance::clearRect(c.pill, c.caret, c.box, c.scale), c.expected) << c.what;
}

TEST(PanelClearanceTest, WhereThePanelGoes) {
    const Rect area{0, 0, 1920, 1032};
    const Size size{520, 64};
    // This is the centred spot, (1920 - 520) / 2 = 700, with 1032 - 64 - 24 = 944 from the top.
    const Point preferred{700, 944};
    struct Case {
        const char* what;
        Point preferred;
        std::optional<Rect> clear;
        Rect expected;
    } cases[] = {
        {"nothing to keep clear: centred, 24 points above the bottom", preferred, {}, {700, 944, 520, 64}},
        {"a rectangle touching the frame's top edge does not move it", preferred, Rect{0, 900, 1920, 44}, {700, 944, 520, 64}},
        {"one touching its left edge neither", preferred, Rect{600, 944, 100, 64}, {700, 944, 520, 64}},
        {"a rectangle without area is ignored", preferred, Rect{700, 950, 0, 10}, {700, 944, 520, 64}},
        {"clamped 8 points inside left and right", {-50, 944}, {}, {8, 944, 520, 64}},
        {"and right", {1900, 944}, {}, {1392, 944, 520, 64}},
        {"the top and bottom edges without margin", {700, -10}, {}, {700, 0, 520, 64}},
        {"above, 6 points clear", preferred, Rect{380, 940, 1500, 76}, {700, 870, 520, 64}},
        {"above exactly at the top edge still fits", {700, 80}, Rect{0, 70, 1920, 30}, {700, 0, 520, 64}},
        {"right of a box with no room above", preferred, Rect{100, 0, 900, 1032}, {1006, 0, 520, 64}},
        {"left when the right has no room", preferred, Rect{1000, 0, 900, 1032}, {474, 0, 520, 64}},
        {"below a full-width box at the top", {700, 20}, Rect{0, 0, 1920, 120}, {700, 126, 520, 64}},
        // Nothing fits: equal overlaps at top and bottom choose the top, and the preferred spot
        // loses a tie.
        {"least overlap: a tie of the edges goes to the top", {700, 400}, Rect{0, 30, 1920, 972}, {700, 0, 520, 64}},
        {"the preferred spot overlapping as much stays off it", {700, 500}, Rect{0, 0, 1920, 1032}, {700, 0, 520, 64}},
        {"the bottom when it overlaps less", {700, 500}, Rect{0, 10, 1920, 1000}, {700, 968, 520, 64}},
        {"the preferred spot when it is at the edge that overlaps least", {700, 1000}, Rect{0, 10, 1920, 1000},
         {700, 968, 520, 64}},
    };
    // Edges that merely touch do not count as overlap, but a panel that has to move keeps 6 points
    // away: above a box at 940 it lands at 940 - 6 - 64 = 870. Beside a box it takes the box's
    // top, hence y 0 instead of 944. When nothing fits, the overlaps at the two edges are
    // compared: a box from 10 to 1010 covers 54 points of the panel at the top and 42 at the
    // bottom, so the bottom wins.
    for (const auto& c : cases) EXPECT_EQ(PanelClearance::frame(size, c.preferred, c.clear, area), c.expected) << c.what;
}

}  // namespace
}  // namespace scrivlet::panel
