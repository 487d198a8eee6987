// The typing pill's probe on fixture applications and virtual time: which element it settles on
// (the focus, a remembered find, a search held to one every 1.5 s), how it judges an element once
// (sensitive fields, web areas, settable groups, address bars), the frame and selection it reads,
// the selection keys and the answer's placement.
#include <gtest/gtest.h>

// The tables name only the fields a case sets; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "desktop/fields/PillProbe.h"
#include "FieldTestSupport.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/ForwardingAccessibility.h"

namespace scrivlet {
namespace {

namespace fixture = platform::fixture;
using fixture::ElementId;
using platform::AXElement;

// The fixture's accessibility with one field's "AXSelectedTextRange" taken away, as web content
// that reports its selection through text markers alone.
class MarkersOnly final : public testing::ForwardingAccessibility {
public:
    MarkersOnly(std::shared_ptr<platform::Accessibility> inner, AXElement field)
        : ForwardingAccessibility(std::move(inner)), field_(std::move(field)) {}

    std::optional<Range16> selectedRange(const AXElement& e) override {
        if (inner_->isEqual(e, field_)) return std::nullopt;
        return inner_->selectedRange(e);
    }

private:
    AXElement field_;
};

// The fixture's accessibility counting the application lookups.
class CountingLookups final : public testing::ForwardingAccessibility {
public:
    using ForwardingAccessibility::ForwardingAccessibility;
    int lookups = 0;
    AXElement application(std::int32_t pid) override {
        ++lookups;
        return inner_->application(pid);
    }
};

// The fixture's accessibility counting the range measurements.
class CountingBounds final : public testing::ForwardingAccessibility {
public:
    using ForwardingAccessibility::ForwardingAccessibility;
    int measured = 0;
    std::optional<Rect> boundsForRange(const AXElement& e, Range16 r) override {
        ++measured;
        return inner_->boundsForRange(e, r);
    }
};

// The fixture's accessibility counting what a probe reads of one field: its frame (by its
// position), its selection, and the ranges it measures.
class CountingReads final : public testing::ForwardingAccessibility {
public:
    CountingReads(std::shared_ptr<platform::Accessibility> inner, AXElement field)
        : ForwardingAccessibility(std::move(inner)), field_(std::move(field)) {}
    int frames = 0;
    int selections = 0;
    std::vector<Range16> measured;
    std::optional<Point> position(const AXElement& e) override {
        frames += inner_->isEqual(e, field_);
        return inner_->position(e);
    }
    std::optional<Range16> selectedRange(const AXElement& e) override {
        selections += inner_->isEqual(e, field_);
        return inner_->selectedRange(e);
    }
    std::optional<Rect> boundsForRange(const AXElement& e, Range16 r) override {
        if (inner_->isEqual(e, field_)) measured.push_back(r);
        return inner_->boundsForRange(e, r);
    }

private:
    AXElement field_;
};

class PillProbeTest : public testing::FieldTest {
protected:
    PillProbeTest() : start(now()) {}

    // An application with one window; answers its window.
    ElementId app(std::int32_t pid, const std::string& bundleID) {
        desktop.addApp({pid, bundleID, bundleID});
        return desktop.addWindow(pid, {.title = "Window"});
    }
    std::optional<pill::Found> look(std::int32_t pid, const std::string& bundleID,
                                    std::optional<pill::Known> known = std::nullopt, bool wantCaret = false,
                                    std::optional<Point> dragTip = std::nullopt) {
        pill::LookRequest r{.pid = pid, .bundleID = bundleID, .known = std::move(known),
                            .size = {30, 120, 90}, .dragTip = dragTip, .wantCaret = wantCaret};
        return probe.look(r);
    }
    // The element an answer settled on, by the fixture's id; 0 for no answer.
    ElementId settled(const std::optional<pill::Found>& f) const {
        return f ? desktop.idOf(f->known.element).value_or(0) : 0;
    }
    // Moves the virtual clock to `t` seconds after the test began.
    void at(double t) {
        env.advance(platform::Seconds(t) - std::chrono::duration<double>(now() - start));
    }
    std::size_t count(std::string_view line) const {
        const std::string all = log();
        std::size_t n = 0;
        for (auto at = all.find(line); at != std::string::npos; at = all.find(line, at + 1)) ++n;
        return n;
    }

    platform::MonoTime start;
    fixture::ScopedDefaultsStore defaults;
    pill::Probe probe;
    static constexpr double kH = fixture::FixtureDesktop::kScreenHeight;
};

TEST_F(PillProbeTest, AFocusedTextAreaIsTakenWithoutASearch) {
    const auto notes = app(101, "com.example.notes");
    const auto area = desktop.addTextField(notes, {.text = "hello"});
    desktop.focus(area);
    const auto other = app(102, "com.example.other");
    const auto group = desktop.addElement(other, {.role = "AXGroup", .frame = {120, 400, 400, 30}});
    const auto field = desktop.addTextField(other, {.text = "typed here"});
    desktop.focus(group);

    auto found = look(101, "com.example.notes");
    EXPECT_EQ(settled(found), area);
    EXPECT_TRUE(found->known.eligible);
    // Had the first probe searched, this one would be held off and take the focused group.
    EXPECT_EQ(settled(look(102, "com.example.other")), field);
}

// Five probes a second of the same process find its application element once; another process,
// or one whose element names no focus any more (it quit, its number taken by a new one), is
// looked up again.
TEST_F(PillProbeTest, TheApplicationIsLookedUpOncePerProcess) {
    auto counting = std::make_shared<CountingLookups>(desktop.accessibility());
    platform::Accessibility::install(counting);
    const auto area = desktop.addTextField(app(101, "com.example.notes"), {.text = "hello"});
    desktop.focus(area);
    const auto field = desktop.addTextField(app(102, "com.example.other"), {.text = "typed here"});
    desktop.focus(field);

    // As the controller does: each answer's judgement handed to the next probe.
    std::optional<pill::Known> known;
    auto lookAt = [&](std::int32_t pid, const std::string& bundleID) {
        auto found = look(pid, bundleID, known);
        if (found) known = found->known;
        return settled(found);
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lookAt(101, "com.example.notes"), area);
    EXPECT_EQ(counting->lookups, 2);  // the process's, and one for the window of the field judged
    EXPECT_EQ(lookAt(102, "com.example.other"), field);
    int lookups = counting->lookups;
    EXPECT_EQ(lookAt(101, "com.example.notes"), area);  // judged again: another element came between
    EXPECT_EQ(counting->lookups, lookups + 2);

    desktop.quit(101);
    const auto again = desktop.addTextField(app(101, "com.example.notes"), {.text = "a new run"});
    desktop.focus(again);
    if (lookAt(101, "com.example.notes") != again) { EXPECT_EQ(lookAt(101, "com.example.notes"), again); }
    lookups = counting->lookups;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lookAt(101, "com.example.notes"), again);
    EXPECT_LE(counting->lookups, lookups + 1);
    platform::Accessibility::install(desktop.accessibility());
}

// A field that holds still has its caret and selection measured once a second, not at every probe;
// a new selection is measured at once.
TEST_F(PillProbeTest, AnAnswerStandsForASecondWhileTheFieldHoldsStill) {
    auto counting = std::make_shared<CountingBounds>(desktop.accessibility());
    platform::Accessibility::install(counting);
    const auto field = desktop.addTextField(app(101, "com.example.notes"), {.text = "Hello there, friend."});
    desktop.setText(field, "Hello there, friend.", Range16{6, 5});
    desktop.focus(field);
    std::optional<pill::Known> known;
    auto probe = [&] {
        auto found = look(101, "com.example.notes", known);
        if (found) known = found->known;
        return found;
    };
    const auto first = probe();
    ASSERT_TRUE(first && first->dock);
    const int measured = counting->measured;
    at(0.2);
    auto again = probe();
    ASSERT_TRUE(again && again->dock);
    EXPECT_EQ(counting->measured, measured);
    EXPECT_EQ(again->dock->point, first->dock->point);
    EXPECT_EQ(again->key, first->key);

    at(0.4);
    desktop.setText(field, "Hello there, friend.", Range16{13, 6});
    const auto moved = probe();
    ASSERT_TRUE(moved && moved->dock);
    EXPECT_GT(counting->measured, measured);
    EXPECT_EQ(moved->key, "13:6");
    const int after = counting->measured;
    at(1.3);
    probe();
    EXPECT_EQ(counting->measured, after);
    at(1.45);
    probe();
    EXPECT_GT(counting->measured, after) << "a second after the last measurement";
    platform::Accessibility::install(desktop.accessibility());
}

// The caret, the selection and the selection's top are measured from one reading of the field:
// a probe reads its frame and its selection once and measures no range twice, whether it judges
// the field first or measures it again a second later, by a selection or at the caret.
TEST_F(PillProbeTest, AProbeReadsItsFieldOnce) {
    const auto field = desktop.addTextField(app(101, "com.example.notes"), {.text = "Hello there, friend."});
    desktop.focus(field);
    auto counting = std::make_shared<CountingReads>(desktop.accessibility(), desktop.handle(field));
    platform::Accessibility::install(counting);
    std::optional<pill::Known> known;
    const struct {
        std::optional<Range16> selection;
        bool wantCaret;
    } cases[] = {{Range16{6, 5}, false}, {Range16{6, 5}, true}, {Range16{13, 0}, true}};
    double t = 0;
    for (const auto& c : cases) {
        for (bool judged : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "selection at " << c.selection->location << " caret " << c.wantCaret
                                              << " judged " << judged);
            at(t += 1.5);  // past the last answer's lifetime
            desktop.setText(field, "Hello there, friend.", c.selection);
            counting->frames = counting->selections = 0;
            counting->measured.clear();
            const auto found = look(101, "com.example.notes", judged ? known : std::nullopt, c.wantCaret);
            ASSERT_TRUE(found && found->dock);
            known = found->known;
            EXPECT_EQ(counting->frames, 1);
            EXPECT_EQ(counting->selections, 1);
            auto measured = counting->measured;
            std::ranges::sort(measured, {}, [](Range16 r) { return std::pair(r.location, r.length); });
            EXPECT_TRUE(std::ranges::adjacent_find(measured) == measured.end()) << "a range measured twice";
        }
    }
    platform::Accessibility::install(desktop.accessibility());
}

TEST_F(PillProbeTest, OneSearchEvery1_5sAcrossAppsAndAFindServesFor4sInItsOwnProcess) {
    ElementId group[3] = {}, field[2] = {};
    for (int i = 0; i < 3; ++i) {
        const auto w = app(101 + i, "com.example.app" + std::to_string(i));
        group[i] = desktop.addElement(w, {.role = "AXGroup", .frame = {120, 400, 400, 30}});
        if (i < 2) field[i] = desktop.addTextField(w, {.text = "typed here"});  // the third has no field
        desktop.focus(group[i]);
    }
    auto inA = [&] { return settled(look(101, "com.example.app0")); };
    struct Step {
        double t;
        int app;
        ElementId expected;
        const char* why;
    };
    const Step steps[] = {
        {0, 0, field[0], "the first probe searches"},
        {1, 0, field[0], "the find is reused"},
        {3.9, 0, field[0], "still reused just before 4 s, with no search"},
        {3.95, 1, field[1], "so another app may search: more than 1.5 s since the last one"},
        {4.5, 0, group[0], "the remembered find is the other app's; no search yet: the focus"},
        {5.5, 0, field[0], "1.55 s after the last search: a new one"},
        {9.0, 2, group[2], "a search that finds nothing: the focus"},
        {9.4, 0, field[0], "the fruitless search left the find alone: reused 3.9 s after it"},
        {9.6, 0, group[0], "stale after 4 s, and the fruitless search holds off a new one"},
        {10.6, 0, field[0], "searched again"},
    };
    for (const auto& s : steps) {
        at(s.t);
        const ElementId got = s.app == 0 ? inA() : settled(look(101 + s.app, "com.example.app" + std::to_string(s.app)));
        EXPECT_EQ(got, s.expected) << "at " << s.t << ": " << s.why;
    }
}

TEST_F(PillProbeTest, JudgingAnElementSensitiveFieldsWebAreasAndGroups) {
    struct Case {
        const char* name;
        std::string bundleID;
        fixture::FixtureDesktop::ElementSpec element;
        bool eligible;
    };
    const Case cases[] = {
        {"a password field", "com.example.notes", {.role = "AXTextField", .subrole = "AXSecureTextField"}, false},
        {"a web area in a mail application", "com.apple.mail", {.role = "AXWebArea"}, true},
        {"a web area flagged sensitive in a mail application", "com.apple.mail",
         {.role = "AXWebArea", .attributes = {{"AXDescription", "Password"}}}, true},
        {"the same web area in a chat application", "com.tinyspeck.slackmacgap", {.role = "AXWebArea"}, false},
        {"a web area whose value can be set, in a chat application", "com.tinyspeck.slackmacgap",
         {.role = "AXWebArea", .settable = {"AXValue"}}, true},
        {"a group whose value can be set", "com.example.notes", {.role = "AXGroup", .settable = {"AXValue"}}, true},
        {"a group whose value cannot be set", "com.example.notes", {.role = "AXGroup"}, false},
        {"a button", "com.example.notes", {.role = "AXButton", .settable = {"AXValue"}}, false},
    };
    std::int32_t pid = 200;
    for (const auto& c : cases) {
        ++pid;
        const auto e = desktop.addElement(app(pid, c.bundleID), c.element);
        desktop.focus(e);
        // Each probe runs 2 s after the last, so every one may search; none finds another element.
        at(2.0 * (pid - 200));
        const auto found = look(pid, c.bundleID);
        ASSERT_EQ(settled(found), e) << c.name;
        EXPECT_EQ(found->known.eligible, c.eligible) << c.name;
        if (!c.eligible) {
            EXPECT_FALSE(found->box || found->dock || found->mode || found->key) << c.name;
        }
    }
    EXPECT_FALSE(logged("address bar"));
    EXPECT_TRUE(logged("pill: focus in com.example.notes role=AXTextField subrole=AXSecureTextField settable=false "
                       "chars=- frame=400x100 eligible=false"));
    EXPECT_TRUE(logged("pill: focus in com.apple.mail role=AXWebArea subrole=- settable=false chars=- frame=400x100 "
                       "eligible=true"));
}

TEST_F(PillProbeTest, AnAddressBarIsRefusedUnlessSwitchedOnAndJudgedOncePerFocus) {
    const auto w = app(101, "com.google.Chrome");
    const auto bar = desktop.addTextField(w, {.role = "AXTextField", .text = "example.com", .frame = {120, 110, 600, 24}});
    const auto page = desktop.addElement(w, {.role = "AXWebArea", .frame = {100, 140, 800, 560}});
    const auto search = desktop.addTextField(page, {.role = "AXTextField", .text = "", .frame = {200, 200, 300, 24}});
    desktop.focus(bar);

    auto found = look(101, "com.google.Chrome");
    EXPECT_EQ(settled(found), bar);
    EXPECT_FALSE(found->known.eligible);
    found = look(101, "com.google.Chrome", found->known);
    EXPECT_FALSE(found->known.eligible);
    EXPECT_EQ(count("pill: com.google.Chrome address bar \u2014 not shown there (Settings can turn it on)"), 1u);
    EXPECT_EQ(count("pill: focus in com.google.Chrome"), 1u);

    // Switched on: the element handed back keeps its judgement until the focus moves.
    platform::Defaults::standard().setBool(pill::kAddressBarsKey, true);
    found = look(101, "com.google.Chrome", found->known);
    EXPECT_FALSE(found->known.eligible);
    EXPECT_EQ(count("pill: focus in com.google.Chrome"), 1u);
    EXPECT_TRUE(look(101, "com.google.Chrome")->known.eligible);

    // A field inside the page is the page's, whatever the switch says.
    platform::Defaults::standard().setBool(pill::kAddressBarsKey, false);
    desktop.focus(search);
    found = look(101, "com.google.Chrome", found->known);
    EXPECT_EQ(settled(found), search);
    EXPECT_TRUE(found->known.eligible);
    EXPECT_EQ(count("address bar"), 1u);
}

TEST_F(PillProbeTest, EveryBrowserOfBothListsRefusesItsAddressBar) {
    std::set<std::string> all(pill::browsers().begin(), pill::browsers().end());
    all.insert(AppProfiles::browsers().begin(), AppProfiles::browsers().end());
    EXPECT_EQ(all.size(), 9u);
    std::int32_t pid = 300;
    for (const auto& bundleID : all) {
        const auto bar = desktop.addTextField(app(++pid, bundleID), {.role = "AXTextField", .frame = {120, 110, 600, 24}});
        desktop.focus(bar);
        const auto found = look(pid, bundleID);
        ASSERT_EQ(settled(found), bar) << bundleID;
        EXPECT_FALSE(found->known.eligible) << bundleID;
    }
    EXPECT_EQ(count(" address bar \u2014 not shown there"), 9u);
}

TEST_F(PillProbeTest, BrowsersOfThePillsListTakeTheFocusOthersSearch) {
    for (const auto& [pid, bundleID, expectField] :
         {std::tuple{101, "com.google.Chrome", false}, {102, "org.mozilla.firefox", true}, {103, "com.apple.Safari", true}}) {
        const auto w = app(pid, bundleID);
        const auto page = desktop.addElement(w, {.role = "AXWebArea", .frame = {100, 140, 800, 560}});
        const auto field = desktop.addTextField(page, {.text = "typed here"});
        desktop.focus(page);
        at(2.0 * (pid - 100));  // every search may run
        EXPECT_EQ(settled(look(pid, bundleID)), expectField ? field : page) << bundleID;
    }
}

TEST_F(PillProbeTest, TheFieldsFrameAndItsLimits) {
    struct Case {
        const char* name;
        Rect frame;  // top-left
        std::optional<Rect> box;
    };
    const Case cases[] = {
        {"a line reported without a height is 18 pt high", {120, 160, 300, 0}, Rect{120, kH - 160 - 18, 300, 18}},
        {"1 pt high likewise", {120, 160, 300, 1}, Rect{120, kH - 160 - 18, 300, 18}},
        {"59 pt wide: the judgement alone", {120, 160, 59, 100}, std::nullopt},
        {"11 pt high: the judgement alone", {120, 160, 300, 11}, std::nullopt},
        {"60 x 12 is enough", {120, 160, 60, 12}, Rect{120, kH - 160 - 12, 60, 12}},
    };
    const auto w = app(101, "com.example.notes");
    for (const auto& c : cases) {
        const auto f = desktop.addTextField(w, {.text = "x", .frame = c.frame});
        desktop.focus(f);
        const auto found = look(101, "com.example.notes");
        ASSERT_EQ(settled(found), f) << c.name;
        EXPECT_TRUE(found->known.eligible) << c.name;
        EXPECT_EQ(found->box ? std::optional<Rect>(found->box->frame) : std::nullopt, c.box) << c.name;
        // The window is the one measured at the judgement; the visible frame is the screen's.
        if (found->box) {
            EXPECT_EQ(found->box->window, (Rect{100, kH - 100 - 600, 800, 600})) << c.name;
            EXPECT_EQ(found->box->visible, (Rect{0, 0, 1440, kH - 25})) << c.name;
        }
    }
}

TEST_F(PillProbeTest, SelectionKeysAndModes) {
    const auto w = app(101, "com.example.notes");
    // Low on the screen, so that the pill fits above the caret.
    const auto f = desktop.addTextField(w, {.text = "hello world", .selection = Range16{6, 5}, .frame = {120, 400, 400, 100}});
    desktop.focus(f);
    auto found = look(101, "com.example.notes");
    EXPECT_EQ(found->key, "6:5");
    EXPECT_EQ(found->mode, pill::Mode::selection);
    EXPECT_TRUE(found->dock);
    EXPECT_TRUE(found->box);

    // No selection and no tap: no placement, but the box for the controller's corners.
    desktop.setText(f, "hello world", Range16{11, 0});
    found = look(101, "com.example.notes", found->known);
    EXPECT_FALSE(found->dock || found->mode || found->key || found->caretVia);
    EXPECT_TRUE(found->box);

    // A tap asks for the caret: the pill stands 6 pt above it, the caret's own numbers in the log.
    found = look(101, "com.example.notes", found->known, true);
    EXPECT_EQ(found->mode, pill::Mode::caret);
    EXPECT_EQ(found->key, std::nullopt);
    EXPECT_EQ(found->caretVia, "range caret x=208 y=400 h=16");
    ASSERT_TRUE(found->dock);
    EXPECT_EQ(found->dock->point, (Point{208.5 - 60, kH - 400 + 6}));
    EXPECT_TRUE(found->dock->growsRight);
}

TEST_F(PillProbeTest, ASelectionReadThroughTextMarkersCountsCharacters) {
    const auto w = app(101, "com.example.notes");
    // Five characters, six UTF-16 units: the é is an e and a combining accent.
    const auto f = desktop.addTextField(w, {.text = "he\u0301llo there", .selection = Range16{0, 6}, .textMarkers = true});
    desktop.focus(f);
    platform::Accessibility::install(std::make_shared<MarkersOnly>(desktop.accessibility(), handle(f)));
    EXPECT_EQ(pill::Probe::selection(handle(f)), (pill::Probe::Selection{-1, 5, std::nullopt}));
    const auto found = look(101, "com.example.notes");
    EXPECT_EQ(found->key, "-1:5");
    EXPECT_EQ(found->mode, pill::Mode::selection);
    platform::Accessibility::install(desktop.accessibility());
}

TEST_F(PillProbeTest, ATerminalDragTipAndNoBox) {
    const auto term = desktop.addTerminal({.pid = 301, .screen = "$ ls\nnotes.txt\n$ "});
    desktop.focus(term.screen);
    auto found = look(301, "com.apple.Terminal", std::nullopt, false, Point{100.7, 200.2});
    EXPECT_EQ(settled(found), term.screen);
    EXPECT_EQ(found->key, "drag:100,200");
    EXPECT_EQ(found->caretVia, "drag tip");
    EXPECT_EQ(found->mode, pill::Mode::selection);
    EXPECT_EQ(found->box, std::nullopt);
    ASSERT_TRUE(found->dock);
    EXPECT_TRUE(found->dock->growsRight);
    // At the caret a terminal has no caret anchor: the corner inside its bottom right.
    found = look(301, "com.apple.Terminal", found->known, true);
    EXPECT_EQ(found->caretVia, std::nullopt);
    ASSERT_TRUE(found->dock);
    EXPECT_FALSE(found->dock->growsRight);
    EXPECT_EQ(found->box, std::nullopt);
}

TEST_F(PillProbeTest, NoElementAndTheWebContentSwitch) {
    app(101, "com.google.Chrome");
    // A browser of the pill's list never searches: without a focus there is nothing.
    pill::LookRequest r{.pid = 101, .bundleID = "com.google.Chrome", .enable = true};
    EXPECT_EQ(probe.look(r), std::nullopt);
    EXPECT_EQ(desktop.requests(), std::vector<std::string>{"switch manual on for 101"});
    EXPECT_EQ(look(999, "com.example.gone"), std::nullopt);
}

}  // namespace
}  // namespace scrivlet
