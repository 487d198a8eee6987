// The caret panel's anchor: the caret and the field of a composer in window-system coordinates
// (the fixture's screen is 900 pt tall), the kinds of fields measured no more, the terminal band,
// tall fields, the program's own practice field, and the rectangle of a written rewrite.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desktop/fields/AX.h"
#include "desktop/fields/CaretAnchor.h"
#include "FieldTestSupport.h"

namespace scrivlet {
namespace {

namespace fixture = platform::fixture;

using fixture::ElementId;
using fixture::FixtureDesktop;
using RB = FixtureDesktop::RangeBounds;

class Anchor : public testing::FieldTest {
protected:
    Anchor() {
        desktop.addApp({kApp, "com.example.notes", "Notes"});
        window = desktop.addWindow(kApp, {.title = "Note"});
    }
    // The role and placeholder given here make up the field's kind for CaretAnchor, so a test that
    // needs a fresh measurement must pass a placeholder not used before.
    Composer composerOf(ElementId field, std::string role = "AXTextArea", std::optional<std::string> placeholder = {}) {
        return Composer(std::make_shared<AXRef>(handle(field)), std::move(role), std::move(placeholder));
    }
    // The rectangle in window-system coordinates of a top-left one on the 900 pt screen.
    static Rect flipped(Rect r) { return {r.x, 900 - r.y - r.height, r.width, r.height}; }

    // Must differ from FixtureDesktop::kOwnPid: fields of that process are answered from the
    // practice field instead of accessibility.
    static constexpr std::int32_t kApp = 101;
    ElementId window = 0;
};

// The order matters: the blind field has to be asked first, so that its failure is what the second
// field, which could answer, runs into. What was learnt outlives the call and the element.
TEST_F(Anchor, AFieldKindWithoutACaretIsNotMeasuredAgain) {
    // A field 100 pt tall that answers no range and cannot be estimated: no caret, kind remembered.
    const auto blind = desktop.addTextField(window, {.text = "hello", .rangeBounds = RB::none});
    auto a = CaretAnchor::anchor(composerOf(blind, "AXTextArea", "Write a note"));
    EXPECT_EQ(a.caret, std::nullopt);
    // A missing caret does not cost the field: its outline is still returned. No frame was set, so
    // this is the fixture's default one, 640 pt from the screen's bottom (900 - 160 - 100).
    EXPECT_EQ(a.field, flipped({120, 160, 400, 100}));

    const auto seeing = desktop.addTextField(window, {.text = "hello"});
    EXPECT_EQ(CaretAnchor::anchor(composerOf(seeing, "AXTextArea", "Write a note")).caret, std::nullopt)
        << "the same role and placeholder: not measured";
    // Five characters of 8 pt put the caret at 120 + 40 = 160, on the field's first line.
    EXPECT_EQ(CaretAnchor::anchor(composerOf(seeing, "AXTextArea", "Write another note")).caret,
              flipped({160, 160, 0, 16}))
        << "another placeholder: measured (the bounds of the selected range, an empty one at the end)";
}

TEST_F(Anchor, FieldsNarrowedOrDropped) {
    struct Case {
        const char* name;
        FixtureDesktop::TextFieldSpec field;
        bool terminal;
        std::optional<Rect> caret;
        std::optional<Rect> anchoredField;
        std::string log;
    };
    // Height decides together with the caret. With a caret, 160 pt keeps the field and 300 pt
    // drops it; without one, 300 pt still keeps the outline and 600 pt shrinks it to 40 x 22. In
    // the last row the shift puts the caret's top at 550, far below a field that ends at 200, so
    // the caret is dropped and the field stays.
    const Case cases[] = {
        {"a 600 pt terminal gives its bottom 22 pt", {.text = "$ ls", .frame = {100, 100, 800, 600}}, true,
         flipped({132, 100, 0, 16}), Rect{100, 200, 800, 22},
         "  terminal: anchoring to the bottom 22pt of the window, not its full 600pt"},
        {"a 300 pt editor with a caret drops its field", {.text = "draft", .frame = {100, 100, 800, 300}}, false,
         flipped({140, 100, 0, 16}), std::nullopt, "  field is 300pt tall — anchoring to the caret instead"},
        {"a 160 pt editor keeps it", {.text = "draft", .frame = {100, 100, 800, 160}}, false, flipped({140, 100, 0, 16}),
         flipped({100, 100, 800, 160}), ""},
        {"a 300 pt editor without a caret keeps its outline",
         {.text = "draft", .frame = {100, 100, 800, 300}, .rangeBounds = RB::none}, false, std::nullopt,
         flipped({100, 100, 800, 300}), ""},
        {"a 600 pt page without a caret gives its top-left edge",
         {.text = "draft", .frame = {100, 100, 800, 600}, .rangeBounds = RB::none}, false, std::nullopt,
         flipped({100, 100, 40, 22}), "  field is 600pt tall and its caret unknown — anchoring to its top-left edge"},
        {"a caret reported away from its field is not used",
         {.text = "draft", .frame = {100, 100, 400, 100}, .rangeBoundsShift = {0, 450}}, false, std::nullopt,
         flipped({100, 100, 400, 100}), "away from its field at (100,700) — not used"},
    };
    // Numbers the placeholders. With a shared one, the rows that answer no range would mark the
    // kind as having no caret, and the last row would not get as far as measuring and rejecting
    // its own.
    int n = 0;
    for (const auto& c : cases) {
        // Each case a field kind of its own.
        Composer composer = composerOf(desktop.addTextField(window, c.field), "AXTextArea", "case " + std::to_string(++n));
        if (c.terminal) composer.become(FieldKind::terminalLine);
        const auto a = CaretAnchor::anchor(composer);
        EXPECT_EQ(a.caret, c.caret) << c.name;
        EXPECT_EQ(a.field, c.anchoredField) << c.name;
        // An empty text means that the log is not checked, not that nothing was written. The log
        // is not reset between these cases, so each expected text has to be different.
        if (!c.log.empty()) { EXPECT_TRUE(logged(c.log)) << c.name; }
    }
}

// A composer in a window of kOwnPid gets its anchor from the installed practice field, so changing
// the spec alone changes the result while the composer stays the same.
TEST_F(Anchor, TheProgramsOwnPracticeField) {
    const auto own = desktop.addWindow(FixtureDesktop::kOwnPid, {.title = "Welcome"});
    const auto practice = composerOf(desktop.addTextField(own, {.text = "practice"}));
    const Rect frame = flipped({500, 300, 440, 160});
    struct Case {
        const char* name;
        FixtureDesktop::PracticeFieldSpec spec;
        PanelAnchor anchor;
    };
    // The caret and the field fail separately: a caret too low to be real or a missing editor
    // loses only the caret, while a missing window loses both.
    const Case cases[] = {
        {"caret and field", {}, {flipped({500, 300, 0, 16}), frame}},
        {"a caret of 1 pt keeps the field only", {.caretHeight = 1}, {std::nullopt, frame}},
        {"no editor: the field only", {.editing = false}, {std::nullopt, frame}},
        {"no window: nothing", {.inWindow = false}, {}},
    };
    for (const auto& c : cases) {
        desktop.setPracticeField(c.spec);
        EXPECT_EQ(CaretAnchor::panelAnchor(practice), c.anchor) << c.name;
    }
    // Has to follow the loop, whose cases need a practice field. It stays removed for the last
    // check, which shows that another application's field does not depend on it.
    platform::PracticeField::install(nullptr);
    EXPECT_EQ(CaretAnchor::panelAnchor(practice), PanelAnchor{}) << "no practice field at all";
    // Another application's composer goes through accessibility.
    const auto other = desktop.addTextField(window, {.text = "hello"});
    EXPECT_EQ(CaretAnchor::panelAnchor(composerOf(other)).field, flipped({120, 160, 400, 100}));
}

TEST_F(Anchor, TheRectangleOfAWrittenRewrite) {
    struct Case {
        const char* name;
        std::string value;
        std::string rewrite;
        Rect frame;
        bool outline;
        std::optional<Rect> rect;
        std::string log;
        // Last and with a default, so that only the scrolled rows need to give it.
        Point shift{0, 0};  // the field's text scrolled by this much
    };
    const std::string rewrite = "Thanks for the update on the launch.";  // 36 units
    const std::string longOpening = "The first line of this rewrite is long, and then it goes on.";
    const Rect field{120, 160, 400, 100};
    // The opening's offset gives the left edge: "Dear team. " is 11 units, so 120 + 88 = 208, and
    // 36 units make 288 pt. The long rewrite wraps at 50 characters a line, hence the full width
    // and two lines. Scrolled by -200 the text spans 8 to 296, of which the field shows 120 to
    // 296, or 176 pt; scrolled up by 10, 6 pt of its line remain.
    const Case cases[] = {
        {"found by its opening", "Dear team. " + rewrite, rewrite, field, false, flipped({208, 160, 288, 16}),
         "  rewrite measured at (208,160 288x16)"},
        {"a first line longer than 24 characters is found by its first 24",
         "Hi. " + longOpening.substr(0, 30) + " but reworded by the app.", longOpening, field, false,
         flipped({120, 160, 400, 32}), "  rewrite measured at (120,160 400x32)"},
        {"not found, at most 40 units longer: from offset 0", std::string(76, 'v'), rewrite, field, false,
         flipped({120, 160, 288, 16}), "  rewrite measured at (120,160 288x16)"},
        {"not found, 41 units longer: the outline", std::string(77, 'v'), rewrite, field, true, flipped(field),
         "  rewrite's opening not found in a longer field — not measured"},
        {"not found, 41 units longer, no outline wanted", std::string(77, 'v'), rewrite, field, false, std::nullopt,
         "  rewrite's opening not found in a longer field — not measured"},
        {"a 500 pt field is a page: nothing", std::string(77, 'v'), rewrite, {120, 160, 400, 500}, true, std::nullopt,
         "  rewrite not measurable and the field is a page — panel stays"},
        {"an empty rewrite measures nothing", "some text", "", field, true, flipped(field),
         "  rewrite not measurable — using the field's outline"},
        {"a line scrolled sideways: the part the field shows", "Dear team. " + rewrite, rewrite, field, false,
         flipped({120, 160, 176, 16}), "  rewrite clipped to the field's visible area (120,160 176x16)", {-200, 0}},
        {"a line scrolled up and sideways", "Dear team. " + rewrite, rewrite, field, false, flipped({120, 160, 176, 6}),
         "  rewrite clipped to the field's visible area (120,160 176x6)", {-200, -10}},
    };
    for (const auto& c : cases) {
        // Two rows expect the same line, so each case gets its log set up anew; otherwise the
        // first could satisfy the second.
        Log::resetForTesting({true, (dir / "log.txt").string(), "test"});
        const auto element = desktop.addTextField(window, {.text = c.value, .frame = c.frame, .rangeBoundsShift = c.shift});
        EXPECT_EQ(CaretAnchor::textRect(c.rewrite, composerOf(element), c.outline), c.rect) << c.name;
        EXPECT_TRUE(logged(c.log)) << c.name << "\n" << log();
    }
}

// The text passed in differs in case from the field's, so the result can only come from the range:
// offset 4 gives 120 + 32 = 152, and three units give 24 pt.
TEST_F(Anchor, ASelectionIsMeasuredFromItsRange) {
    const auto element = desktop.addTextField(window, {.text = "one two three", .selection = Range16{4, 3}});
    Composer composer = composerOf(element);
    composer.become(FieldKind::valueSelection);
    composer.selectedRange = Range16{4, 3};
    EXPECT_EQ(CaretAnchor::textRect("TWO", composer, false), flipped({152, 160, 24, 16}));
}

}  // namespace
}  // namespace scrivlet
