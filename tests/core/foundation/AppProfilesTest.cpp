/*
 * Pins how an app, window title and browser page turn into an AppProfile, which apps are blocked
 * or count as terminals, and the size and consistency of the tables behind those answers.
 * Resolution cases pass a bundle identifier, title and process id to AppProfiles::resolve and
 * compare one line of text made from the whole result. Two inputs come from shared state and not
 * from arguments: the browser-location hook installed through AppProfiles, and the taught hosts
 * that AISurfaces reads from the defaults store. A test must therefore set the hook or hosts
 * before it resolves, and the fixture puts the hook back afterwards.
 */
#include "core/foundation/AppProfiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/AISurfaces.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet {
namespace {

using Hints = std::vector<std::string>;

class AppProfilesTest : public ::testing::Test {
protected:
    // The hook outlives the test body, so it is reset here, which also happens after a fatal
    // assertion has left the body early. Without this a later test could call a lambda whose
    // captured locals, such as the asked vector below, no longer exist.
    void TearDown() override { AppProfiles::setBrowserLocation(nullptr); }
    // GoogleTest builds a new fixture for each test, so this member spans exactly one test,
    // TearDown included. Tests that teach hosts write to the defaults and rely on it, as they do
    // not clear the hosts themselves.
    platform::fixture::ScopedDefaultsStore store;
};

// What the resolution decided, in one comparable line.
std::string describe(const AppProfile& p) {
    // The text is identifier in brackets, name, mode, target, surface, set flags, then the two
    // hint lists. Flags appear only when true, so an expected string without " media" or "
    // clipboard" also asserts that the flag is off. An empty surface prints as "-", and the
    // generic profile's empty identifier as "[]".
    std::ostringstream out;
    out << "[" << p.bundleID() << "] " << p.name() << " " << rawValue(p.mode) << " " << name(p.target) << " "
        << (p.surface ? name(*p.surface) : "-") << (p.mediaCapableChat ? " media" : "")
        << (p.forceClipboard() ? " clipboard" : "") << (p.blockEditor ? " block" : "")
        << (p.proofread ? " proofread" : "");
    // Hints are joined with "|" and not trimmed, which keeps trailing spaces visible: "{message
    // to|message |reply}" has a second hint that ends in a space. An empty list prints as " {}",
    // so it still differs from a missing one.
    auto list = [&](const Hints& h) {
        out << " {";
        for (std::size_t i = 0; i < h.size(); ++i) out << (i ? "|" : "") << h[i];
        out << "}";
    };
    // Composer hints come first and decoy hints second. Expected strings depend on this order,
    // since both lists may hold the same kind of words.
    list(p.composerHints());
    list(p.decoyHints());
    return out.str();
}

// The hint constants hold both lists as describe() prints them, without the leading space, so the
// expected text before them must end in a space. This one goes with pages recognised as a known
// web app or by a title signal.
const std::string kPageHints = "{message|prompt|reply|body|ask} {search|address|url}";
// For pages that nothing recognises: "comment" is accepted, while "prompt" and "ask" are not.
const std::string kOtherPageHints = "{message|comment|reply|body} {search|address|url}";
// For AI sites found by address. It extends the recognised-page list by "describe" and "what do
// you want"; the same site found only by its title gets kPageHints instead.
const std::string kAISiteHints = "{message|prompt|reply|body|ask|describe|what do you want} {search|address|url}";
// For desktop AI apps found by their identifier. The only decoy is "search", as there is no
// address field to avoid.
const std::string kDesktopAIHints = "{message|ask anything|ask|prompt|plan} {search}";

// An empty optional means that the caller has no such value, which is not the same as an empty
// string. The label serves only to name the row when it fails.
struct ResolveCase {
    std::string label;
    std::optional<std::string> bundleID;
    std::optional<std::string> title;
    std::optional<std::int32_t> pid;
    std::string expected;
};

// The rows also fix which rule wins when several apply. A terminal identifier beats an AI word
// inside it ("dev.gemini.terminal"), a missing identifier gives the generic profile even with a
// readable page (pid 101), and a readable address beats the title.
TEST_F(AppProfilesTest, ResolveTable) {
    // The browser-address reader: pid 7 shows the page below, pid 8 has no readable address.
    static const std::map<std::int32_t, std::string> pages{
        {101, "labs.google/fx/tools/flow/project/9"},
        {102, "gemini.google.com/app"},
        {103, "duckduckgo.com"},
        {104, "duckduckgo.com/?q=weather"},
        {105, "mail.google.com/mail/u/0"},
        {106, "docs.google.com/document/d/1x"},
        {107, "outlook.office.com/mail"},
        {108, "example.org/blog/post"},
        {109, "x.com/i/grok"},
        {110, "x.com/home"},
        {111, "acme.ai"},
        {112, "midjourney.com/imagine"},
        {113, "www.google.com/search?q=weather"},
    };
    // The map is static, so this lambda needs no capture and stays valid for as long as the hook
    // is installed. A pid outside the map, such as 8, gives nullopt, which makes resolve fall back
    // to the title. The return type is spelled out because the two return statements have
    // different types.
    AppProfiles::setBrowserLocation([](std::int32_t pid) -> std::optional<std::string> {
        if (auto it = pages.find(pid); it != pages.end()) return it->second;
        return std::nullopt;
    });
    // How a site is found changes the result. Midjourney in a browser title gives textChat with
    // kPageHints, its address (pid 112) gives imageGen with kAISiteHints, and the bot in a chat
    // app gives imageGen with that app's own hints. One host can also give two answers: pid 109 at
    // "x.com/i/grok" is Grok, pid 110 at "x.com/home" is the X chat profile.
    const std::vector<ResolveCase> cases{
        // Terminals: the list, and the ".terminal." / ".term" rule on the lower-cased identifier.
        {"iTerm", "com.googlecode.iterm2", std::nullopt, 5, "[com.googlecode.iterm2] Terminal AI prompt conversational codingAgent clipboard {} {}"},
        {"Apple Terminal", "com.apple.Terminal", "zsh", std::nullopt, "[com.apple.Terminal] Terminal AI prompt conversational codingAgent clipboard {} {}"},
        {"unlisted terminal", "org.example.MyTerminal", std::nullopt, std::nullopt, "[org.example.MyTerminal] Terminal AI prompt conversational codingAgent clipboard {} {}"},
        {".term suffix", "com.example.Term", std::nullopt, std::nullopt, "[com.example.Term] Terminal AI prompt conversational codingAgent clipboard {} {}"},
        {"terminal named like an AI app", "dev.gemini.terminal", std::nullopt, std::nullopt, "[dev.gemini.terminal] Terminal AI prompt conversational codingAgent clipboard {} {}"},
        // No bundle identifier: the generic profile, whatever the title.
        {"nil bundle", std::nullopt, std::nullopt, std::nullopt, "[] this app Text unknown - {} {search|find|filter|url|address}"},
        {"nil bundle, AI title", std::nullopt, "Midjourney - ChatGPT", 101, "[] this app Text unknown - {} {search|find|filter|url|address}"},
        // Table rows.
        {"Claude app", "com.anthropic.claudefordesktop", std::nullopt, std::nullopt, "[com.anthropic.claudefordesktop] Claude AI prompt conversational textChat {prompt|reply to claude|how can i help} {search}"},
        {"own practice field", "io.harborkit.scrivlet", std::nullopt, std::nullopt, "[io.harborkit.scrivlet] Lumeno AI prompt conversational textChat {practice field} {}"},
        {"Notion", "notion.id", std::nullopt, std::nullopt, "[notion.id] Notion Document unknown - clipboard block {} {search}"},
        {"Mail", "com.apple.mail", "Re: lunch", std::nullopt, "[com.apple.mail] Mail Email unknown - {message body|body} {search|subject|to:|cc}"},
        {"Outlook", "com.microsoft.Outlook", std::nullopt, std::nullopt, "[com.microsoft.Outlook] Outlook Email unknown - {message body|body} {search|subject|to|cc}"},
        {"new Teams", "com.microsoft.teams2", std::nullopt, std::nullopt, "[com.microsoft.teams2] Teams Chat unknown - clipboard {type a message|message|reply} {search}"},
        {"Telegram", "org.telegram.desktop", "Midjourney fans", std::nullopt, "[org.telegram.desktop] Telegram Chat unknown - {} {search|find|filter|url|address}"},
        // Unknown apps: desktop AI apps by their identifier, else generic.
        {"unknown app", "com.example.editor", std::nullopt, std::nullopt, "[] this app Text unknown - {} {search|find|filter|url|address}"},
        {"Gemini desktop", "com.google.GeminiMac", std::nullopt, std::nullopt, "[com.google.GeminiMac] Gemini AI prompt conversational textChat media " + kDesktopAIHints},
        {"Perplexity desktop", "ai.perplexity.mac", std::nullopt, std::nullopt, "[ai.perplexity.mac] Perplexity AI prompt conversational search " + kDesktopAIHints},
        {"Comet is never a desktop AI app", "ai.perplexity.comet", std::nullopt, std::nullopt, "[] this app Text unknown - {} {search|find|filter|url|address}"},
        {"Grok Bot before Grok", "com.example.grokbot", std::nullopt, std::nullopt, "[com.example.grokbot] Grok Bot AI prompt conversational textChat " + kDesktopAIHints},
        {"Grok", "ai.x.grok", std::nullopt, std::nullopt, "[ai.x.grok] Grok AI prompt conversational textChat " + kDesktopAIHints},
        {"Cursor by its ToDesktop id", "com.todesktop.230313mzl4w4u92", std::nullopt, std::nullopt, "[com.todesktop.230313mzl4w4u92] Cursor AI prompt conversational codingAgent " + kDesktopAIHints},
        {"Codex", "com.openai.codex", std::nullopt, std::nullopt, "[com.openai.codex] Codex AI prompt conversational codingAgent " + kDesktopAIHints},
        {"Windsurf", "com.exafunction.windsurf", std::nullopt, std::nullopt, "[com.exafunction.windsurf] Windsurf AI prompt conversational codingAgent " + kDesktopAIHints},
        {"Le Chat", "ai.mistral.LeChat", std::nullopt, std::nullopt, "[ai.mistral.LeChat] Le Chat AI prompt conversational textChat " + kDesktopAIHints},
        // A table app never becomes a desktop AI app (ChatGPT's identifier holds no needle, but
        // Copilot-like words in a table row's name must not matter either).
        {"table row wins", "com.openai.chat", std::nullopt, std::nullopt, "[com.openai.chat] ChatGPT AI prompt conversational textChat {message|ask anything} {search}"},
        // The Midjourney bot inside Discord or Slack, by the window title in any case.
        {"Midjourney in Discord", "com.hnc.Discord", "#general | MidJourney - Discord", std::nullopt, "[com.hnc.Discord] Midjourney AI prompt flagParameterised imageGen {message} {search}"},
        {"Midjourney in Slack", "com.tinyspeck.slackmacgap", "midjourney (DM) - Acme - Slack", std::nullopt, "[com.tinyspeck.slackmacgap] Midjourney AI prompt flagParameterised imageGen {message to|message |reply} {find a conversation|search}"},
        {"Discord without it", "com.hnc.Discord", "#general - Discord", std::nullopt, "[com.hnc.Discord] Discord Chat unknown - {message} {search}"},
        {"Slack without a title", "com.tinyspeck.slackmacgap", std::nullopt, std::nullopt, "[com.tinyspeck.slackmacgap] Slack Chat unknown - {message to|message |reply} {find a conversation|search}"},
        // Browsers without an address: the window title's signals, in row order.
        {"title names Outlook", "com.google.Chrome", "Inbox - Outlook", std::nullopt, "[com.google.Chrome] Gmail Email unknown - " + kPageHints},
        {"Claude before ChatGPT", "com.apple.Safari", "Claude vs ChatGPT", std::nullopt, "[com.apple.Safari] Claude AI prompt conversational textChat " + kPageHints},
        {"Midjourney signal", "org.mozilla.firefox", "Midjourney Explore", std::nullopt, "[org.mozilla.firefox] Midjourney AI prompt flagParameterised textChat " + kPageHints},
        {"ComfyUI", "com.brave.Browser", "ComfyUI", std::nullopt, "[com.brave.Browser] Stable Diffusion AI prompt flagParameterised textChat " + kPageHints},
        {"host fragment", "com.google.Chrome", "chat.openai.com", std::nullopt, "[com.google.Chrome] ChatGPT AI prompt conversational textChat " + kPageHints},
        {"chat signal", "company.thebrowser.Browser", "general (Channel) - Acme - Slack", std::nullopt, "[company.thebrowser.Browser] Slack Chat unknown - " + kPageHints},
        {"no signal", "com.google.Chrome", "New Tab", std::nullopt, "[com.google.Chrome] the browser Text unknown - " + kOtherPageHints},
        {"no title", "com.microsoft.edgemac", std::nullopt, std::nullopt, "[com.microsoft.edgemac] the browser Text unknown - " + kOtherPageHints},
        {"hook has no address", "com.google.Chrome", "Claude", 8, "[com.google.Chrome] Claude AI prompt conversational textChat " + kPageHints},
        {"Chrome web app", "com.google.Chrome.app.fmgjjmmmlfnkbppncabfkddbjimcfncm", "Gmail", std::nullopt, "[com.google.Chrome.app.fmgjjmmmlfnkbppncabfkddbjimcfncm] Gmail Email unknown - " + kPageHints},
        {"Edge web app", "com.microsoft.edgemac.app.abc", "WhatsApp", std::nullopt, "[com.microsoft.edgemac.app.abc] WhatsApp Chat unknown - " + kPageHints},
        {"not a browser's web app", "com.google.ChromeRemote", "Claude", std::nullopt, "[] this app Text unknown - {} {search|find|filter|url|address}"},
        // Browsers with an address: AI sites, search hosts, known web apps, any other page. The
        // title no longer counts.
        {"AI path", "com.google.Chrome", "Gmail", 101, "[com.google.Chrome] Flow AI prompt conversational imageOrVideo " + kAISiteHints},
        {"media-capable chat", "com.apple.Safari", std::nullopt, 102, "[com.apple.Safari] Gemini AI prompt conversational textChat media " + kAISiteHints},
        {"flag-driven site", "com.apple.Safari", std::nullopt, 112, "[com.apple.Safari] Midjourney AI prompt flagParameterised imageGen " + kAISiteHints},
        {"Grok inside X", "com.google.Chrome", std::nullopt, 109, "[com.google.Chrome] Grok AI prompt conversational textChat " + kAISiteHints},
        {".ai host", "com.google.Chrome", std::nullopt, 111, "[com.google.Chrome] Acme AI prompt conversational textChat " + kAISiteHints},
        {"search host", "com.google.Chrome", "Claude", 103, "[com.google.Chrome] search AI prompt unknown search {search|address and search|type a search|search or enter|search google|type a url} {}"},
        {"search results page", "com.google.Chrome", std::nullopt, 104, "[com.google.Chrome] search AI prompt unknown search {search|address and search|type a search|search or enter|search google|type a url} {}"},
        {"Google search page", "com.google.Chrome", std::nullopt, 113, "[com.google.Chrome] search AI prompt unknown search {search|address and search|type a search|search or enter|search google|type a url} {}"},
        {"Gmail by host", "com.google.Chrome", std::nullopt, 105, "[com.google.Chrome] Gmail Email unknown - " + kPageHints},
        {"Google Docs by host", "org.mozilla.firefox", std::nullopt, 106, "[org.mozilla.firefox] Google Docs Document unknown - " + kPageHints},
        {"Outlook's second host", "com.microsoft.edgemac", std::nullopt, 107, "[com.microsoft.edgemac] Outlook Email unknown - " + kPageHints},
        {"X outside Grok", "com.google.Chrome", std::nullopt, 110, "[com.google.Chrome] X Chat unknown - " + kPageHints},
        {"any other page", "com.google.Chrome", "Claude", 108, "[com.google.Chrome] example.org/blog/post Text unknown - " + kOtherPageHints},
    };
    for (const ResolveCase& c : cases) {
        // The views stay empty for absent values, so resolve sees "no title" and not a blank one.
        // They point into the strings of the row, which outlive the call.
        std::optional<std::string_view> bundle, title;
        if (c.bundleID) bundle = *c.bundleID;
        if (c.title) title = *c.title;
        // A non-fatal check, so one wrong row does not hide the rows after it.
        EXPECT_EQ(describe(AppProfiles::resolve(bundle, title, c.pid)), c.expected) << c.label;
    }
}

TEST_F(AppProfilesTest, BrowserAddressIsAskedForTheGivenProcessOnly) {
    // Records each pid the hook receives, which lets the test prove both that it was called and
    // that it was not.
    std::vector<std::int32_t> asked;
    AppProfiles::setBrowserLocation([&](std::int32_t pid) -> std::optional<std::string> {
        asked.push_back(pid);
        return "claude.ai/new";
    });
    // The title says Gmail but the address says claude.ai, so the name shows which source was
    // used.
    EXPECT_EQ(AppProfiles::resolve("com.google.Chrome", "Gmail", 4242).name(), "Claude");
    // Without a process identifier the title decides and the hook is not called.
    EXPECT_EQ(AppProfiles::resolve("com.google.Chrome", "Gmail", std::nullopt).name(), "Gmail");
    // Apps that are not browsers never ask for an address.
    AppProfiles::resolve("com.apple.mail", std::nullopt, 4243);
    AppProfiles::resolve("com.example.editor", std::nullopt, 4244);
    // Exactly one entry after four calls: the address is read once per resolve, with the caller's
    // own pid, and neither the call without a pid nor the two non-browser apps added one.
    EXPECT_EQ(asked, std::vector<std::int32_t>{4242});
    // An empty function restores the initial hook, which has no address for any process.
    AppProfiles::setBrowserLocation(nullptr);
    EXPECT_EQ(AppProfiles::browserLocation(4242), std::nullopt);
    // The same arguments as the first call now give the title's answer, so no earlier address was
    // remembered.
    EXPECT_EQ(AppProfiles::resolve("com.google.Chrome", "Gmail", 4242).name(), "Gmail");
}

TEST_F(AppProfilesTest, TaughtHostReachesTheBrowserProfile) {
    // The hook ignores the pid, but resolve still needs one, because without it the address is not
    // asked for.
    AppProfiles::setBrowserLocation([](std::int32_t) -> std::optional<std::string> { return "wiki.corp.example/x"; });
    // While the host is untaught, the page is an ordinary one and the profile is named after the
    // whole location.
    EXPECT_EQ(AppProfiles::resolve("com.google.Chrome", std::nullopt, 1).name(), "wiki.corp.example/x");
    // Teaching the parent domain is enough. "wiki.corp.example" is a subdomain of "corp.example",
    // and its first label becomes the name "Wiki". The change takes effect on the next resolve,
    // with no step on the AppProfiles side.
    AISurfaces::setTaughtHosts({"corp.example"});
    const AppProfile p = AppProfiles::resolve("com.google.Chrome", std::nullopt, 1);
    EXPECT_EQ(p.name(), "Wiki");
    EXPECT_EQ(p.mode, RewriteMode::aiPrompt);
    // An empty surface would fail here too, since an empty optional never equals a value.
    EXPECT_EQ(p.surface, SurfaceKind::textChat);
}

// Readers resolve while the main thread swaps the hook, so reading and replacing it must be
// synchronised inside AppProfiles.
TEST_F(AppProfilesTest, HookIsCallableFromManyThreadsWhileItIsReplaced) {
    // Atomic because the main thread writes it while the readers poll it; a plain bool would be a
    // data race.
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                // A pid must be given or the hook would not be reached; its value does not matter,
                // as the hook ignores it.
                auto p = AppProfiles::resolve("com.google.Chrome", "Claude", 3);
                // Both names are right, depending on the hook in force at that moment: with none
                // the title gives Claude, with the lambda the address gives ChatGPT. A third name
                // would mean a half-replaced hook. A failed ASSERT leaves only this thread's
                // lambda, so the other readers go on until stop is set.
                ASSERT_TRUE(p.name() == "Claude" || p.name() == "ChatGPT") << p.name();
            }
        });
    // Even turns install the lambda and odd turns an empty function, so turn 0 sets the address
    // and turn 199 ends on the initial hook.
    for (int i = 0; i < 200; ++i)
        AppProfiles::setBrowserLocation(i % 2 ? AppProfiles::BrowserLocation{} : [](std::int32_t) -> std::optional<std::string> {
            return "chatgpt.com";
        });
    // Must come before the joins, as the readers loop until they see it. The joins must finish
    // before the function returns, because the threads use stop by reference and destroying a
    // joinable std::thread ends the process.
    stop = true;
    for (auto& t : readers) t.join();
}

TEST_F(AppProfilesTest, IsBlocked) {
    struct Row {
        std::optional<std::string> bundleID;
        bool allowTerminals;
        bool blocked;
    };
    // Three rules show in the pairs. Some apps are blocked even with allowTerminals true,
    // terminals are blocked only while it is false, and an absent identifier is never blocked.
    // "org.example.myterminal" shows that terminals found by the substring rule are blocked like
    // listed ones.
    const std::vector<Row> rows{
        {"io.harborkit.glimmerwork", true, true},
        {"io.harborkit.glimmerwork", false, true},
        {"com.1password.1password", true, true},
        {"com.apple.keychainaccess", true, true},
        {"com.apple.Terminal", false, true},
        {"com.apple.Terminal", true, false},
        {"org.example.myterminal", false, true},
        {"com.googlecode.iterm2", true, false},
        {"com.apple.mail", false, false},
        {"com.example.editor", false, false},
        {std::nullopt, false, false},
        {std::nullopt, true, false},
    };
    for (const Row& r : rows) {
        std::optional<std::string_view> id;
        if (r.bundleID) id = *r.bundleID;
        EXPECT_EQ(AppProfiles::isBlocked(id, r.allowTerminals), r.blocked)
            << (r.bundleID ? *r.bundleID : "<none>") << " allowTerminals=" << r.allowTerminals;
    }
}

// An identifier counts if it is listed or if its lower-cased form holds a terminal pattern.
// "io.alacritty" holds no "term" at all, so it can only come from the list, while
// "com.example.TERMINAL" passes only after lower-casing.
TEST_F(AppProfilesTest, IsTerminal) {
    EXPECT_FALSE(AppProfiles::isTerminal(std::nullopt));
    EXPECT_TRUE(AppProfiles::isTerminal("io.alacritty"));
    EXPECT_TRUE(AppProfiles::isTerminal("com.example.TERMINAL"));
    EXPECT_TRUE(AppProfiles::isTerminal("org.gnome.term"));
    EXPECT_TRUE(AppProfiles::isTerminal("com.example.termite"));     // ".term" is a plain substring test
    EXPECT_FALSE(AppProfiles::isTerminal("com.example.determine"));  // "term" without the "."
    EXPECT_FALSE(AppProfiles::isTerminal("com.example.editor"));
}

// One name can belong to several identifiers, given in a fixed order, and bundleID returns the
// first: "com.microsoft.teams2" for Teams. Names are case-sensitive, so "teams" finds nothing. An
// unknown name gives nullopt from bundleID and an empty vector from bundleIDs.
TEST_F(AppProfilesTest, BundleIDsByName) {
    EXPECT_EQ(AppProfiles::bundleIDs("Telegram"), (std::vector<std::string>{"ru.keepcoder.Telegram", "org.telegram.desktop"}));
    EXPECT_EQ(AppProfiles::bundleID("Teams"), "com.microsoft.teams2");
    EXPECT_EQ(AppProfiles::bundleIDs("Teams"), (std::vector<std::string>{"com.microsoft.teams2", "com.microsoft.teams"}));
    EXPECT_EQ(AppProfiles::bundleID("Lumeno"), "io.harborkit.scrivlet");
    EXPECT_EQ(AppProfiles::bundleID("teams"), std::nullopt);
    EXPECT_TRUE(AppProfiles::bundleIDs("Terminal").empty());
}

TEST_F(AppProfilesTest, TableAndLists) {
    const auto& table = AppProfiles::table();
    ASSERT_EQ(table.size(), 22u);
    // The map keeps one entry per key, so a repeated identifier would make it smaller than the
    // table.
    EXPECT_EQ(AppProfiles::byBundle().size(), 22u) << "a bundle identifier appears twice";
    for (const AppProfile& p : table) {
        // Looks each row up by its own identifier, which proves that the map leads back to the
        // same profile.
        EXPECT_EQ(AppProfiles::profile(p.bundleID()), p);
        // Table rows leave this flag off; in the resolve cases it is set only for AI surfaces,
        // such as Gemini by address or by desktop identifier.
        EXPECT_FALSE(p.mediaCapableChat) << p.bundleID();
        EXPECT_FALSE(p.proofread) << p.bundleID();
    }
    // A missing and an unknown identifier share the generic profile, so callers always get a
    // usable one.
    EXPECT_EQ(AppProfiles::profile(std::nullopt), AppProfile::generic());
    EXPECT_EQ(AppProfiles::profile("com.example.editor"), AppProfile::generic());
    // The counts from here on pin how long each list is, not what it holds. Adding or removing an
    // entry means changing its number here.
    EXPECT_EQ(AppProfiles::terminalBundleIDs().size(), 10u);
    EXPECT_EQ(AppProfiles::credentialBundleIDs().size(), 7u);
    EXPECT_EQ(AppProfiles::exposesTreeWithoutNudge().size(), 7u);
    EXPECT_EQ(AppProfiles::enhancedUserInterfaceApps().size(), 1u);
    EXPECT_EQ(AppProfiles::browsers().size(), 6u);
    EXPECT_EQ(AppProfiles::searchHosts().size(), 7u);
    EXPECT_EQ(AppProfiles::nonAIHostModes().size(), 15u);
    EXPECT_EQ(AppProfiles::desktopAINeedles().size(), 10u);
    EXPECT_EQ(AppProfiles::webSignals().size(), 11u);
}

// A web app or search engine whose host the AI-site table claims would never be reached; and a
// known web app below a search host would be taken for a search page.
TEST_F(AppProfilesTest, HostTablesDoNotShadowEachOther) {
    // True for the key itself and its subdomains. The added dot keeps longer labels out: with key
    // "google.com", "mail.google.com" belongs and "notgoogle.com" does not.
    auto belongs = [](const std::string& host, const std::string& key) {
        return host == key || host.ends_with("." + key);
    };
    for (const auto& app : AppProfiles::nonAIHostModes()) {
        // Matches the bare host, so an AI row with a path is no conflict: "x.com" alone gives none
        // although "x.com/i/grok" is Grok.
        EXPECT_EQ(AISurfaces::match(app.host), std::nullopt) << app.host;
        for (const std::string& search : AppProfiles::searchHosts()) EXPECT_FALSE(belongs(app.host, search)) << app.host;
    }
    // This also rules out a search host under ".ai", because match answers for such a host even
    // when no table row names it.
    for (const std::string& search : AppProfiles::searchHosts()) EXPECT_EQ(AISurfaces::match(search), std::nullopt) << search;
}

}  // namespace
}  // namespace scrivlet
