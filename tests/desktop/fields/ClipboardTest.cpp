// The clipboard scope, paste staging, synthetic keys and copy operations of the write-back, on
// the fixture desktop.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/formats/RichText.h"
#include "core/formats/WebCustomData.h"
#include "core/formats/WriteResults.h"
#include "core/foundation/Log.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/PasteStaging.h"
#include "desktop/fields/SelectionCopy.h"
#include "desktop/fields/SyntheticKeys.h"
#include "platform/Pasteboard.h"
#include "platform/ThreadStarter.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"
#include "tools/cases/ClipboardCases.h"

namespace scrivlet {
namespace {

using namespace platform;
using fixture::ElementId;
using fixture::FixtureDesktop;
using fixture::FixtureEnvironment;

constexpr std::int32_t kMail = 101;
constexpr std::int32_t kSafari = 202;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

PasteboardItem plainItem(std::string_view text) { return {{std::string(PasteboardType::plainText), bytes(text)}}; }

// Mail in front with a focused field; the log goes to a file the test reads.
class Clipboard : public ::testing::Test {
protected:
    Clipboard() : desktop(env.clockPtr()) {
        Log::resetForTesting({true, (dir / "log.txt").string(), "test"});
        Trail::clearForTesting();
        desktop.install();
        desktop.addApp({kMail, "com.apple.mail", "Mail"});
        desktop.addApp({kSafari, "com.apple.Safari", "Safari"});
        window = desktop.addWindow(kMail, {.title = "New Message"});
        field = desktop.addTextField(window, {.text = "hello world"});
        desktop.focus(field);
        desktop.setFrontmost(kMail);
    }
    ~Clipboard() override {
        env.advance(Seconds(60));  // let every pending restore run before the next test
        TextWriter::setStagedHTML(std::nullopt);
        TextWriter::setStagedCustom(std::nullopt);
        Log::resetForTesting({});
    }

    std::string log() const {
        std::ifstream in(dir / "log.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::shared_ptr<Pasteboard> board() { return Pasteboard::current(); }
    std::optional<std::string> plain() { return board()->string(PasteboardType::plainText); }
    void userCopied(std::vector<PasteboardItem> items) {
        board()->clear();
        board()->writeItems(std::move(items));
    }

    testing::TempDir dir;
    FixtureEnvironment env;
    FixtureDesktop desktop;
    ElementId window = 0;
    ElementId field = 0;
};

TEST_F(Clipboard, TwoPastesWithinTheRestoreDelayPutBackTheUsersClipboardOnce) {
    userCopied({plainItem("the user's text")});
    ClipboardScope first;
    first.stash();
    TextWriter::stage("first rewrite", false, false, {});
    first.restore(Seconds(0.4));
    env.advance(Seconds(0.1));

    ClipboardScope second;
    second.stash();
    EXPECT_NE(log().find("took over an earlier scope's pending restore"), std::string::npos);
    TextWriter::stage("second rewrite", false, false, {});
    second.restore(Seconds(0.4));
    const auto count = board()->changeCount();
    env.advance(Seconds(1));
    EXPECT_EQ(plain(), "the user's text");
    EXPECT_EQ(board()->changeCount(), count + 1);  // restored once, in one change
    EXPECT_FALSE(ClipboardScope::hasPending());
}

// Staging and restoring each change the clipboard once: it is never empty between two owner
// changes, where a clipboard manager would put its own data.
TEST_F(Clipboard, StagingAndRestoringAreOneChangeEach) {
    userCopied({plainItem("the user's text")});
    ClipboardScope scope;
    scope.stash();
    for (bool rich : {false, true}) {
        const auto before = board()->changeCount();
        TextWriter::stage("**a** rewrite", rich, false, {});
        EXPECT_EQ(board()->changeCount(), before + 1) << rich;
    }
    TextWriter::setStagedHTML("<p><b>hi</b></p>");
    auto before = board()->changeCount();
    TextWriter::stage("hi", true, false, {});
    EXPECT_EQ(board()->changeCount(), before + 1);
    EXPECT_EQ(board()->items().size(), 1u);

    before = board()->changeCount();
    scope.restore(Seconds(0.4));
    env.advance(Seconds(0.5));
    EXPECT_EQ(board()->changeCount(), before + 1);
    EXPECT_EQ(board()->items(), (std::vector<PasteboardItem>{plainItem("the user's text")}));
}

// The delayed restore gives the user's clipboard back only while the clipboard still holds what
// the program put there; a copy or cut made meanwhile is newer and stays.
TEST_F(Clipboard, TheDelayedRestoreKeepsANewerCopy) {
    struct Case {
        const char* name;
        double delay;
        std::optional<double> userCopiesAt;  // none: nobody copies before the restore
        std::string expected;
    };
    const std::vector<Case> cases{
        {"nothing copied meanwhile: the user's clipboard comes back", 0.4, std::nullopt, "the user's text"},
        {"a copy within 0.4 s after a paste stays", 0.4, 0.2, "copied meanwhile"},
        {"a copy during a 30 s give-back stays", 30, 5, "copied meanwhile"},
        {"a copy after the restore is the clipboard", 0.4, 1, "copied meanwhile"},
    };
    for (const auto& c : cases) {
        userCopied({plainItem("the user's text")});
        ClipboardScope scope;
        scope.stash();
        TextWriter::stage("the rewrite", false, false, {});
        scope.restore(Seconds(c.delay));
        if (c.userCopiesAt) {
            env.advance(Seconds(*c.userCopiesAt));
            userCopied({plainItem("copied meanwhile")});
        }
        env.advance(Seconds(c.delay + 1));
        EXPECT_EQ(plain(), c.expected) << c.name;
        EXPECT_FALSE(ClipboardScope::hasPending()) << c.name;
    }
    EXPECT_NE(log().find("  clipboard: something newer was copied meanwhile — it stays, the saved clipboard is not put back"),
              std::string::npos);
}

// Another program copies while a rewrite is being pasted: the paste carries only the program's own
// text, and that copy, being the newest, is what the clipboard holds in the end, however the write
// ends.
TEST_F(Clipboard, ACopyMadeDuringTheWriteIsKept) {
    struct Case {
        const char* name;
        bool beforeThePaste;  // else between the paste and the restore
        bool endsMidWrite;    // the program ends before restore()
        std::string expected;
    };
    const std::vector<Case> cases{
        {"a copy between the staging and the paste", true, false, "NEW COPY"},
        {"a copy after the paste, before the restore is scheduled", false, false, "NEW COPY"},
        {"a copy before the paste, then the program ends", true, true, "NEW COPY"},
    };
    for (const auto& c : cases) {
        userCopied({plainItem("the user's text")});
        ClipboardScope scope;
        scope.stash();
        TextWriter::stage("the rewrite", false, false, {});
        if (c.beforeThePaste) userCopied({plainItem("NEW COPY")});
        ClipboardScope::beforePaste();
        if (c.beforeThePaste) EXPECT_EQ(plain(), "the rewrite") << c.name;  // what the paste carries
        if (!c.beforeThePaste) userCopied({plainItem("NEW COPY")});
        if (c.endsMidWrite) {
            ClipboardScope::restoreNow();
        } else {
            scope.restore(Seconds(0.4));
            env.advance(Seconds(1));
        }
        EXPECT_EQ(plain(), c.expected) << c.name;
        EXPECT_FALSE(ClipboardScope::hasPending()) << c.name;
    }
    // Nobody copies, or a clipboard manager takes over the staged text as its own: nothing is
    // staged again and the user's clipboard comes back.
    for (const bool manager : {false, true}) {
        userCopied({plainItem("the user's text")});
        ClipboardScope scope;
        scope.stash();
        TextWriter::stage("the rewrite", false, false, {});
        if (manager) userCopied({plainItem("the rewrite")});
        const auto staged = board()->changeCount();
        ClipboardScope::beforePaste();
        EXPECT_EQ(board()->changeCount(), staged) << manager;
        scope.restore(Seconds(0.4));
        env.advance(Seconds(1));
        EXPECT_EQ(plain(), "the user's text") << manager;
    }
}

// Another program copies after the program saved the user's clipboard and before its own write
// (or right before the copy key whose answer would replace it): that copy is what the user has
// now, so it goes back afterwards instead of the older one. The target application's answer to
// the program's own copy key is no such copy, nor is a clipboard manager's copy of that answer.
TEST_F(Clipboard, ACopyBeforeTheProgramsOwnWriteIsWhatGoesBack) {
    enum class When { never, beforeTheCopyKey, beforeTheWrite, atTheWritesLook };
    struct Case {
        const char* name;
        bool copyKey;  // the program copies the field's selection first, as the selection paths do
        When when;     // when "NEW COPY" lands
        bool managerTakesTheAnswer;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"a copy between the snapshot and the write", false, When::beforeTheWrite, false, "NEW COPY"},
        {"a copy landing between the write's look and the write", false, When::atTheWritesLook, false, "NEW COPY"},
        {"nothing else copied", false, When::never, false, "the user's text"},
        {"a copy before the copy key", true, When::beforeTheCopyKey, false, "NEW COPY"},
        {"a copy after the application answered the copy key", true, When::beforeTheWrite, false, "NEW COPY"},
        {"a copy after the answer, landing at the write's look", true, When::atTheWritesLook, false, "NEW COPY"},
        {"only the application's answer", true, When::never, false, "the user's text"},
        {"a manager holds the application's answer", true, When::never, true, "the user's text"},
    };
    for (const auto& c : cases) {
        userCopied({plainItem("the user's text")});
        desktop.setText(field, "hello world", Range16{0, 11});
        ClipboardScope scope;
        scope.stash();
        if (c.when == When::beforeTheCopyKey) userCopied({plainItem("NEW COPY")});
        if (c.copyKey) EXPECT_EQ(TextWriter::copySelectionText(0.35), "hello world") << c.name;
        if (c.managerTakesTheAnswer) userCopied({plainItem("hello world")});
        if (c.when == When::beforeTheWrite) userCopied({plainItem("NEW COPY")});
        if (c.when == When::atTheWritesLook) desktop.atNextPasteboardLook([&] { userCopied({plainItem("NEW COPY")}); });
        TextWriter::stage("the rewrite", false, false, {});
        desktop.atNextPasteboardLook({});
        ClipboardScope::beforePaste();
        EXPECT_EQ(plain(), "the rewrite") << c.name;  // what the paste carries
        scope.restore(Seconds(0.4));
        env.advance(Seconds(1));
        EXPECT_EQ(plain(), c.expected) << c.name;
        EXPECT_FALSE(ClipboardScope::hasPending()) << c.name;
    }
}

// Another program copies just as the application answers the program's copy key (before or after
// the program's own write, where the copy checks what went in): that copy is never read as the
// answer nor put back over, and it is what the clipboard holds in the end, also when it lands
// while the answer is read, or the answer while it is read. A clipboard manager taking the answer
// over as its own is no such copy.
TEST_F(Clipboard, ACopyLandingAsTheApplicationAnswersTheCopyKeyStays) {
    // Lands after the `key`th copy key from now, at the program's `look`th look at the clipboard
    // since (0: at once, as the application's answer lands).
    struct Landing {
        int key;
        int look;
        std::string text;
    };
    struct Case {
        const char* name;
        std::vector<Landing> landing;
        std::optional<std::string> read;
        std::string expected;
    };
    // The looks after a copy key: the count moved, the count read, the text read.
    constexpr int kWhileRead = 3;
    const std::vector<Case> cases{
        {"nothing else copied", {}, "hello world", "the user's text"},
        {"a copy lands as the application answers", {{1, 0, "NEW COPY"}}, "hello world", "NEW COPY"},
        {"a copy lands as the answer is read", {{1, kWhileRead, "NEW COPY"}}, "hello world", "NEW COPY"},
        {"the answer lands as another copy is read", {{1, 0, "NEW COPY"}, {1, kWhileRead, "hello world"}}, "hello world",
         "NEW COPY"},
        {"a manager takes each answer over", {{1, 0, "hello world"}, {2, 0, "hello world"}}, "hello world",
         "the user's text"},
        {"a copy lands at both copy keys", {{1, 0, "NEW COPY"}, {2, 0, "NEWER COPY"}}, std::nullopt, "NEWER COPY"},
    };
    // Runs `action` at the program's `n`th look at the clipboard from now.
    std::function<void(int, std::function<void()>)> atLook = [&](int n, std::function<void()> action) {
        if (n == 0) return action();
        desktop.atNextPasteboardLook([&, n, action = std::move(action)] { atLook(n - 1, action); });
    };
    for (const auto& c : cases) {
        for (const bool afterOwnWrite : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (afterOwnWrite ? ", after the program's own write" : ""));
            userCopied({plainItem("the user's text")});
            desktop.setText(field, "hello world", Range16{0, 11});
            ClipboardScope scope;
            scope.stash();
            if (afterOwnWrite) TextWriter::stage("the rewrite", false, false, {});
            for (const auto& l : c.landing)
                desktop.afterOwnKeys(l.key, [&, l] { atLook(l.look, [&, text = l.text] { board()->replaceItems({plainItem(text)}); }); });
            EXPECT_EQ(TextWriter::copySelectionText(0.35), c.read);
            scope.restore(Seconds(0.4));
            env.advance(Seconds(1));
            EXPECT_EQ(plain(), c.expected);
            EXPECT_FALSE(ClipboardScope::hasPending());
        }
    }
}

// The copy key is pressed once more only into the application it was pressed into: when another
// came to the front meanwhile, nothing is read and the other program's copy stays.
TEST_F(Clipboard, TheCopyKeyIsPressedAgainOnlyIntoTheSameApplication) {
    userCopied({plainItem("the user's text")});
    desktop.setText(field, "hello world", Range16{0, 11});
    ClipboardScope scope;
    scope.stash();
    desktop.afterOwnKeys(1, [&] {
        board()->replaceItems({plainItem("NEW COPY")});
        desktop.setFrontmost(kSafari);
    });
    EXPECT_EQ(TextWriter::copySelectionText(0.35), std::nullopt);
    scope.restore(Seconds(0.4));
    env.advance(Seconds(1));
    EXPECT_EQ(plain(), "NEW COPY");
    const auto keys = desktop.keyLog();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].pid, kMail);
}

// Another program copies at the very moment the saved clipboard goes back, between the
// restore's look at the clipboard and its write: that copy is the newest and stays, whatever came
// before it. Never the older clipboard over it, never nothing.
TEST_F(Clipboard, ACopyLandingAsTheSavedClipboardGoesBackStays) {
    struct Case {
        const char* name;
        bool copiedBeforeThePaste;  // "EARLIER COPY" lands between the staging and the paste
        bool managerTakesTheRewrite;  // a clipboard manager takes the staged text over as its own
    };
    const std::vector<Case> cases{
        {"nothing else copied", false, false},
        {"a manager holds the rewrite", false, true},
        {"an earlier copy goes back instead of the user's", true, false},
    };
    for (const auto& c : cases) {
        userCopied({plainItem("the user's text")});
        ClipboardScope scope;
        scope.stash();
        TextWriter::stage("the rewrite", false, false, {});
        if (c.copiedBeforeThePaste) userCopied({plainItem("EARLIER COPY")});
        if (c.managerTakesTheRewrite) userCopied({plainItem("the rewrite")});
        ClipboardScope::beforePaste();
        scope.restore(Seconds(0.4));
        desktop.atNextPasteboardLook([&] { userCopied({plainItem("NEW COPY")}); });
        env.advance(Seconds(1));
        EXPECT_EQ(plain(), "NEW COPY") << c.name;
        EXPECT_FALSE(ClipboardScope::hasPending()) << c.name;
        desktop.atNextPasteboardLook({});
    }
}

// When the program ends with a restore still pending, the user's clipboard is put back at once,
// and only when nothing newer was copied.
TEST_F(Clipboard, APendingRestoreRunsNowWhenTheProgramEnds) {
    for (bool copiedMeanwhile : {false, true}) {
        userCopied({plainItem("the user's text")});
        ClipboardScope scope;
        scope.stash();
        TextWriter::stage("the rewrite", false, false, {});
        scope.restore(Seconds(30));
        if (copiedMeanwhile) userCopied({plainItem("copied meanwhile")});
        ClipboardScope::restoreNow();
        EXPECT_FALSE(ClipboardScope::hasPending());
        EXPECT_EQ(plain(), copiedMeanwhile ? "copied meanwhile" : "the user's text");
        env.advance(Seconds(31));
        EXPECT_EQ(plain(), copiedMeanwhile ? "copied meanwhile" : "the user's text");
    }
}

TEST_F(Clipboard, AnEmptySnapshotLeavesTheStagedText) {
    board()->clear();
    ClipboardScope scope;
    scope.stash();
    TextWriter::stage("staged", false, false, {});
    scope.restore(Seconds(0.05));
    env.advance(Seconds(0.1));
    EXPECT_EQ(plain(), "staged");
}

TEST_F(Clipboard, AStagedRichWriteCarriesItsFlavoursWhateverTheArgumentsSay) {
    const ChromiumCustomData::Table custom{{"slack/texty", R"({"ops":[{"insert":"hi\n"}]})"}};
    TextWriter::setStagedHTML("<p><b>hi</b></p>");
    TextWriter::setStagedCustom(custom);
    for (bool rich : {false, true})
        for (bool softBreaks : {false, true})
            for (bool links : {false, true}) {
                std::vector<TextLink> l;
                if (links) l.push_back({"hi", "https://example.com"});
                TextWriter::stage("hi", rich, softBreaks, l);
                EXPECT_EQ(board()->string(PasteboardType::html), "<p><b>hi</b></p>");
                EXPECT_EQ(plain(), "hi");
                auto data = board()->data(PasteboardType::webCustomData);
                ASSERT_TRUE(data);
                EXPECT_EQ(ChromiumCustomData::decode(*data), custom);
            }
    EXPECT_NE(log().find("clipboard carries the selection's formatting (16 chars of HTML, and Slack's own)"),
              std::string::npos);
}

TEST_F(Clipboard, StagingChoosesTheHtmlFlavour) {
    struct Case {
        const char* name;
        std::string text;
        bool rich;
        bool softBreaks;
        std::vector<TextLink> links;
        std::optional<std::string> html;  // none: plain text only
    };
    const std::vector<TextLink> parenthesised{{"(see docs)", "https://example.com"}};
    const std::vector<TextLink> otherCase{{"Docs", "https://example.com"}};
    const std::vector<TextLink> insideWord{{"cat", "https://example.com"}};
    const std::vector<TextLink> docs{{"docs", "https://example.com"}};
    const std::vector<Case> cases{
        {"an anchor starting with a parenthesis gets no leading word boundary", "read x(see docs) now", true, false,
         parenthesised, RichText::html("read x(see docs) now", parenthesised)},
        {"an anchor in another letter case is kept", "read the docs", true, false, otherCase,
         RichText::html("read the docs", otherCase)},
        {"an anchor only inside a longer word is not", "concatenate", true, false, insideWord, std::nullopt},
        {"links win over soft breaks", "see docs\nbye", true, true, docs, RichText::html("see docs\nbye", docs)},
        {"soft breaks over several lines", "one\ntwo", true, true, {}, RichText::softBreakHTML("one\ntwo")},
        {"soft breaks with one line write only plain text", "**bold** line", true, true, {}, std::nullopt},
        {"Markdown without soft breaks becomes blocks", "## Title\n\n- a\n- b", true, false, {},
         RichText::htmlBlocks(RichText::promoteLeadingTitle("## Title\n\n- a\n- b"))},
        {"a plain field gets plain text only", "## Title\n\n- a", false, false, docs, std::nullopt},
    };
    for (const auto& c : cases) {
        TextWriter::stage(c.text, c.rich, c.softBreaks, c.links);
        EXPECT_EQ(board()->string(PasteboardType::html), c.html) << c.name;
        EXPECT_EQ(plain(), c.text) << c.name;
        EXPECT_EQ(board()->types().size(), c.html ? 2u : 1u) << c.name;
    }
}

TEST_F(Clipboard, SyntheticKeysAreMarkedAndNotedInTheTrail) {
    Keys::tap(Keys::Code::a, {.command = true});
    Keys::tap(Keys::Code::right);
    Keys::tap(Keys::Code::deleteKey, {}, /*quiet=*/true);
    Keys::repeatTap(Keys::Code::deleteKey, 0);
    Keys::repeatTap(Keys::Code::left, 2);
    auto keys = desktop.keyLog();
    ASSERT_EQ(keys.size(), 5u);  // ⌘A, →, delete, ← twice; repeatTap(0) pressed nothing
    EXPECT_EQ(keys[0].keyCode, 0);
    EXPECT_EQ(keys[0].flags, KeyFlag::command);
    for (const auto& k : keys) EXPECT_TRUE(k.isOwn);
    const std::string trail = Trail::text();
    EXPECT_NE(trail.find("sent ⌘A from ClipboardTest.cpp:"), std::string::npos) << trail;
    EXPECT_NE(trail.find("sent 0× delete from ClipboardTest.cpp:"), std::string::npos) << trail;
    EXPECT_EQ(trail.find("sent delete"), std::string::npos) << trail;  // the quiet one
}

TEST_F(Clipboard, CopyingASelection) {
    struct Case {
        const char* name;
        std::string text;
        Range16 selection;
        std::optional<std::string> copied;
        const char* line;
    };
    const std::vector<Case> cases{
        {"two letters are too few", "ab cd", {0, 2}, std::nullopt, "⌘C produced only whitespace"},
        {"three letters come back with their spaces", " abc ", {0, 5}, " abc ", "⌘C captured 5 chars"},
        {"no selection copies nothing", "abc", {3, 0}, std::nullopt, "⌘C produced nothing — no selection"},
    };
    for (const auto& c : cases) {
        userCopied({plainItem("the user's text")});
        desktop.setText(field, c.text, c.selection);
        EXPECT_EQ(SelectionCopier::copySelection(), c.copied) << c.name;
        EXPECT_NE(log().find(c.line), std::string::npos) << c.name;
        env.advance(Seconds(0.05));
        EXPECT_EQ(plain(), "the user's text") << c.name;
    }
}

// A terminal is sent only a copy key known to copy in it: Ctrl+C interrupts the program running
// in one. Where selecting is the only copy, nothing is read: the selection may be older than the
// trigger.
TEST_F(Clipboard, ATerminalIsSentOnlyACopyKeyKnownToCopyInIt) {
    struct Case {
        ClipboardKeys keys;
        bool keySent;
        std::optional<std::string> copied;
    };
    const Case cases[] = {
        {ClipboardKeys::standard, true, "ls -la"},
        {ClipboardKeys::shiftedControl, true, "ls -la"},
        {ClipboardKeys::selection, false, std::nullopt},
        {ClipboardKeys::none, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.keys));
        const std::int32_t pid = 400 + int(c.keys);
        const auto t = desktop.addTerminal({.pid = pid, .screen = "$ ls -la", .clipboardKeys = c.keys});
        desktop.setText(t.screen, "$ ls -la", Range16{2, 6});
        desktop.setFrontmost(pid);
        userCopied({plainItem("the user's text")});
        const auto keysBefore = desktop.keyLog().size();
        EXPECT_EQ(SelectionCopier::copySelection(), c.copied);
        {
            // As its callers do: the copy runs inside a scope of its own, which takes over the
            // restore the first copy left pending.
            ClipboardScope scope;
            scope.stash();
            EXPECT_EQ(TextWriter::copySelectionText(0.35), c.copied);
            scope.restore(Seconds(0.05));
        }
        EXPECT_EQ(desktop.keyLog().size() - keysBefore, c.keySent ? 2u : 0u);
        // Formats come only with a copy through the clipboard: never the user's own clipboard.
        if (!c.keySent) { EXPECT_FALSE(TextWriter::copySelectionFormats()); }
        env.advance(Seconds(0.05));
        EXPECT_EQ(plain(), "the user's text");
        desktop.quit(pid);
    }
    EXPECT_NE(log().find("  no copy key is known for this terminal — nothing copied"), std::string::npos);
}

// The application answers the program's copy key only after the program stopped waiting (a busy
// machine): its answer, the field's own words, is the program's doing, put back over like the
// program's own write, wherever it lands; a copy of other words is another program's and stays.
TEST_F(Clipboard, ALateAnswerToTheCopyKeyIsNotTakenForAnotherProgramsCopy) {
    struct Case {
        const char* name;
        std::string landing;     // what lands on the clipboard late
        bool afterTheRestore;    // lands once the restore is scheduled, else before the paste
        std::string expected;    // the clipboard once every restore ran
    };
    const Case cases[] = {
        {"the field's words, before the paste", "hello\nworld", false, "the user's text"},
        {"the field's words, after the restore", "hello world", true, "the user's text"},
        {"other words, after the restore", "someone else's copy", true, "someone else's copy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        userCopied({plainItem("the user's text")});
        desktop.setCopies(kMail, false);
        {
            ClipboardScope scope;
            scope.stash();
            ClipboardScope::write({plainItem("Hello, world.")});
            EXPECT_FALSE(TextWriter::copySelectionText(0.35));
            if (!c.afterTheRestore) {
                userCopied({plainItem(c.landing)});
                ClipboardScope::beforePaste();
                EXPECT_EQ(plain(), "Hello, world.") << "the rewrite is staged again for the paste";
            }
            scope.restore(Seconds(0.05));
        }
        if (c.afterTheRestore) userCopied({plainItem(c.landing)});
        env.advance(Seconds(0.1));
        EXPECT_EQ(plain(), c.expected);
        EXPECT_FALSE(ClipboardScope::hasPending());
        desktop.setCopies(kMail, true);
    }
}

TEST_F(Clipboard, AssertSafeToTypeRefusesOnceTheUserLeft) {
    EXPECT_NO_THROW(TextWriter::assertSafeToType(std::nullopt));
    EXPECT_NO_THROW(TextWriter::assertSafeToType(WriteTarget{kMail, "Mail"}));
    desktop.setFrontmost(kSafari);
    try {
        TextWriter::assertSafeToType(WriteTarget{kMail, "Mail"});
        ADD_FAILURE() << "typed into the wrong application";
    } catch (const TextWriter::WriteException& e) {
        EXPECT_STREQ(e.what(), "You left Mail, so nothing was changed.");
        ASSERT_TRUE(e.writeError());
        EXPECT_EQ(e.writeError()->kind, TextWriter::WriteError::Kind::appChanged);
    }
    EXPECT_NE(log().find("  ✗ refusing to send ⌘A/⌘V — Mail is no longer frontmost"), std::string::npos);
    desktop.setFrontmost(std::nullopt);
    EXPECT_THROW(TextWriter::assertSafeToType(WriteTarget{kMail, "Mail"}), TextWriter::WriteException);
}

// The program ending (a signal, Quit) while a scope is between stash() and restore(): what the
// clipboard held of the user's comes back, and a clipboard the program never touched, or left the
// rewrite on for the user on purpose, stays as it is.
TEST_F(Clipboard, AnEndBetweenStashAndRestorePutsTheUsersClipboardBack) {
    struct Case {
        const char* name;
        std::function<void()> before;  // runs with the user's text on the clipboard, then the end comes
        std::string expected;
    };
    std::optional<ClipboardScope> outer, inner;
    const std::vector<Case> cases{
        {"nothing staged yet", [&] { outer.emplace().stash(); }, "the user's text"},
        {"the rewrite staged",
         [&] {
             outer.emplace().stash();
             TextWriter::stage("the rewrite", false, false, {});
         },
         "the user's text"},
        {"an earlier scheduled restore taken over",
         [&] {
             ClipboardScope first;
             first.stash();
             TextWriter::stage("first rewrite", false, false, {});
             first.restore(Seconds(0.4));
             outer.emplace().stash();
             TextWriter::stage("second rewrite", false, false, {});
         },
         "the user's text"},
        {"an inner scope restored while the outer one still writes",
         [&] {
             outer.emplace().stash();
             TextWriter::stage("the rewrite", false, false, {});
             inner.emplace().stash();
             TextWriter::stage("the undo's text", false, false, {});
             inner->restore(Seconds(0.4));
         },
         "the user's text"},
        {"a scope that left the rewrite for the user",
         [&] {
             ClipboardScope scope;
             scope.stash();
             TextWriter::stage("the rewrite", false, false, {});
         },
         "the rewrite"},
    };
    const auto pasteboard = desktop.pasteboard();
    for (const auto& c : cases) {
        desktop.install();
        userCopied({plainItem("the user's text")});
        c.before();
        ClipboardScope::end();
        EXPECT_FALSE(ClipboardScope::hasPending()) << c.name;
        EXPECT_EQ(pasteboard->string(PasteboardType::plainText), c.expected) << c.name;
        inner.reset();
        outer.reset();
        env.advance(Seconds(1));
        EXPECT_EQ(pasteboard->string(PasteboardType::plainText), c.expected) << c.name;
    }
    // Nothing staged: the clipboard was not written at all.
    desktop.install();
    userCopied({plainItem("the user's text")});
    outer.emplace().stash();
    const auto count = pasteboard->changeCount();
    ClipboardScope::end();
    EXPECT_EQ(pasteboard->changeCount(), count);
    outer.reset();
}

// The hand-over of a pending restore, as the guard suite's clipboard checks run it.
TEST_F(Clipboard, APendingRestoreIsHandedOverToTheNextScope) {
    userCopied({plainItem(std::string(cases::kScopeUserCopy))});
    ClipboardScope staging;
    staging.stash();
    board()->clear();
    board()->setString(PasteboardType::plainText, std::string(cases::kScopeStaged));
    staging.restore(Seconds(cases::kScopeRestoreDelay));

    ClipboardScope taking;
    for (const auto& row : cases::kScopeHandOverRows) {
        switch (row.step) {
            case cases::ScopeStep::none: break;
            case cases::ScopeStep::stash: taking.stash(); break;
            case cases::ScopeStep::paste:
                board()->clear();
                board()->setString(PasteboardType::plainText, std::string(row.text));
                MainQueue::current().runFor(Seconds(cases::kScopeWait));
                break;
            case cases::ScopeStep::restore:
                taking.restore(Seconds(cases::kScopeRestoreDelay));
                MainQueue::current().runFor(Seconds(cases::kScopeWait));
                break;
        }
        if (row.pending) {
            EXPECT_EQ(ClipboardScope::hasPending(), *row.pending) << row.name;
        }
        if (row.clipboard) {
            EXPECT_EQ(plain(), *row.clipboard) << row.name;
        }
    }
}

TEST_F(Clipboard, OutsideDataIsBoundedAndTheClipboardComesBackByteForByte) {
    // The user's clipboard: a 20 MiB item and three other flavours in a second item.
    std::string big(20u << 20, 'x');
    big[12345] = '\0';
    const std::vector<PasteboardItem> user{
        {{std::string(PasteboardType::plainText), bytes(big)}},
        {{std::string(PasteboardType::html), bytes("<p>mine</p>")},
         {std::string(PasteboardType::rtf), bytes("{\\rtf1 mine}")},
         {std::string(PasteboardType::webCustomData), ChromiumCustomData::encode({{"slack/texty", "{}"}})}},
    };
    userCopied(user);

    // A field whose copy carries malformed custom data and HTML too large to read.
    const std::string hugeHtml(9u << 20, '<');
    auto rich = desktop.addTextField(window, {.text = "some words", .selection = Range16{0, 4}, .copyFlavours = [&](const std::string&) {
                                                  return PasteboardItem{{std::string(PasteboardType::html), bytes(hugeHtml)},
                                                                        {std::string(PasteboardType::webCustomData), Bytes{1, 2, 3}}};
                                              }});
    desktop.focus(rich);
    auto formats = TextWriter::copySelectionFormats();
    ASSERT_TRUE(formats);
    EXPECT_EQ(formats->html, std::nullopt);
    EXPECT_TRUE(formats->custom.empty());
    EXPECT_NE(log().find("more than 8 MiB — read as none"), std::string::npos);
    EXPECT_NE(log().find("  copied: public.utf8-plain-text, public.html, org.chromium.web-custom-data"), std::string::npos);
    env.advance(Seconds(0.05));
    EXPECT_EQ(board()->items(), user);

    EXPECT_EQ(SelectionCopier::copySelection(), "some");
    env.advance(Seconds(0.05));
    EXPECT_EQ(board()->items(), user);
}

TEST_F(Clipboard, CopyingOffTheMainThreadSleepsInsteadOfPumping) {
    desktop.setCopies(kMail, false);
    std::optional<std::string> copied = "unset";
    const auto start = env.clock().monotonic();
    auto worker = ThreadStarter::current().start("copier", [&](std::stop_token) { copied = TextWriter::copySelectionText(0.35); });
    env.runFor(Seconds(1));
    worker.join();
    EXPECT_EQ(copied, std::nullopt);
    EXPECT_EQ(env.clock().monotonic() - start, std::chrono::seconds(1));
    EXPECT_EQ(desktop.keyLog().size(), 1u);
}

}  // namespace
}  // namespace scrivlet
