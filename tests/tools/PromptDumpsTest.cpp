#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "core/formats/RichText.h"
#include "core/prompts/PromptBlocks.h"
#include "core/text/Unicode.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"
#include "tools/PromptDumps.h"
#include "tools/PromptMatrix.h"

namespace scrivlet::DryRun {
namespace {

using platform::Seconds;
namespace fixture = platform::fixture;

constexpr std::initializer_list<const char*> kBlocks = {"invariants",
                                                        "standards",
                                                        "examples",
                                                        "chat",
                                                        "document",
                                                        "generic",
                                                        "email-head",
                                                        "email-tail",
                                                        "closing-opening",
                                                        "closing-english",
                                                        "closing-otherLanguage",
                                                        "aiPromptEngineered",
                                                        "aiPromptFaithful",
                                                        "directive-flags",
                                                        "directive-prose",
                                                        "screenshotGuidance",
                                                        "surface-imageGen",
                                                        "surface-videoGen",
                                                        "surface-search",
                                                        "surface-grounded",
                                                        "surface-codeBuilder",
                                                        "surface-codingAgent",
                                                        "surface-imageOrVideo"};

// A block folder whose every block reads "<name> / text", so an expansion shows which block
// landed where (and every block text holds a "/").
class BlockFolder {
public:
    explicit BlockFolder(std::initializer_list<const char*> blocks = kBlocks, const char* leaveOut = nullptr)
        : env_("LUMENO_PROMPTS_DIR", dir_.path().c_str()) {
        for (const char* block : blocks)
            if (!leaveOut || std::string(block) != leaveOut)
                std::ofstream(dir_ / (std::string(block) + ".md")) << block << " / text";
        Prompts::resetLocalBlocksForTesting();
    }
    ~BlockFolder() { Prompts::resetLocalBlocksForTesting(); }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    testing::TempDir dir_;
    testing::ScopedEnv env_;
};

struct Output {
    int status = 0;
    std::string out;
};

template <class F>
Output captured(F&& run) {
    ::testing::internal::CaptureStdout();
    Output o;
    o.status = run();
    o.out = ::testing::internal::GetCapturedStdout();
    return o;
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PromptDumps, PrefixAndSystemPromptsExpandOrFallBackToPlaceholders) {
    {
        BlockFolder folder;
        EXPECT_EQ(captured(dumpPrefix).out, "invariants / text\n\nstandards / text\n\nexamples / text\n");
        const std::string head = "invariants / text\n\nstandards / text\n\nexamples / text\n\n";
        struct Case {
            CommandLine::Args args;
            std::string tail;
        } cases[] = {
            {{"scrivlet", "--dump-system", "email", "chat"}, "chat / text"},
            {{"scrivlet", "--dump-system", "plain"}, "generic / text"},
            {{"scrivlet", "--dump-system", "Chat"}, "aiPromptEngineered / text\n\ndirective-prose / text"},
            {{"scrivlet", "--dump-system"}, "aiPromptEngineered / text\n\ndirective-prose / text"},
            // No language reaches the prompt builder: the English closings.
            {{"scrivlet", "--dump-system", "email"},
             "email-head / textclosing-opening / textclosing-english / textemail-tail / text"},
        };
        for (const auto& c : cases) {
            const auto o = captured([&] { return dumpSystem(c.args); });
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.out, head + c.tail + "\n") << c.args.back();
        }
    }
    // A folder with no block file: the placeholders themselves, still status 0.
    testing::TempDir empty;
    testing::ScopedEnv env("LUMENO_PROMPTS_DIR", empty.path().c_str());
    Prompts::resetLocalBlocksForTesting();
    const auto o = captured(dumpPrefix);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "⟦invariants⟧\n\n⟦standards⟧\n\n⟦examples⟧\n");
    EXPECT_EQ(captured([] {
                  return dumpSystem({"scrivlet", "--dump-system", "chat"});
              }).out,
              "⟦invariants⟧\n\n⟦standards⟧\n\n⟦examples⟧\n\n⟦chat⟧\n");
    Prompts::resetLocalBlocksForTesting();
}

TEST(PromptMatrix, WritesEveryVariantTheSameWayTwice) {
    BlockFolder folder;
    testing::TempDir out;
    const auto path = (out / "m.json").string();
    const auto first = captured([&] { return PromptMatrix::run({"scrivlet", "--dump-prompt-matrix", path}); });
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "116 prompts written to " + path + "\n");
    const std::string bytes = readFile(path);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all, std::filesystem::perms(0644));
    ASSERT_EQ(captured([&] { return PromptMatrix::run({"scrivlet", "--dump-prompt-matrix", path}); }).status, 0);
    EXPECT_EQ(readFile(path), bytes);

    // Every "/" escaped, in keys and texts alike.
    for (std::size_t i = bytes.find('/'); i != std::string::npos; i = bytes.find('/', i + 1))
        ASSERT_EQ(bytes[i - 1], '\\') << "unescaped at " << i;
    EXPECT_NE(bytes.find("\"aiPrompt\\/Faithful\\/unknown\\/imageOrVideo\\/true\":"), std::string::npos);
    EXPECT_NE(bytes.find("\"invariants \\/ text"), std::string::npos);

    const auto matrix = nlohmann::json::parse(bytes);
    ASSERT_EQ(matrix.size(), 116u);
    EXPECT_EQ(matrix["aiPrompt/Faithful/unknown/imageOrVideo/true"]["rawTail"],
              "⟦aiPromptFaithful⟧\n\n⟦surface-imageOrVideo⟧\n\n⟦directive-prose⟧\n\n⟦screenshotGuidance⟧");
    EXPECT_EQ(matrix["aiPrompt/Faithful/unknown/imageOrVideo/true"]["tail"],
              "aiPromptFaithful / text\n\nsurface-imageOrVideo / text\n\ndirective-prose / text\n\n"
              "screenshotGuidance / text");
    EXPECT_EQ(matrix["aiPrompt/Engineered/flagParameterised/textChat/false"]["rawTail"],
              "⟦aiPromptEngineered⟧\n\n⟦directive-flags⟧");
    const std::string english = "⟦email-head⟧⟦closing-opening⟧⟦closing-english⟧⟦email-tail⟧";
    const std::string other = "⟦email-head⟧⟦closing-opening⟧⟦closing-otherLanguage⟧⟦email-tail⟧";
    EXPECT_EQ(matrix["email/english (US)"]["rawTail"], english);
    EXPECT_EQ(matrix["email/nil"]["rawTail"], english);
    EXPECT_EQ(matrix["email/English"]["rawTail"], english);
    EXPECT_EQ(matrix["email/German"]["rawTail"], other);
    EXPECT_EQ(matrix["email/Portuguese"]["rawTail"], other);
    EXPECT_EQ(matrix["generic"]["rawTail"], "⟦generic⟧");
    for (const auto& [key, entry] : matrix.items()) {
        EXPECT_EQ(entry["rawPrefix"], "⟦invariants⟧\n\n⟦standards⟧\n\n⟦examples⟧") << key;
        EXPECT_EQ(entry["prefix"], "invariants / text\n\nstandards / text\n\nexamples / text") << key;
        EXPECT_EQ(entry.size(), 4u) << key;
    }
}

TEST(PromptMatrix, FailuresWriteNothingAndKeepAnEarlierFile) {
    testing::TempDir out;
    const auto path = (out / "m.json").string();
    std::ofstream(path) << "earlier";
    const std::string missing = (out / "no-such-folder").string();
    {
        testing::ScopedEnv env("LUMENO_PROMPTS_DIR", missing.c_str());
        Prompts::resetLocalBlocksForTesting();
        const auto o = captured([&] { return PromptMatrix::run({"scrivlet", "--dump-prompt-matrix", path}); });
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out,
                  "✗ The prompt text is not in this build (it lives in proxy/prompts). Direct mode needs a "
                  "checkout: looked in " +
                      missing + ". Set LUMENO_PROMPTS_DIR to the folder if it is elsewhere.\n");
    }
    {
        BlockFolder folder(kBlocks, "surface-search");
        const auto o = captured([&] { return PromptMatrix::run({"scrivlet", "--dump-prompt-matrix", path}); });
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "✗ Prompt block \"surface-search\" has no file in proxy/prompts.\n");

        // No path: the usage line. Into a folder that does not exist: the reason, nothing left.
        const auto usage = captured([] { return PromptMatrix::run({"scrivlet", "--dump-prompt-matrix"}); });
        EXPECT_EQ(usage.status, 2);
        EXPECT_EQ(usage.out, "usage: --dump-prompt-matrix <out.json>\n");
    }
    EXPECT_EQ(readFile(path), "earlier");
    {
        BlockFolder folder;
        const auto o = captured([&] {
            return PromptMatrix::run({"scrivlet", "--dump-prompt-matrix", missing + "/m.json"});
        });
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "✗ could not write " + missing + "/m.json: No such file or directory\n");
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(out.path())) ++entries;
    EXPECT_EQ(entries, 1u);
    Prompts::resetLocalBlocksForTesting();
}

TEST(StagedDocument, ServesBothFlavoursUntilAnotherApplicationCopies) {
    fixture::FixtureEnvironment env;
    fixture::FixtureDesktop desktop(env.clockPtr());
    desktop.install();
    ASSERT_EQ(text::graphemeCount(stagedMarkdown()), 280u);
    desktop.addApp({.pid = 101, .bundleID = "com.apple.TextEdit", .name = "TextEdit", .regular = true});
    fixture::FixtureDesktop::WindowSpec window;
    window.title = "Notes";
    fixture::FixtureDesktop::TextFieldSpec spec;
    spec.text = "copy me";
    spec.selection = Range16{0, 4};
    const auto field = desktop.addTextField(desktop.addWindow(101, window), spec);
    desktop.focus(field);
    desktop.setFrontmost(101);
    platform::KeyEvent copy;
    copy.keyCode = platform::KeyCode::c;
    copy.flags = platform::KeyFlag::command;
    desktop.scriptUserKey(Seconds(3), copy);

    // What the clipboard holds while the document is served.
    std::optional<std::string> plain, html;
    env.queue().postAfter(Seconds(1), [&] {
        plain = desktop.pasteboard()->string(platform::PasteboardType::plainText);
        html = desktop.pasteboard()->string(platform::PasteboardType::html);
    });
    const auto start = env.clock().monotonic();
    const auto o = captured(stageDocument);
    EXPECT_EQ(o.status, 0);
    EXPECT_NEAR(Seconds(env.clock().monotonic() - start).count(), 3.0, 0.11);
    EXPECT_EQ(desktop.pasteboard()->string(platform::PasteboardType::plainText), "copy");
    EXPECT_EQ(plain, stagedMarkdown());
    ASSERT_TRUE(html);
    EXPECT_TRUE(html->starts_with("<h") && html->find("Publishing call notes</h") != std::string::npos) << *html;
    std::size_t lists = 0;
    for (auto i = html->find("<ul>"); i != std::string::npos; i = html->find("<ul>", i + 1)) ++lists;
    EXPECT_EQ(lists, 2u) << *html;

    EXPECT_EQ(o.out,
              "Staged on the clipboard, both flavours:\n"
              "  public.html        " +
                  std::to_string(text::graphemeCount(*html)) +
                  " chars\n"
                  "  public.utf8-plain-text  280 chars\n\n"
                  "Now press Ctrl+V in Notion. Headings and bullets means the HTML flavour was honoured.\n"
                  "Literal ## and - means it was ignored and the app took the plain text.\n"
                  "(serving the clipboard until another program takes it, or Ctrl+C)\n");
}

TEST(StagedDocument, WithoutAClipboardSaysSoBeforeClaimingAnything) {
    fixture::FixtureEnvironment env;  // nothing installed: the clipboard answers nothing
    const auto o = captured(stageDocument);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "✗ no clipboard to stage the document on\n");
}

}  // namespace
}  // namespace scrivlet::DryRun
