// A real browser's rich field, whose text sits in paragraph elements under the editable element,
// on a page of the test's own: read as its paragraphs with their bold and italics, rewritten with
// them kept, and undone to exactly the paragraphs, words and styling it had; its links too, while
// divisions nested out of the trees' sight are left as they are. The same for the mail client's
// new message, whose To and Subject stay as they were, and for its reply, whose quote stays as it
// was. scripts/setup installs firefox-esr, chromium and thunderbird; one that is missing is
// skipped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <tuple>
#include <vector>

#include "LiveApps.h"
#include "MailProfile.h"
#include "core/formats/Formatting.h"
#include "core/foundation/AppProfiles.h"
#include "core/foundation/Log.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "desktop/fields/TextWriter.h"

namespace scrivlet::live {
namespace {

namespace fs = std::filesystem;
namespace Attr = platform::AXAttribute;

struct Browser {
    const char* name;
    const char* program;
};

// The page: one editable division per case, the one named by the address's fragment focused.
const char* const kPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>rich field</title></head><body>
<div id="bold" contenteditable="true" aria-label="message"><p>can we move the <b>weekly</b> sync to thursday afternoon instead</p><p>see you <i>then</i></p></div>
<div id="list" contenteditable="true" aria-label="notes"><p>items:</p><ul><li>one</li><li><b>two</b> more</li></ul><p><br></p><p>see you at <u>noon</u></p></div>
<div id="listonly" contenteditable="true" aria-label="notes listonly"><ul><li>buy milk</li><li>call sam</li></ul></div>
<div id="link" contenteditable="true" aria-label="message"><p>see the <a href="https://example.org/plan">plan page</a> for <b>details</b> by <i>friday</i></p><p>thanks</p></div>
<div id="divs" contenteditable="true" aria-label="notes divs"><div><div>hi <b>sam</b>,</div><div>the plan is <a href="https://example.org/plan">here</a></div></div><div>thanks</div></div>
<div id="code" contenteditable="true" aria-label="notes code"><p>please run <code>make deploy-i</code> on friday</p></div>
<div id="kbd" contenteditable="true" aria-label="notes kbd"><p>press <kbd>ctrl</kbd> twice to start</p></div>
<div id="barekbd" contenteditable="true" aria-label="notes barekbd">press <kbd>ctrl</kbd> twice to start</div>
<div id="heading" contenteditable="true" aria-label="notes heading"><h2>release notes</h2><p>the build is ready for testing</p></div>
<div id="breaks" contenteditable="true" aria-label="notes breaks">hi sam,<br>the build is ready<br>thanks</div>
<div id="pbreaks" contenteditable="true" aria-label="notes pbreaks"><p>hi sam,<br>the build is ready</p><p>thanks</p></div>
<div id="pre" contenteditable="true" aria-label="notes pre"><pre>make deploy
make test</pre><p>run these first</p></div>
<div id="nested" contenteditable="true" aria-label="notes nested"><div>hi sam,</div><div><div>the build is ready</div><div><div>see you</div></div></div></div>
<div id="quote" contenteditable="true" aria-label="notes quote"><p>see below</p><blockquote><p>can you make it?</p></blockquote><p>yes i can</p></div>
<div id="webmail" contenteditable="true" aria-label="Message Body reply"><div>hi sam,</div><div>sounds good, i will join on thursday</div><br><div class="gmail_quote"><div class="gmail_attr">On Mon, 14 Dec 2026 at 09:12, Sam Ortiz &lt;sam@example.org&gt; wrote:<br></div><blockquote class="gmail_quote" style="margin:0 0 0 .8ex;border-left:1px #ccc solid;padding-left:1ex"><div>can you make the review on thursday?</div></blockquote></div></div>
<div id="websig" contenteditable="true" aria-label="Message Body signed"><div>hi sam,</div><div>sounds good, i will join on thursday</div><br><div class="gmail_signature">Ana Ruiz<br>Acme</div><div class="gmail_quote"><div class="gmail_attr">On Mon, 14 Dec 2026 at 09:12, Sam Ortiz &lt;sam@example.org&gt; wrote:<br></div><blockquote class="gmail_quote" style="margin:0 0 0 .8ex;border-left:1px #ccc solid;padding-left:1ex"><div>can you make the review on thursday?</div></blockquote></div></div>
<div id="webquote" contenteditable="true" aria-label="Message Body quoted"><p>see below</p><blockquote><p>can you make it?</p></blockquote><p>yes i can</p></div>
<div id="table" contenteditable="true" aria-label="notes table"><p>the plan:</p><table><tr><td>monday</td><td>review the draft</td></tr></table></div>
<div id="nestlist" contenteditable="true" aria-label="notes nestlist"><ul><li>parent item<ul><li>nested item, i agree</li></ul></li></ul><p>thanks</p></div>
<textarea id="mirror" readonly aria-label="field html"></textarea>
<script>
const field = document.getElementById(location.hash.slice(1));
const mirror = document.getElementById('mirror');
const show = () => { mirror.value = field.innerHTML; };
new MutationObserver(show).observe(field, {subtree: true, childList: true, characterData: true, attributes: true});
show();
if (field.getAttribute('aria-label').startsWith('Message Body')) document.title = 'Inbox - reply';
field.focus();
</script>
</body></html>
)";

const std::string kUsersClipboard = "what the user copied before";
const std::string kEarlierPrimary = "a line the user selected in another window";

struct Field {
    const char* id;
    std::string draft;
    std::string blocks;  // the field read as HTML
    std::string rewrite;
    std::string rewrittenBlocks;
};

const std::vector<Field> kFields = {
    {"bold", "can we move the weekly sync to thursday afternoon instead\nsee you then",
     "<p>can we move the <b>weekly</b> sync to thursday afternoon instead</p><p>see you <i>then</i></p>",
     "Can we move the **weekly** sync to Thursday afternoon instead?\nSee you *then*.",
     "<p>Can we move the <b>weekly</b> sync to Thursday afternoon instead?</p><p>See you <i>then</i>.</p>"},
    {"list", "items:\n- one\n- two more\n\nsee you at noon",
     "<p>items:</p><ul><li>one</li><li><b>two</b> more</li></ul><p><br></p><p>see you at <u>noon</u></p>",
     "Items:\n- One\n- **Two** more\n\nSee you at <u>noon</u>.",
     "<p>Items:</p><ul><li>One</li><li><b>Two</b> more</li></ul><p><br></p><p>See you at <u>noon</u>.</p>"},
    // A field that begins with a list: an editor keeps the first item, emptied, after the paste.
    {"listonly", "- buy milk\n- call sam", "<ul><li>buy milk</li><li>call sam</li></ul>",
     "- Buy milk\n- Call Sam", "<ul><li>Buy milk</li><li>Call Sam</li></ul>"},
    // A link among bold and italic words: read with its address, written and put back as a link.
    {"link", "see the plan page for details by friday\nthanks",
     "<p>see the <a href=\"https://example.org/plan\">plan page</a> for <b>details</b> by <i>friday</i></p><p>thanks</p>",
     "See the [plan page](https://example.org/plan) for **details** by *Friday*.\nThanks!",
     "<p>See the <a href=\"https://example.org/plan\">plan page</a> for <b>details</b> by <i>Friday</i>.</p><p>Thanks!</p>"},
};

class LiveRichWeb : public ::testing::TestWithParam<Browser> {
protected:
    void SetUp() override {
        launchQt("live_rich_web");
        if (!fs::exists(GetParam().program)) GTEST_SKIP() << GetParam().program << " is not installed";
        dir = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / GetParam().name;
        fs::create_directories(dir / "profile");
        std::ofstream(dir / "page.html") << kPage;
        Log::resetForTesting({true, (dir / "log.txt").string(), "test"});
    }
    void TearDown() override {
        turnUntil([] { return !ClipboardScope::hasPending(); }, 30);
        browser.reset();
        if (!socketDir.empty()) fs::remove_all(socketDir);
        if (HasFailure()) std::cerr << "--- the program's log\n" << readWhole((dir / "log.txt").string());
        Log::resetForTesting({});
    }

    void start(const Field& field) {
        const std::string page = "file://" + (dir / "page.html").string() + "#" + field.id;
        const std::string profile = (dir / "profile").string();
        if (std::string(GetParam().name) == "firefox") {
            std::ofstream(dir / "profile" / "user.js")
                << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                   "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                   "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                   "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n";
            browser = BackgroundTool::start({"env", "GNOME_ACCESSIBILITY=1", "MOZ_CRASHREPORTER_DISABLE=1",
                                             GetParam().program, "--no-remote", "--profile", profile, page});
        } else {
            // Its single-instance socket goes in TMPDIR, whose path a private desktop makes too long.
            char shortDir[] = "/tmp/rich-web.XXXXXX";
            ASSERT_TRUE(::mkdtemp(shortDir));
            socketDir = shortDir;
            browser = BackgroundTool::start({"env", "TMPDIR=" + socketDir.string(), GetParam().program, "--no-sandbox", "--user-data-dir=" + profile,
                                             "--force-renderer-accessibility", "--no-first-run",
                                             "--no-default-browser-check", "--disable-gpu", "--password-store=basic",
                                             page});
        }
        ASSERT_TRUE(browser);
    }

    // The page's field, located as the session locates it: once the browser shows it focused and
    // has laid out the whole page (a read of a page still loading is a read of less).
    std::optional<Composer> locate(const Field& field) {
        return locateUntil([&](const Composer& c) {
            return c.readStrategy() == ReadStrategy::descendantText && c.draft == field.draft;
        });
    }
    // The field the session locates, read again until the reading is the one wanted: three minutes
    // at most, as long as a browser starting beside other applications on a busy machine can take.
    std::optional<Composer> locateUntil(const std::function<bool(const Composer&)>& wanted) {
        std::optional<Composer> composer;
        waitUntil(
            [&] {
                const AppIdentity identity = surface.identity(browser->pid());
                profile.emplace(AppProfiles::resolve(identity.bundleID, identity.windowTitle, identity.pid));
                name = identity.name;
                composer = surface.locate(browser->pid(), *profile);
                return composer && wanted(*composer);
            },
            180);
        return composer;
    }

    std::string blocks(const Composer& composer) {
        auto ref = std::dynamic_pointer_cast<AXRef>(composer.ref());
        return ref ? ComposerLocator::descendantBlocks(ref->element, 8000, true).html : std::string();
    }

    // The field's markup as the page itself gives it (the read-only box that mirrors it).
    std::string pageHtml() {
        const auto app = accessibility()->application(browser->pid());
        if (!app) return {};
        const auto mirror = findElement(app, [](const platform::AXElement& e) { return AX::string(e, Attr::title) == "field html"; });
        return mirror ? AX::string(*mirror, Attr::value).value_or("") : std::string();
    }

    // The rewrite written over the composer's draft and undone: after the write the page's markup
    // reads as `before` with `from` made `to`. The write's and the undo's seconds; what the write
    // throws goes on to the caller.
    std::pair<double, double> writeAndUndo(const Composer& composer, const std::string& rewrite, const std::string& before,
                                           const std::string& from, const std::string& to) {
        std::string expected = before;
        if (const auto at = before.find(from); at != std::string::npos) expected.replace(at, from.size(), to);
        else ADD_FAILURE() << "no " << from << " in " << before;
        const WriteTarget target{browser->pid(), name};
        const auto began = std::chrono::steady_clock::now();
        const auto written = TextWriter::write(rewrite, composer, composer.originalFullValue, target);
        const double writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        EXPECT_TRUE(waitUntil([&] { return pageHtml() == expected; }, 3)) << pageHtml();
        const auto undoBegan = std::chrono::steady_clock::now();
        EXPECT_TRUE(TextWriter::revert(written.before, composer, target));
        return {writeSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - undoBegan).count()};
    }

    fs::path dir;
    fs::path socketDir;
    std::unique_ptr<BackgroundTool> browser;
    DesktopTextSurface surface;
    std::optional<AppProfile> profile;
    std::string name;
};

TEST_P(LiveRichWeb, ParagraphsWithBoldAreRewrittenWithBoldKeptAndUndoneExactly) {
    for (const auto& field : kFields) {
        SCOPED_TRACE(field.id);
        start(field);
        const auto composer = locate(field);
        ASSERT_TRUE(composer) << "no field";
        EXPECT_EQ(composer->draft, field.draft);
        EXPECT_EQ(composer->originalHTML, field.blocks);
        EXPECT_FALSE(composer->unreadable);
        const WriteTarget target{browser->pid(), name};
        // The user's clipboard and an earlier selection of another window, which both stay.
        auto userClipboard = xclipIn("UTF8_STRING", kUsersClipboard);
        auto userPrimary = xclipIn("UTF8_STRING", kEarlierPrimary, "primary");
        ASSERT_TRUE(waitUntil(
            [] { return xclipOut("UTF8_STRING") == kUsersClipboard && xclipOut("UTF8_STRING", "primary") == kEarlierPrimary; },
            10));

        const auto began = std::chrono::steady_clock::now();
        const auto written = TextWriter::write(field.rewrite, *composer, composer->originalFullValue, target);
        const double writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        EXPECT_EQ(written.strategy, TextWriter::Strategy::clipboard);
        EXPECT_TRUE(waitUntil([&] { return blocks(*composer) == field.rewrittenBlocks; }, 3)) << blocks(*composer);
        // The session knows its rewrite in the field by this read (for the undo and a rerun).
        auto ref = std::dynamic_pointer_cast<AXRef>(composer->ref());
        EXPECT_EQ(ComposerLocator::descendantText(ref->element, 8000), Formatting::plain(field.rewrite));

        const auto undoBegan = std::chrono::steady_clock::now();
        EXPECT_TRUE(TextWriter::revert(written.before, *composer, target));
        const double undoSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - undoBegan).count();
        EXPECT_EQ(blocks(*composer), field.blocks);
        turnUntil([] { return !ClipboardScope::hasPending(); }, 30);
        const bool clipboardKept = xclipOut("UTF8_STRING") == kUsersClipboard;
        const bool primaryKept = xclipOut("UTF8_STRING", "primary") == kEarlierPrimary;
        EXPECT_TRUE(clipboardKept) << "the clipboard holds " << xclipOut("UTF8_STRING").value_or("nothing");
        EXPECT_TRUE(primaryKept);
        std::cout << GetParam().name << " " << field.id << ": write " << writeSeconds << " s, undo " << undoSeconds
                  << " s, clipboard kept " << clipboardKept << ", PRIMARY kept " << primaryKept << "\n";
        userClipboard.reset();
        userPrimary.reset();
        browser.reset();
    }
}


// What a field holds beyond words and styling, on the same page: each field is written with its
// structure kept exactly, or refused by name before anything is sent. The page's own reading of
// the field (its markup, mirrored into a read-only box) is the judge: after a write only the
// user's words changed, after a refusal and after the undo nothing did.
struct Structure {
    const char* id;
    const char* label;        // the field's accessible name, by which it is clicked into
    std::string draft;        // read and written; empty when refused
    const char* refusal;      // what the refusal names, or none
    std::string rewrite;
    std::string from, to;     // the field's markup: this piece becomes that one on the write
    // What the write's refusal names, before anything is pasted, or none.
    const char* writeRefusal = nullptr;
};

const std::vector<Structure> kStructures = {
    {"code", "notes code", "", "inline code", "", "", ""},
    // Neither browser gives a keyboard key an element or a tag: only its run's face tells it.
    {"kbd", "notes kbd", "", "inline code", "", "", ""},
    {"barekbd", "notes barekbd", "", "inline code", "", "", ""},
    {"heading", "notes heading", "", "a heading", "", "", ""},
    // A paste of the field's lines would make each cell a paragraph, and move the inner list out of
    // its item with its bullets as words.
    {"table", "notes table", "", "a table", "", "", ""},
    {"nestlist", "notes nestlist", "", "a nested list", "", "", ""},
    {"pre", "notes pre", "", "preformatted text", "", "", ""},
    {"quote", "notes quote", "", "a quote", "", "", ""},
    {"pbreaks", "notes pbreaks", "hi sam,\nthe build is ready\nthanks", nullptr, "Hi Sam,\nThe build is ready.\nThanks!",
     "<p>hi sam,<br>the build is ready</p><p>thanks</p>", "<p>Hi Sam,<br>The build is ready.</p><p>Thanks!</p>"},
    {"breaks", "notes breaks", "hi sam,\nthe build is ready\nthanks", nullptr, "Hi Sam,\nThe build is ready.\nThanks!",
     "hi sam,<br>the build is ready<br>thanks", "Hi Sam,<br>The build is ready.<br>Thanks!"},
    {"webmail", "Message Body reply", "hi sam,\nsounds good, i will join on thursday", nullptr,
     "Hi Sam,\nSounds good, I will join on Thursday.", "<div>hi sam,</div><div>sounds good, i will join on thursday</div>",
     "<div>Hi Sam,</div><div>Sounds good, I will join on Thursday.</div>"},
    {"websig", "Message Body signed", "hi sam,\nsounds good, i will join on thursday", nullptr,
     "Hi Sam,\nSounds good, I will join on Thursday.", "<div>hi sam,</div><div>sounds good, i will join on thursday</div>",
     "<div>Hi Sam,</div><div>Sounds good, I will join on Thursday.</div>"},
    // A reply written on both sides of the quote: the user is asked to select the part to rewrite.
    {"webquote", "Message Body quoted", "", "more than one place", "", "", ""},
    // Both browsers leave a bare division that holds only divisions out of their trees: the field
    // reads as divisions side by side, and a paste would lay them flat.
    {"nested", "notes nested", "hi sam,\nthe build is ready\nsee you", nullptr, "Hi Sam,\nThe build is ready.\nSee you!", "", "",
     "nested blocks"},
    {"divs", "notes divs", "hi sam,\nthe plan is here\nthanks", nullptr, "Hi **Sam**,\nThe plan is [here](https://example.org/plan).\nThanks!",
     "", "", "nested blocks"},
};

// The page's rewritten field, then another field of the same page clicked into, then back: the
// surface follows the user from the browser's focus events, so the program's keys stop with the
// first click and come back with the second.
TEST_P(LiveRichWeb, TheUserInAnotherFieldOfThePageIsSeenThere) {
    const Field& field = kFields[0];
    start(field);
    const auto composer = locate(field);
    ASSERT_TRUE(composer) << "no field";
    ASSERT_TRUE(composer->focusAtRead) << "no focus followed";
    EXPECT_TRUE(surface.holdsKeyboard(*composer));
    const auto clickLabel = [&](const std::string& label) {
        return waitUntil(
            [&] {
                const auto app = accessibility()->application(browser->pid());
                const auto element = app ? findElement(app, [&](const platform::AXElement& e) { return AX::string(e, Attr::title) == label; })
                                         : std::nullopt;
                return element && clickCentre(*element);
            },
            60);
    };
    ASSERT_TRUE(clickLabel("notes"));
    EXPECT_TRUE(waitUntil([&] { return !surface.holdsKeyboard(*composer); }, 30)) << "the other field's click was not seen";
    ASSERT_TRUE(clickLabel("message"));
    EXPECT_TRUE(waitUntil([&] { return surface.holdsKeyboard(*composer); }, 30)) << "the way back was not seen";
    std::cout << GetParam().name << ": focus followed to the other field and back\n";
}

TEST_P(LiveRichWeb, StructuresAreWrittenExactlyOrRefusedByName) {
    for (const auto& s : kStructures) {
        SCOPED_TRACE(s.id);
        start(Field{s.id, "", "", "", ""});
        // The field, clicked into as the user would; then read as the session reads it.
        std::optional<platform::AXElement> element;
        const auto clickField = [&] {
            const auto app = accessibility()->application(browser->pid());
            if (app) element = findElement(app, [&](const platform::AXElement& e) { return AX::string(e, Attr::title) == s.label; });
            return element && clickCentre(*element);
        };
        ASSERT_TRUE(waitUntil(clickField, 60));
        // A loaded browser may scroll to the page's field after the click was aimed: the field
        // read then is another one, which says so with a refusal of its own, and is clicked again.
        const auto composer = locateUntil([&](const Composer& c) {
            if (s.refusal ? c.refusal && c.refusal->find(s.refusal) != std::string::npos : c.draft == s.draft) return true;
            if (c.refusal) clickField();
            return false;
        });
        ASSERT_TRUE(composer) << "no field";
        const std::string before = pageHtml();
        ASSERT_NE(before, "");
        auto userClipboard = xclipIn("UTF8_STRING", kUsersClipboard);
        auto userPrimary = xclipIn("UTF8_STRING", kEarlierPrimary, "primary");
        ASSERT_TRUE(waitUntil(
            [] { return xclipOut("UTF8_STRING") == kUsersClipboard && xclipOut("UTF8_STRING", "primary") == kEarlierPrimary; },
            10));
        std::string outcome;
        double writeSeconds = 0, undoSeconds = 0;
        if (s.refusal) {
            EXPECT_TRUE(composer->unreadable);
            EXPECT_EQ(composer->draft, "");
            EXPECT_NE(composer->refusal.value_or("").find(s.refusal), std::string::npos) << composer->refusal.value_or("none");
            outcome = "refused: " + composer->refusal.value_or("none");
        } else {
            ASSERT_FALSE(composer->unreadable) << composer->refusal.value_or("");
            EXPECT_EQ(composer->draft, s.draft);
            try {
                std::tie(writeSeconds, undoSeconds) = writeAndUndo(*composer, s.rewrite, before, s.from, s.to);
                outcome = "written";
                if (s.writeRefusal) ADD_FAILURE() << "written, not refused";
            } catch (const TextWriter::WriteException& e) {
                if (s.writeRefusal)
                    EXPECT_NE(std::string(e.what()).find(s.writeRefusal), std::string::npos) << e.what();
                else
                    ADD_FAILURE() << "the write was refused: " << e.what();
                outcome = std::string("refused on the write: ") + e.what();
            }
        }
        // Refused or undone, the field's markup is what it was, to the byte.
        const bool exact = waitUntil([&] { return pageHtml() == before; }, 3);
        EXPECT_TRUE(exact) << pageHtml();
        turnUntil([] { return !ClipboardScope::hasPending(); }, 30);
        const bool clipboardKept = xclipOut("UTF8_STRING") == kUsersClipboard;
        const bool primaryKept = xclipOut("UTF8_STRING", "primary") == kEarlierPrimary;
        EXPECT_TRUE(clipboardKept) << "the clipboard holds " << xclipOut("UTF8_STRING").value_or("nothing");
        EXPECT_TRUE(primaryKept);
        std::cout << GetParam().name << " " << s.id << ": " << outcome << "; markup back exactly " << exact << ", write "
                  << writeSeconds << " s, undo " << undoSeconds << " s, clipboard kept " << clipboardKept
                  << ", PRIMARY kept " << primaryKept << "\n";
        userClipboard.reset();
        userPrimary.reset();
        browser.reset();
    }
}

// A selection the user made with the keys in a field with a keyboard key, whether the field holds
// paragraphs or bare words: refused as code before anything is sent, the field's markup as it was.
// (Recorded before: in the field of bare words the selection was read as words, and a paste over
// it, or the undo of a rewrite beside the key, left the key as plain words.)
TEST_P(LiveRichWeb, ASelectionInAFieldWithAKeyIsRefusedAsCode) {
    struct Try {
        const char* id;
        const char* label;
        std::vector<std::string> keys;
        std::string selected;  // as the page's selection (PRIMARY) has it
        std::string refusal;
    };
    const std::string field = WriteFailure::objectsInField("inline code").errorDescription();
    const Try tries[] = {
        {"barekbd", "notes barekbd", {"ctrl+Home", "shift+End"}, "press ctrl twice to start", field},
        {"barekbd", "notes barekbd", {"ctrl+End", "ctrl+shift+Left", "ctrl+shift+Left", "ctrl+shift+Left"}, "twice to start",
         field},
        // In a field of paragraphs the selection's own paragraph is named.
        {"kbd", "notes kbd", {"ctrl+Home", "shift+End"}, "press ctrl twice to start",
         "The paragraph you selected words in holds inline code, which a rewrite of part of it could lose, so nothing "
         "was changed. Select words in a paragraph without it and try again."},
    };
    for (const auto& t : tries) {
        SCOPED_TRACE(std::string(t.id) + " " + t.selected);
        start(Field{t.id, "", "", "", ""});
        std::optional<platform::AXElement> element;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto app = accessibility()->application(browser->pid());
                if (app) element = findElement(app, [&](const platform::AXElement& e) { return AX::string(e, Attr::title) == t.label; });
                return element && clickCentre(*element);
            },
            60));
        ASSERT_TRUE(locateUntil([](const Composer& c) { return c.refusal.has_value(); }));
        const std::string before = pageHtml();
        for (const auto& k : t.keys) ASSERT_EQ(runTool({"xdotool", "key", k}), 0);
        ASSERT_TRUE(waitUntil([&] { return xclipOut("UTF8_STRING", "primary") == t.selected; }, 10))
            << xclipOut("UTF8_STRING", "primary").value_or("<none>");
        const auto composer = locateUntil([](const Composer& c) { return c.refusal.has_value(); });
        ASSERT_TRUE(composer);
        EXPECT_TRUE(composer->unreadable);
        EXPECT_EQ(composer->draft, "");
        EXPECT_EQ(composer->refusal, t.refusal);
        EXPECT_EQ(pageHtml(), before);
        EXPECT_EQ(xclipOut("UTF8_STRING", "primary"), t.selected);
        std::cout << GetParam().name << " " << t.id << " selecting \"" << t.selected << "\": refused: "
                  << composer->refusal.value_or("none") << "; markup as it was " << (pageHtml() == before) << "\n";
        browser.reset();
    }
}

// A selection the user made with the keys inside one paragraph of a field of paragraphs (a few
// words, or the paragraph's whole text): only it is read and rewritten, with its words' styling,
// and the undo puts the field back to the byte; one reaching into the next paragraph is refused by
// name. The page's own markup of the whole field is the judge, and the user's clipboard stays.
// (Recorded before: the field's whole text was read and rewritten. One editor makes the space
// before a pasted styled run a no-break space: the whole-field check sees it and takes the write
// back, and the user is told.)
TEST_P(LiveRichWeb, ASelectionInsideOneParagraphIsRewrittenAloneAndUndoneExactly) {
    struct Try {
        const char* name;
        std::vector<std::string> keys;
        std::string selected;  // as the page's selection (PRIMARY) has it
        std::string rewrite;   // none: refused
        std::string from, to;  // this piece of the field's markup becomes that one on the write
        // The browser whose editor turns the space before a pasted styled run into a no-break
        // space: the whole-field check takes the write back there.
        std::string takenBackIn = "";
    };
    const Try tries[] = {
        {"a whole paragraph with a bold word", {"ctrl+Home", "shift+End"},
         "can we move the weekly sync to thursday afternoon instead",
         "Can we move the **weekly** sync to Thursday afternoon instead?",
         "<p>can we move the <b>weekly</b> sync to thursday afternoon instead</p>",
         "<p>Can we move the <b>weekly</b> sync to Thursday afternoon instead?</p>"},
        {"words ending in an italic one", {"ctrl+End", "ctrl+shift+Left", "ctrl+shift+Left"}, "you then",
         "you *then*, Ana", "see you <i>then</i></p>", "see you <i>then</i>, Ana</p>", "firefox"},
        {"plain words ending a paragraph", {"ctrl+Home", "End", "ctrl+shift+Left", "ctrl+shift+Left"}, "afternoon instead",
         "afternoon, if that works", "thursday afternoon instead</p>", "thursday afternoon, if that works</p>"},
        {"into the next paragraph", {"ctrl+Home", "End", "ctrl+shift+Left", "shift+Down"}, "", "", "", ""},
    };
    for (const auto& t : tries) {
        SCOPED_TRACE(t.name);
        start(Field{"bold", "", "", "", ""});
        std::optional<platform::AXElement> element;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto app = accessibility()->application(browser->pid());
                if (app) element = findElement(app, [&](const platform::AXElement& e) { return AX::string(e, Attr::title) == "message"; });
                return element && clickCentre(*element);
            },
            60));
        ASSERT_TRUE(locateUntil([](const Composer& c) { return c.readStrategy() == ReadStrategy::descendantText; }));
        const std::string before = pageHtml();
        ASSERT_NE(before, "");
        auto userClipboard = xclipIn("UTF8_STRING", kUsersClipboard);
        ASSERT_TRUE(waitUntil([] { return xclipOut("UTF8_STRING") == kUsersClipboard; }, 10));
        for (const auto& k : t.keys) ASSERT_EQ(runTool({"xdotool", "key", k}), 0);
        if (!t.selected.empty())
            ASSERT_TRUE(waitUntil([&] { return xclipOut("UTF8_STRING", "primary") == t.selected; }, 10))
                << xclipOut("UTF8_STRING", "primary").value_or("<none>");
        const auto composer = locateUntil([&](const Composer& c) {
            return t.rewrite.empty() ? c.refusal.has_value() : c.isSelection() && c.draft == t.selected;
        });
        ASSERT_TRUE(composer);
        std::string outcome;
        double writeSeconds = 0, undoSeconds = 0;
        if (t.rewrite.empty()) {
            EXPECT_TRUE(composer->unreadable);
            EXPECT_NE(composer->refusal.value_or("").find("reaches into another paragraph"), std::string::npos)
                << composer->refusal.value_or("none");
            outcome = "refused: " + composer->refusal.value_or("none");
        } else {
            ASSERT_FALSE(composer->unreadable) << composer->refusal.value_or("");
            try {
                std::tie(writeSeconds, undoSeconds) = writeAndUndo(*composer, t.rewrite, before, t.from, t.to);
                outcome = "written";
            } catch (const TextWriter::WriteException& e) {
                // Only where the editor changed the words beside the selection (a space before it
                // made a no-break one), and then taken back and said so.
                outcome = std::string("taken back: ") + e.what();
                EXPECT_EQ(t.takenBackIn, GetParam().name) << e.what();
                EXPECT_NE(std::string(e.what()).find("undone with"), std::string::npos) << e.what();
            }
        }
        const bool exact = waitUntil([&] { return pageHtml() == before; }, 3);
        EXPECT_TRUE(exact) << pageHtml();
        turnUntil([] { return !ClipboardScope::hasPending(); }, 30);
        const bool clipboardKept = xclipOut("UTF8_STRING") == kUsersClipboard;
        EXPECT_TRUE(clipboardKept) << "the clipboard holds " << xclipOut("UTF8_STRING").value_or("nothing");
        std::cout << GetParam().name << " selection, " << t.name << ": " << outcome << "; markup back exactly " << exact
                  << ", write " << writeSeconds << " s, undo " << undoSeconds << " s, clipboard kept " << clipboardKept
                  << ", PRIMARY " << xclipOut("UTF8_STRING", "primary").value_or("<none>") << "\n";
        userClipboard.reset();
        browser.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Browsers, LiveRichWeb,
                         ::testing::Values(Browser{"firefox", "/usr/bin/firefox-esr"}, Browser{"chromium", "/usr/bin/chromium"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The mail client's new-message window: a body document whose paragraphs are objects one level
// down, under the To and Subject fields.
class LiveRichMail : public ::testing::Test {
protected:
    static constexpr const char* kProgram = "/usr/bin/thunderbird";
    void SetUp() override {
        launchQt("live_rich_web");
        if (!fs::exists(kProgram)) GTEST_SKIP() << kProgram << " is not installed";
        dir = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "mail";
        fs::create_directories(dir / "profile");
        writeLocalMailProfile((dir / "profile").string());
        Log::resetForTesting({true, (dir / "log.txt").string(), "test"});
    }
    void TearDown() override {
        turnUntil([] { return !ClipboardScope::hasPending(); }, 30);
        html.reset();
        mail.reset();
        if (HasFailure()) std::cerr << "--- the program's log\n" << readWhole((dir / "log.txt").string());
        Log::resetForTesting({});
    }
    // The new-message window's element with that role whose title starts so.
    std::optional<platform::AXElement> part(const char* role, const std::string& title) {
        const auto app = accessibility()->application(mail->pid());
        if (!app) return std::nullopt;
        return findElement(app, [&](const platform::AXElement& e) {
            return AX::role(e) == role && AX::string(e, "AXTitle").value_or("").starts_with(title);
        });
    }
    bool click(const platform::AXElement& e) {
        const auto frame = accessibility()->frame(e);
        if (!frame) return false;
        return runTool({"xdotool", "mousemove", std::to_string(int(frame->x) + 40), std::to_string(int(frame->y) + 10),
                        "click", "1"}) == 0;
    }
    std::string blocks(const platform::AXElement& body) { return ComposerLocator::descendantBlocks(body, 8000, true).html; }
    // The key pressed in the window named so, asked again until one new-message window shows: a
    // key the window was not ready for is lost, and a loaded mail client takes seconds to show the
    // window it opens (asked again too soon, it opens two, and the test would read one and type
    // into the other).
    void openCompose(const char* window, const char* key) {
        const auto composeWindows = [] { return windowsNamed("^Write:"); };
        ASSERT_TRUE(waitUntil(
            [&] {
                runTool({"xdotool", "search", "--name", window, "windowactivate", "--sync", "key", key});
                return waitUntil([&] { return composeWindows() > 0; }, 20);
            },
            90));
        ASSERT_EQ(composeWindows(), 1) << "the mail client opened more than one new-message window";
    }

    fs::path dir;
    std::unique_ptr<BackgroundTool> mail;
    std::unique_ptr<BackgroundTool> html;
    DesktopTextSurface surface;
};

TEST_F(LiveRichMail, ANewMessageBodyIsRewrittenWithBoldKeptAndUndoneExactlyLeavingToAndSubject) {
    mail = BackgroundTool::start({"env", "GNOME_ACCESSIBILITY=1", "MOZ_CRASHREPORTER_DISABLE=1", kProgram, "--profile",
                                  (dir / "profile").string()});
    ASSERT_TRUE(mail);
    // A new message: Ctrl+N in the main window.
    ASSERT_NO_FATAL_FAILURE(openCompose("Mozilla Thunderbird", "ctrl+n"));
    std::optional<platform::AXElement> subject, body, to;
    ASSERT_TRUE(waitUntil([&] { return (subject = part("AXTextField", "Subject")) && (body = part("AXWebArea", "Message body")); },
                          30));
    runTool({"xdotool", "type", "--delay", "30", "ana@example.com"});
    runTool({"xdotool", "key", "Return"});
    ASSERT_TRUE(click(*subject));
    runTool({"xdotool", "type", "--delay", "30", "sync"});
    // The user's message, pasted into the body (again while a loaded desktop has not taken it).
    html = xclipIn("text/html", "<p>can we move the <b>weekly</b> sync to thursday afternoon instead</p><p>see you <i>then</i></p>");
    // The body keeps the empty paragraph it started with below what was pasted.
    const std::string original =
        "<p>can we move the <b>weekly</b> sync to thursday afternoon instead</p><p>see you <i>then</i></p><p><br></p>";
    // Pasted once the click gave the body the keyboard: a key sent before goes to the line that
    // had it.
    for (int attempt = 0; attempt < 3 && blocks(*body) == "<p><br></p>"; ++attempt) {
        ASSERT_TRUE(click(*body));
        if (!waitUntil([&] { return focusWithin(mail->pid(), *body); }, 10)) continue;
        runTool({"xdotool", "key", "ctrl+v"});
        waitUntil([&] { return blocks(*body) != "<p><br></p>"; }, 15);
    }
    ASSERT_TRUE(waitUntil([&] { return blocks(*body) == original; }, 10))
        << blocks(*body) << "\nthe focus in the body: " << focusWithin(mail->pid(), *body) << "; new-message windows: "
        << toolOutput({"xdotool", "search", "--name", "^Write:"}).value_or("none");
    html.reset();
    to = part("AXTextField", "To");
    ASSERT_TRUE(to);
    const auto toBefore = AX::string(*to, "AXTitle");
    ASSERT_EQ(AX::string(*subject, "AXValue"), "sync");

    std::optional<Composer> composer;
    AppProfile profile = AppProfiles::resolve(std::nullopt, std::nullopt, mail->pid());
    ASSERT_TRUE(waitUntil(
        [&] {
            const AppIdentity identity = surface.identity(mail->pid());
            profile = AppProfiles::resolve(identity.bundleID, identity.windowTitle, identity.pid);
            composer = surface.locate(mail->pid(), profile);
            return composer && composer->readStrategy() == ReadStrategy::descendantText;
        },
        30));
    EXPECT_EQ(composer->draft, "can we move the weekly sync to thursday afternoon instead\nsee you then");
    EXPECT_EQ(composer->originalHTML, original);
    const WriteTarget target{mail->pid(), surface.identity(mail->pid()).name};

    const auto began = std::chrono::steady_clock::now();
    const auto written = TextWriter::write("Can we move the **weekly** sync to Thursday afternoon instead?\nSee you *then*.",
                                           *composer, composer->originalFullValue, target);
    const double writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_TRUE(waitUntil(
        [&] {
            return blocks(*body) ==
                   "<p>Can we move the <b>weekly</b> sync to Thursday afternoon instead?</p><p>See you <i>then</i>.</p>";
        },
        3))
        << blocks(*body);
    EXPECT_EQ(AX::string(*subject, "AXValue"), "sync");
    EXPECT_EQ(AX::string(*to, "AXTitle"), toBefore);

    const auto undoBegan = std::chrono::steady_clock::now();
    EXPECT_TRUE(TextWriter::revert(written.before, *composer, target));
    const double undoSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - undoBegan).count();
    EXPECT_EQ(blocks(*body), original);
    EXPECT_EQ(AX::string(*subject, "AXValue"), "sync");
    EXPECT_EQ(AX::string(*to, "AXTitle"), toBefore);
    std::cout << "thunderbird: write " << writeSeconds << " s, undo " << undoSeconds << " s\n";
}

// A reply to a message, written on top of the quote: the user's part alone is the draft (the quote
// is never sent), the rewrite lands above the cite header and the cited block without touching
// them, and the undo gives back the body exactly.
TEST_F(LiveRichMail, AReplyIsRewrittenAboveItsQuoteWhichStaysAsItWas) {
    std::ofstream(dir / "profile" / "user.js", std::ios::app) << "user_pref(\"mail.identity.id1.reply_on_top\", 1);\n";
    std::ofstream(dir / "message.eml") << "From: Ana Ruiz <ana@example.org>\r\nTo: Test <test@example.com>\r\n"
                                          "Subject: review\r\nDate: Mon, 14 Dec 2026 09:12:00 +0000\r\n"
                                          "Message-ID: <review@example.org>\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                                          "can you make the review on thursday?\r\n\r\nthanks, ana\r\n";
    mail = BackgroundTool::start({"env", "GNOME_ACCESSIBILITY=1", "MOZ_CRASHREPORTER_DISABLE=1", kProgram, "--profile",
                                  (dir / "profile").string(), (dir / "message.eml").string()});
    ASSERT_TRUE(mail);
    // The message's window, then the reply: Ctrl+R.
    ASSERT_NO_FATAL_FAILURE(openCompose("^review", "ctrl+r"));
    std::optional<platform::AXElement> body;
    ASSERT_TRUE(waitUntil([&] { return (body = part("AXWebArea", "Message body")).has_value(); }, 90));
    ASSERT_TRUE(waitUntil([&] { return blocks(*body).find("can you make the review on thursday?") != std::string::npos; }, 30));
    const std::string mine = "sounds good, i will join on thursday";
    runTool({"xdotool", "type", "--delay", "30", mine});
    std::string whole;
    ASSERT_TRUE(waitUntil([&] { return (whole = blocks(*body)).find(mine) != std::string::npos; }, 10)) << blocks(*body);

    std::optional<Composer> composer;
    ASSERT_TRUE(waitUntil(
        [&] {
            const AppIdentity identity = surface.identity(mail->pid());
            const AppProfile profile = AppProfiles::resolve(identity.bundleID, identity.windowTitle, identity.pid);
            composer = surface.locate(mail->pid(), profile);
            return composer && composer->draft == mine;
        },
        30))
        << (composer ? composer->draft : "no field");
    EXPECT_TRUE(composer->isReplyFragment());
    ASSERT_TRUE(composer->originalHTML);
    EXPECT_EQ(composer->originalHTML->find("review"), std::string::npos) << *composer->originalHTML;
    EXPECT_EQ(composer->formattedDraft.value_or(mine).find("review"), std::string::npos);
    ASSERT_TRUE(whole.starts_with(*composer->originalHTML)) << whole;
    const std::string quote = whole.substr(composer->originalHTML->size());
    const WriteTarget target{mail->pid(), surface.identity(mail->pid()).name};
    auto userClipboard = xclipIn("UTF8_STRING", kUsersClipboard);
    auto userPrimary = xclipIn("UTF8_STRING", kEarlierPrimary, "primary");
    ASSERT_TRUE(waitUntil(
            [] { return xclipOut("UTF8_STRING") == kUsersClipboard && xclipOut("UTF8_STRING", "primary") == kEarlierPrimary; },
            10));

    const auto began = std::chrono::steady_clock::now();
    const auto written = TextWriter::write("Sounds good, I will join on Thursday.", *composer, composer->originalFullValue, target);
    const double writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_TRUE(waitUntil([&] { return blocks(*body).ends_with(quote) && blocks(*body).find("Sounds good, I will join on Thursday.") != std::string::npos; }, 3))
        << blocks(*body);

    const auto undoBegan = std::chrono::steady_clock::now();
    EXPECT_TRUE(TextWriter::revert(written.before, *composer, target));
    const double undoSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - undoBegan).count();
    EXPECT_EQ(blocks(*body), whole);
    turnUntil([] { return !ClipboardScope::hasPending(); }, 30);
    const bool clipboardKept = xclipOut("UTF8_STRING") == kUsersClipboard;
    const bool primaryKept = xclipOut("UTF8_STRING", "primary") == kEarlierPrimary;
    EXPECT_TRUE(clipboardKept) << "the clipboard holds " << xclipOut("UTF8_STRING").value_or("nothing");
    EXPECT_TRUE(primaryKept);
    std::cout << "thunderbird reply: write " << writeSeconds << " s, undo " << undoSeconds << " s, clipboard kept "
              << clipboardKept << ", PRIMARY kept " << primaryKept << "\n";
}

}  // namespace
}  // namespace scrivlet::live
