// The word processor's document of several paragraphs, each its own text object, whose select-all
// selects the whole document: with the caret in the first, a middle and the last paragraph, the
// rewrite replaces that paragraph alone, nothing else in the document changes (words or styling),
// the undo puts the paragraph back exactly, and the user's clipboard and selection come back. A
// paragraph holding a footnote is refused before anything is written; a numbered item is rewritten
// without its label ever being the draft; a heading is rewritten, not the paragraph below it; a
// document recording its changes is given back as it was, and the user is told. The word
// processor comes from scripts/setup.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

#include "LiveApps.h"
#include "LiveSession.h"
#include "core/formats/Formatting.h"
#include "core/foundation/AppProfiles.h"
#include "core/foundation/Log.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "desktop/fields/TextWriter.h"

namespace scrivlet::live {
namespace {

using proxy::Reply;

namespace fs = std::filesystem;

// The launcher: it restarts the program once after making a fresh profile, so the program on the
// accessibility bus is its child.
constexpr const char* kProgram = "/usr/lib/libreoffice/program/soffice";

// The document: three paragraphs, a bold stretch in the first and an italic one in the last.
const char* const kDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p>hi sam, the <text:span text:style-name="B">budget draft</text:span> is ready for review</text:p>
<text:p>the numbers for march are in the second tab</text:p>
<text:p>pls send comments by <text:span text:style-name="I">monday</text:span></text:p>
</office:text></office:body></office:document>
)";

// Paragraphs the words alone do not make: a footnote, a numbered list, a heading with a paragraph
// below it. The same again with the document recording its changes.
const char* const kShapesHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:meta><meta:initial-creator>Ana Ruiz</meta:initial-creator></office:meta>
)";
const char* const kRecording = R"(<office:settings><config:config-item-set config:name="ooo:configuration-settings">
<config:config-item config:name="RecordChanges" config:type="boolean">true</config:config-item>
</config:config-item-set></office:settings>
)";
// The body of a document recording its changes.
std::string recording(std::string body) {
    const std::string text = "<office:text>";
    return body.insert(body.find(text) + text.size(), R"(<text:tracked-changes text:track-changes="true"/>)");
}
const char* const kShapesBody = R"(<office:styles>
<style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:default-outline-level="1">
<style:text-properties fo:font-size="130%" fo:font-weight="bold"/></style:style>
</office:styles>
<office:automatic-styles>
<text:list-style style:name="LN"><text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1"/></text:list-style>
<text:list-style style:name="LB"><text:list-level-style-bullet text:level="1" text:bullet-char="•"/></text:list-style>
</office:automatic-styles>
<office:body><office:text>
<text:p>the results<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>a note below</text:p></text:note-body></text:note> were checked by the team</text:p>
<text:list text:style-name="LN"><text:list-item><text:p>numbered one</text:p></text:list-item><text:list-item><text:p>numbered two, i will do it</text:p></text:list-item></text:list>
<text:h text:style-name="Heading_20_1" text:outline-level="1">release notes</text:h>
<text:p>the build is ready for testing</text:p>
<text:p>the report is due on <text:date text:date-value="2026-03-02" text:fixed="true">03/02/26</text:date> as planned</text:p>
<text:p>this needs <office:annotation><dc:creator>sam</dc:creator><text:p>check this</text:p></office:annotation>a second look</text:p>
<text:p>the chart <draw:frame draw:name="pic" text:anchor-type="as-char" svg:width="0.5cm" svg:height="0.5cm"><draw:image><office:binary-data>iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEklEQVR4nGP4z8CAFWEXHbQSACj/P8Fu7N9hAAAAAElFTkSuQmCC</office:binary-data></draw:image></draw:frame> shows growth</text:p>
<text:p>first line<text:line-break/>second line</text:p>
<text:list text:style-name="LB"><text:list-item><text:p>bullet one for the team</text:p></text:list-item></text:list>
<text:p>written by <text:initial-creator>Ana Ruiz</text:initial-creator> for you</text:p>
<text:p>pls send comments by mon<text:bookmark text:name="inside"/>day</text:p>
</office:text></office:body></office:document>
)";
const std::vector<std::string> kShapes = {
    "the results1 were checked by the team", "1. numbered one", "2. numbered two, i will do it",
    "release notes", "the build is ready for testing", "the report is due on 03/02/26 as planned",
    "this needs \uFFFCa second look", "the chart \uFFFC shows growth", "first line\nsecond line",
    "\u2022 bullet one for the team", "written by \uFFFC for you", "pls send comments by monday",
};

const std::vector<std::string> kParagraphs = {
    "hi sam, the budget draft is ready for review",
    "the numbers for march are in the second tab",
    "pls send comments by monday",
};
const std::vector<std::string> kRewrites = {
    "Hi Sam, the budget draft is ready for review.",
    "The numbers for March are in the second tab.",
    "Please send comments by Monday.",
};

bool isText(const platform::AXElement& e) {
    const auto role = AX::role(e);
    return role == "AXTextArea" || role == "AXTextField";
}

int homes = 0;  // the word processor's folders made so far, one a test

// A private word processor with one document open, the caret put in one of its paragraphs, and
// the user's own clipboard and selection; on `Base`, the plain test or the rewrite session.
template <class Base>
class WriterOn : public Base {
protected:
    using Base::Base;

    // A folder of its own for the word processor's profile and document, or false (with the test
    // skipped) where the word processor is not installed.
    bool makeHome() {
        if (!fs::exists(kProgram)) return false;
        home = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / ("writer" + std::to_string(++homes));
        fs::create_directories(home / "profile");
        return true;
    }
    void closeWriter() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            if (!waitUntil([&] { return ::kill(pid, 0) != 0; }, 5)) ::kill(pid, SIGKILL);
        }
        writer.reset();
        clipboard.reset();
        primary.reset();
    }

    // Starts the word processor on `document` and waits until the paragraphs `shown` are on the bus
    // (at most 90 s): true when they are, in `paras`.
    bool open(const std::string& document, const std::vector<std::string>& shown) {
        std::ofstream(home / "document.fodt") << document;
        writer = BackgroundTool::start({"env", "SAL_USE_VCLPLUGIN=gtk3", "GNOME_ACCESSIBILITY=1", kProgram, "--writer",
                                        "--norestore", "--nologo", "--nofirststartwizard",
                                        "-env:UserInstallation=file://" + (home / "profile").string(),
                                        (home / "document.fodt").string()});
        if (!writer) return false;
        // Its start beside other applications on a busy machine can take minutes.
        return waitUntil([&] { return (pid = program()) > 0 && (paras = paragraphs(shown.front())).size() == shown.size(); }, 240);
    }
    // The user's own clipboard and selection, served until the end of the test.
    void usersClipboards() {
        // The earlier servers end first: serving the same text, they would pass the new ones'
        // wait for their selections and then leave them without an owner as they end.
        clipboard.reset();
        primary.reset();
        clipboard = xclipIn("UTF8_STRING", "the user's own clipboard");
        primary = xclipIn("UTF8_STRING", "the user's selection", "primary");
        // Served before anything reads them: a busy machine starts the holders late.
        EXPECT_TRUE(waitUntil(
            [] {
                return xclipOut("UTF8_STRING") == "the user's own clipboard" &&
                       xclipOut("UTF8_STRING", "primary") == "the user's selection";
            },
            10));
    }
    // The document as the user saves it (Ctrl+S): its styles and body, at most 30 s; "" when it
    // was not saved.
    std::string saved() {
        const auto file = home / "document.fodt";
        const auto written = fs::last_write_time(file);
        if (runTool({"xdotool", "key", "ctrl+s"}) != 0) return "";
        std::string whole;
        turnUntil(
            [&] {
                if (fs::last_write_time(file) == written) return false;
                whole = readWhole(file.string());
                return whole.find("</office:document>") != std::string::npos;
            },
            30);
        const auto from = whole.find("<office:automatic-styles");
        return from == std::string::npos ? "" : whole.substr(from);
    }
    // The caret in the paragraph, the user's own clipboard and selection, and the program's reading
    // of the field once it reads as `draft` (or refuses it), at most 30 s.
    std::optional<Composer> caretIn(std::size_t at, Range16 caret, const std::function<bool(const Composer&)>& read) {
        EXPECT_TRUE(accessibility()->setSelectedRange(paras[at], caret));
        // The word processor claims PRIMARY for a selection a moment after it is made; the user's own
        // selection of another window comes after that claim, not before it.
        if (caret.length > 0)
            turnUntil(
                [] {
                    const auto held = xclipOut("UTF8_STRING", "primary");
                    return held && !held->empty() && *held != "the user's selection";
                },
                5);
        usersClipboards();
        std::optional<Composer> composer;
        waitUntil(
            [&] {
                const AppIdentity identity = reader.identity(pid);
                const auto profile = AppProfiles::resolve(identity.bundleID, identity.windowTitle, identity.pid);
                composer = reader.locate(pid, profile);
                return composer && read(*composer);
            },
            30);
        return composer;
    }
    WriteTarget target() { return {pid, reader.identity(pid).name}; }
    // Once the program's clipboard work is over: whether the user's clipboard and selection are back.
    std::pair<bool, bool> userClipboards() {
        turnUntil([] { return !ClipboardScope::hasPending(); }, 40);
        const bool clipboardBack = xclipOut("UTF8_STRING") == "the user's own clipboard";
        const bool primaryBack = xclipOut("UTF8_STRING", "primary") == "the user's selection";
        EXPECT_TRUE(clipboardBack) << xclipOut("UTF8_STRING").value_or("<none>");
        EXPECT_TRUE(primaryBack) << xclipOut("UTF8_STRING", "primary").value_or("<none>");
        return {clipboardBack, primaryBack};
    }

    // The program the launcher started: its child named soffice.bin (none yet: 0).
    pid_t program() const {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string stat = readWhole((entry.path() / "stat").string());
            const auto close = stat.rfind(')');
            if (close == std::string::npos || stat.find("(soffice.bin)") == std::string::npos) continue;
            std::istringstream rest(stat.substr(close + 2));
            std::string state;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent == writer->pid()) return static_cast<pid_t>(std::stol(entry.path().filename().string()));
        }
        return 0;
    }
    // The paragraphs of the document, found under the application by the first one's words.
    std::vector<platform::AXElement> paragraphs(const std::string& first) {
        const auto app = accessibility()->application(pid);
        if (!app) return {};
        const auto found = findElement(app, [&](const platform::AXElement& e) {
            return isText(e) && AX::string(e, "AXValue") == first;
        });
        return found ? beside(*found) : std::vector<platform::AXElement>{};
    }
    // The paragraphs of the document a paragraph belongs to.
    static std::vector<platform::AXElement> beside(const platform::AXElement& paragraph) {
        const auto parent = AX::parent(paragraph);
        if (!parent) return {};
        std::vector<platform::AXElement> out;
        for (const auto& child : AX::children(*parent))
            if (isText(child)) out.push_back(child);
        return out;
    }
    // What the application shows the accessibility bus (for a failure's message): each element's
    // role and the start of its value, indented by depth, at most 120 elements.
    std::string tree() {
        const auto app = accessibility()->application(pid);
        if (!app) return "no application " + std::to_string(pid) + " on the bus";
        std::string out;
        int left = 120;
        std::function<void(const platform::AXElement&, int)> walk = [&](const platform::AXElement& e, int depth) {
            if (--left < 0 || depth > 16) return;
            out += std::string(2 * depth, ' ') + AX::role(e) + " " + AX::string(e, "AXValue").value_or("").substr(0, 40) + "\n";
            for (const auto& c : AX::children(e)) walk(c, depth + 1);
        };
        walk(app, 0);
        return out;
    }
    // Every paragraph's words and styling, as the block reader writes them.
    std::vector<std::string> document() {
        std::vector<std::string> out;
        for (const auto& p : beside(paras.front())) out.push_back(ComposerLocator::descendantBlocks(p, 8000, true).html);
        return out;
    }
    // Every paragraph's text, with the attributes of each of its runs (a footnote's mark, a list's
    // label, a recorded change and the paragraph's style show there).
    // With `spelling` false, without the spelling check's marks, which come and go as it gets
    // round to a word (runs alike side by side then read as one: the saved document shows what
    // else splits them).
    std::vector<std::string> runs(bool spelling = true) {
        std::vector<std::string> out;
        for (const auto& p : beside(paras.front())) {
            const auto value = AX::string(p, "AXValue").value_or("<unreadable>");
            std::string line = value;
            std::vector<std::pair<Range16, std::string>> kept;
            if (const auto read = accessibility()->attributedText(p, Range16{0, text::utf16Length(value)}))
                for (const auto& r : read->runs) {
                    std::string values;
                    for (const auto& [k, v] : r.values)
                        if (spelling || k != "text-spelling") values += " " + k + "=" + v;
                    if (!spelling && !kept.empty() && kept.back().second == values) kept.back().first.length += r.range.length;
                    else kept.emplace_back(r.range, values);
                }
            for (const auto& [range, values] : kept)
                line += " |" + std::to_string(range.location) + "+" + std::to_string(range.length) + values;
            out.push_back(line);
        }
        return out;
    }

    fs::path home;
    std::unique_ptr<BackgroundTool> writer;
    pid_t pid = 0;
    std::vector<platform::AXElement> paras;
    std::unique_ptr<BackgroundTool> clipboard;
    std::unique_ptr<BackgroundTool> primary;
    DesktopTextSurface reader;
};

class WriterDesktop : public WriterOn<::testing::Test> {
protected:
    void SetUp() override {
        launchQt("live_writer");
        if (!makeHome()) GTEST_SKIP() << kProgram << " is not installed";
        Log::resetForTesting({true, (home / "log.txt").string(), "test"});
    }
    void TearDown() override {
        turnUntil([] { return !ClipboardScope::hasPending(); }, 40);
        closeWriter();
        if (HasFailure()) std::cerr << "--- the program's log\n" << readWhole((home / "log.txt").string());
        Log::resetForTesting({});
    }
};

class LiveWriter : public WriterDesktop, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LiveWriter, TheParagraphAloneIsRewrittenAndUndoneExactly) {
    const std::size_t at = GetParam();
    ASSERT_TRUE(open(kDocument, kParagraphs)) << paras.size() << " paragraphs in\n" << tree();
    const auto before = document();

    const auto composer = caretIn(at, Range16{3, 0}, [&](const Composer& c) { return c.draft == kParagraphs[at]; });
    ASSERT_TRUE(composer && composer->draft == kParagraphs[at]) << (composer ? composer->draft : std::string("no composer"));

    const auto began = std::chrono::steady_clock::now();
    const auto write = [&] { return TextWriter::write(kRewrites[at], *composer, composer->originalFullValue, target()); };
    std::optional<TextWriter::Result> first;
    try {
        first = write();
    } catch (const TextWriter::WriteException& e) {
        // A loaded Writer may take the word edits before it has moved the selection they replace;
        // the write then takes its own changes back with Writer's undo and says so. The document
        // must then be exactly as it was, and the write is tried once more.
        ASSERT_TRUE(e.writeFailure() && e.writeFailure()->kind == WriteFailure::Kind::writeUndone) << e.what();
        ASSERT_TRUE(waitUntil([&] { return document() == before; }, 3)) << ::testing::PrintToString(document());
        std::cout << "writer paragraph " << at + 1 << ": the first write was taken back whole; written again\n";
    }
    const auto written = first ? *first : write();
    const double writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const bool landed = waitUntil([&] { return AX::string(paras[at], "AXValue") == kRewrites[at]; }, 3);
    EXPECT_TRUE(landed) << AX::string(paras[at], "AXValue").value_or("<unreadable>");
    auto after = document();
    bool othersKept = after.size() == before.size();
    for (std::size_t i = 0; othersKept && i < before.size(); ++i)
        if (i != at) othersKept = after[i] == before[i];
    EXPECT_TRUE(othersKept) << ::testing::PrintToString(after);

    const auto undoBegan = std::chrono::steady_clock::now();
    const auto undone = TextWriter::revertReported(written.before, *composer, target());
    const double undoSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - undoBegan).count();
    EXPECT_EQ(undone, TextWriter::Reverted::restored);
    const bool exact = waitUntil([&] { return document() == before; }, 3);
    EXPECT_TRUE(exact) << ::testing::PrintToString(document()) << " where it was " << ::testing::PrintToString(before);

    const auto [clipboardBack, primaryBack] = userClipboards();
    std::cout << "writer paragraph " << at + 1 << ": landed=" << landed << " othersKept=" << othersKept
              << " undoExact=" << exact << " clipboard=" << clipboardBack << " primary=" << primaryBack << " write "
              << writeSeconds << " s, undo " << undoSeconds << " s\n";
}

INSTANTIATE_TEST_SUITE_P(Caret, LiveWriter, ::testing::Values(0u, 1u, 2u),
                         [](const auto& info) { return "InParagraph" + std::to_string(info.param + 1); });

// A paragraph holding a footnote, a field (a date, an author), a comment, an image, a line
// break or a bookmark inside a word: refused when it is read, naming what it holds, and the document (its runs with them: a
// mark stays a mark) is as it was; no key reached it.
TEST_F(WriterDesktop, WhatAParagraphHoldsBesidesWordsIsRefusedBeforeAnythingIsWritten) {
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "a footnote"}, {5, "a field"}, {6, "a comment"}, {7, "an image"}, {8, "a line break"},
        {10, "a field"},  // an author's name, shown as one object character
        {11, "a mark inside a word"},  // a bookmark
    };
    ASSERT_TRUE(open(std::string(kShapesHead) + kShapesBody, kShapes)) << paras.size() << " paragraphs in\n" << tree();
    for (const auto& [at, what] : cases) {
        SCOPED_TRACE(what);
        const auto before = runs();
        const auto began = std::chrono::steady_clock::now();
        const auto composer = caretIn(at, Range16{3, 0}, [](const Composer& c) { return c.unreadable; });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        ASSERT_TRUE(composer);
        EXPECT_TRUE(composer->unreadable);
        EXPECT_EQ(composer->draft, "");
        EXPECT_EQ(composer->refusal, WriteFailure::objectsInParagraph(what).errorDescription());
        EXPECT_EQ(runs(), before);
        const auto [clipboardBack, primaryBack] = userClipboards();
        std::cout << "writer " << what << ": refused=" << composer->refusal.value_or("") << " kept=" << (runs() == before)
                  << " clipboard=" << clipboardBack << " primary=" << primaryBack << " read " << seconds << " s\n";
    }
}

// A selection from one paragraph into the next (made with the keyboard, as the user makes it):
// refused when it is read, with the reason, and the document is as it was.
TEST_F(WriterDesktop, ASelectionAcrossParagraphsIsRefused) {
    ASSERT_TRUE(open(std::string(kShapesHead) + kShapesBody, kShapes)) << paras.size() << " paragraphs in\n" << tree();
    const auto before = runs();
    ASSERT_TRUE(accessibility()->setSelectedRange(paras[4], Range16{10, 0}));
    ASSERT_TRUE(waitUntil([&] { return accessibility()->caretOffset(paras[4]) == 10u; }, 5));
    ASSERT_EQ(runTool({"xdotool", "key", "shift+Down"}), 0);
    std::optional<Composer> composer;
    // Until the program reads the field at all: with the caret in the next paragraph, the selection
    // there is read, and the part in this one refuses it.
    const bool read = waitUntil(
        [&] {
            const AppIdentity identity = reader.identity(pid);
            composer = reader.locate(pid, AppProfiles::resolve(identity.bundleID, identity.windowTitle, identity.pid));
            return composer && composer->unreadable;
        },
        30);
    EXPECT_TRUE(read) << (composer ? composer->draft : std::string("no composer"));
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->refusal, WriteFailure::acrossParagraphs().errorDescription());
    EXPECT_EQ(runs(), before);
    std::cout << "writer two-paragraph selection: refused=" << composer->refusal.value_or("") << " kept=" << (runs() == before)
              << "\n";
}

// Words selected beside what a paragraph holds (a footnote, a date field, a comment, a bookmark):
// the selection alone is written, the saved document still holds the thing beside it, and the undo
// puts the document back exactly, with the user's clipboard and selection back (the undo selects
// the rewritten words, which the word processor takes the selection for).
TEST_F(WriterDesktop, ASelectionBesideWhatAParagraphHoldsIsWrittenOverItAlone) {
    struct Case {
        const char* name;
        std::size_t at;
        Range16 selection;
        std::string draft, rewrite;
        const char* kept;  // what the saved document holds still
    };
    const Case cases[] = {
        {"beside a footnote", 0, {13, 12}, "were checked", "were verified", "<text:note "},
        // The date shows as the locale writes it.
        {"beside a date field", 5, {0, 10}, "the report", "The report", "<text:date "},
        {"beside a comment", 6, {12, 13}, "a second look", "another careful look", "<office:annotation"},
        {"beside a bookmark", 11, {0, 17}, "pls send comments", "Please send comments", "<text:bookmark text:name=\"inside\"/>"},
    };
    ASSERT_TRUE(open(std::string(kShapesHead) + kShapesBody, kShapes)) << paras.size() << " paragraphs in\n" << tree();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto before = runs();
        const auto composer = caretIn(k.at, k.selection, [&](const Composer& c) { return c.draft == k.draft; });
        ASSERT_TRUE(composer && composer->draft == k.draft) << (composer ? composer->draft : std::string("no composer"));
        const std::string& was = composer->originalFullValue;
        const std::size_t from = text::byteOffsetOfUtf16(was, k.selection.location);
        const std::string shown = was.substr(0, from) + k.rewrite + was.substr(from + k.draft.size());
        const auto written = TextWriter::write(k.rewrite, *composer, composer->originalFullValue, target());
        const bool landed = waitUntil([&] { return AX::string(paras[k.at], "AXValue") == shown; }, 3);
        EXPECT_TRUE(landed) << ::testing::PrintToString(runs());
        const std::string document = saved();
        const bool kept = document.find(k.kept) != std::string::npos;
        EXPECT_TRUE(kept) << document;
        const auto undone = TextWriter::revertReported(written.before, *composer, target());
        EXPECT_EQ(undone, TextWriter::Reverted::restored);
        const bool exact = waitUntil([&] { return runs() == before; }, 3);
        EXPECT_TRUE(exact) << ::testing::PrintToString(runs()) << " where it was " << ::testing::PrintToString(before);
        const auto [clipboardBack, primaryBack] = userClipboards();
        std::cout << "writer selection " << k.name << ": landed=" << landed << " kept=" << kept << " undoExact=" << exact
                  << " clipboard=" << clipboardBack << " primary=" << primaryBack << "\n";
    }
}

// A numbered item, a bulleted one and a heading: the draft is the item's words without its label, and the heading's
// own words; the rewrite lands in that paragraph alone (the label and the paragraph's style kept,
// no new item), and the undo puts the document back exactly.
TEST_F(WriterDesktop, ListItemsAndAHeadingAreRewrittenInPlace) {
    struct Case {
        const char* name;
        std::size_t at;
        std::string draft, rewrite, shown;
    };
    const Case cases[] = {
        {"numbered item", 2, "numbered two, i will do it", "Numbered two, I will do it.", "2. Numbered two, I will do it."},
        {"bulleted item", 9, "bullet one for the team", "Bullet one for the team.", "\u2022 Bullet one for the team."},
        {"heading", 3, "release notes", "Release notes", "Release notes"},
    };
    ASSERT_TRUE(open(std::string(kShapesHead) + kShapesBody, kShapes)) << paras.size() << " paragraphs in\n" << tree();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto before = runs();
        const auto composer = caretIn(k.at, Range16{5, 0}, [&](const Composer& c) { return c.draft == k.draft; });
        ASSERT_TRUE(composer && composer->draft == k.draft) << (composer ? composer->draft : std::string("no composer"));
        const auto began = std::chrono::steady_clock::now();
        const auto written = TextWriter::write(k.rewrite, *composer, composer->originalFullValue, target());
        const double writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        const bool landed = waitUntil([&] { return AX::string(paras[k.at], "AXValue") == k.shown; }, 3);
        EXPECT_TRUE(landed) << ::testing::PrintToString(runs());
        // No paragraph gained or lost (a list continued into a new item), none other changed.
        auto after = runs();
        bool othersKept = after.size() == before.size();
        for (std::size_t i = 0; othersKept && i < before.size(); ++i)
            if (i != k.at) othersKept = after[i] == before[i];
        EXPECT_TRUE(othersKept) << ::testing::PrintToString(after);

        const auto undone = TextWriter::revertReported(written.before, *composer, target());
        EXPECT_EQ(undone, TextWriter::Reverted::restored);
        const bool exact = waitUntil([&] { return runs() == before; }, 3);
        EXPECT_TRUE(exact) << ::testing::PrintToString(runs()) << " where it was " << ::testing::PrintToString(before);
        const auto [clipboardBack, primaryBack] = userClipboards();
        std::cout << "writer " << k.name << ": landed=" << landed << " othersKept=" << othersKept
                  << " undoExact=" << exact << " clipboard=" << clipboardBack << " primary=" << primaryBack << " write "
                  << writeSeconds << " s\n";
    }
}

// The document records its changes, which it shows no sign of before a write: the write leaves
// the old words beside the new, the whole-field check takes it back with the application's own
// undo, and the user is told so, and that the document records changes; the document reads as it
// was, its recorded changes gone.
TEST_F(WriterDesktop, ARecordingDocumentIsGivenBackAsItWasAndTheUserIsTold) {
    ASSERT_TRUE(open(std::string(kShapesHead) + kRecording + recording(kShapesBody), kShapes)) << paras.size() << " paragraphs in\n"
                                                                                     << tree();
    const auto before = runs();
    const auto composer = caretIn(4, Range16{3, 0}, [](const Composer& c) { return c.draft == kShapes[4]; });
    ASSERT_TRUE(composer && composer->draft == kShapes[4]);
    const auto began = std::chrono::steady_clock::now();
    std::string message;
    try {
        TextWriter::write("The build is ready for testing.", *composer, composer->originalFullValue, target());
    } catch (const TextWriter::WriteException& e) {
        message = e.what();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const bool asItWas = waitUntil([&] { return runs() == before; }, 3);
    EXPECT_EQ(message, WriteFailure::recordedUndone(target().appName).errorDescription());
    EXPECT_TRUE(asItWas) << ::testing::PrintToString(runs()) << " where it was " << ::testing::PrintToString(before);
    const auto [clipboardBack, primaryBack] = userClipboards();
    std::cout << "writer recording changes: message=\"" << message << "\" asItWas=" << asItWas << " clipboard=" << clipboardBack
              << " primary=" << primaryBack << " " << seconds << " s\n";
}

// A numbered list of three items, a paragraph the user makes a bulleted item of with the word
// processor's own key (its default bullet), a paragraph below each, and a paragraph with a
// bookmark at a word a rewrite replaces.
const char* const kListsBody = R"(<office:automatic-styles>
<text:list-style style:name="LN"><text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1"/></text:list-style>
</office:automatic-styles>
<office:body><office:text>
<text:list text:style-name="LN"><text:list-item><text:p>numbered one</text:p></text:list-item><text:list-item><text:p>numbered two, i will do it</text:p></text:list-item><text:list-item><text:p>numbered three</text:p></text:list-item></text:list>
<text:p>the build is ready for testing</text:p>
<text:p>bulleted two, i will ask the team</text:p>
<text:p>the report is due on friday</text:p>
<text:p>pls send comments by <text:bookmark text:name="at-monday"/>monday</text:p>
</office:text></office:body></office:document>
)";
const std::vector<std::string> kLists = {
    "1. numbered one", "2. numbered two, i will do it", "3. numbered three", "the build is ready for testing",
    "bulleted two, i will ask the team", "the report is due on friday", "pls send comments by monday",
};

// The rewrite session of the program, as a user runs it in the word processor: the right Control
// tapped twice, the rewrite landed, and the undo pressed as a key.
class WriterSession : public WriterOn<LiveSession> {
protected:
    WriterSession() : WriterOn<LiveSession>("live_writer_session") {}
    void SetUp() override {
        if (!fs::exists(kProgram)) GTEST_SKIP() << kProgram << " is not installed";
        LiveSession::SetUp();
        makeHome();
    }
    void TearDown() override {
        if (!fs::exists(kProgram)) return;
        endSession();
        closeWriter();
        LiveSession::TearDown();
    }
};

// Esc and the program's Ctrl+Z, each pressed after a rewrite landed in the second of three
// numbered items and in an item with the word processor's default bullet (and Esc after a
// rewrite of a word a bookmark stands at, which the saved document keeps before the new word): the
// rewrite keeps the label and touches no other paragraph, and the key puts the document back exactly (each
// paragraph's text with its label and the attributes of its runs, and the document saved by the
// user afterwards equal to the one saved before), with the user's clipboard and selection back.
TEST_F(WriterSession, EscAndControlZPutTheDocumentBackExactly) {
    ASSERT_TRUE(open(std::string(kShapesHead) + kListsBody, kLists)) << paras.size() << " paragraphs in\n" << tree();
    // The bulleted item, made as the user makes one: the word processor's key for bullets.
    ASSERT_TRUE(accessibility()->setSelectedRange(paras[4], Range16{3, 0}));
    ASSERT_TRUE(waitUntil([&] { return accessibility()->caretOffset(paras[4]) == 3u; }, 5));
    ASSERT_EQ(runTool({"xdotool", "key", "shift+F12"}), 0);
    std::string bulleted;
    ASSERT_TRUE(waitUntil(
        [&] {
            paras = paragraphs(kLists.front());
            bulleted = paras.size() == kLists.size() ? AX::string(paras[4], "AXValue").value_or("") : "";
            return bulleted.size() > kLists[4].size() && bulleted.ends_with(kLists[4]);
        },
        10))
        << ::testing::PrintToString(runs(false));
    const std::string bullet = bulleted.substr(0, bulleted.size() - kLists[4].size());
    std::cout << "writer default bullet: " << ::testing::PrintToString(bullet) << "\n";

    struct Case {
        const char* name;
        std::size_t at;
        std::string rewrite, shown;
        const char* key;  // none: the rewrite is kept, and the document saved with it
        const char* savedWritten = nullptr;  // what the document saved after the write holds
    };
    const Case cases[] = {
        {"numbered item 2 of 3, Esc", 1, "Numbered two, I will do it.", "2. Numbered two, I will do it.", "Escape"},
        {"numbered item 2 of 3, Ctrl+Z", 1, "Numbered two, I will do it.", "2. Numbered two, I will do it.", "ctrl+z"},
        {"default bullet, Esc", 4, "Bulleted two, I will ask the team.", bullet + "Bulleted two, I will ask the team.", "Escape"},
        {"default bullet, Ctrl+Z", 4, "Bulleted two, I will ask the team.", bullet + "Bulleted two, I will ask the team.",
         "ctrl+z"},
        {"bookmark at a replaced word, Esc", 6, "Please send comments by Monday.", "Please send comments by Monday.",
         "Escape"},
        // Last: a key pressed in the document (the save's) ends the time the rewrite can be undone.
        {"bookmark at a replaced word, kept", 6, "Please send comments by Monday.", "Please send comments by Monday.",
         nullptr, "<text:bookmark text:name=\"at-monday\"/>Monday."},
    };
    const std::string savedBefore = saved();
    ASSERT_FALSE(savedBefore.empty());
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto before = runs(false);
        ASSERT_TRUE(accessibility()->setSelectedRange(paras[k.at], Range16{5, 0}));
        ASSERT_TRUE(waitUntil([&] { return accessibility()->caretOffset(paras[k.at]) == 5u; }, 5));
        usersClipboards();
        standIn->scriptRewrite(Reply::answer({k.rewrite}));

        const auto began = std::chrono::steady_clock::now();
        ASSERT_TRUE(doubleTapRightControl());
        ASSERT_TRUE(turnUntil([&] { return panel->visible && panel->phase.kind != PanelPhase::Kind::working; }, 90))
            << ::testing::PrintToString(panel->calls);
        const double writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        const bool landed = panel->shows(PanelPhase::Kind::done) &&
                            turnUntil([&] { return AX::string(paras[k.at], "AXValue") == k.shown; }, 3);
        EXPECT_TRUE(landed) << ::testing::PrintToString(panel->calls) << ::testing::PrintToString(runs(false));
        auto after = runs(false);
        bool othersKept = after.size() == before.size();
        for (std::size_t i = 0; othersKept && i < before.size(); ++i)
            if (i != k.at) othersKept = after[i] == before[i];
        EXPECT_TRUE(othersKept) << ::testing::PrintToString(after);
        if (!k.key) {
            turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30);
            const std::string savedWritten = saved();
            EXPECT_NE(savedWritten.find(k.savedWritten), std::string::npos) << savedWritten;
            const auto [clipboardBack, primaryBack] = userClipboards();
            std::cout << "writer session " << k.name << ": landed=" << landed << " othersKept=" << othersKept
                      << " saved with the bookmark before the new word="
                      << (savedWritten.find(k.savedWritten) != std::string::npos) << " clipboard=" << clipboardBack
                      << " primary=" << primaryBack << " write " << writeSeconds << " s\n";
            continue;
        }

        const auto undoBegan = std::chrono::steady_clock::now();
        ASSERT_EQ(runTool({"xdotool", "key", k.key}), 0);
        const bool exact = turnUntil([&] { return runs(false) == before && !rewriter->session(); }, 10);
        const double undoSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - undoBegan).count();
        EXPECT_TRUE(exact) << ::testing::PrintToString(runs(false)) << " where it was " << ::testing::PrintToString(before);
        // Nothing more comes: the word processor's own undo did not run as well.
        turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30);
        EXPECT_EQ(runs(false), before);
        const std::string savedAfter = saved();
        const bool savedEqual = savedAfter == savedBefore;
        EXPECT_TRUE(savedEqual) << "saved before:\n" << savedBefore << "\nsaved after:\n" << savedAfter;
        const auto [clipboardBack, primaryBack] = userClipboards();
        std::cout << "writer session " << k.name << ": landed=" << landed << " othersKept=" << othersKept
                  << " undoExact=" << exact << " savedEqual=" << savedEqual << " clipboard=" << clipboardBack
                  << " primary=" << primaryBack << " write " << writeSeconds << " s, undo " << undoSeconds << " s\n";
    }
}

// Bookmarks: the document shows them only as a split of a paragraph's runs, and the paragraph's
// write changes only the words the rewrite changes. The document saved after the rewrites (in its
// own format) still holds every bookmark that lies in words the rewrite left as they were, a
// point at the start of a replaced word, the paragraph's first too, and a marked stretch that
// starts at the paragraph's first, replaced word over all of its words (the new word goes in
// inside the old one, which is deleted around it), and so does the program's undo of the
// rewrites.
const char* const kBookmarks = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:p><text:bookmark text:name="start-point"/>hi sam, the <text:bookmark-start text:name="kept-range"/>budget draft<text:bookmark-end text:name="kept-range"/> is ready for <text:bookmark text:name="kept-point"/>review today</text:p>
<text:p><text:bookmark-start text:name="changed-range"/>pls send<text:bookmark-end text:name="changed-range"/> comments by <text:bookmark text:name="changed-point"/>monday</text:p>
</office:text></office:body></office:document>
)";

TEST_F(WriterDesktop, BookmarksInWordsTheRewriteLeavesAreKept) {
    const std::vector<std::string> shown = {"hi sam, the budget draft is ready for review today",
                                            "pls send comments by monday"};
    const std::vector<std::string> rewrites = {"Hi Sam, the budget draft is ready for review today.",
                                               "Please send comments by Monday."};
    ASSERT_TRUE(open(kBookmarks, shown)) << paras.size() << " paragraphs in\n" << tree();
    std::vector<std::pair<Composer, std::string>> written;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        const auto composer = caretIn(at, Range16{3, 0}, [&](const Composer& c) { return c.draft == shown[at]; });
        ASSERT_TRUE(composer && composer->draft == shown[at]) << (composer ? composer->draft : std::string("no composer"));
        written.emplace_back(*composer, TextWriter::write(rewrites[at], *composer, composer->originalFullValue, target()).before);
        EXPECT_TRUE(waitUntil([&] { return AX::string(paras[at], "AXValue") == rewrites[at]; }, 3)) << ::testing::PrintToString(runs());
        userClipboards();
    }
    // Saved as the user saves it; the saved document is read back.
    const auto body = saved();
    ASSERT_FALSE(body.empty());
    std::cout << "writer bookmarks, saved body: " << body.substr(body.find("<office:text")) << "\n";
    for (const char* name : {"kept-range", "kept-point", "changed-point", "start-point"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(body.find("text:name=\"" + std::string(name) + "\""), std::string::npos);
    }
    // The points stand where they stood: before the words that replaced those they marked.
    EXPECT_NE(body.find("<text:bookmark text:name=\"changed-point\"/>Monday"), std::string::npos);
    EXPECT_NE(body.find("<text:bookmark text:name=\"start-point\"/>Hi"), std::string::npos);
    EXPECT_NE(body.find("<text:bookmark-start text:name=\"changed-range\"/>Please send<text:bookmark-end"), std::string::npos);
    // The program's undo of both rewrites keeps them where they stood too.
    for (auto it = written.rbegin(); it != written.rend(); ++it)
        EXPECT_EQ(TextWriter::revertReported(it->second, it->first, target()), TextWriter::Reverted::restored);
    userClipboards();
    const auto undone = saved();
    std::cout << "writer bookmarks, saved after the undo: " << undone.substr(std::min(undone.size(), undone.find("<office:text"))) << "\n";
    for (const char* name : {"kept-range", "kept-point", "changed-point", "start-point"}) {
        SCOPED_TRACE(std::string("after the undo: ") + name);
        EXPECT_NE(undone.find("text:name=\"" + std::string(name) + "\""), std::string::npos);
    }
    EXPECT_NE(undone.find("<text:bookmark text:name=\"changed-point\"/>monday"), std::string::npos);
    EXPECT_NE(undone.find("<text:bookmark text:name=\"start-point\"/>hi"), std::string::npos);
    EXPECT_NE(undone.find("<text:bookmark-start text:name=\"changed-range\"/>pls send<text:bookmark-end"), std::string::npos);

    // The marked stretch's first word selected and rewritten alone: the stretch keeps it, and gets
    // the old word back with the undo.
    const auto selected = caretIn(1, Range16{0, 3}, [](const Composer& c) { return c.draft == "pls"; });
    ASSERT_TRUE(selected && selected->draft == "pls") << (selected ? selected->draft : std::string("no composer"));
    const auto before = TextWriter::write("Please", *selected, selected->originalFullValue, target()).before;
    EXPECT_TRUE(waitUntil([&] { return AX::string(paras[1], "AXValue") == "Please send comments by monday"; }, 3))
        << ::testing::PrintToString(runs());
    userClipboards();
    const auto selectionWritten = saved();
    EXPECT_NE(selectionWritten.find("<text:bookmark-start text:name=\"changed-range\"/>Please send<text:bookmark-end"),
              std::string::npos)
        << selectionWritten;
    EXPECT_EQ(TextWriter::revertReported(before, *selected, target()), TextWriter::Reverted::restored);
    userClipboards();
    const auto selectionUndone = saved();
    EXPECT_NE(selectionUndone.find("<text:bookmark-start text:name=\"changed-range\"/>pls send<text:bookmark-end"),
              std::string::npos)
        << selectionUndone;
}

}  // namespace
}  // namespace scrivlet::live
