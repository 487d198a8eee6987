// Caret geometry on the fixture's layout model (8 pt a character, 16 pt a line): each way of
// measuring, the region a result must fall in, the fallbacks for fields that answer nothing, the
// memo of the marker walk and the flip into the window system's coordinates.
#include <gtest/gtest.h>

#include <string>

#include "desktop/fields/CaretBounds.h"
#include "FieldTestSupport.h"

namespace scrivlet {
namespace {

namespace fixture = platform::fixture;

using fixture::ElementId;
using RB = fixture::FixtureDesktop::RangeBounds;

// Measures carets in fixture text fields and compares them as one line of text, so that the way a
// caret was found and its rectangle are checked together. This function writes that line, or
// "none", rounding the width to whole points and the rest to three decimals. The table steers a
// field towards one way of measuring by limiting what it answers about ranges, its text and its
// height. The later tests take up wrapped runs, the cost of a repeated walk, an element that
// vanishes midway, selections and the coordinate flip.
std::string show(const std::optional<CaretBounds::Caret>& c) {
    if (!c) return "none";
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s (%.3f, %.3f, %.0f, %.3f)", c->via.c_str(), c->rect.x, c->rect.y, c->rect.width,
                  c->rect.height);
    return buf;
}

class Caret : public testing::FieldTest {
protected:
    Caret() {
        desktop.addApp({kApp, "com.example.notes", "Notes"});
        window = desktop.addWindow(kApp, {.title = "Note"});
    }
    std::string caretOf(ElementId field) { return show(CaretBounds::caret(handle(field))); }

    static constexpr std::int32_t kApp = 101;
    ElementId window = 0;
};

TEST_F(Caret, EachWayOfMeasuringWithTheFieldsNumbers) {
    // Every field is at (120, 160), 400 pt wide.
    struct Case {
        const char* name;
        fixture::FixtureDesktop::TextFieldSpec field;
        std::string caret;
    };
    // Without a selection of its own a row has its caret at the end of the text, so "hello" gives
    // x = 120 + 5 × 8 = 160, and offset 2 gives 136. The shift by -50 puts the caret at 110, 10 pt
    // left of the field and so within the 12 pt margin. Estimated carets are centred in the
    // height: 160 + (30 - 17.01) / 2 = 166.495. The long estimate is held at 120 + 400 - 10 = 510.
    const Case cases[] = {
        {"a native field answers its range, inside the field", {.text = "hello"}, "range (160.000, 160.000, 1, 16.000)"},
        {"a range far outside the field is not believed: the text runs decide",
         {.text = "hello", .staticTextChildren = true, .rangeBoundsShift = {0, 500}}, "text run (160.000, 160.000, 1, 16.000)"},
        {"a range just inside the 12 and 30 pt margins is believed", {.text = "hello", .rangeBoundsShift = {-50, 120}},
         "range (110.000, 280.000, 1, 16.000)"},
        {"after the last character of a line: the right edge of (e - 1, 1)",
         {.text = "hello", .rangeBounds = RB::nonEmptyOnly}, "range (160.000, 160.000, 1, 16.000)"},
        {"inside a word: the right edge of the character before",
         {.text = "hello", .selection = Range16{2, 0}, .rangeBounds = RB::nonEmptyOnly}, "range (136.000, 160.000, 1, 16.000)"},
        {"at offset 0 without an empty range: the left edge of the first character",
         {.text = "hello", .selection = Range16{0, 0}, .rangeBounds = RB::nonEmptyOnly}, "range (120.000, 160.000, 1, 16.000)"},
        {"web content: the marker walk, right edge of the character before",
         {.text = std::string(40, 'w'), .textMarkers = true, .rangeBounds = RB::none}, "field marker (440.000, 160.000, 1, 16.000)"},
        {"web content at offset 0: left edge of the first character",
         {.text = "abc", .selection = Range16{0, 0}, .textMarkers = true, .rangeBounds = RB::none},
         "field marker (120.000, 160.000, 1, 16.000)"},
        {"an empty field 30 pt tall: a 20 pt caret 12 pt in and 5 pt down",
         {.text = "", .frame = {120, 160, 400, 30}, .rangeBounds = RB::none}, "empty field (132.000, 165.000, 1, 20.000)"},
        {"an empty field 100 pt tall: 12 pt down, centred in its first 44 pt",
         {.text = "x", .frame = {120, 160, 400, 100}, .rangeBounds = RB::none}, "empty field (132.000, 172.000, 1, 20.000)"},
        {"a single-line field is estimated from the system font",
         {.text = "hello", .frame = {120, 160, 400, 30}, .rangeBounds = RB::none}, "estimated (168.769, 166.495, 1, 17.010)"},
        {"the estimate stops 10 pt short of the right edge",
         {.text = std::string(80, 'e'), .frame = {120, 160, 400, 48}, .rangeBounds = RB::none},
         "estimated (510.000, 172.525, 1, 22.950)"},
        {"a field over 48 pt is never estimated", {.text = "hello", .frame = {120, 160, 400, 49}, .rangeBounds = RB::none},
         "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(caretOf(desktop.addTextField(window, c.field)), c.caret) << c.name;
}

TEST_F(Caret, AThreeLineRunGivesTheLineOfTheCaret) {
    // The field itself answers no range, which leaves the static text added below to decide.
    const auto field = desktop.addTextField(window, {.text = std::string(30, 'r'), .selection = Range16{20, 0},
                                                     .rangeBounds = RB::none});
    // One static-text run of 30 characters, 66 pt tall: three lines of 22 pt; the caret two thirds
    // through starts the third line.
    desktop.addElement(field, {.role = "AXStaticText", .attributes = {{"AXValue", std::string(30, 'r')}},
                               .frame = {120, 160, 300, 66}});
    // The third line starts at 160 + 2 × 22 = 204. With ten characters a line, offset 20 is its
    // first place, hence x at the run's left edge.
    EXPECT_EQ(caretOf(field), "text run (120.000, 204.000, 1, 22.000)");
}

TEST_F(Caret, TheSameWebFieldAtTheSameOffsetIsWalkedOnce) {
    const auto field = desktop.addTextField(window, {.text = std::string(40, 'w'), .textMarkers = true, .rangeBounds = RB::none});
    desktop.setCallCost(platform::Seconds(0.001));
    // Checks the caret on both calls, so the remembered answer has to be the same one and not
    // merely quicker.
    auto measure = [&] {
        const auto start = now();
        EXPECT_EQ(caretOf(field), "field marker (440.000, 160.000, 1, 16.000)");
        return std::chrono::duration<double>(now() - start).count();
    };
    const double first = measure();
    const double second = measure();
    EXPECT_GE(first, 0.040);  // one step a character
    EXPECT_LT(second, 0.010);
}

TEST_F(Caret, AnElementDestroyedWhileMeasuredGivesNoCaret) {
    // At 30 pt this field is low enough for an estimate. Getting "none" therefore shows that a
    // frame read before the element vanished is not turned into a caret by one of the fallbacks.
    const auto field = desktop.addTextField(window, {.text = "hello", .frame = {120, 160, 400, 30}});
    desktop.setCallCost(platform::Seconds(0.001));
    // At 1 ms a call, 2.5 ms falls between the second call and the third.
    desktop.destroyAt(platform::Seconds(0.0025), field);  // after the frame is read
    EXPECT_EQ(caretOf(field), "none");
    EXPECT_EQ(CaretBounds::selectionTop(handle(field)), std::nullopt);
    EXPECT_EQ(CaretBounds::fieldHoldingSelection(handle(field)), std::nullopt);
}

TEST_F(Caret, SelectionTopAndTheFieldOfAWebSelection) {
    const auto field = desktop.addTextField(window, {.role = "AXTextField", .text = std::string(120, 's'),
                                                     .selection = Range16{60, 30}, .textMarkers = true});
    // A line holds 400 / 8 = 50 characters, so the selection's start at 60 is on the second line:
    // 160 + 16 = 176.
    EXPECT_EQ(CaretBounds::selectionTop(handle(field)), 176);  // the second line
    const auto inside = desktop.addElement(field, {.role = "AXStaticText"});
    const auto holder = CaretBounds::fieldHoldingSelection(handle(inside));
    ASSERT_TRUE(holder);
    EXPECT_EQ(desktop.idOf(*holder), field);
    // The window contains the field, yet gives nothing: the holder is looked for around the
    // element, not below it.
    EXPECT_FALSE(CaretBounds::fieldHoldingSelection(handle(window)));
}

TEST_F(Caret, CocoaFlipsWithThePrimaryScreensHeight) {
    // The origin moves from the top left to the bottom left, so the caret's own height is
    // subtracted too: 900 - 50 - 20 = 830.
    EXPECT_EQ(CaretBounds::cocoa({100, 50, 1, 20}), (Rect{100, 830, 1, 20}));  // the screen is 900 pt tall
}

}  // namespace
}  // namespace scrivlet
