// The word processor's document of several paragraphs, each its own text object, whose select-all
// selects the whole document: with the caret in the first, a middle and the last paragraph, the
// rewrite replaces that paragraph alone, nothing else in the document changes (words or styling),
// the undo puts the paragraph back exactly, and the user's clipboard and selection come back. The
// word processor comes from scripts/setup-libreoffice-writer; this test has a label of its own
// and is not part of the plain live run.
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

class LiveWriter : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        launchQt("live_writer");
        if (!fs::exists(kProgram)) GTEST_SKIP() << kProgram << " is not installed";
        dir = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / ("writer" + std::to_string(GetParam()));
        fs::create_directories(dir / "profile");
        std::ofstream(dir / "budget.fodt") << kDocument;
        Log::resetForTesting({true, (dir / "log.txt").string(), "test"});
    }
    void TearDown() override {
        turnUntil([] { return !ClipboardScope::hasPending(); }, 40);
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            if (!waitUntil([&] { return ::kill(pid, 0) != 0; }, 5)) ::kill(pid, SIGKILL);
        }
        writer.reset();
        clipboard.reset();
        primary.reset();
        if (HasFailure()) std::cerr << "--- the program's log\n" << readWhole((dir / "log.txt").string());
        Log::resetForTesting({});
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
    // The paragraphs of the document, found under the application by their words.
    std::vector<platform::AXElement> paragraphs() {
        const auto app = accessibility()->application(pid);
        if (!app) return {};
        const auto first = findElement(app, [](const platform::AXElement& e) {
            return isText(e) && AX::string(e, "AXValue") == kParagraphs.front();
        });
        return first ? beside(*first) : std::vector<platform::AXElement>{};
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
    std::vector<std::string> document(const std::vector<platform::AXElement>& paras) {
        std::vector<std::string> out;
        for (const auto& p : paras) out.push_back(ComposerLocator::descendantBlocks(p, 8000, true).html);
        return out;
    }

    fs::path dir;
    std::unique_ptr<BackgroundTool> writer;
    pid_t pid = 0;
    std::unique_ptr<BackgroundTool> clipboard;
    std::unique_ptr<BackgroundTool> primary;
    DesktopTextSurface surface;
};

TEST_P(LiveWriter, TheParagraphAloneIsRewrittenAndUndoneExactly) {
    const std::size_t at = GetParam();
    writer = BackgroundTool::start({"env", "SAL_USE_VCLPLUGIN=gtk3", "GNOME_ACCESSIBILITY=1", kProgram, "--writer",
                                    "--norestore", "--nologo", "--nofirststartwizard",
                                    "-env:UserInstallation=file://" + (dir / "profile").string(),
                                    (dir / "budget.fodt").string()});
    ASSERT_TRUE(writer);
    std::vector<platform::AXElement> paras;
    ASSERT_TRUE(waitUntil([&] { return (pid = program()) > 0 && (paras = paragraphs()).size() == kParagraphs.size(); }, 90))
        << paras.size() << " paragraphs in\n" << tree();
    const auto before = document(paras);

    // The caret in the paragraph, and the user's own clipboard and selection.
    ASSERT_TRUE(accessibility()->setSelectedRange(paras[at], Range16{3, 0}));
    clipboard = xclipIn("UTF8_STRING", "the user's own clipboard");
    primary = xclipIn("UTF8_STRING", "the user's selection", "primary");

    std::optional<Composer> composer;
    ASSERT_TRUE(waitUntil(
        [&] {
            const AppIdentity identity = surface.identity(pid);
            const auto profile = AppProfiles::resolve(identity.bundleID, identity.windowTitle, identity.pid);
            composer = surface.locate(pid, profile);
            return composer && composer->draft == kParagraphs[at];
        },
        30))
        << (composer ? composer->draft : std::string("no composer"));
    const WriteTarget target{pid, surface.identity(pid).name};

    const auto began = std::chrono::steady_clock::now();
    const auto written = TextWriter::write(kRewrites[at], *composer, composer->originalFullValue, target);
    const double writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const bool landed = waitUntil([&] { return AX::string(paras[at], "AXValue") == kRewrites[at]; }, 3);
    EXPECT_TRUE(landed) << AX::string(paras[at], "AXValue").value_or("<unreadable>");
    auto after = document(beside(paras[at]));
    bool othersKept = after.size() == before.size();
    for (std::size_t i = 0; othersKept && i < before.size(); ++i)
        if (i != at) othersKept = after[i] == before[i];
    EXPECT_TRUE(othersKept) << ::testing::PrintToString(after);

    const auto undoBegan = std::chrono::steady_clock::now();
    const auto undone = TextWriter::revertReported(written.before, *composer, target);
    const double undoSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - undoBegan).count();
    EXPECT_EQ(undone, TextWriter::Reverted::restored);
    const bool exact = waitUntil([&] { return document(beside(paras[at])) == before; }, 3);
    EXPECT_TRUE(exact) << ::testing::PrintToString(document(beside(paras[at]))) << " where it was "
                       << ::testing::PrintToString(before);

    turnUntil([] { return !ClipboardScope::hasPending(); }, 40);
    const bool clipboardBack = xclipOut("UTF8_STRING") == "the user's own clipboard";
    const bool primaryBack = xclipOut("UTF8_STRING", "primary") == "the user's selection";
    EXPECT_TRUE(clipboardBack) << xclipOut("UTF8_STRING").value_or("<none>");
    EXPECT_TRUE(primaryBack) << xclipOut("UTF8_STRING", "primary").value_or("<none>");
    std::cout << "writer paragraph " << at + 1 << ": landed=" << landed << " othersKept=" << othersKept
              << " undoExact=" << exact << " clipboard=" << clipboardBack << " primary=" << primaryBack << " write "
              << writeSeconds << " s, undo " << undoSeconds << " s\n";
}

INSTANTIATE_TEST_SUITE_P(Caret, LiveWriter, ::testing::Values(0u, 1u, 2u),
                         [](const auto& info) { return "InParagraph" + std::to_string(info.param + 1); });

}  // namespace
}  // namespace scrivlet::live
