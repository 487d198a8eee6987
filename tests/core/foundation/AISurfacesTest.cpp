#include "core/foundation/AISurfaces.h"

#include <gtest/gtest.h>

#include "tools/cases/SurfaceCases.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/Defaults.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet {
namespace {

class AISurfacesTest : public ::testing::Test {
protected:
    platform::fixture::ScopedDefaultsStore store;
};

std::string describe(const std::optional<AISurfaces::Surface>& s) {
    if (!s) return "none";
    return s->name + " " + std::string(name(s->kind)) + " " + std::string(name(s->target)) +
           (s->mediaCapableChat ? " media" : "");
}

TEST_F(AISurfacesTest, MatchTable) {
    AISurfaces::setTaughtHosts({"example.com", "notes.internal"});
    struct Row {
        std::string location;
        std::string expected;  // describe() of the result
    };
    const std::vector<Row> rows{
        // Path keys: exact, continued after "/", continued without "/" (falls through to the host row).
        {"labs.google/fx/tools/flow/project/42", "Flow imageOrVideo conversational"},
        {"labs.google/fx/tools/flowers", "Google Labs textChat conversational"},
        {"labs.google/fx/tools/flow-beta", "Google Labs textChat conversational"},
        {"labs.google/fx/tools", "Google Labs textChat conversational"},
        {"labs.google/fx/tools/video-fx/abc", "VideoFX videoGen conversational"},
        {"labs.google/fx/tools/image-fx", "ImageFX imageGen conversational"},
        // A path key's host also takes its subdomains.
        {"beta.labs.google/fx/tools/flow", "Flow imageOrVideo conversational"},
        // A path key on a host that is not itself a site: only the path matches.
        {"x.com/i/grok", "Grok textChat conversational"},
        {"x.com/i/grok/share/1", "Grok textChat conversational"},
        {"twitter.com/i/grok", "Grok textChat conversational"},
        {"x.com/i/grokking", "none"},
        {"x.com/home", "none"},
        {"x.com", "none"},
        // Host keys and their subdomains, on any path.
        {"chatgpt.com/c/123", "ChatGPT textChat conversational"},
        {"chat.openai.com", "ChatGPT textChat conversational"},
        {"claude.ai/new", "Claude textChat conversational"},
        {"gemini.google.com/app", "Gemini textChat conversational media"},
        {"aistudio.google.com/prompts/new_chat", "AI Studio textChat conversational media"},
        {"eu.higgsfield.ai/create", "Higgsfield imageOrVideo conversational"},
        {"midjourney.com/imagine", "Midjourney imageGen flagParameterised"},
        {"www.midjourney.com", "Midjourney imageGen flagParameterised"},
        {"perplexity.ai/search/x", "Perplexity search conversational"},
        {"notebooklm.google.com/notebook/1", "NotebookLM grounded conversational"},
        {"bolt.new/~/sb1", "Bolt codeBuilder conversational"},
        // The parent-domain test needs a dot: a longer label is another site.
        {"notchatgpt.com", "none"},
        {"google.com", "none"},
        {"mail.google.com/mail/u/0", "none"},
        // Taught hosts, with their subdomains, named after the location's own first label.
        {"example.com/chat", "Example textChat conversational"},
        {"chat.example.com", "Chat textChat conversational"},
        {"notexample.com", "none"},
        {"notes.internal", "Notes textChat conversational"},
        // Any host under ".ai", named after its first label (a subdomain's, not the site's).
        {"acme.ai/chat", "Acme textChat conversational"},
        {"app.acme.ai", "App textChat conversational"},
        {"acme.ai.example.org", "none"},
        {"", "none"},
    };
    for (const Row& r : rows) EXPECT_EQ(describe(AISurfaces::match(r.location)), r.expected) << r.location;
    for (const auto& r : cases::kSiteCases) {
        const auto site = AISurfaces::match(r.location);
        EXPECT_EQ(site ? std::optional(site->name) : std::nullopt, r.site) << r.location;
    }
    // The whole rows of some of them.
    const auto& sites = cases::kSiteCases;
    EXPECT_EQ(describe(AISurfaces::match(sites[0].location)), "Flow imageOrVideo conversational");
    EXPECT_EQ(describe(AISurfaces::match(sites[2].location)), "Whisk imageGen conversational");
    EXPECT_EQ(describe(AISurfaces::match(sites[3].location)), "Google Labs textChat conversational");
    EXPECT_EQ(describe(AISurfaces::match(sites[5].location)), "ChatGPT textChat conversational");
}

TEST_F(AISurfacesTest, TaughtHostMatchesBeforeTheDotAiRuleAndOnlyWhileTaught) {
    EXPECT_EQ(describe(AISurfaces::match("wiki.corp.example")), "none");
    AISurfaces::setTaughtHosts({"corp.example", "acme.ai"});
    EXPECT_EQ(describe(AISurfaces::match("wiki.corp.example/page")), "Wiki textChat conversational");
    EXPECT_EQ(describe(AISurfaces::match("acme.ai")), "Acme textChat conversational");
    AISurfaces::setTaughtHosts({});
    EXPECT_EQ(describe(AISurfaces::match("wiki.corp.example/page")), "none");
    // The ".ai" rule still answers for an untaught ".ai" host.
    EXPECT_EQ(describe(AISurfaces::match("acme.ai")), "Acme textChat conversational");
}

TEST_F(AISurfacesTest, TaughtHostsAreStoredSortedAndReadAsASet) {
    EXPECT_TRUE(AISurfaces::taughtHosts().empty());
    AISurfaces::setTaughtHosts({"zeta.io", "alpha.dev", "Mixed.Case"});
    EXPECT_EQ(platform::Defaults::standard().stringArray("taughtAIHosts"),
              (std::vector<std::string>{"Mixed.Case", "alpha.dev", "zeta.io"}));
    platform::Defaults::standard().setStringArray("taughtAIHosts", {"b.com", "a.com", "b.com"});
    EXPECT_EQ(AISurfaces::taughtHosts(), (std::set<std::string>{"a.com", "b.com"}));
    // A value of another type reads as no hosts.
    platform::Defaults::standard().set("taughtAIHosts", "a.com");
    EXPECT_TRUE(AISurfaces::taughtHosts().empty());
    EXPECT_EQ(describe(AISurfaces::match("a.com")), "none");
}

TEST_F(AISurfacesTest, HostOf) {
    EXPECT_EQ(AISurfaces::host("claude.ai"), "claude.ai");
    EXPECT_EQ(AISurfaces::host("claude.ai/new"), "claude.ai");
    EXPECT_EQ(AISurfaces::host("labs.google/fx/tools/flow"), "labs.google");
    EXPECT_EQ(AISurfaces::host("/path"), "");
    EXPECT_EQ(AISurfaces::host(""), "");
}

TEST_F(AISurfacesTest, DisplayName) {
    const std::vector<std::pair<std::string, std::string>> rows{
        {"perplexity.ai", "Perplexity"},
        {"app.acme.ai", "App"},
        {"myTool.ai", "MyTool"},  // the rest of the label is unchanged
        {"localhost", "localhost"},  // no dot: the whole host as it is
        {"élan.ai", "Élan"},
        {"", ""},
    };
    for (const auto& [host, expected] : rows) EXPECT_EQ(AISurfaces::displayName(host), expected) << host;
}

// The built-in table as the product defines it: names, kinds, targets and media flags in table
// order, and which rows carry a path.
TEST_F(AISurfacesTest, TableRowsInOrder) {
    struct Row {
        const char* name;
        SurfaceKind kind;
        PromptTarget target;
        bool media;
        const char* path;  // the path part of the key, or ""
    };
    using K = SurfaceKind;
    constexpr auto C = PromptTarget::conversational;
    constexpr auto F = PromptTarget::flagParameterised;
    const std::vector<Row> expected{
        {"ChatGPT", K::textChat, C, false, ""},          {"ChatGPT", K::textChat, C, false, ""},
        {"Claude", K::textChat, C, false, ""},           {"Gemini", K::textChat, C, true, ""},
        {"AI Studio", K::textChat, C, true, ""},         {"Grok", K::textChat, C, false, ""},
        {"Grok", K::textChat, C, false, ""},             {"Grok", K::textChat, C, false, "/i/grok"},
        {"Grok", K::textChat, C, false, "/i/grok"},      {"Copilot", K::textChat, C, false, ""},
        {"Poe", K::textChat, C, false, ""},              {"Le Chat", K::textChat, C, false, ""},
        {"DeepSeek", K::textChat, C, false, ""},         {"Hugging Face", K::textChat, C, false, ""},
        {"Google Labs", K::textChat, C, false, ""},      {"AI Test Kitchen", K::textChat, C, false, ""},
        {"Flow", K::imageOrVideo, C, false, "/fx/tools/flow"},
        {"Flow", K::imageOrVideo, C, false, ""},
        {"Whisk", K::imageGen, C, false, "/fx/tools/whisk"},
        {"Sora", K::videoGen, C, false, ""},             {"Runway", K::imageOrVideo, C, false, ""},
        {"Pika", K::videoGen, C, false, ""},             {"Luma", K::imageOrVideo, C, false, ""},
        {"Higgsfield", K::imageOrVideo, C, false, ""},   {"Higgsfield", K::imageOrVideo, C, false, ""},
        {"Kling", K::videoGen, C, false, ""},            {"Kling", K::videoGen, C, false, ""},
        {"Hailuo", K::videoGen, C, false, ""},
        {"VideoFX", K::videoGen, C, false, "/fx/tools/video-fx"},
        {"ImageFX", K::imageGen, C, false, "/fx/tools/image-fx"},
        {"Midjourney", K::imageGen, F, false, ""},       {"Leonardo", K::imageGen, F, false, ""},
        {"Ideogram", K::imageGen, C, false, ""},         {"Krea", K::imageGen, C, false, ""},
        {"Perplexity", K::search, C, false, ""},         {"NotebookLM", K::grounded, C, false, ""},
        {"v0", K::codeBuilder, C, false, ""},            {"v0", K::codeBuilder, C, false, ""},
        {"Bolt", K::codeBuilder, C, false, ""},          {"Lovable", K::codeBuilder, C, false, ""},
        {"Emergent", K::codeBuilder, C, false, ""},      {"Emergent", K::codeBuilder, C, false, ""},
        {"Replit", K::codeBuilder, C, false, ""},        {"Base44", K::codeBuilder, C, false, ""},
        {"Base44", K::codeBuilder, C, false, ""},        {"Create", K::codeBuilder, C, false, ""},
        {"Tempo", K::codeBuilder, C, false, ""},         {"Rocket", K::codeBuilder, C, false, ""},
        {"Figma Make", K::codeBuilder, C, false, ""},    {"Firebase Studio", K::codeBuilder, C, false, ""},
        {"Firebase Studio", K::codeBuilder, C, false, ""}, {"Windsurf", K::codeBuilder, C, false, ""},
        {"CodeSandbox", K::codeBuilder, C, false, ""},   {"StackBlitz", K::codeBuilder, C, false, ""},
    };
    const auto& table = AISurfaces::table();
    ASSERT_EQ(table.size(), 54u);
    ASSERT_EQ(expected.size(), 54u);
    EXPECT_EQ(AISurfaces::hosts().size(), 54u) << "a key appears twice";
    const std::string labsHost = AISurfaces::host(table[14].key);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& row = table[i];
        const Row& e = expected[i];
        SCOPED_TRACE("row " + std::to_string(i + 1) + " " + row.key);
        EXPECT_EQ(row.surface.name, e.name);
        EXPECT_EQ(row.surface.kind, e.kind);
        EXPECT_EQ(row.surface.target, e.target);
        EXPECT_EQ(row.surface.mediaCapableChat, e.media);
        auto slash = row.key.find('/');
        EXPECT_EQ(slash == std::string::npos ? std::string() : row.key.substr(slash), e.path);
        EXPECT_EQ(AISurfaces::hosts().at(row.key), row.surface);
        // Every key is a lower-case host name.
        for (char c : row.key.substr(0, slash)) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-');
    }
    // The tools of rows 17, 19, 29 and 30 live on row 15's host; the second rows of Higgsfield,
    // Emergent and Base44 are subdomains of the first.
    for (int i : {17, 19, 29, 30}) EXPECT_EQ(AISurfaces::host(table[i - 1].key), labsHost);
    for (auto [sub, parent] : std::initializer_list<std::pair<int, int>>{{25, 24}, {42, 41}, {45, 44}})
        EXPECT_TRUE(table[sub - 1].key.ends_with("." + table[parent - 1].key)) << table[sub - 1].key;
}

// Host keys are tried through the dictionary, parent domain by parent domain; that finds what a
// walk over the table finds only while no host key that is a parent of another names another
// surface.
TEST_F(AISurfacesTest, NoHostKeyIsAParentOfAHostKeyWithAnotherSurface) {
    for (const auto& a : AISurfaces::table()) {
        if (a.key.find('/') != std::string::npos) continue;
        for (const auto& b : AISurfaces::table()) {
            if (b.key.find('/') != std::string::npos || &a == &b) continue;
            if (b.key.ends_with("." + a.key)) { EXPECT_EQ(a.surface, b.surface) << a.key << " is a parent of " << b.key; }
        }
        EXPECT_EQ(AISurfaces::match(a.key), a.surface) << a.key;
    }
}

}  // namespace
}  // namespace scrivlet
