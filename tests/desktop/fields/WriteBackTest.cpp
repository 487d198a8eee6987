// The write-back on the fixture desktop: the whole field, a selection and a reply's top, a
// terminal program's input line, and the undo, with the field behaviours each path defends
// against. Every case runs on the fixture clock.
#include <gtest/gtest.h>

#include <atomic>

#include "core/foundation/Log.h"
#include "core/formats/Formatting.h"
#include "core/formats/QuillDelta.h"
#include "core/formats/RichText.h"
#include "core/formats/WebCustomData.h"
#include "core/formats/WriteResults.h"
#include "core/text/Strings.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/fields/WriteTransaction.h"
#include "FieldTestSupport.h"
#include "platform/Keys.h"
#include "platform/Pasteboard.h"
#include "platform/PracticeField.h"
#include "platform/ThreadStarter.h"
#include "tools/cases/EditsPathCases.h"
#include "tools/cases/RegisterCases.h"
#include "tools/cases/ReplyCases.h"

namespace scrivlet {
namespace {

using namespace platform;
using testing::failure;
using fixture::ElementId;
using fixture::FixtureDesktop;

constexpr std::int32_t kMail = 101;
constexpr std::int32_t kOther = 202;
constexpr std::int32_t kTerm = 303;
const WriteTarget kMailTarget{kMail, "Mail"};
const WriteTarget kTermTarget{kTerm, "Terminal"};

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

class WriteBack : public testing::FieldTest {
protected:
    WriteBack() {
        desktop.addApp({kMail, "com.apple.mail", "Mail"});
        desktop.addApp({kOther, "com.example.other", "Other"});
        window = desktop.addWindow(kMail, {.title = "New Message"});
        desktop.setFrontmost(kMail);
        userCopied("the user's own clipboard");
    }
    ~WriteBack() override {
        TextWriter::setStagedHTML(std::nullopt);
        TextWriter::setStagedCustom(std::nullopt);
    }

    ElementId field(FixtureDesktop::TextFieldSpec spec) {
        const ElementId id = desktop.addTextField(window, spec);
        desktop.focus(id);
        return id;
    }
    Composer composer(ElementId id, std::string draft, std::optional<std::string> placeholder = std::nullopt) {
        Composer c(std::make_shared<AXRef>(handle(id)), "AXTextArea", std::move(placeholder));
        c.draft = draft;
        c.originalFullValue = draft;
        return c;
    }
    // A field whose second sentence is selected, and the composer of that selection.
    Composer noteSelection(ElementId& f) {
        f = field({.text = "intro. note: ship friday", .selection = Range16{7, 17}});
        auto c = composer(f, "note: ship friday");
        c.become(FieldKind::valueSelection);
        c.originalFullValue = "intro. note: ship friday";
        c.selectedRange = Range16{7, 17};
        return c;
    }
    void userCopied(std::string_view text) {
        auto board = Pasteboard::current();
        board->clear();
        board->setString(PasteboardType::plainText, text);
    }
    std::string clipboard() { return Pasteboard::current()->string(PasteboardType::plainText).value_or("<none>"); }
    // The keys that reached an application other than `pid`.
    std::size_t keysElsewhere(std::int32_t pid) const {
        std::size_t n = 0;
        for (const auto& k : desktop.keyLog())
            if (k.pid != pid) ++n;
        return n;
    }
    std::size_t presses(std::uint16_t code, std::uint64_t flags = 0) const {
        std::size_t n = 0;
        for (const auto& k : desktop.keyLog())
            if (k.keyCode == code && k.flags == flags) ++n;
        return n;
    }
    // After a failure: no key reached another application, and once every restore is due the
    // pasteboard holds the user's own items again.
    void expectUserStateBack() {
        EXPECT_EQ(keysElsewhere(kMail), 0u);
        env.advance(Seconds(30));
        EXPECT_EQ(clipboard(), "the user's own clipboard");
    }

    ElementId window = 0;
};

const std::string kRejected = WriteFailure::rejected().errorDescription();

// --- the whole field -------------------------------------------------------------------------

TEST_F(WriteBack, PlainValueFieldIsWrittenByOneValueSetWithTheClipboardUntouched) {
    const auto f = field({.text = "hello wrld"});
    const auto count = desktop.pasteboardChangeCount();
    const auto result = TextWriter::replaceWholeField("Hello, world.", composer(f, "hello wrld"), std::nullopt, kMailTarget);
    EXPECT_EQ(result.strategy, TextWriter::Strategy::axValue);
    EXPECT_EQ(desktop.text(f), "Hello, world.");
    EXPECT_TRUE(desktop.keyLog().empty());
    EXPECT_EQ(desktop.pasteboardChangeCount(), count);
}

TEST_F(WriteBack, DraftWithAHandleIsWrittenByWordEdits) {
    const std::string draft = "ping @bruno about the launch";
    const auto f = field({.text = draft});
    const auto result = TextWriter::replaceWholeField("Ping @bruno about the launch today.", composer(f, draft), draft, kMailTarget);
    EXPECT_EQ(result.strategy, TextWriter::Strategy::clipboard);
    EXPECT_EQ(desktop.text(f), "Ping @bruno about the launch today.");
    EXPECT_TRUE(logged("  wrote 2 edit(s), leaving every unchanged span alone"));
    EXPECT_EQ(presses(KeyCode::a, KeyFlag::command), 0u);
    env.advance(Seconds(0.4));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

TEST_F(WriteBack, EditsPastTheCapOrAcrossALineBreakWriteTheFieldWhole) {
    const struct {
        std::string draft, rewrite, line;
    } cases[] = {
        {"@ana a b c d e f g h i j k l m", "@ana A B C D E F G H I J K L M",
         "  13 edits is past the cap of 12 — writing the field whole"},
        {"@ana one two", "@ana one\ntwo", "  an edit spans a line break — writing the field whole"},
    };
    for (const auto& c : cases) {
        const auto f = field({.text = c.draft});
        const auto result = TextWriter::replaceWholeField(c.rewrite, composer(f, c.draft), c.draft, kMailTarget);
        EXPECT_EQ(result.strategy, TextWriter::Strategy::axValue) << c.line;
        EXPECT_EQ(desktop.text(f), c.rewrite);
        EXPECT_TRUE(logged(c.line)) << c.line;
    }
}

TEST_F(WriteBack, FieldRejectingPartialSelectionsIsWrittenWhole) {
    const std::string draft = "ping @bruno about it";
    const auto f = field({.text = draft, .behaviour = {.rejectsPartialSelection = true}});
    TextWriter::replaceWholeField("Ping @bruno about it.", composer(f, draft), draft, kMailTarget);
    EXPECT_EQ(desktop.text(f), "Ping @bruno about it.");
    EXPECT_TRUE(logged("the app would not take a partial selection"));
}

TEST_F(WriteBack, SplitLinkNodesVerifyThroughTheSqueezedForm) {
    const std::string draft = "read the docs";
    const auto f = field({.text = draft, .staticTextChildren = true, .valueSettable = false,
                          .behaviour = {.nodeOfItsOwn = "docs"}});
    auto c = composer(f, draft);
    c.become(FieldKind::blockField);
    const auto result = TextWriter::replaceWholeField("Read the docs.", c, draft, kMailTarget);
    EXPECT_EQ(result.strategy, TextWriter::Strategy::clipboard);
    EXPECT_TRUE(logged("verified ignoring whitespace"));
}

TEST_F(WriteBack, PasteBesideTheDraftIsTakenBack) {
    const std::string draft = "the numbers for march are in the sheet";
    const auto f = field({.text = draft, .behaviour = {.pastesAtEnd = true}});
    auto c = composer(f, draft);
    c.softLineBreaks = true;
    const auto message = failure([&] {
        TextWriter::replaceWholeField("The numbers for March\nare in the sheet.", c, draft, kMailTarget);
    });
    EXPECT_EQ(message, WriteFailure::appendedInsteadOfReplacing().errorDescription());
    EXPECT_EQ(desktop.text(f), draft);
    env.advance(Seconds(0.4));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
    EXPECT_EQ(keysElsewhere(kMail), 0u);
}

// Another program copies between the program's last look at the clipboard and the paste key: the
// application pastes that copy over the draft. The rewrite is pasted once more over it, and the
// copy, the newest, is what the clipboard holds in the end; on a whole field and on a selection.
// A paste the field ignores with nobody copying is not tried again: the draft stays.
TEST_F(WriteBack, ACopyPastedInsteadOfTheRewriteIsPastedOverOnce) {
    const std::string draft = "the numbers for march are in the sheet";
    const std::string rewrite = "The numbers for March are in the sheet.";
    struct Case {
        const char* name;
        bool selection;
        bool copied;  // else the field ignores the paste
    };
    for (const Case& k : {Case{"whole field", false, true}, Case{"selection", true, true},
                          Case{"whole field ignoring the paste", false, false}}) {
        SCOPED_TRACE(k.name);
        userCopied("the user's own clipboard");
        ElementId f = 0;
        std::string before = draft, after = rewrite;
        Composer c = k.selection ? noteSelection(f) : Composer(nullptr, "", std::nullopt);
        if (k.selection) {
            before = "intro. note: ship friday";
            after = "intro. Note: ship on Friday.";
        } else {
            f = field({.text = draft, .behaviour = {.ignoresPaste = !k.copied}});
            c = composer(f, draft);
            c.preferClipboard = true;
        }
        // Right before the paste key (after the select-all on a whole field).
        if (k.copied) desktop.beforeOwnKey(k.selection ? 1 : 2, [&] { userCopied("NEW COPY"); });
        const auto logSoFar = log().size();
        const auto message = failure([&] {
            if (k.selection) TextWriter::replaceSelection("Note: ship on Friday.", c, kMailTarget);
            else TextWriter::replaceWholeField(rewrite, c, draft, kMailTarget);
        });
        EXPECT_EQ(message, k.copied ? "" : kRejected);
        EXPECT_EQ(desktop.text(f), k.copied ? after : before);
        EXPECT_EQ(log().find("pasting the rewrite once more over what it pasted", logSoFar) != std::string::npos, k.copied);
        env.advance(Seconds(30));
        EXPECT_EQ(clipboard(), k.copied ? "NEW COPY" : "the user's own clipboard");
        EXPECT_FALSE(ClipboardScope::hasPending());
    }
}

TEST_F(WriteBack, BlockEditorKeepingTheDraftAfterDeleteEndsWithoutPasting) {
    const std::string draft = "first part of the draft";
    const auto f = field({.text = draft, .behaviour = {.keepsTextOnDelete = true, .reportsNoSelection = true}});
    auto c = composer(f, draft);
    c.preferClipboard = true;
    c.blockEditor = true;
    const auto message = failure([&] { TextWriter::replaceWholeField("First part\nof the draft.", c, draft, kMailTarget); });
    EXPECT_EQ(message, WriteFailure::selectionLost().errorDescription());
    EXPECT_TRUE(logged("  block editor: clearing unverified, will check the outcome"));
    EXPECT_TRUE(logged("  ✗ the delete did not remove the draft — restoring, not pasting"));
    EXPECT_EQ(desktop.text(f), draft);
    EXPECT_EQ(presses(KeyCode::v, KeyFlag::command), 1u);  // only the undo's
    expectUserStateBack();
}

TEST_F(WriteBack, FieldSettingItsValueLateIsPasted) {
    const std::string draft = "hello wrld";
    const auto f = field({.text = draft, .behaviour = {.valueSetDelay = Seconds(2)}});
    const auto result = TextWriter::replaceWholeField("Hello, world.", composer(f, draft), draft, kMailTarget);
    EXPECT_EQ(result.strategy, TextWriter::Strategy::clipboard);
    EXPECT_EQ(desktop.text(f), "Hello, world.");
}

// A field that prefers the clipboard is pasted into as soon as it reports its whole text
// selected; one that reports no selection is given the full settle; one that still tells an empty
// selection (a loaded browser that has not handled the key) is waited for up to 3 s, and one that
// has not selected the text by then is not pasted into at all.
TEST_F(WriteBack, PasteFollowsTheSelectAllAsSoonAsTheFieldReportsItWhole) {
    struct Row {
        const char* name;
        FixtureDesktop::FieldBehaviour behaviour;
        double atLeast, atMost;  // seconds from ⌘A to ⌘V
        bool pastes = true;
    };
    const Row rows[] = {
        {"reports its selection at once", {}, 0, 0.001},
        {"reports it 60 ms late", {.selectAllDelay = Seconds(0.06)}, 0.06, 0.08},
        {"reports none", {.reportsNoSelection = true}, 0.25, 0.26},
        {"selects only after the settle", {.selectAllDelay = Seconds(0.4)}, 0.4, 0.46},
        {"selects only after 3 s", {.selectAllDelay = Seconds(3.2)}, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string draft = "see you at noon";
        const auto f = field({.text = draft, .valueSettable = false, .behaviour = row.behaviour});
        auto c = composer(f, draft);
        c.preferClipboard = true;
        const auto before = desktop.keyLog().size();
        try {
            TextWriter::replaceWholeField("See you at noon.", c, draft, kMailTarget);
        } catch (const TextWriter::WriteException&) {
            // A selection that never covered the draft refuses the paste.
        }
        std::optional<MonoTime> selectAll, paste;
        const auto keys = desktop.keyLog();
        for (auto k = keys.begin() + std::ptrdiff_t(before); k != keys.end(); ++k) {
            if (k->flags != KeyFlag::command) continue;
            if (k->keyCode == KeyCode::a && !selectAll) selectAll = k->at;
            if (k->keyCode == KeyCode::v && !paste) paste = k->at;
        }
        ASSERT_TRUE(selectAll);
        if (!row.pastes) {
            EXPECT_FALSE(paste);
            EXPECT_EQ(desktop.text(f), draft);
            env.advance(Seconds(30));
            continue;
        }
        ASSERT_TRUE(paste);
        const double waited = Seconds(*paste - *selectAll).count();
        EXPECT_GE(waited, row.atLeast);
        EXPECT_LE(waited, row.atMost);
        if (row.atMost < 0.25) EXPECT_EQ(desktop.text(f), "See you at noon.");
        env.advance(Seconds(30));
    }
}

TEST_F(WriteBack, EditorReplacingItsElementWhenTheBlockIsClearedStillGetsThePaste) {
    const std::string draft = "line one\nline two";
    const auto f = field({.text = draft, .behaviour = {.replacesOnClear = true}});
    auto c = composer(f, draft);
    c.preferClipboard = true;
    const auto result = TextWriter::replaceWholeField("Line one.\nLine two.", c, draft, kMailTarget);
    EXPECT_EQ(result.strategy, TextWriter::Strategy::clipboard);
    EXPECT_TRUE(logged("  multi-line rewrite: clearing the block before pasting"));
    EXPECT_TRUE(logged("verified against the focused element"));
}

// --- faults of the whole field ---------------------------------------------------------------

TEST_F(WriteBack, TextTypedWhileTheRewriteStreamedIsNotWrittenOver) {
    const auto f = field({.text = "hello wrld and a new line"});
    auto c = composer(f, "hello wrld");
    const auto message = failure([&] { TextWriter::replaceWholeField("Hello, world.", c, "hello wrld", kMailTarget); });
    EXPECT_EQ(message, WriteFailure::fieldChanged().errorDescription());
    EXPECT_EQ(desktop.text(f), "hello wrld and a new line");
    EXPECT_EQ(clipboard(), "Hello, world.");
    EXPECT_TRUE(desktop.keyLog().empty());
}

TEST_F(WriteBack, FieldReportingItsPlaceholderBeforeItsValueIsWritten) {
    const auto f = field({.text = "Type / for commandswhat is the best way"});
    auto c = composer(f, "what is the best way", "Type / for commands");
    TextWriter::replaceWholeField("What is the best way?", c, c.draft, kMailTarget);
    EXPECT_EQ(desktop.text(f), "What is the best way?");
}

TEST_F(WriteBack, FocusMovedToAnotherFieldOfTheSameAppIsNotTyped) {
    const std::string draft = "see you at noon";
    const auto f = field({.text = draft, .valueSettable = false});
    const auto other = field({.text = "Subject: lunch"});
    desktop.focus(other);
    const auto message = failure([&] { TextWriter::replaceWholeField("See you at noon.", composer(f, draft), draft, kMailTarget); });
    EXPECT_EQ(message, WriteFailure::selectionMoved().errorDescription());
    EXPECT_EQ(desktop.text(other), "Subject: lunch");
    EXPECT_EQ(desktop.text(f), draft);
    EXPECT_TRUE(desktop.keyLog().empty());
    EXPECT_EQ(clipboard(), "See you at noon.");
}

TEST_F(WriteBack, EditorReplacingItsElementStillGetsThePaste) {
    const std::string draft = "first line of it";
    const auto f = field({.text = draft, .valueSettable = false, .behaviour = {.replacesOnPaste = true}});
    const auto result = TextWriter::replaceWholeField("First line\nof it.", composer(f, draft), draft, kMailTarget);
    EXPECT_EQ(result.strategy, TextWriter::Strategy::clipboard);
    EXPECT_TRUE(logged("verified against the focused element"));
}

TEST_F(WriteBack, PasteThatDoesNothingUnderAKeptGreetingDoesNotCountAsLanded) {
    const std::string draft = "Hi Ana,\nthanks for the notes";
    const auto f = field({.text = draft, .valueSettable = false, .behaviour = {.ignoresPaste = true}});
    const auto message = failure([&] {
        TextWriter::replaceWholeField("Hi Ana,\n\nThanks for the notes.", composer(f, draft), draft, kMailTarget);
    });
    EXPECT_EQ(message, kRejected);
    EXPECT_EQ(desktop.text(f), draft);
    expectUserStateBack();
}

TEST_F(WriteBack, ChangeOfCapitalsAndMarksOnlyStillCountsAsLanded) {
    const std::string draft = "note: ship friday";
    const auto f = field({.text = draft, .valueSettable = false});
    const auto result = TextWriter::replaceWholeField("**Note:** ship Friday", composer(f, draft), draft, kMailTarget);
    EXPECT_EQ(result.strategy, TextWriter::Strategy::clipboard);
    EXPECT_EQ(desktop.text(f), "**Note:** ship Friday");
}

// A rewrite of capitals alone has the draft's needle: a paste that did nothing, in an application
// too busy to answer every read, is not taken for one that landed.
TEST_F(WriteBack, AnUnansweredReadAfterAPasteThatDidNothingIsNoLanding) {
    const std::string draft = "note: ship friday";
    const auto f = field({.text = draft, .valueSettable = false,
                          .behaviour = {.ignoresPaste = true, .flickersAfterPaste = true}});
    const auto message = failure([&] { TextWriter::replaceWholeField("Note: Ship Friday", composer(f, draft), draft, kMailTarget); });
    EXPECT_EQ(message, kRejected);
    EXPECT_EQ(desktop.text(f), draft);
}

TEST_F(WriteBack, DeleteThatRemovedTheDraftAndAPasteThatNeverLandedPutTheDraftBack) {
    const std::string draft = "line one\nline two";
    const auto f = field({.text = draft, .behaviour = {.ignoresPaste = true}});
    auto c = composer(f, draft);
    c.preferClipboard = true;
    const auto message = failure([&] { TextWriter::replaceWholeField("Line one.\nLine two.", c, draft, kMailTarget); });
    EXPECT_EQ(message, kRejected);
    // The undo's paste is ignored too, so the draft waits on the clipboard for the user.
    EXPECT_TRUE(logged("  ✗ undo could not restore the draft — it is still on the clipboard"));
    EXPECT_EQ(clipboard(), draft);
    env.advance(Seconds(30));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

TEST_F(WriteBack, FieldThatCannotBeReadAfterTheFailedPasteGetsNoFurtherKey) {
    const std::string draft = "line one\nline two";
    const auto f = field({.text = draft, .behaviour = {.ignoresPaste = true, .unreadableAfterPaste = true}});
    auto c = composer(f, draft);
    c.preferClipboard = true;
    const auto message = failure([&] { TextWriter::replaceWholeField("Line one.\nLine two.", c, draft, kMailTarget); });
    EXPECT_EQ(message, kRejected);
    EXPECT_TRUE(logged("  ✗ the field cannot be read after the paste — the draft is on the clipboard"));
    const auto log = desktop.keyLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().keyCode, KeyCode::v);
    EXPECT_EQ(clipboard(), draft);
    expectUserStateBack();
}

TEST_F(WriteBack, FrontmostChangeAfterTheClearingDeletePutsTheDraftBack) {
    const std::string draft = "line one\nline two";
    const auto f = field({.text = draft});
    auto c = composer(f, draft);
    c.preferClipboard = true;
    desktop.afterOwnKeys(2, [&] { desktop.setFrontmost(kOther); });  // after ⌘A and the clearing Delete, before ⌘V
    const auto message = failure([&] { TextWriter::replaceWholeField("Line one.\nLine two.", c, draft, kMailTarget); });
    EXPECT_EQ(message, WriteFailure::appChanged("Mail").errorDescription());
    EXPECT_TRUE(logged("  multi-line rewrite: clearing the block before pasting"));
    // The undo cannot type into a field the user left, so the draft waits on the clipboard.
    EXPECT_TRUE(logged("  ✗ the draft was cleared before Mail left the front — it is on the clipboard"));
    EXPECT_EQ(clipboard(), draft);
    EXPECT_EQ(keysElsewhere(kMail), 0u);
    env.advance(Seconds(30));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

// Another application's window takes the keyboard a moment before the desktop names it the front
// one: the field's application first says nothing of it has the focus. The user left it, and is
// told so, with their clipboard back; not that they clicked elsewhere in it.
TEST_F(WriteBack, AnApplicationThatLosesTheFocusJustBeforeAnotherIsNamedInFrontWasLeft) {
    const std::string draft = "line one\nline two";
    const auto f = field({.text = draft});
    auto c = composer(f, draft);
    c.preferClipboard = true;
    desktop.afterOwnKeys(1, [&] {  // after the select-all, before the clearing Delete
        desktop.clearFocus(kMail);
        desktop.setFrontmostAt(desktop.elapsed() + Seconds(0.06), kOther);
    });
    const auto message = failure([&] { TextWriter::replaceWholeField("Line one.\nLine two.", c, draft, kMailTarget); });
    EXPECT_EQ(message, WriteFailure::appChanged("Mail").errorDescription());
    EXPECT_EQ(keysElsewhere(kMail), 0u);
    EXPECT_EQ(desktop.text(f), draft);
    env.advance(Seconds(30));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

// The user leaves the application between the write's last look at the front and its key, with
// the rewrite staged on the clipboard: the key is refused, and "nothing was changed" holds for the
// clipboard too.
TEST_F(WriteBack, AKeyRefusedAfterTheRewriteWasStagedPutsTheUsersClipboardBack) {
    const auto f = field({.text = "see you at noon"});
    TextWriter::WriteTransaction tx(kMailTarget, handle(f), ReadStrategy::axValue);
    ClipboardScope scope;
    scope.stash();
    ClipboardScope::write({{{std::string(PasteboardType::plainText), Bytes{'S', 'e', 'e'}}}});
    desktop.setFrontmost(kOther);
    const auto message = failure([&] { tx.key(TextWriter::WriteTransaction::Step::selectAll, Keys::Code::a, {.command = true}); });
    EXPECT_EQ(message, WriteFailure::appChanged("Mail").errorDescription());
    EXPECT_TRUE(desktop.keyLog().empty());
    env.advance(Seconds(0.2));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
    EXPECT_FALSE(ClipboardScope::hasPending());
}

// Another application, or another window of the same one, comes forward between two of the
// program's steps: no key of the write or of the undo reaches it.
struct FrontChange {
    const char* name;
    bool undo;                  // the whole-value undo instead of the whole-field write
    bool preferClipboard;
    std::string draft;
    FixtureDesktop::FieldBehaviour behaviour;
    std::optional<int> afterKeys;  // after this many of the program's keys; else 0.01 s into the write
    bool otherWindow;              // another window of Mail takes the focus, else another application
};

class WriteBackFrontChange : public WriteBack, public ::testing::WithParamInterface<FrontChange> {};

TEST_P(WriteBackFrontChange, NoKeyReachesWhatCameForward) {
    const auto& c = GetParam();
    const std::string rewrite = c.draft == "line one\nline two" ? "Line one.\nLine two." : "See you at noon.";
    const auto f = field({.text = c.undo ? rewrite : c.draft, .valueSettable = false, .behaviour = c.behaviour});
    const auto elsewhere = desktop.addTextField(desktop.addWindow(kMail, {.title = "Draft 2"}), {.text = "another message"});
    const auto other = desktop.addTextField(desktop.addWindow(kOther, {.title = "Notes"}), {.text = "other app's notes"});
    desktop.focus(other);
    auto comeForward = [&] {
        if (c.otherWindow) desktop.focus(elsewhere);
        else desktop.setFrontmost(kOther);
    };
    if (c.afterKeys) desktop.afterOwnKeys(*c.afterKeys, comeForward);
    else desktop.setFrontmostAt(Seconds(0.01), kOther);
    auto comp = composer(f, c.draft);
    comp.preferClipboard = c.preferClipboard;
    if (c.undo) {
        EXPECT_EQ(TextWriter::revertReported(c.draft, comp, kMailTarget), TextWriter::Reverted::appLeft);
    } else {
        const auto message = failure([&] { TextWriter::replaceWholeField(rewrite, comp, c.draft, kMailTarget); });
        EXPECT_EQ(message, WriteFailure::appChanged("Mail").errorDescription());
    }
    EXPECT_EQ(keysElsewhere(kMail), 0u);
    EXPECT_EQ(desktop.text(other), "other app's notes");
    EXPECT_EQ(desktop.text(elsewhere), "another message");
    env.advance(Seconds(30));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteBackFrontChange,
    ::testing::Values(
        // The clipboard-preferring field takes its select-all late: the application changes meanwhile.
        FrontChange{"WriteSelectAllWaitBeforePaste", false, true, "see you at noon", {.selectAllDelay = Seconds(0.1)},
                    std::nullopt, false},
        FrontChange{"WriteBetweenSelectAllAndTheClearingDelete", false, true, "line one\nline two", {}, 1, false},
        FrontChange{"WriteAnotherWindowBetweenSelectAllAndPaste", false, false, "see you at noon", {}, 1, true},
        FrontChange{"UndoSettleWaitBeforeSelectAll", true, true, "see you at noon", {.ignoresValueSet = true},
                    std::nullopt, false},
        FrontChange{"UndoBetweenSelectAllAndPaste", true, false, "see you at noon", {.ignoresValueSet = true}, 1, false},
        FrontChange{"UndoAnotherWindowBetweenSelectAllAndPaste", true, false, "see you at noon",
                    {.ignoresValueSet = true}, 1, true}),
    [](const ::testing::TestParamInfo<FrontChange>& info) { return std::string(info.param.name); });

TEST_F(WriteBack, BadInputEndsInAFailureWithNothingTyped) {
    const auto f = field({.text = "some text"});
    Composer noElement(nullptr, "AXTextArea", std::nullopt);
    noElement.draft = "some text";
    EXPECT_EQ(failure([&] { TextWriter::replaceWholeField("Some text.", noElement, std::nullopt, kMailTarget); }), kRejected);
    EXPECT_EQ(failure([&] { TextWriter::replaceWholeField("  ", composer(f, "some text"), std::nullopt, kMailTarget); }),
              kRejected);
    auto pastRange = composer(f, "some");
    pastRange.become(FieldKind::valueSelection);
    pastRange.originalFullValue = "some text";
    pastRange.selectedRange = Range16{40, 4};
    pastRange.mentions = {"@gone"};
    pastRange.mentionRanges = {{0, 5}};
    desktop.setText(f, "some text", Range16{0, 4});
    TextWriter::replaceSelection("Some", pastRange, kMailTarget);
    EXPECT_EQ(desktop.text(f), "Some text");
    // Over the selection alone: one paste, no select-all.
    EXPECT_EQ(presses(KeyCode::v, KeyFlag::command), 1u);
    EXPECT_EQ(presses(KeyCode::a, KeyFlag::command), 0u);
}

// --- a selection and a reply's top -----------------------------------------------------------

TEST_F(WriteBack, LostSelectionThatCannotBeReselectedIsRefused) {
    const auto f = field({.text = "intro. other words now. outro", .selection = Range16{0, 0}});
    auto c = composer(f, "the fix works");
    c.become(FieldKind::valueSelection);
    c.originalFullValue = "intro. the fix works. outro";
    const auto message = failure([&] { TextWriter::replaceSelection("The fix works!", c, kMailTarget); });
    EXPECT_EQ(message, WriteFailure::selectionLost().errorDescription());
    EXPECT_EQ(desktop.text(f), "intro. other words now. outro");
    EXPECT_TRUE(desktop.keyLog().empty());
    env.advance(Seconds(0.1));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

TEST_F(WriteBack, SelectionRewriteChangingOnlyCapitalsAndMarksVerifies) {
    ElementId f = 0;
    const auto c = noteSelection(f);
    const auto result = TextWriter::replaceSelection("**Note:** ship Friday", c, kMailTarget);
    EXPECT_EQ(result.strategy, TextWriter::Strategy::clipboard);
    EXPECT_EQ(desktop.text(f), "intro. **Note:** ship Friday");
}

TEST_F(WriteBack, EditElsewhereBeforeADirectValueIsKept) {
    const auto f = field({.text = "INTRO! the fix works. outro", .selection = Range16{7, 14}});
    auto c = composer(f, "the fix works.");
    c.become(FieldKind::valueSelection);
    c.originalFullValue = "intro. the fix works. outro";
    c.selectedRange = Range16{7, 14};
    TextWriter::replaceSelection("The fix works!", c, kMailTarget);
    EXPECT_EQ(desktop.text(f), "INTRO! The fix works! outro");
}

const std::string kThread = "On 22 Sep 2026, at 10:14, Vicente Duarte <vicente@example.com> wrote:\n"
                            "> Hi Bruno, can we start in October?";

class ReplyTop : public WriteBack {
protected:
    ElementId mailField(const std::string& text, FixtureDesktop::FieldBehaviour behaviour = {}) {
        return field({.text = text, .selection = Range16{0, 0}, .staticTextChildren = true, .behaviour = behaviour});
    }
    Composer reply(ElementId f, const std::string& draft) {
        auto c = composer(f, draft);
        c.originalFullValue = desktop.text(f);
        c.become(FieldKind::mailReply, ReplyRoad::inBlocks);
        c.quotedThread = kThread;
        return c;
    }
};

TEST_F(ReplyTop, TwoParagraphReplyIsSelectedWithTwoPressesAndWritten) {
    const std::string draft = "thanks, that works\n\nsee you then";
    const auto f = mailField(draft + "\n" + kThread);
    TextWriter::replaceReplyTop("Thanks, that works for us.\n\nSee you then.", reply(f, draft), kMailTarget);
    EXPECT_EQ(presses(KeyCode::down, KeyFlag::shift | KeyFlag::option), 2u);
    EXPECT_EQ(desktop.text(f), "Thanks, that works for us.\n\nSee you then.\n" + kThread);
    EXPECT_TRUE(logged("  reply-top write verified: thread untouched"));
}

TEST_F(ReplyTop, CopiedSelectionThatIsNotTheDraftPastesNothing) {
    const std::string draft = "thanks, that works";
    const auto f = mailField("thanks, that works for the team\n" + kThread);
    const auto message = failure([&] { TextWriter::replaceReplyTop("Thanks, that works.", reply(f, draft), kMailTarget); });
    EXPECT_EQ(message, kRejected);
    EXPECT_EQ(presses(KeyCode::left), 1u);
    EXPECT_EQ(presses(KeyCode::v, KeyFlag::command), 0u);
    EXPECT_EQ(desktop.text(f), "thanks, that works for the team\n" + kThread);
    expectUserStateBack();
}

TEST_F(ReplyTop, PasteThatRemovesTheThreadIsTakenBack) {
    const std::string draft = "thanks, that works";
    const auto f = mailField(draft + "\n" + kThread, {.pastesOverAll = true});  // the paste wipes the thread
    auto c = reply(f, draft);
    const auto message = failure([&] { TextWriter::replaceReplyTop("Thanks, that works.", c, kMailTarget); });
    EXPECT_EQ(message, kRejected);
    EXPECT_TRUE(logged("  ✗ reply-top: landed="));
    EXPECT_TRUE(logged("restoring the whole body as plain text"));
    EXPECT_EQ(desktop.text(f), draft + "\n" + kThread);
    expectUserStateBack();
}

// --- the dispatcher --------------------------------------------------------------------------

TEST_F(WriteBack, RichPasteCarriesTheStagedHTMLAndQuillDeltaWhichAreClearedAfterwards) {
    const std::string draft = "can we move the sync to thursday";
    const std::string rewrite = "Can we move **the sync** to Thursday?";
    const auto f = field({.text = draft, .valueSettable = false});
    auto c = composer(f, draft);
    c.style = Formatting::Style{.fontFamily = "Lato", .fontSize = "15px"};
    c.customClipboardType = "slack/texty";

    TextWriter::write(rewrite, c, draft, kMailTarget);
    EXPECT_EQ(desktop.text(f), "Can we move the sync to Thursday?");
    const std::string html = Formatting::html(rewrite, *c.style, false, std::nullopt);
    // The paste's item is on the pasteboard until the user's clipboard comes back.
    std::map<std::string, std::string> pasted;
    for (const auto& item : Pasteboard::current()->items())
        for (const auto& [type, data] : item) pasted[type] = std::string(data.begin(), data.end());
    EXPECT_EQ(pasted[std::string(PasteboardType::html)], html);
    EXPECT_EQ(ChromiumCustomData::decode(platform::Bytes(pasted[std::string(PasteboardType::webCustomData)].begin(),
                                                         pasted[std::string(PasteboardType::webCustomData)].end())),
              (ChromiumCustomData::Table{{"slack/texty", Formatting::quillDelta(rewrite, {})}}));
    EXPECT_TRUE(logged("  clipboard carries the selection's formatting (" + std::to_string(text::graphemeCount(html)) +
                       " chars of HTML, and Slack's own)"));
    EXPECT_FALSE(TextWriter::stagedHTML());
    EXPECT_FALSE(TextWriter::stagedCustom());

    // The inner write throws: both go all the same.
    desktop.setText(f, draft);
    desktop.setFrontmost(kOther);
    EXPECT_EQ(failure([&] { TextWriter::write(rewrite, c, draft, kMailTarget); }),
              TextWriter::WriteError::appChanged("Mail").errorDescription());
    EXPECT_FALSE(TextWriter::stagedHTML());
    EXPECT_FALSE(TextWriter::stagedCustom());
    EXPECT_EQ(desktop.text(f), draft);
}

TEST_F(ReplyTop, AReplyFragmentGoesAboveItsThreadOrIsSplicedInOrIsNotWrittenAtAll) {
    const std::string draft = "thanks, that works";
    const std::string rewrite = "Thanks, that works for us.";
    const std::string notThere = TextWriter::WriteError::bothStrategiesFailed("").errorDescription();
    const struct {
        const char* name;
        ReplyRoad road;
        std::string fragment;  // the draft as the composer holds it
        FixtureDesktop::FieldBehaviour behaviour;
        bool written;
        std::string error;
        std::string log;
    } cases[] = {
        {"above the thread", ReplyRoad::inBlocks, draft, {}, true, "", "  reply-top write verified: thread untouched"},
        {"spliced into the whole body", ReplyRoad::spliced, draft, {}, true, "", ""},
        {"a top that does not verify is never followed by a whole-body write", ReplyRoad::inBlocks, draft,
         {.pastesOverAll = true}, false, kRejected,
         "  \u2717 reply-top write did not verify \u2014 refusing rather than replacing the whole body"},
        {"the fragment is no longer in the field", ReplyRoad::spliced, "thanks, that is fine", {}, false, notThere,
         "  \u2717 reply fragment no longer present in the field \u2014 not writing"},
        {"an empty fragment", ReplyRoad::spliced, "", {}, false, notThere,
         "  \u2717 reply fragment no longer present in the field \u2014 not writing"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string body = draft + "\n" + kThread;
        const auto f = mailField(body, row.behaviour);
        auto c = reply(f, row.fragment);
        c.become(FieldKind::mailReply, row.road);
        const auto keysBefore = desktop.keyLog().size();
        EXPECT_EQ(failure([&] { TextWriter::write(rewrite, c, std::nullopt, kMailTarget); }), row.error);
        EXPECT_EQ(desktop.text(f), row.written ? rewrite + "\n" + kThread : body);
        if (!row.log.empty()) { EXPECT_TRUE(logged(row.log)); }
        if (row.fragment != draft) { EXPECT_EQ(desktop.keyLog().size(), keysBefore); }
    }
}

TEST(WriteChecks, SelectionMatchesAndReplyTopDraftReplaced) {
    for (const auto* rows : {&cases::kLiveSelectionRows, &cases::kReplySelectionRows})
        for (const auto& row : *rows) EXPECT_EQ(TextWriter::selectionMatches(row.selected, row.draft), row.matches) << row.name;
    for (const auto& row : cases::kReplyTopRows)
        EXPECT_EQ(TextWriter::replyTopDraftReplaced(row.now, cases::kReplyDraft, row.rewrite), row.replaced) << row.name;
    EXPECT_FALSE(TextWriter::selectionMatches("", ""));
    EXPECT_FALSE(TextWriter::selectionMatches(" \n", "only on mobile"));
}

TEST(WriteChecks, WhenTheWriterRebuildsFromEdits) {
    for (const auto& c : cases::kEditsPathCases) {
        Composer composer(nullptr, "AXTextArea", std::nullopt);
        composer.draft = std::string(c.draft);
        composer.softLineBreaks = c.chat;
        if (c.link) composer.links = {{std::string(cases::kEditsPathLinkText), std::string(cases::kEditsPathLinkAddress)}};
        EXPECT_EQ(TextWriter::rebuildsFromEdits(composer, composer.draft), c.taken) << c.name;
    }
}

// --- a terminal program's input line ---------------------------------------------------------

TEST(WriteChecks, TerminalPiecesAndImagePlans) {
    using V = std::vector<std::string>;
    EXPECT_EQ(TextWriter::tuiPieces("one two three", 8), (V{"one two ", "three"}));
    EXPECT_EQ(TextWriter::tuiPieces("a\n\nb", 8), (V{"a", "\n\nb"}));
    EXPECT_EQ(TextWriter::tuiPieces("a\n", 8), (V{"a\n"}));
    EXPECT_EQ(TextWriter::tuiPieces("", 8), V{});
    EXPECT_EQ(TextWriter::tuiPieces(repeat("x", 300), 120), (V{repeat("x", 120), repeat("x", 120), repeat("x", 60)}));
    const std::string x = cases::longTerminalText();
    const auto pieces = TextWriter::tuiPieces(x, cases::kTerminalPieceSize);
    std::string joined;
    for (const auto& p : pieces) {
        joined += p;
        std::string bare;
        for (char ch : p)
            if (ch != '\n') bare += ch;
        EXPECT_FALSE(bare.empty());
        EXPECT_LE(bare.size(), 120u);
    }
    EXPECT_EQ(joined, x);

    const auto& images = cases::kImagePlan;
    const auto plan = TextWriter::tuiImagePlan(images.original, images.rewrite, images.mentions);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->old, cases::kImagePlanOld);
    EXPECT_EQ(plan->rewritten, cases::kImagePlanNew);
    EXPECT_FALSE(TextWriter::tuiImagePlan(cases::kNoImage.original, cases::kNoImage.rewrite, cases::kNoImage.mentions));
    EXPECT_FALSE(TextWriter::tuiImagePlan("a [image 1] b [image 2]", "A [image 1] b", {"[image 1]", "[image 2]"}));
}

class TerminalWrite : public WriteBack {
protected:
    FixtureDesktop::Terminal terminal(const std::string& input, std::string hint = "", int foldLines = 3) {
        // A program of its own runs in the terminal's foreground: its box takes the keys.
        auto t = desktop.addTerminal({.pid = kTerm, .screen = repeat("previous output of the agent\n", 10),
                                      .input = input, .hint = std::move(hint), .foldLines = foldLines,
                                      .foreground = TerminalForeground::program});
        desktop.setFrontmost(kTerm);
        return t;
    }
    Composer box(const FixtureDesktop::Terminal& t, const std::string& input, std::vector<std::string> mentions = {}) {
        auto c = composer(t.screen, input);
        c.become(FieldKind::terminalLine);
        c.mentions = std::move(mentions);
        return c;
    }
};

TEST_F(TerminalWrite, LineIsClearedPastedAndReadBack) {
    const auto t = terminal("fix the bug pls");
    TextWriter::replaceTUILine("Please fix the bug.", box(t, "fix the bug pls"), kTermTarget);
    EXPECT_EQ(desktop.terminalInput(t), "Please fix the bug.");
    EXPECT_TRUE(Trail::text().find("sent 15× delete") != std::string::npos) << Trail::text();
    EXPECT_TRUE(logged("  TUI input verified empty, pasted 19 chars"));
}

// Deletes are counted from what the box shows, and never more than the draft has in all: a box
// that still shows text once they were all sent (a stale read, dropped keys, the text typed again)
// gets no more, and only what they took is typed back.
TEST_F(TerminalWrite, NoMoreDeletesThanTheDraftHas) {
    const auto t = terminal("0123456789");
    TextWriter::replaceTUILine("Done.", box(t, "0123456789"), kTermTarget);
    EXPECT_TRUE(Trail::text().find("sent 10× delete") != std::string::npos) << Trail::text();
    EXPECT_EQ(desktop.keyLog().size(), 10u + 1u);  // and the paste
}

TEST_F(TerminalWrite, DraftTextComingBackAfterAnEmptyReadGetsNoMoreDeletes) {
    const auto t = terminal("fix it");
    desktop.setTerminalInputAt(Seconds(0.1), t, "fix it");  // after the first read
    const auto message = failure([&] { TextWriter::replaceTUILine("Fix it.", box(t, "fix it"), kTermTarget); });
    EXPECT_EQ(message, kRejected);
    EXPECT_TRUE(logged("round 1: reads empty (1 in a row)"));
    EXPECT_TRUE(logged("round 2: 6 chars remain — \"fix it\" (every Delete sent — waiting)"));
    EXPECT_TRUE(logged("  ✗ input still holds 6 chars after 10 rounds — not pasting on top"));
    EXPECT_EQ(desktop.keyLog().size(), 6u);
    EXPECT_EQ(desktop.terminalInput(t), "fix it");
}

TEST_F(TerminalWrite, DroppedDeletesAreNotSentAgainAndOnlyWhatWasTakenGoesBack) {
    auto t = desktop.addTerminal({.pid = kTerm, .screen = repeat("previous output of the agent\n", 10), .input = "fix it",
                                  .ignoresDelete = true, .foreground = TerminalForeground::program});
    desktop.setFrontmost(kTerm);
    desktop.setTerminalInputAt(Seconds(0.3), t, "fix");  // three of the six were taken, late
    const auto message = failure([&] { TextWriter::replaceTUILine("Fix it.", box(t, "fix it"), kTermTarget); });
    EXPECT_EQ(message, kRejected);
    EXPECT_TRUE(logged("round 1: 6 chars remain — \"fix it\" (every Delete sent — waiting)"));
    EXPECT_TRUE(logged("  ↩︎ restored the 3 characters that were cleared"));
    EXPECT_EQ(desktop.keyLog().size(), 6u + 1u);  // six Deletes and the paste of what they took
    EXPECT_EQ(desktop.terminalInput(t), "fix it");
}

// The screen that was read is gone after the Deletes: no paste goes anywhere, and what they
// cleared waits on the clipboard.
TEST_F(TerminalWrite, ScreenThatCannotBeReadGetsTheLineBack) {
    const auto t = terminal("fix it");
    desktop.destroyAt(Seconds(0.05), t.screen);
    const auto message = failure([&] { TextWriter::replaceTUILine("Fix it.", box(t, "fix it"), kTermTarget); });
    EXPECT_EQ(message, WriteFailure::typedLineOnClipboard().errorDescription());
    EXPECT_TRUE(logged("  ✗ no more keys — the terminal's screen that was read no longer has the focus"));
    EXPECT_EQ(presses(platform::KeyCode::v), 0u);
    EXPECT_EQ(clipboard(), "fix it");
    EXPECT_EQ(keysElsewhere(kTerm), 0u);
}

TEST_F(TerminalWrite, LongLinesGetAtMost2000DeletesABurst) {
    const std::string input = repeat("abcdefghij", 300);
    const auto t = terminal(input);
    TextWriter::replaceTUILine("Short now.", box(t, input), kTermTarget);
    EXPECT_TRUE(Trail::text().find("sent 2000× delete") != std::string::npos) << Trail::text();
    EXPECT_EQ(desktop.terminalInput(t), "Short now.");
}

TEST_F(TerminalWrite, TheProgramsHintTwiceCountsAsClear) {
    const auto t = terminal("fix it", "waiting on you");
    TextWriter::replaceTUILine("Fix it.", box(t, "fix it"), kTermTarget);
    EXPECT_TRUE(logged("round 1: only the program's own hint is left (14 chars, 1 in a row)"));
    EXPECT_TRUE(logged("round 2: only the program's own hint is left (14 chars, 2 in a row)"));
}

TEST_F(TerminalWrite, FoldedPasteCountsAsLanded) {
    const auto t = terminal("one", "", 1);
    TextWriter::replaceTUILine("One.\nTwo.\nThree.", box(t, "one"), kTermTarget);
    EXPECT_NE(desktop.terminalInput(t).find("[Pasted text #1 +2 lines]"), std::string::npos);
}

TEST_F(TerminalWrite, FrontmostChangeBetweenDeleteBurstsStopsAtOnce) {
    const std::string input = repeat("x", 3000);
    const auto t = terminal(input);
    desktop.setFrontmostAt(Seconds(1.82), kOther);  // after the first burst of 2000, before the next
    const auto message = failure([&] { TextWriter::replaceTUILine("Short.", box(t, input), kTermTarget); });
    EXPECT_EQ(message, WriteFailure::appChanged("Terminal").errorDescription());
    EXPECT_EQ(keysElsewhere(kTerm), 0u);
    EXPECT_TRUE(logged("  ✗ app changed while clearing — restoring"));
    EXPECT_TRUE(logged("  ↩︎ the 3000 characters that were cleared are on the clipboard"));
    EXPECT_EQ(clipboard(), input);
}

// Another field of the terminal's window takes the focus while the box is being cleared (its
// search bar, say): the Deletes stop before the next press, nothing reaches that field, no paste
// goes anywhere, and what was cleared waits on the clipboard.
TEST_F(TerminalWrite, AnotherFieldOfTheWindowTakingTheFocusGetsNoKey) {
    const std::string input = repeat("x", 250);
    const auto t = terminal(input);
    const auto search = desktop.addTextField(t.window, {.text = "make test"});
    desktop.afterOwnKeys(3, [&] { desktop.focus(search); });
    const auto message = failure([&] { TextWriter::replaceTUILine("Short.", box(t, input), kTermTarget); });
    EXPECT_EQ(message, WriteFailure::typedLineOnClipboard().errorDescription());
    EXPECT_EQ(desktop.text(search), "make test");
    EXPECT_EQ(desktop.keyLog().size(), 3u);
    EXPECT_EQ(clipboard(), input);
}

// A shell takes the box's program's place in the terminal's foreground after the box was cleared:
// the paste, which the shell would take as a command line, is not sent.
TEST_F(TerminalWrite, AShellInTheForegroundGetsNoPaste) {
    const auto t = terminal("fix it");
    desktop.afterOwnKeys(6, [&] { desktop.setTerminalForeground(kTerm, TerminalForeground::shell); });
    const auto message = failure([&] { TextWriter::replaceTUILine("Fix it.", box(t, "fix it"), kTermTarget); });
    EXPECT_EQ(message, WriteFailure::typedLineOnClipboard().errorDescription());
    EXPECT_EQ(presses(platform::KeyCode::v, platform::KeyFlag::command), 0u);
    EXPECT_EQ(desktop.keyLog().size(), 6u);
    EXPECT_EQ(clipboard(), "fix it");
    EXPECT_TRUE(logged("  ✗ no more keys — bash (a shell at its prompt) runs in the terminal's foreground"));
}

TEST_F(TerminalWrite, AnotherWindowOfTheSameTerminalGetsNoKey) {
    // One terminal process serves several windows: the user moves to another after the Delete burst.
    const auto t = terminal("fix it");
    const auto shell = desktop.addTextField(desktop.addWindow(t.app, {.title = "another tab"}), {.text = "make test"});
    desktop.afterOwnKeys(6, [&] { desktop.focus(shell); });  // "fix it" takes 6 Delete presses
    const auto message = failure([&] { TextWriter::replaceTUILine("Fix it.", box(t, "fix it"), kTermTarget); });
    EXPECT_EQ(message, WriteFailure::appChanged("Terminal").errorDescription());
    EXPECT_EQ(desktop.text(shell), "make test");
    EXPECT_EQ(desktop.keyLog().size(), 6u);
    EXPECT_EQ(clipboard(), "fix it");  // what was cleared waits on the clipboard
}

// A terminal selection the write cannot prove to be the typed line at the cursor (the cursor
// unknown, as here) is never pasted, whatever the rewrite: no key reaches the terminal, the
// rewrite waits on the clipboard, and the message says the screen could not be read.
TEST_F(TerminalWrite, ASelectionNotProvenTheTypedLineIsLeftAlone) {
    const std::string screen = repeat("previous output\n", 12) + "$ echo fix the bug pls";
    const auto t = desktop.addTerminal({.pid = kTerm, .screen = screen});
    desktop.setFrontmost(kTerm);
    for (const std::string rewrite : {"echo Fix the bug, please.", "echo one\necho two"}) {
        auto c = composer(t.screen, "echo fix the bug pls");
        c.become(FieldKind::terminalSelection);
        c.originalFullValue = screen;
        c.selectedRange = Range16{screen.size() - 20, 20};
        EXPECT_EQ(failure([&] { TextWriter::write(rewrite, c, std::nullopt, kTermTarget); }),
                  WriteFailure::notInPlace(WriteFailure::Left::screenUnread).errorDescription());
        EXPECT_TRUE(desktop.keyLog().empty());
        EXPECT_EQ(clipboard(), rewrite);
    }
    EXPECT_TRUE(logged("  ✗ terminal selection: the screen or its cursor cannot be read"));
}

// The box as the user left it while the rewrite streamed (or typed into it while it was being
// cleared): text that is not the draft is never deleted nor taken for the rewrite.
struct BoxMeanwhile {
    const char* name;
    std::string box;           // what the box holds when the write begins
    std::optional<double> at;  // when it holds `later` instead (after the first Delete burst)
    std::string later;
    bool written;              // the rewrite went in and was reported as such
    std::string boxAfter;
    std::string clipboardAfter;  // once the write's own restore is due
};

class TerminalBoxMeanwhile : public TerminalWrite, public ::testing::WithParamInterface<BoxMeanwhile> {};

TEST_P(TerminalBoxMeanwhile, OnlyTheDraftIsClearedAndOnlyTheRewriteLands) {
    const auto& c = GetParam();
    const std::string draft = "fix the bug pls";
    const std::string rewrite = "Please fix the bug.";
    const auto t = terminal(draft);
    desktop.setTerminalInput(t, c.box);
    if (c.at) desktop.setTerminalInputAt(Seconds(*c.at), t, c.later);
    const auto message = failure([&] { TextWriter::replaceTUILine(rewrite, box(t, draft), kTermTarget); });
    EXPECT_EQ(message.empty(), c.written) << message;
    EXPECT_EQ(desktop.terminalInput(t), c.boxAfter);
    env.advance(Seconds(1));
    EXPECT_EQ(clipboard(), c.clipboardAfter);
    EXPECT_EQ(keysElsewhere(kTerm), 0u);
    if (c.boxAfter == c.box) {
        EXPECT_TRUE(desktop.keyLog().empty());
    }
    if (c.boxAfter == c.box && !c.written) {
        EXPECT_EQ(message, WriteFailure::fieldChanged().errorDescription());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalBoxMeanwhile,
    ::testing::Values(
        BoxMeanwhile{"DraftAsItWas", "fix the bug pls", {}, "", true, "Please fix the bug.", "the user's own clipboard"},
        BoxMeanwhile{"DraftRewrapped", "fix the\nbug  pls", {}, "", true, "Please fix the bug.", "the user's own clipboard"},
        BoxMeanwhile{"AlreadyTheRewrite", "Please fix the bug.", {}, "", true, "Please fix the bug.", "the user's own clipboard"},
        BoxMeanwhile{"WordsTypedAfterTheDraft", "fix the bug pls and also the parser", {}, "", false,
                     "fix the bug pls and also the parser", "Please fix the bug."},
        BoxMeanwhile{"DraftEdited", "fix that bug pls", {}, "", false, "fix that bug pls", "Please fix the bug."},
        BoxMeanwhile{"BoxSentAndEmpty", "", {}, "", false, "", "Please fix the bug."},
        // Typed while the box was being cleared: not the start of the draft, so the clearing
        // takes it for the program's hint; the read-back must not take it for the rewrite.
        BoxMeanwhile{"WordsTypedWhileClearing", "fix the bug pls", 0.03, "and also", false,
                     "and alsoPlease fix the bug.", "fix the bug pls"}),
    [](const ::testing::TestParamInfo<BoxMeanwhile>& info) { return std::string(info.param.name); });

TEST_F(TerminalWrite, ImageChipsStayInPlace) {
    const std::string input = "put [image 1] on the left and [image 2] right";
    const auto t = terminal(input);
    TextWriter::replaceTUILine("Place [image 1] on the left and [image 2] on the right.", box(t, input, {"[image 1]", "[image 2]"}),
                               kTermTarget);
    EXPECT_EQ(desktop.terminalInput(t), "Place [image 1] on the left and [image 2] on the right.");
    EXPECT_TRUE(logged("  wrote around 2 image(s) in 3 stretch(es); the box reads as the rewrite"));
}

TEST_F(TerminalWrite, ChipWriteThatReadsDifferentlyFails) {
    const std::string input = "see [image 1] here";
    const auto t = terminal(input, "", 1);
    const auto message = failure([&] {
        TextWriter::replaceTUILine("See [image 1] here,\nand there.", box(t, input, {"[image 1]"}), kTermTarget);
    });
    EXPECT_EQ(message, kRejected);
    EXPECT_TRUE(logged("the box reads differently"));
    EXPECT_EQ(clipboard(), input);
}

TEST_F(TerminalWrite, UnreadableScreenWithoutTargetOrBoxFails) {
    const auto t = terminal("fix it");
    EXPECT_EQ(failure([&] { TextWriter::replaceTUILine("Fix it.", box(t, "fix it"), std::nullopt); }), kRejected);
    EXPECT_TRUE(desktop.keyLog().empty());
}

// --- the undo --------------------------------------------------------------------------------

TEST_F(WriteBack, UndoOfAValueFieldIsOneSetAndAnIgnoredSetFallsBackToAPaste) {
    const auto f = field({.text = "Hello, world."});
    EXPECT_TRUE(TextWriter::revert("hello wrld", composer(f, "hello wrld"), kMailTarget));
    EXPECT_EQ(desktop.text(f), "hello wrld");
    EXPECT_TRUE(desktop.keyLog().empty());

    desktop.setText(f, "Hello, world.");
    desktop.setBehaviour(f, {.ignoresValueSet = true});
    EXPECT_TRUE(TextWriter::revert("hello wrld", composer(f, "hello wrld"), kMailTarget));
    EXPECT_EQ(desktop.text(f), "hello wrld");
    EXPECT_EQ(presses(KeyCode::v, KeyFlag::command), 1u);
    env.advance(Seconds(0.4));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

// The user had copied an image with its text: the undo that fails twice says the original is on
// the clipboard, and 30 s later the user's own items come back byte for byte.
TEST_F(WriteBack, UndoRefusedTwiceLeavesTheOriginalOnTheClipboard) {
    const std::vector<PasteboardItem> users{{{std::string(PasteboardType::plainText), testing::bytes("a chart")},
                                             {std::string("public.png"), Bytes{0x89, 'P', 'N', 'G', 0, 1, 2}}}};
    Pasteboard::current()->replaceItems(users);
    const auto f = field({.text = "Hello, world.", .behaviour = {.ignoresValueSet = true, .ignoresPaste = true}});
    EXPECT_EQ(TextWriter::revertReported("hello wrld", composer(f, "hello wrld"), kMailTarget),
              TextWriter::Reverted::onClipboard);
    EXPECT_TRUE(logged("  undo missed — settling and trying once more"));
    EXPECT_TRUE(logged("  ✗ undo could not restore the draft — it is still on the clipboard"));
    env.advance(Seconds(29));
    EXPECT_EQ(clipboard(), "hello wrld");
    env.advance(Seconds(1));
    EXPECT_EQ(Pasteboard::current()->items(), users);
}

TEST_F(WriteBack, UndoInThePracticeFieldSetsItAtOnce) {
    const auto own = desktop.addWindow(FixtureDesktop::kOwnPid, {.title = "Practice"});
    const auto f = desktop.addTextField(own, {.text = "Hello, world."});
    EXPECT_TRUE(TextWriter::revert("hello wrld", composer(f, "hello wrld"), std::nullopt));
    EXPECT_EQ(PracticeField::current()->value(), "hello wrld");
    EXPECT_TRUE(desktop.keyLog().empty());
}

TEST_F(WriteBack, ChatSelectionUndoSelectsTheRewrittenStretchAndPastesTheDraftWithItsHTML) {
    const auto f = field({.text = "before. The fix\nworks. after"});
    auto c = composer(f, "the fix works");
    c.become(FieldKind::valueSelection);
    c.softLineBreaks = true;
    c.wantsRichText = true;
    c.originalFullValue = "before. the fix works after";
    c.selectedRange = Range16{8, 13};
    c.originalHTML = "<b>the fix works</b>";
    EXPECT_TRUE(TextWriter::revert(c.originalFullValue, c, kMailTarget));
    EXPECT_EQ(desktop.text(f), "before. the fix works after");
    EXPECT_TRUE(logged("clipboard carries the selection's formatting"));
    EXPECT_TRUE(logged("  selection undo: restored=true"));
}

TEST_F(WriteBack, AStyledFieldIsReadWithItsStylingWrittenWithItAndUndoneWithIt) {
    const std::string text = "meet me at noon tomorrow";
    const auto f = field({.text = text, .styles = {{.range = Range16{11, 4}, .bold = true}}});
    ComposerLocator rewriting(true);
    auto c = rewriting.describe(handle(f), testing::testProfile("com.example.notes", RewriteMode::generic));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->formattedDraft, "meet me at **noon** tomorrow");
    EXPECT_EQ(c->draft, text);
    EXPECT_TRUE(c->preferClipboard);
    ASSERT_TRUE(c->originalHTML);
    EXPECT_TRUE(logged("  the field carries formatting: "));
    auto pastedHTML = [] {
        for (const auto& item : Pasteboard::current()->items())
            for (const auto& [type, data] : item)
                if (type == PasteboardType::html) return std::string(data.begin(), data.end());
        return std::string("<none>");
    };

    const std::string rewrite = "Meet me at **noon** tomorrow, please.";
    const auto written = TextWriter::write(rewrite, *c, c->originalFullValue, kMailTarget);
    EXPECT_EQ(desktop.text(f), "Meet me at noon tomorrow, please.");
    EXPECT_EQ(pastedHTML(), RichText::withPlainMarks(Formatting::html(rewrite, *c->style, false, c->formattedDraft)));
    EXPECT_TRUE(text::contains(pastedHTML(), "<b>noon</b>"));
    env.advance(Seconds(1));

    EXPECT_TRUE(TextWriter::revert(written.before, *c, kMailTarget));
    EXPECT_EQ(desktop.text(f), text);
    EXPECT_EQ(pastedHTML(), *c->originalHTML);  // the bold goes back with the words
    expectUserStateBack();

    // A field that shows no styling is read as plain text, as before.
    const auto plain = field({.text = text, .styles = {{.range = Range16{11, 4}}}});
    c = rewriting.describe(handle(plain), testing::testProfile("com.example.notes", RewriteMode::generic));
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->formattedDraft);
    EXPECT_FALSE(c->preferClipboard);
}

// Where the desktop keeps a selection apart from the clipboard, the undo's own selection of the
// rewritten words takes it: the user's selection, made elsewhere before the rewrite, is what it
// holds after the write and after the undo.
TEST_F(WriteBack, ASelectionUndoGivesBackTheUsersSelectionNotTheWordsItSelected) {
    desktop.keepSelectionApart();
    ElementId f = 0;
    auto c = noteSelection(f);
    desktop.selectElsewhere("the user's selection");
    const auto written = TextWriter::write("Note: we ship on Friday.", c, c.originalFullValue, kMailTarget);
    ASSERT_EQ(desktop.text(f), "intro. Note: we ship on Friday.");
    env.advance(Seconds(1));
    EXPECT_EQ(Pasteboard::current()->selectionText(), "the user's selection");
    EXPECT_EQ(TextWriter::revertReported(written.before, c, kMailTarget), TextWriter::Reverted::restored);
    EXPECT_EQ(desktop.text(f), "intro. note: ship friday");
    expectUserStateBack();
    EXPECT_EQ(Pasteboard::current()->selectionText(), "the user's selection");
}

TEST_F(WriteBack, SelectionUndoAfterAnEditElsewhereLeavesTheField) {
    const auto f = field({.text = "BEFORE! The fix works. after"});
    auto c = composer(f, "the fix works");
    c.become(FieldKind::valueSelection);
    c.softLineBreaks = true;
    c.originalFullValue = "before. the fix works after";
    c.selectedRange = Range16{8, 13};
    EXPECT_EQ(TextWriter::revertReported(c.originalFullValue, c, kMailTarget), TextWriter::Reverted::onClipboard);
    EXPECT_EQ(desktop.text(f), "BEFORE! The fix works. after");
    EXPECT_EQ(clipboard(), "the fix works");
    EXPECT_TRUE(desktop.keyLog().empty());
}

TEST_F(ReplyTop, UndoNeverFlattensAReplyWhoseThreadIsStillThere) {
    const std::string draft = "thanks, that works";
    const auto f = mailField("Thanks, that works for the whole team.\n" + kThread);
    desktop.setCopies(kMail, false);  // the selection cannot be proven to be the top
    auto c = reply(f, draft);
    // The field is left as it is and the user's draft is where the user is told it is.
    EXPECT_EQ(TextWriter::revertReported(draft + "\n" + kThread, c, kMailTarget), TextWriter::Reverted::onClipboard);
    EXPECT_TRUE(logged("left the field as it is; the draft is on the clipboard"));
    EXPECT_EQ(desktop.text(f), "Thanks, that works for the whole team.\n" + kThread);
    EXPECT_EQ(clipboard(), draft);
}

// An undo with nothing it can type into (no element, a terminal program's line with no terminal
// to type into, a terminal selection whose line cannot be found) leaves the text on the clipboard
// and says so; the user's own clipboard comes back 30 s later.
TEST_F(WriteBack, UndoWithNothingToTypeIntoSaysTheTextIsOnTheClipboard) {
    struct Case {
        const char* name;
        std::function<Composer()> composer;
        std::optional<WriteTarget> target;
    };
    const Case cases[] = {
        {"no element",
         [] {
             Composer c(nullptr, "AXTextArea", std::nullopt);
             c.draft = c.originalFullValue = "hello wrld";
             return c;
         },
         kMailTarget},
        {"a terminal program's line with no terminal",
         [this] {
             auto c = composer(field({.text = "Hello, world."}), "hello wrld");
             c.become(FieldKind::terminalLine);
             return c;
         },
         std::nullopt},
        {"a terminal selection whose line cannot be found",
         [this] {
             auto c = composer(field({.text = "Hello, world."}), "hello wrld");
             c.become(FieldKind::terminalSelection);
             return c;
         },
         kMailTarget},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        userCopied("the user's own clipboard");
        EXPECT_EQ(TextWriter::revertReported("hello wrld", k.composer(), k.target), TextWriter::Reverted::onClipboard);
        EXPECT_EQ(clipboard(), "hello wrld");
        EXPECT_TRUE(desktop.keyLog().empty());
        env.advance(Seconds(30));
        EXPECT_EQ(clipboard(), "the user's own clipboard");
    }
}

// --- each kind its own road ------------------------------------------------------------------

// The lines of `log` that name a road (`marker`), each without its indent.
std::vector<std::string> roadLines(std::string_view log, std::string_view marker) {
    std::vector<std::string> out;
    for (const auto line : textops::lines(log))
        if (const auto at = line.find(marker); at != std::string_view::npos) out.emplace_back(line.substr(at));
    return out;
}

// Every kind the reader makes, a mail reply by each of its roads, is written and undone by the
// road that kind owns and no other: a kind that fell into another's road (a selection written
// whole, a reply's thread typed back) reads here as the wrong line, whatever the field did next.
TEST_F(WriteBack, EachKindIsWrittenAndUndoneByItsOwnRoad) {
    struct Row {
        FieldKind kind;
        ReplyRoad road;
        const char* write;
        const char* undo;
    };
    const std::string kTop = "the reply's own part, between its thread and its signature";
    const std::vector<Row> rows{
        {FieldKind::value, ReplyRoad::spliced, "whole field", "whole field"},
        {FieldKind::valueSelection, ReplyRoad::spliced, "selection", "selection"},
        {FieldKind::documentParagraph, ReplyRoad::spliced, "whole field", "whole field"},
        {FieldKind::documentSelection, ReplyRoad::spliced, "over the draft only (something below it is kept)", "selection"},
        {FieldKind::blockField, ReplyRoad::spliced, "whole field", "whole field"},
        {FieldKind::blockSelection, ReplyRoad::spliced, "selection", "selection in a block"},
        {FieldKind::mailReply, ReplyRoad::overPart, "over the draft only (something below it is kept)", "over the draft only"},
        {FieldKind::mailReply, ReplyRoad::aroundThread, kTop.c_str(), "whole field"},
        {FieldKind::mailReply, ReplyRoad::inBlocks, kTop.c_str(), kTop.c_str()},
        {FieldKind::mailReply, ReplyRoad::spliced, "the reply spliced into the whole field", "whole field"},
        {FieldKind::terminalSelection, ReplyRoad::spliced, "terminal selection", "terminal selection"},
        {FieldKind::terminalLine, ReplyRoad::spliced, "a terminal program's input line", "a terminal program's input line"},
        {FieldKind::refused, ReplyRoad::spliced, "none — the field was refused when it was read", "none"},
    };
    for (const auto& row : rows) {
        const std::string name = std::string(fieldKindName(row.kind)) + " " + std::to_string(static_cast<int>(row.road));
        SCOPED_TRACE(name);
        userCopied("the user's own clipboard");
        auto c = composer(field({.text = "hello wrld, see you", .selection = Range16{0, 10}}), "hello wrld");
        c.become(row.kind, row.road);
        c.originalFullValue = "hello wrld, see you";
        c.selectedRange = Range16{0, 10};
        const std::size_t before = log().size();
        try {
            TextWriter::write("Hello world", c, c.originalFullValue, kMailTarget);
        } catch (const TextWriter::WriteException&) {
            // Where the road ends does not matter here, only which road it was.
        }
        const std::size_t written = log().size();
        TextWriter::revert(c.originalFullValue, c, kMailTarget);
        const std::string all = log();
        EXPECT_EQ(roadLines(std::string_view(all).substr(before, written - before), "write path: "),
                  std::vector<std::string>{std::string("write path: ") + row.write});
        EXPECT_EQ(roadLines(std::string_view(all).substr(written), "undo path: "),
                  std::vector<std::string>{std::string("undo path: ") + row.undo});
        env.advance(Seconds(30));
    }
}

// --- one write at a time ---------------------------------------------------------------------

TEST_F(WriteBack, RevertAndWriteOnTwoThreadsNeverInterleaveTheirKeys) {
    const auto f = field({.text = "first draft", .valueSettable = false});
    std::atomic<int> done{0};
    auto writer = ThreadStarter::current().start("writer", [&](std::stop_token) {
        try {
            TextWriter::replaceWholeField("First draft.", composer(f, "first draft"), "first draft", kMailTarget);
        } catch (...) {
        }
        ++done;
    });
    auto reverter = ThreadStarter::current().start("reverter", [&](std::stop_token) {
        TextWriter::revert("first draft", composer(f, "first draft"), kMailTarget);
        ++done;
    });
    EXPECT_TRUE(env.runUntil([&] { return done == 2; }, Seconds(20)));
    writer.join();
    reverter.join();
    // Each path's ⌘A is followed by its own ⌘V before the other's ⌘A.
    const auto log = desktop.keyLog();
    int open = 0;
    for (const auto& k : log) {
        if (k.keyCode == KeyCode::a) ++open;
        if (k.keyCode == KeyCode::v) --open;
        EXPECT_LE(open, 1);
    }
}

TEST_F(WriteBack, LockHolderHoppingToTheMainThreadCompletes) {
    const auto own = desktop.addWindow(FixtureDesktop::kOwnPid, {.title = "Practice"});
    const auto f = desktop.addTextField(own, {.text = "Hello."});
    std::atomic<bool> restored{false};
    auto worker = ThreadStarter::current().start("undo", [&](std::stop_token) {
        restored = TextWriter::revert("hello", composer(f, "hello"), std::nullopt);
    });
    EXPECT_TRUE(env.runUntil([&] { return restored.load(); }, Seconds(5)));
    worker.join();
    EXPECT_EQ(PracticeField::current()->value(), "hello");
}

// --- the program ending in the middle of a write -------------------------------------------------

// A signal or Quit arriving while a write has the program's text on the clipboard (between taking
// the user's clipboard and putting it back): the end puts the user's clipboard back at once, and
// no key of the unfinished write goes out after it, so the field never gets the user's
// clipboard pasted into it.
TEST_F(WriteBack, AnEndInTheMiddleOfEveryWritePathPutsTheUsersClipboardBack) {
    const std::string users = "the user's own clipboard";
    struct Path {
        const char* name;
        std::function<void()> write;  // sets its field up and writes
    };
    const std::vector<Path> paths{
        {"the whole field by select-all and paste",
         [this] {
             const auto f = field({.text = "the numbers for march"});
             auto c = composer(f, "the numbers for march");
             c.preferClipboard = true;
             TextWriter::replaceWholeField("The numbers for March.", c, std::nullopt, kMailTarget);
         }},
        {"word edits",
         [this] {
             const std::string draft = "ping @bruno about the launch";
             const auto f = field({.text = draft});
             TextWriter::replaceWholeField("Ping @bruno about the launch today.", composer(f, draft), draft, kMailTarget);
         }},
        {"a selection",
         [this] {
             ElementId f = 0;
             TextWriter::replaceSelection("Note: ship Friday.", noteSelection(f), kMailTarget);
         }},
        {"the undo",
         [this] {
             const auto f = field({.text = "Hello, world.", .behaviour = {.ignoresValueSet = true}});
             TextWriter::revert("hello wrld", composer(f, "hello wrld"), kMailTarget);
         }},
        {"a terminal's input line",
         [this] {
             auto term = desktop.addTerminal(
                 {.pid = kTerm, .screen = repeat("previous output\n", 4), .input = "fix the bug pls",
                  .foreground = TerminalForeground::program});
             desktop.setFrontmost(kTerm);
             auto c = composer(term.screen, "fix the bug pls");
             c.become(FieldKind::terminalLine);
             TextWriter::replaceTUILine("Please fix the bug.", c, kTermTarget);
         }},
    };
    const auto board = desktop.pasteboard();
    for (const auto& path : paths) {
        desktop.install();
        userCopied(users);
        // The end comes right after the first of the program's keys sent while its own text is
        // on the clipboard.
        std::optional<std::size_t> keysAtEnd;
        std::function<void()> watch = [&] {
            if (board->string(PasteboardType::plainText) != users) {
                ClipboardScope::end();
                keysAtEnd = desktop.keyLog().size();
                return;
            }
            desktop.afterOwnKeys(1, watch);
        };
        desktop.afterOwnKeys(1, watch);
        try {
            path.write();
        } catch (const TextWriter::WriteException&) {
        }
        ASSERT_TRUE(keysAtEnd) << path.name;
        EXPECT_EQ(board->string(PasteboardType::plainText), users) << path.name;
        EXPECT_FALSE(ClipboardScope::hasPending()) << path.name;
        EXPECT_EQ(desktop.keyLog().size(), *keysAtEnd) << path.name << ": a key went out after the end";
        env.advance(Seconds(31));
        EXPECT_EQ(board->string(PasteboardType::plainText), users) << path.name;
    }
    EXPECT_TRUE(logged("  clipboard: ending in the middle of a write — the saved clipboard is put back"));
}

}  // namespace
}  // namespace scrivlet
