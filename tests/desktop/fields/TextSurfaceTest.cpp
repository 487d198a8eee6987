// The desktop's text surface as the rewrite session sees it: who is in front and under what
// name, the signer's first name, a terminal program's input box with its chips, which writes go
// to the program's own practice field, and the practice field read without accessibility.
#include "desktop/fields/DesktopTextSurface.h"

#include <gtest/gtest.h>

#include "desktop/fields/AX.h"
#include "desktop/fields/CaretBounds.h"
#include "desktop/fields/FieldTestSupport.h"
#include "core/text/Unicode.h"
#include "desktop/fields/PracticeComposer.h"
#include "platform/PracticeField.h"
#include "support/ForwardingAccessibility.h"

namespace scrivlet {
namespace {

// The rows pin what counts as a first name: outer spaces are dropped, hyphens, apostrophes and
// non-ASCII letters stay, while a single letter, an initial with a dot, a digit, an empty name or
// a run of 21 letters gives none.
TEST(TextSurfaceNames, FirstNames) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"  Ana Lima", "Ana"},           {"J. Smith", std::nullopt},    {"Mary-Jane Watson", "Mary-Jane"},
        {"O'Neil Brown", "O'Neil"},      {"A Person", std::nullopt},    {std::string(21, 'a'), std::nullopt},
        {"Zoë", "Zoë"},                  {"R2 Unit", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& [full, first] : cases) EXPECT_EQ(firstNameOf(full), first) << full;
}

TEST(TextSurfaceNames, AppNamesLoseZeroWidthAndDirectionMarks) {
    EXPECT_EQ(shownAppName(std::nullopt), "?");
    EXPECT_EQ(shownAppName("Sla\u200Dck\u200F"), "Slack");
    EXPECT_EQ(shownAppName("Notes"), "Notes");
}

class Surface : public testing::FieldTest {
protected:
    DesktopTextSurface surface;
};

// The fixture's accessibility counting the reads made outside a batch: on a backend that serves
// every call on a thread of its own, each is a hop there and back.
class CountingHops final : public testing::ForwardingAccessibility {
public:
    using ForwardingAccessibility::ForwardingAccessibility;
    int outside = 0;
    // The work runs right here on the calling thread and is not passed on to the wrapped backend's
    // own batch. The reads inside it still reach that backend one by one through the overrides
    // below.
    void batch(const std::function<void()>& work) override {
        // A guard object rather than a plain increment and decrement, so the depth also comes back
        // down when the work throws. Nested batches add up, and only the end of the outermost one
        // brings the depth back to zero.
        struct Open {
            int& depth;
            explicit Open(int& d) : depth(++d) {}
            ~Open() { --depth; }
        } open(depth_);
        work();
    }
    // Only the reads overridden in this class are counted. A test that relies on the count for
    // another kind of read needs an override for it here.
    std::optional<std::string> string(const AXElement& e, std::string_view a) override {
        return noted(inner_->string(e, a));
    }
    std::vector<AXElement> children(const AXElement& e) override { return noted(inner_->children(e)); }
    std::optional<AXElement> parent(const AXElement& e) override { return noted(inner_->parent(e)); }
    std::optional<AXElement> focusedElement(const AXElement& e) override { return noted(inner_->focusedElement(e)); }
    std::optional<AXElement> focusedWindow(const AXElement& e) override { return noted(inner_->focusedWindow(e)); }
    bool isEditable(const AXElement& e) override { return noted(inner_->isEditable(e)); }

private:
    // The wrapped call has already run when its answer arrives here as the argument. The
    // comparison adds 1 at depth zero and 0 inside a batch, and the answer is handed back
    // unchanged.
    template <class T>
    T noted(T answer) {
        outside += depth_ == 0;
        return answer;
    }
    int depth_ = 0;
};

// A rewrite reads its field and the conversation around it in batches, a call each, unless
// describing the field may copy its formats: that posts keys and waits for the clipboard.
TEST_F(Surface, TheFieldAndItsConversationAreReadInBatches) {
    desktop.addApp({.pid = 101, .bundleID = "com.example.notes", .name = "Notes"});
    const auto pane = desktop.addElement(desktop.addWindow(101, {.title = "Draft"}), {});
    desktop.addElement(pane, {.role = "AXStaticText", .attributes = {{"AXValue", "An earlier note about Friday."}}});
    desktop.focus(desktop.addTextField(pane, {.text = "a note of theirs"}));
    desktop.setFrontmost(101);
    // Put in place only after the desktop is set up and before the first locate, so the count
    // covers the surface's reads from the start.
    auto counting = std::make_shared<CountingHops>(desktop.accessibility());
    platform::Accessibility::install(counting);
    const auto c = surface.locate(101, testing::testProfile("com.example.notes", RewriteMode::generic));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->draft, "a note of theirs");
    EXPECT_EQ(surface.conversation(*c, 2500, false), std::vector<std::string>{"An earlier note about Friday."});
    // One check covers both steps above, the locate and the conversation: a single read outside a
    // batch in either would fail it.
    EXPECT_EQ(counting->outside, 0);

    surface.forgetComposers();
    // The count was zero just before this call, so whatever the next check finds comes from
    // locating the field under the chat profile.
    ASSERT_TRUE(surface.locate(101, testing::testProfile("com.example.notes", RewriteMode::chat)));
    EXPECT_GT(counting->outside, 0);
}

TEST_F(Surface, IdentityOfTheFrontmostApplication) {
    // The zero-width space inside the name must not show in the identity, which is compared with
    // the plain "Mail" below.
    desktop.addApp({.pid = 101, .bundleID = "com.example.mail", .name = "Ma\u200Bil"});
    desktop.addWindow(101, {.title = "Inbox"});
    desktop.setFrontmost(101);
    ASSERT_EQ(surface.frontmostPid(), 101);
    const auto id = surface.identity(101);
    EXPECT_EQ(id.name, "Mail");
    EXPECT_EQ(id.bundleID, "com.example.mail");
    EXPECT_EQ(id.windowTitle, "Inbox");
}

TEST_F(Surface, TerminalBoxWithTwoChipsBecomesATerminalComposer) {
    // A program of its own in the foreground draws the box, the cursor after its text.
    desktop.addTerminal({.pid = 301,
                         .screen = std::string(300, ' '),
                         .input = "fix [Image #1] and [Image #2] please",
                         .foreground = platform::TerminalForeground::program});
    desktop.setFrontmost(301);
    auto composer = surface.locateTUIComposer(301);
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->isTUI());
    EXPECT_TRUE(composer->isTerminal());
    // The chips are listed in the order they stand in the input, brackets included, and the next
    // check expects one range for each.
    EXPECT_EQ(composer->mentions, (std::vector<std::string>{"[Image #1]", "[Image #2]"}));
    EXPECT_EQ(composer->mentionRanges.size(), 2u);
    EXPECT_TRUE(logged("input carries 2 attachment(s)"));
    EXPECT_TRUE(surface.terminalShowsInputBox(301));
}

TEST_F(Surface, PracticeFieldOnlyForNoTargetOrThisProcess) {
    desktop.setPracticeField({});
    auto practice = platform::PracticeField::current();
    practice->setPlainText("teh draft");
    // There is no accessibility element behind this composer, so the text can't reach a field
    // through one.
    Composer c(nullptr, "AXTextArea", std::nullopt);
    c.draft = "teh draft";
    c.originalFullValue = "teh draft";

    const struct {
        const char* name;
        std::optional<WriteTarget> target;
    } inProcess[] = {{"no target", std::nullopt}, {"this process", WriteTarget{surface.ownPid(), "Lumeno"}}};
    for (const auto& row : inProcess) {
        // The row before leaves "The draft." in the field. Without this reset the second row's
        // value check would pass even if its writer wrote nothing.
        practice->setPlainText("teh draft");
        auto own = surface.streamingWriter(c, row.target, "Text");
        EXPECT_EQ(own->finish(std::string("The draft.")).via, "in-process") << row.name;
        EXPECT_EQ(practice->value(), "The draft.") << row.name;
    }

    // A rewrite for another application goes to that application's field only.
    practice->setPlainText("teh draft");
    desktop.addApp({.pid = 101, .bundleID = "com.example.notes", .name = "Notes"});
    const auto field = desktop.addTextField(desktop.addWindow(101, {.title = "Draft"}), {.text = "teh draft"});
    desktop.focus(field);
    desktop.setFrontmost(101);
    Composer other(std::make_shared<AXRef>(handle(field)), "AXTextArea", std::nullopt);
    // Both fields hold the same text and the composer carries it too, so the target alone tells
    // the writer where to go. The last two checks then look at both fields: one changed, one
    // untouched.
    other.draft = "teh draft";
    other.originalFullValue = "teh draft";
    auto elsewhere = surface.streamingWriter(other, WriteTarget{101, "Notes"}, "Text");
    EXPECT_NE(elsewhere->finish(std::string("The draft.")).via, "in-process");
    EXPECT_EQ(desktop.text(field), "The draft.");
    EXPECT_EQ(practice->value(), "teh draft");
}


// A practice field whose value and selection the test sets.
class ScriptedPractice final : public platform::PracticeField {
public:
    std::string text;
    Range16 selected;
    // Markup is refused, so a rewrite can change the text only through setPlainText.
    bool setMarkup(std::string_view, double) override { return false; }
    void setPlainText(std::string_view t) override {
        text = t;
        // The caret lands after the last character with nothing selected: "teh draft" gives {9,
        // 0}. The name before :: is looked up among namespaces and types only, so text:: means the
        // namespace although the member has the same name.
        selected = {text::utf16Length(text), 0};
    }
    std::string value() override { return text; }
    std::optional<Rect> frame() override { return Rect{500, 300, 440, 160}; }
    std::optional<Range16> selection() override { return selected; }
    std::optional<Rect> caretRect() override { return Rect{520, 310, 1, 17}; }
    std::optional<Rect> selectionRect() override { return std::nullopt; }
};

class PracticeSurface : public Surface {
protected:
    // The members have default initializers, which run before this body, so the field and the pid
    // are ready although they are declared further down.
    PracticeSurface() {
        // Any accessibility call about this program would wait out its time-out and be counted.
        desktop.setHung(platform::fixture::FixtureDesktop::kOwnPid, true);
        platform::PracticeField::install(practice);
        desktop.setFrontmost(own);
    }
    // The installed field is shared by the whole process, so it is taken out again or later tests
    // would find it.
    ~PracticeSurface() override { platform::PracticeField::install(nullptr); }
    // The caller takes both values before the calls it wants covered. Comparing the clock for
    // equality works because the fixture's time stands still unless something waits, so even one
    // short wait shows up.
    void noAccessibilityCallSince(std::uint64_t timeouts, platform::MonoTime at, const std::string& name) {
        EXPECT_EQ(platform::Accessibility::timedOutCalls(), timeouts) << name;
        EXPECT_EQ(now(), at) << name;
    }
    const std::int32_t own = platform::fixture::FixtureDesktop::kOwnPid;
    // The test keeps the same object that is installed, so it can set text and selection directly
    // and read back what the surface wrote.
    std::shared_ptr<ScriptedPractice> practice = std::make_shared<ScriptedPractice>();
};

TEST_F(PracticeSurface, TheComposerIsTheSelectionOfThreeCharactersOrMoreElseTheWholeField) {
    // Ranges are a start and a length in UTF-16 units. "keep this. " takes 11, so {11, 12} is "fix
    // teh rest". The emoji takes two units and the space one, so "fix thsi" starts at 3. {3, 40}
    // would end at 43 in a text of 5 and counts as no selection, as do four spaces, long enough
    // but blank.
    const struct {
        const char* name;
        std::string value;
        Range16 selected;
        std::optional<std::string> selection;  // the draft of a selection composer; none: the whole field
    } rows[] = {
        {"a caret at the end", "teh draft here", {14, 0}, std::nullopt},
        {"everything selected", "teh draft here", {0, 14}, "teh draft here"},
        {"part selected", "keep this. fix teh rest", {11, 12}, "fix teh rest"},
        {"two characters selected", "teh draft", {0, 2}, std::nullopt},
        {"only spaces selected", "a    b", {1, 4}, std::nullopt},
        {"a range past the end", "short", {3, 40}, std::nullopt},
        {"after an emoji, in UTF-16 units", "\U0001F600 fix thsi", {3, 8}, "fix thsi"},
        {"an empty field", "", {0, 0}, std::nullopt},
    };
    const auto timeouts = platform::Accessibility::timedOutCalls();
    const auto at = now();
    for (const auto& row : rows) {
        // The members are set directly because setPlainText would move the caret to the end and
        // lose the row's selection.
        practice->text = row.value;
        practice->selected = row.selected;
        auto c = surface.locate(own, AppProfile::generic());
        ASSERT_TRUE(c) << row.name;
        EXPECT_TRUE(PracticeComposer::isPractice(*c)) << row.name;
        // The full value stays the whole field even when only a part is selected; a later undo
        // needs it.
        EXPECT_EQ(c->originalFullValue, row.value) << row.name;
        EXPECT_EQ(c->isSelection(), row.selection.has_value()) << row.name;
        EXPECT_EQ(c->draft, row.selection.value_or(row.value)) << row.name;
        // The cast is needed for the conditional to compile, since a Range16 and std::nullopt have
        // no common type.
        EXPECT_EQ(c->selectedRange, row.selection ? std::optional<Range16>(row.selected) : std::nullopt) << row.name;
        EXPECT_EQ(c->isEmpty, row.value.empty()) << row.name;

        // Unlike locate, this call doesn't fall back to the whole field: without a usable
        // selection it gives nothing.
        auto s = surface.selectionComposer(own, false);
        EXPECT_EQ(s.has_value(), row.selection.has_value()) << row.name;
        // A mismatch was already reported above; this guard keeps the checks from reading an empty
        // optional.
        if (s && row.selection) {
            EXPECT_EQ(s->draft, *row.selection) << row.name;
            EXPECT_EQ(s->originalFullValue, row.value) << row.name;
            EXPECT_TRUE(s->isSelection()) << row.name;
        }
    }
    // The last row left an empty field with nothing selected, so the answer is yes even when there
    // is no selection at that moment.
    EXPECT_TRUE(surface.exposesSelection(own));
    const auto id = surface.identity(own);
    EXPECT_EQ(id.name, "Lumeno");
    EXPECT_FALSE(id.windowTitle);
    EXPECT_EQ(surface.focusedDescription(own).first, "AXTextArea");
    noAccessibilityCallSince(timeouts, at, "reading");
}

TEST_F(PracticeSurface, APartRewriteReplacesThatPartAndTheUndoAndThePanelReachTheFieldInProcess) {
    practice->text = "keep this. fix teh rest";
    practice->selected = {11, 12};
    const auto timeouts = platform::Accessibility::timedOutCalls();
    const auto at = now();
    auto c = surface.locate(own, AppProfile::generic());
    ASSERT_TRUE(c);
    const WriteTarget target{own, "Lumeno"};
    auto writer = surface.streamingWriter(*c, target, "Text");
    EXPECT_EQ(writer->finish(std::string("Fix the rest.")).via, "in-process");
    EXPECT_EQ(practice->text, "keep this. Fix the rest.") << "the text before the selection stays";
    // The current value is the whole field, not just the rewritten part.
    EXPECT_EQ(surface.currentValue(*c), "keep this. Fix the rest.");

    // The scripted field has a frame and a caret rectangle but no selection rectangle, and that
    // must be enough to place the panel.
    const PanelAnchor anchor = surface.anchor(*c);
    EXPECT_TRUE(anchor.field);
    EXPECT_TRUE(anchor.caret);
    EXPECT_EQ(surface.conversation(*c, 2500, false), std::vector<std::string>{});

    // The undo is given the full value from before the rewrite, not the draft "fix teh rest",
    // which would lose the words in front of it.
    EXPECT_EQ(surface.revert(c->originalFullValue, *c, target), TextWriter::Reverted::restored);
    EXPECT_EQ(practice->text, "keep this. fix teh rest");
    // An in-process write and its undo post no keys at all.
    EXPECT_TRUE(desktop.keyLog().empty());
    noAccessibilityCallSince(timeouts, at, "writing");
}

TEST_F(PracticeSurface, AnotherApplicationInFrontIsReadThroughAccessibilityAndNoFieldMeansNoPractice) {
    desktop.addApp({.pid = 101, .bundleID = "com.example.notes", .name = "Notes"});
    const auto field = desktop.addTextField(desktop.addWindow(101, {.title = "Draft"}), {.text = "a note of theirs"});
    desktop.focus(field);
    desktop.setFrontmost(101);
    // The two texts differ, so the draft shows which field was read.
    practice->text = "the practice draft";
    auto c = surface.locate(101, AppProfile::generic());
    ASSERT_TRUE(c);
    EXPECT_FALSE(PracticeComposer::isPractice(*c));
    EXPECT_EQ(c->draft, "a note of theirs");

    platform::PracticeField::install(nullptr);
    // The pid alone isn't enough: with no field installed, the practice path doesn't apply even to
    // this process.
    EXPECT_FALSE(PracticeComposer::applies(own));
}

// Another window of this program in front (the rules editor, a survey, Settings) with no practice
// field: nothing is asked of this process, though a text field of it is focused; the surface
// answers at once as for a field that cannot be found, and the window's frame comes from the
// window list.
TEST_F(PracticeSurface, WithoutAPracticeFieldThisProgramIsNeitherSearchedNorAsked) {
    // Undoes the constructor's install, while this process stays hung, so a question put to it
    // would still cost a time-out.
    platform::PracticeField::install(nullptr);
    const Rect frame{200, 100, 900, 600};  // top-left origin
    const auto editor = desktop.addTextField(desktop.addWindow(own, {.title = "Your writing", .frame = frame}),
                                             {.text = "a rule I am typing"});
    // The focused field holds text, so a search of this process would have something to find; the
    // empty answers below therefore mean that none was made.
    desktop.focus(editor);
    const auto timeouts = platform::Accessibility::timedOutCalls();
    const auto at = now();

    const auto id = surface.identity(own);
    EXPECT_EQ(id.name, "Lumeno");
    EXPECT_FALSE(id.windowTitle);
    EXPECT_FALSE(surface.locate(own, AppProfiles::resolve("io.harborkit.scrivlet", std::nullopt, own)));
    EXPECT_EQ(surface.focusedDescription(own), (std::pair<std::string, std::optional<std::string>>{"", std::nullopt}));
    EXPECT_FALSE(surface.selectionComposer(own, false));
    EXPECT_FALSE(surface.exposesSelection(own));
    // The frame above counts from the top left, so the expected value goes through the same
    // conversion to screen coordinates from the bottom left.
    EXPECT_EQ(surface.focusedWindowRect(own), CaretBounds::cocoa(frame));
    noAccessibilityCallSince(timeouts, at, "no practice field");
    EXPECT_TRUE(logged("this program's own window holds no practice field"));
}

}  // namespace
}  // namespace scrivlet
