// Describing a field as a Composer: selection or whole field, placeholders, descendant text, mail
// replies, the paste-only range, mentions, and the rich chat formats read through a copy.
#include <gtest/gtest.h>

#include "tools/cases/FieldTextCases.h"

#include <string>

#include "core/formats/Formatting.h"
#include "core/formats/WebCustomData.h"
#include "core/text/Unicode.h"
#include "core/foundation/AppProfiles.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"
#include "platform/Pasteboard.h"
#include "FieldTestSupport.h"

namespace scrivlet {
namespace {

using namespace platform;
using scrivlet::Range16;
using fixture::ElementId;
using fixture::FixtureDesktop;

// Adds accessibility elements to a simulated desktop and checks the Composer that ComposerLocator
// builds from them, together with the log lines and keystrokes it leaves behind. Most tests go
// through the fixture's describe(), which moves focus to the field first; the placeholder,
// selection-path and diagnostic tests call ComposerLocator's static functions. Focus, key log and
// log text build up over a test, so the order of steps inside one matters. Tests that copy put
// something on the clipboard first, then advance the clock before checking that it came back.
// Ranges are a start and a length in UTF-16 units.
constexpr std::int32_t kApp = 101;
constexpr const char* kSlack = "com.tinyspeck.slackmacgap";

using testing::bytes;
using testing::testProfile;

// Starts each test with one frontmost app and one window but no focused element, which the first
// checks of the selection path and of the focused description depend on.
class Describe : public testing::FieldTest {
protected:
    Describe() {
        desktop.addApp({kApp, kSlack, "Slack"});
        window = desktop.addWindow(kApp, {.title = "general"});
        desktop.setFrontmost(kApp);
    }
    // Builds a new locator per call, so anything carried from one call to the next sits in the
    // desktop, not the locator. Pass true for formats only where a copy is acceptable: that is the
    // setting under which the tests below see keys being sent.
    std::optional<Composer> describe(ElementId field, const AppProfile& p, bool formats = false) {
        desktop.focus(field);
        ComposerLocator locator(formats);
        return locator.describe(handle(field), p);
    }
    // Stands for what the user had copied before the describe. Call it first, since the copying
    // tests compare the clipboard with this text at the end.
    void userCopied(std::string_view text) {
        auto board = Pasteboard::current();
        board->clear();
        board->writeItems({{{std::string(PasteboardType::plainText), bytes(text)}}});
    }
    std::optional<std::string> clipboard() { return Pasteboard::current()->string(PasteboardType::plainText); }
    // Drops the modifier flags, so a test that cares about Command has to look at desktop.keyLog()
    // itself.
    std::vector<std::uint16_t> keysSent() const {
        std::vector<std::uint16_t> out;
        for (const auto& k : desktop.keyLog()) out.push_back(k.keyCode);
        return out;
    }

    // Keeps a value from the developer's own shell from switching tests to the clipboard. A test
    // that wants the variable declares its own ScopedEnv, which as a local is destroyed before
    // this member.
    testing::ScopedEnv noForce{"GW_FORCE_CLIPBOARD", nullptr};
    ElementId window = 0;
    AppProfile mail = testProfile("com.apple.mail", RewriteMode::email);
    // Deliberately not Slack's identifier, so what passes with this profile does not hang on the
    // app being Slack.
    AppProfile chat = testProfile("com.example.chat", RewriteMode::chat);
};

TEST_F(Describe, Placeholders) {
    struct Case {
        const char* value;
        const char* placeholder;
        const char* stripped;
    };
    const Case cases[] = {
        {"anything", "", "anything"},
    };
    // The local array is also called cases, but name lookup before :: ignores variables, so this
    // still reaches the shared table in the namespace.
    for (const auto& row : cases::kPlaceholderRows)
        EXPECT_EQ(ComposerLocator::stripPlaceholder(row.value, std::string(row.placeholder)), row.stripped) << row.name;
    for (const auto& c : cases)
        EXPECT_EQ(ComposerLocator::stripPlaceholder(c.value, std::string(c.placeholder)), c.stripped) << c.value;
    // A field that reports no placeholder keeps its value untouched, as does the row above with a
    // blank one.
    EXPECT_EQ(ComposerLocator::stripPlaceholder("x", std::nullopt), "x");
    EXPECT_TRUE(ComposerLocator::isOnlyPlaceholder(cases::kOnlyHint, std::string(cases::kHint)));
    EXPECT_FALSE(ComposerLocator::isOnlyPlaceholder(cases::kMoreThanHint, std::string(cases::kHint)));
    // A placeholder made of blanks does not count as one, so an empty value is not reported as
    // showing its hint. The same goes for a missing placeholder.
    EXPECT_FALSE(ComposerLocator::isOnlyPlaceholder("", "  "));
    EXPECT_FALSE(ComposerLocator::isOnlyPlaceholder("", std::nullopt));
}

// Some fields report their hint as their value. The draft must come out empty, or the hint would
// be treated as the user's writing, while the hint itself stays available through placeholder().
TEST_F(Describe, AValueThatIsItsPlaceholderIsEmpty) {
    auto c = describe(desktop.addTextField(window, {.text = "Message #general", .placeholder = "Message #general"}), chat);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isEmpty);
    EXPECT_EQ(c->draft, "");
    EXPECT_EQ(c->placeholder(), "Message #general");
    EXPECT_EQ(c->readStrategy(), ReadStrategy::axValue);
}

// Once the hint is cut from the front of the value, a raw offset would point 19 units too far
// along. The start is therefore shifted: 27 - 19 = 8, with the length of 8 unchanged.
TEST_F(Describe, ASelectionAfterAStrippedPlaceholderMovesBack) {
    const std::string hint = "Type / for commands";  // 19 units
    const std::string text = hint + "what is the best way";
    // "the best" at 27 in the raw value, at 8 in the stripped one.
    auto c = describe(desktop.addTextField(window, {.text = text, .selection = Range16{27, 8}, .placeholder = hint}), chat);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isSelection());
    EXPECT_EQ(c->draft, "the best");
    EXPECT_EQ(c->selectedRange, (Range16{8, 8}));
    EXPECT_FALSE(c->isEmpty);
    // A selection that starts inside the placeholder stops at 0.
    c = describe(desktop.addTextField(window, {.text = text, .selection = Range16{5, 20}, .placeholder = hint}), chat);
    ASSERT_TRUE(c);
    // 5 - 19 would be negative, so the start is held at 0; the length of 20 is carried over as it
    // was.
    EXPECT_EQ(c->selectedRange, (Range16{0, 20}));
}

// A selection this small is taken as a stray one rather than as the text to work on. Length is
// judged after trimming: the second range covers four units but leaves just "x".
TEST_F(Describe, AShortSelectionDescribesTheWholeField) {
    for (Range16 r : {Range16{0, 2}, Range16{2, 4}}) {  // "he", "  x " (one character once trimmed)
        auto c = describe(desktop.addTextField(window, {.text = "he  x there", .selection = r}), chat);
        ASSERT_TRUE(c);
        EXPECT_FALSE(c->isSelection());
        EXPECT_EQ(c->draft, "he  x there");
        EXPECT_TRUE(c->softLineBreaks);
    }
}

TEST_F(Describe, TextKeptInChildElements) {
    // Imitates an editor whose own value is a blank while the real text, hint included, sits in
    // static text children.
    auto group = [&](std::vector<std::string> texts) {
        const auto g = desktop.addElement(window, {.role = "AXGroup",
                                                   .attributes = {{"AXValue", " "}, {"AXPlaceholderValue", "Type a message"}},
                                                   .settable = {"AXValue"}});
        for (auto& t : texts) desktop.addElement(g, {.role = "AXStaticText", .attributes = {{"AXValue", t}}});
        return g;
    };
    // The only child text equals the placeholder, so it counts as no text at all: the strategy
    // stays axValue and the clipboard is not preferred.
    auto c = describe(group({"Type a message"}), chat);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isEmpty);
    EXPECT_EQ(c->readStrategy(), ReadStrategy::axValue);
    EXPECT_FALSE(c->preferClipboard);

    // The line break is a child of its own and must yield exactly one newline in the draft. Since
    // the text came from the children and not from the field's value, the clipboard is preferred
    // for this field.
    c = describe(group({"first line", "\n", "second line"}), chat);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->draft, "first line\nsecond line");
    EXPECT_EQ(c->readStrategy(), ReadStrategy::descendantText);
    EXPECT_TRUE(c->preferClipboard);
    EXPECT_EQ(c->originalFullValue, "first line\nsecond line");
}

// The same words appear twice in the tree, once as the paragraph's value and once split over its
// runs. The draft must hold them once, with no break around "weekly" and one newline between the
// two paragraphs.
TEST_F(Describe, ARichFieldIsReadFromItsParagraphsWithTheirRunsJoined) {
    // Chromium's editable division: one object character per paragraph, the bold word a run of
    // its own under the paragraph.
    const auto field = desktop.addElement(window, {.role = "AXGroup", .attributes = {{"AXValue", "\uFFFC\uFFFC"}},
                                                   .settable = {"AXValue"}});
    const std::vector<std::vector<std::string>> paragraphs = {
        {"can we move the ", "weekly", " sync to thursday afternoon instead"}, {"ana"}};
    for (const auto& runs : paragraphs) {
        std::string text;
        for (const auto& r : runs) text += r;
        const auto p = desktop.addElement(field, {.role = "AXTextField", .attributes = {{"AXValue", text}}});
        for (const auto& r : runs) desktop.addElement(p, {.role = "AXStaticText", .attributes = {{"AXValue", r}}});
    }
    auto c = describe(field, chat);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->draft, "can we move the weekly sync to thursday afternoon instead\nana");
    EXPECT_EQ(c->readStrategy(), ReadStrategy::descendantText);
    EXPECT_FALSE(c->unreadable);
}

// The field has a readable value, so nothing about the field itself calls for the clipboard here.
TEST_F(Describe, TheEnvironmentCanForceTheClipboard) {
    testing::ScopedEnv force("GW_FORCE_CLIPBOARD", "");
    auto c = describe(desktop.addTextField(window, {.text = "hello"}), chat);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->preferClipboard);
}

// Each row gives a mail body and how it must be divided. Only the part above the quote or
// signature becomes the draft; the whole body is still kept in originalFullValue.
TEST_F(Describe, MailReplies) {
    const std::string quote = "On Mon, 1 Sep 2026 at 10:14, Ana Lima <ana@example.com> wrote:\n> Shall we meet?\n> Ana";
    struct Case {
        const char* name;
        std::string text;
        bool forceClipboard;
        std::string draft;
        std::string quoted;
        bool pasteOnly;
        std::string logLine;
    };
    // Logged counts are UTF-16 units: "Ok 👍 see you" is 12 characters, but the emoji takes two
    // units, giving 13. With the clipboard forced, the signature stays in the draft along with one
    // line break: 7 + 1 + 2 + 1 + 5 + 1 = 17.
    const Case cases[] = {
        {"split at the quote", "Ok 👍 see you\n\n" + quote, false, "Ok 👍 see you", quote, true,
         "  mail reply: 13 chars written, 85 chars of quoted thread below"},
        {"a signature above the quote wins", "Thanks!\n--\nBruno\n\n" + quote, false, "Thanks!", quote, true,
         "  email: 7 chars written, a signature below kept as it is"},
        {"a forced clipboard splits at quotes only and never pastes", "Thanks!\n--\nBruno\n\n" + quote, true,
         "Thanks!\n--\nBruno\n", quote, false, "  mail reply: 17 chars written, "},
        {"a signature without a quote", "Thanks!\n--\nBruno", false, "Thanks!", "", true, "  email: 7 chars"},
        {"no reply", "Just a note", false, "Just a note", "", false, ""},
    };
    for (const auto& c : cases) {
        auto composer = describe(desktop.addTextField(window, {.text = c.text}),
                                 testProfile("com.apple.mail", RewriteMode::email, c.forceClipboard));
        ASSERT_TRUE(composer) << c.name;
        EXPECT_EQ(composer->draft, c.draft) << c.name;
        EXPECT_EQ(composer->quotedThread, c.quoted) << c.name;
        EXPECT_EQ(composer->pasteOnly(), c.pasteOnly) << c.name;
        // The expectation is keyed on the row's name, so renaming "no reply" breaks the check. A
        // signature alone is enough to make the draft a fragment.
        EXPECT_EQ(composer->isReplyFragment(), std::string(c.name) != "no reply") << c.name;
        if (c.pasteOnly) {
            // The range to paste over starts at 0 and ends where the draft does, {0, 13} in the
            // first row, so the signature and the quoted thread lie outside it.
            EXPECT_EQ(composer->selectedRange, (Range16{0, text::utf16Length(c.draft)})) << c.name;
        } else {
            EXPECT_EQ(composer->selectedRange, std::nullopt) << c.name;
        }
        // The quote header says "Ana Lima"; just the first name is kept.
        if (!c.quoted.empty()) { EXPECT_EQ(composer->correspondent, "Ana") << c.name; }
        EXPECT_TRUE(logged(c.logLine)) << c.name;
        EXPECT_EQ(composer->originalFullValue, c.text) << c.name;
    }
}

// Reading formats of a whole message takes three keys: select all, copy, then a plain right arrow.
// The arrow must carry no modifier, as it is there to drop the selection; left selected, the
// message would be replaced by the user's next keystroke.
TEST_F(Describe, TheRichChatPathCopiesTheWholeMessageAndPutsTheClipboardBack) {
    userCopied("the user's own clipboard");
    // copyFlavours decides what a copy from this field puts on the pasteboard, here HTML alone.
    const ElementId field = desktop.addTextField(
        window, {.text = "hi there", .copyFlavours = [](const std::string&) {
                     return PasteboardItem{{std::string(PasteboardType::html), bytes("<p><b>hi</b> there</p>")}};
                 }});
    auto c = describe(field, testProfile(kSlack, RewriteMode::chat), true);
    ASSERT_TRUE(c);
    EXPECT_EQ(keysSent(), (std::vector<std::uint16_t>{KeyCode::a, KeyCode::c, KeyCode::right}));
    EXPECT_TRUE(desktop.keyLog()[0].flags & KeyFlag::command);
    EXPECT_FALSE(desktop.keyLog()[2].flags & KeyFlag::modifiers);
    EXPECT_EQ(c->formattedDraft, "**hi** there");
    EXPECT_EQ(c->originalHTML, "<p><b>hi</b> there</p>");
    EXPECT_TRUE(c->preferClipboard);
    EXPECT_TRUE(logged("  the message carries formatting: 12 chars of Markdown"));
    EXPECT_NE(Trail::text().find("sent ⌘A from ComposerLocator.cpp:"), std::string::npos);
    // The caret ends after the last of the 8 units with nothing selected.
    EXPECT_EQ(desktop.selection(field), (Range16{8, 0}));
    // The clipboard is checked only after simulated time has passed, because putting it back is
    // not expected to be immediate.
    env.advance(Seconds(1));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

// The HTML is a bare paragraph, so the bold is known only from the delta in the custom data. The
// delta's closing newline must not reach the Markdown: "**hi**" is 6 characters.
TEST_F(Describe, SlackFormattingFromTheQuillDeltaWhenTheHtmlSaysNothing) {
    userCopied("mine");
    const ChromiumCustomData::Table custom{{"slack/texty", R"({"ops":[{"insert":"hi","attributes":{"bold":true}},{"insert":"\n"}]})"}};
    const ElementId field = desktop.addTextField(window, {.text = "hi", .copyFlavours = [&](const std::string&) {
        return PasteboardItem{{std::string(PasteboardType::html), bytes("<p>hi</p>")},
                              {std::string(PasteboardType::webCustomData), ChromiumCustomData::encode(custom)}};
    }});
    auto c = describe(field, testProfile(kSlack, RewriteMode::chat), true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->formattedDraft, "**hi**");
    EXPECT_EQ(c->style, Formatting::Style{});
    EXPECT_EQ(c->customClipboardType, "slack/texty");
    // HTML that added no formatting is not kept as the original; the custom type is recorded
    // instead.
    EXPECT_EQ(c->originalHTML, std::nullopt);
    EXPECT_TRUE(logged("  the message carries Slack formatting: 6 chars of Markdown"));
    env.advance(Seconds(1));
    EXPECT_EQ(clipboard(), "mine");
}

// Three reasons to leave the keyboard alone: nothing to format, a draft that is only part of the
// field, so that select all would take in the quote too, and a caller that asked for no formats.
// The key log is never cleared, so the one check at the end covers all three.
TEST_F(Describe, NoKeysForABlankOrSplitSlackMessageOrAProbe) {
    auto c = describe(desktop.addTextField(window, {.text = "   "}), testProfile(kSlack, RewriteMode::chat), true);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isEmpty);
    c = describe(desktop.addTextField(window, {.text = "Sure\n\nOn Mon, Ana <a@b.c> wrote:\n> hi"}),
                 testProfile(kSlack, RewriteMode::email), true);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isReplyFragment());
    c = describe(desktop.addTextField(window, {.text = "a probe never copies"}), testProfile(kSlack, RewriteMode::chat), false);
    ASSERT_TRUE(c);
    EXPECT_TRUE(desktop.keyLog().empty());
}

// The user's selection is already what should be copied, so a single copy key is expected. Select
// all would widen it and the arrow would lose it.
TEST_F(Describe, ASelectionInAChatFieldReadsItsFormats) {
    userCopied("mine");
    const ElementId field = desktop.addTextField(
        window, {.text = "say hello there", .selection = Range16{4, 11}, .copyFlavours = [](const std::string& s) {
                     return PasteboardItem{{std::string(PasteboardType::html), bytes("<i>" + s + "</i>")}};
                 }});
    auto c = describe(field, chat, true);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isSelection());
    EXPECT_EQ(c->formattedDraft, "*hello there*");
    EXPECT_TRUE(logged("  the selection carries formatting: "));
    EXPECT_EQ(keysSent(), std::vector<std::uint16_t>{KeyCode::c});
    env.advance(Seconds(1));
    EXPECT_EQ(clipboard(), "mine");
}

// The sensitive marker may be in the role or the subrole, and both must be refused. The second
// field has all 8 units selected, so its refusal cannot be put down to a missing selection.
TEST_F(Describe, SensitiveFieldsGiveNoComposer) {
    EXPECT_FALSE(describe(desktop.addTextField(window, {.role = "AXSecureTextField", .text = "hunter22"}), chat));
    desktop.focus(desktop.addTextField(window, {.subrole = "AXSecureTextField", .text = "hunter22", .selection = Range16{0, 8}}));
    EXPECT_FALSE(ComposerLocator::selectionComposer(kApp, true));
    EXPECT_TRUE(logged("  selection path: the focused field is a sensitive field — not read"));
}

// Walks through the refusals in order, each with its own log line, before the one case that
// succeeds.
TEST_F(Describe, TheSelectionPath) {
    EXPECT_FALSE(ComposerLocator::selectionComposer(kApp, true));
    EXPECT_TRUE(logged("  selection path: no focused element reported"));
    desktop.focus(desktop.addElement(window, {.role = "AXGroup"}));
    EXPECT_FALSE(ComposerLocator::selectionComposer(kApp, true));
    EXPECT_TRUE(logged("  selection path: focused AXGroup exposes no AXSelectedText"));
    // Start 7 and length 3 select "a" and two spaces, one character once trimmed, which is treated
    // as no selection.
    const ElementId field = desktop.addTextField(window, {.text = "$ ls -la  ", .selection = Range16{7, 3}});
    desktop.focus(field);
    EXPECT_FALSE(ComposerLocator::selectionComposer(kApp, true));
    EXPECT_TRUE(logged("  selection path: nothing selected"));
    // Only the selection changes, to the 6 units of "ls -la"; the field keeps its focus from
    // above.
    desktop.setText(field, "$ ls -la  ", Range16{2, 6});
    auto c = ComposerLocator::selectionComposer(kApp, true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->draft, "ls -la");
    EXPECT_TRUE(c->isSelection() && c->isTerminal() && c->preferClipboard);
    EXPECT_FALSE(c->wantsRichText);
    EXPECT_EQ(c->placeholder(), std::nullopt);
    EXPECT_EQ(c->originalFullValue, "$ ls -la  ");
    EXPECT_TRUE(std::dynamic_pointer_cast<AXRef>(c->ref()));
}

// Compares the diagnostic strings exactly, so a change in wording or spacing fails here.
TEST_F(Describe, Diagnostics) {
    // Uses the app's real profile rather than a test one, so editing its hint list changes the web
    // area's expected string below.
    const AppProfile p = AppProfiles::profile("com.tinyspeck.slackmacgap");
    auto explain = [&](FixtureDesktop::ElementSpec spec) { return ComposerLocator::explain(handle(desktop.addElement(window, spec)), p); };
    EXPECT_EQ(explain({.role = "AXTextArea"}), "AXTextArea: accepted (editable role)");
    EXPECT_EQ(explain({.role = "AXButton"}), "AXButton: rejected (role not a candidate)");
    EXPECT_EQ(explain({.role = "AXGroup", .settable = {"AXValue"}}), "AXGroup: rejected (settable=true stringValue=false)");
    // The description is lowercased before matching. "message to" does not occur in "message ana",
    // but "message " does, so the second hint is the one that matches.
    EXPECT_EQ(explain({.role = "AXWebArea", .attributes = {{"AXValue", ""}, {"AXDescription", "Message Ana"}}, .settable = {"AXValue"}}),
              "AXWebArea: hint=\"message ana\" matched=message  hints=[\"message to\", \"message \", \"reply\"]");
    // explain() works on a handle and moves no focus, so after all those elements nothing is
    // focused yet.
    EXPECT_EQ(ComposerLocator::focusedDescription(kApp).role, "none");
    desktop.focus(desktop.addTextField(window, {.text = "", .placeholder = "Reply…"}));
    const auto d = ComposerLocator::focusedDescription(kApp);
    EXPECT_EQ(d.role, "AXTextArea");
    EXPECT_EQ(d.placeholder, "Reply…");
}

}  // namespace
}  // namespace scrivlet
