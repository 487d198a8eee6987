#include "core/foundation/AppProfiles.h"

#include <memory>

#include "core/foundation/AISurfaces.h"
#include "core/text/Unicode.h"
#include "core/text/Strings.h"
#include "platform/SharedSlot.h"

namespace scrivlet {
namespace {

using Hints = std::vector<std::string>;
using M = RewriteMode;
using T = PromptTarget;
using S = SurfaceKind;

// The decoys of the generic profile and of the chat apps without hints of their own.
Hints usualDecoys() { return {"search", "find", "filter", "url", "address"}; }

AppProfile row(std::string bundleID, std::string name, M mode, T target, std::optional<S> surface, Hints composer,
               Hints decoys, bool forceClipboard, bool blockEditor) {
    return AppProfile(std::move(bundleID), std::move(name), mode, target, surface, false, false, std::move(composer),
                      std::move(decoys), forceClipboard, blockEditor);
}

using text::contains;

}  // namespace

const AppProfile& AppProfile::generic() {
    static const AppProfile g("", "this app", M::generic, T::unknown, std::nullopt, false, false, {}, usualDecoys(),
                              false, false);
    return g;
}

namespace AppProfiles {

const std::vector<AppProfile>& table() {
    static const std::vector<AppProfile> t{
        row("com.anthropic.claudefordesktop", "Claude", M::aiPrompt, T::conversational, S::textChat,
            {"prompt", "reply to claude", "how can i help"}, {"search"}, false, false),
        row("com.openai.chat", "ChatGPT", M::aiPrompt, T::conversational, S::textChat, {"message", "ask anything"},
            {"search"}, false, false),
        // The program's own practice field is treated as a prompt to a chat assistant.
        row("io.harborkit.scrivlet", "Lumeno", M::aiPrompt, T::conversational, S::textChat, {"practice field"}, {},
            false, false),
        row("com.tinyspeck.slackmacgap", "Slack", M::chat, T::unknown, std::nullopt, {"message to", "message ", "reply"},
            {"find a conversation", "search"}, false, false),
        row("net.whatsapp.WhatsApp", "WhatsApp", M::chat, T::unknown, std::nullopt,
            {"type a message", "compose message", "message"}, {"search"}, false, false),
        row("com.hnc.Discord", "Discord", M::chat, T::unknown, std::nullopt, {"message"}, {"search"}, false, false),
        row("com.apple.MobileSMS", "Messages", M::chat, T::unknown, std::nullopt, {}, usualDecoys(), false, false),
        row("ru.keepcoder.Telegram", "Telegram", M::chat, T::unknown, std::nullopt, {}, usualDecoys(), false, false),
        row("org.telegram.desktop", "Telegram", M::chat, T::unknown, std::nullopt, {}, usualDecoys(), false, false),
        // Mail's decoy is "to:" with a colon; Outlook's below is "to" without.
        row("com.apple.mail", "Mail", M::email, T::unknown, std::nullopt, {"message body", "body"},
            {"search", "subject", "to:", "cc"}, false, false),
        row("com.superhuman.electron", "Superhuman", M::email, T::unknown, std::nullopt, {"body"}, {"search", "subject"},
            false, false),
        // The Linux desktop's mail client: its compose window's body is the message, its address
        // and subject lines are not.
        row("org.mozilla.Thunderbird", "Thunderbird", M::email, T::unknown, std::nullopt, {"message body", "body"},
            {"search", "subject", "to", "cc"}, false, false),
        row("notion.id", "Notion", M::document, T::unknown, std::nullopt, {}, {"search"}, true, true),
        row("md.obsidian", "Obsidian", M::document, T::unknown, std::nullopt, {}, {"search"}, false, false),
        row("net.shinyfrog.bear", "Bear", M::document, T::unknown, std::nullopt, {}, {"search"}, false, false),
        row("com.lukilabs.lukiapp", "Craft", M::document, T::unknown, std::nullopt, {}, {"search"}, true, false),
        row("com.apple.Notes", "Notes", M::document, T::unknown, std::nullopt, {}, {"search"}, false, false),
        row("com.apple.iWork.Pages", "Pages", M::document, T::unknown, std::nullopt, {}, {"search"}, false, false),
        row("com.microsoft.Outlook", "Outlook", M::email, T::unknown, std::nullopt, {"message body", "body"},
            {"search", "subject", "to", "cc"}, false, false),
        row("com.microsoft.teams2", "Teams", M::chat, T::unknown, std::nullopt, {"type a message", "message", "reply"},
            {"search"}, true, false),
        row("com.microsoft.teams", "Teams", M::chat, T::unknown, std::nullopt, {"type a message", "message", "reply"},
            {"search"}, false, false),
        row("com.microsoft.Word", "Word", M::document, T::unknown, std::nullopt, {}, {"search"}, false, false),
    };
    return t;
}

const StringMap<AppProfile>& byBundle() {
    static const StringMap<AppProfile> m = [] {
        StringMap<AppProfile> out;
        for (const AppProfile& p : table()) out.emplace(p.bundleID(), p);
        return out;
    }();
    return m;
}

const StringSet& terminalBundleIDs() {
    static const StringSet s{"dev.warp.Warp-Stable",  "dev.warp.Warp",         "com.apple.Terminal",
                             "com.googlecode.iterm2", "com.mitchellh.ghostty", "net.kovidgoyal.kitty",
                             "io.alacritty",          "org.alacritty",         "com.github.wez.wezterm",
                             "co.zeit.hyper"};
    return s;
}

const StringSet& credentialBundleIDs() {
    static const StringSet s{"com.1password.1password",   "com.agilebits.onepassword7", "com.agilebits.onepassword",
                             "org.keepassxc.KeePassXC",   "com.bitwarden.desktop",      "com.apple.keychainaccess",
                             "io.harborkit.glimmerwork"};
    return s;
}

const StringSet& exposesTreeWithoutNudge() {
    static const StringSet s{"com.tinyspeck.slackmacgap", "com.anthropic.claudefordesktop", "com.openai.chat", "notion.id",
                             "com.hnc.Discord",           "net.whatsapp.WhatsApp",          "com.apple.mail"};
    return s;
}

const StringSet& enhancedUserInterfaceApps() {
    static const StringSet s{"com.microsoft.teams2"};
    return s;
}

const StringSet& browsers() {
    static const StringSet s{"com.google.Chrome",     "com.apple.Safari",      "company.thebrowser.Browser",
                             "org.mozilla.firefox",   "com.microsoft.edgemac", "com.brave.Browser"};
    return s;
}

// Web search engines, by the host their search page is served from. Google's own host is left
// out on purpose: hosts are compared by the parent-domain rule, and "google.com" would also claim
// Gmail (mail.google.com) and Google Docs (docs.google.com), which this step runs before.
const StringSet& searchHosts() {
    // Google's search lives on its "www" host only: its mail and documents sit on sibling
    // hosts of google.com, which must reach the web-app rows below.
    static const StringSet s{
        "www.google.com",    // Google Search
        "bing.com",          // Microsoft Bing
        "duckduckgo.com",    // DuckDuckGo
        "search.yahoo.com",  // Yahoo Search
        "search.brave.com",  // Brave Search
        "ecosia.org",        // Ecosia
        "kagi.com",          // Kagi
    };
    return s;
}

const std::vector<DesktopAIRow>& desktopAINeedles() {
    static const std::vector<DesktopAIRow> rows{
        {{"anysphere.sand", "grokbot"}, "Grok Bot", S::textChat},
        {{"grok"}, "Grok", S::textChat},
        {{"perplexity"}, "Perplexity", S::search},
        {{"gemini"}, "Gemini", S::textChat},
        {{"copilot"}, "Copilot", S::textChat},
        {{"deepseek"}, "DeepSeek", S::textChat},
        {{"mistral", "lechat"}, "Le Chat", S::textChat},
        {{"codex"}, "Codex", S::codingAgent},
        {{"todesktop.230313mzl4w4u92", "cursor"}, "Cursor", S::codingAgent},
        {{"windsurf", "exafunction"}, "Windsurf", S::codingAgent},
    };
    return rows;
}

// Window-title words. The needles "claude.ai", "chat.openai", "grok.com" and "web.whatsapp" are
// fragments of those services' host names, which browsers show in the title of some pages.
const std::vector<WebSignalRow>& webSignals() {
    static const std::vector<WebSignalRow> rows{
        {{"midjourney"}, M::aiPrompt, "Midjourney", T::flagParameterised},
        {{"comfyui", "automatic1111", "stable diffusion", "invokeai"}, M::aiPrompt, "Stable Diffusion",
         T::flagParameterised},
        {{"claude.ai", "claude"}, M::aiPrompt, "Claude", T::conversational},  // host: claude.ai
        {{"chatgpt", "chat.openai", "sora"}, M::aiPrompt, "ChatGPT", T::conversational},  // host: chat.openai.com
        {{"gemini", "aistudio"}, M::aiPrompt, "Gemini", T::conversational},
        {{"perplexity"}, M::aiPrompt, "Perplexity", T::conversational},
        {{"grok", "grok.com"}, M::aiPrompt, "Grok", T::conversational},  // host: grok.com
        {{"gmail", "inbox", "outlook", "fastmail"}, M::email, "Gmail", T::unknown},
        {{"slack"}, M::chat, "Slack", T::unknown},
        {{"web.whatsapp", "whatsapp"}, M::chat, "WhatsApp", T::unknown},  // host: web.whatsapp.com
        {{"linkedin"}, M::chat, "LinkedIn", T::unknown},
    };
    return rows;
}

// Web applications that are not AI sites, by the host of the browser's address (subdomains
// included), each beside the service's name.
const std::vector<WebAppRow>& nonAIHostModes() {
    static const std::vector<WebAppRow> rows{
        {"mail.google.com", "Gmail", M::email},
        {"outlook.live.com", "Outlook", M::email},    // Outlook.com, personal accounts
        {"outlook.office.com", "Outlook", M::email},  // Outlook on the web, work accounts
        {"fastmail.com", "Fastmail", M::email},       // the app is app.fastmail.com
        {"slack.com", "Slack", M::chat},              // app.slack.com and <workspace>.slack.com
        {"web.whatsapp.com", "WhatsApp", M::chat},
        {"discord.com", "Discord", M::chat},
        {"linkedin.com", "LinkedIn", M::chat},
        {"x.com", "X", M::chat},
        {"docs.google.com", "Google Docs", M::document},
        {"notion.so", "Notion", M::document},
        {"coda.io", "Coda", M::document},
        {"atlassian.net", "Confluence", M::document},  // Confluence Cloud: <site>.atlassian.net/wiki
        {"linear.app", "Linear", M::document},
        {"github.com", "GitHub", M::document},
    };
    return rows;
}

// --- The hook -----------------------------------------------------------------------------------

namespace {
platform::SharedSlot<const BrowserLocation>& hook() {
    static platform::SharedSlot<const BrowserLocation> h;
    return h;
}
}  // namespace

void setBrowserLocation(BrowserLocation next) {
    hook().set(next ? std::make_shared<const BrowserLocation>(std::move(next)) : nullptr);
}

std::optional<std::string> browserLocation(std::int32_t pid) {
    // The reader walks another application's tree and may take a while: never under the lock.
    const std::shared_ptr<const BrowserLocation> current = hook().get();
    if (!current) return std::nullopt;
    return (*current)(pid);
}

// --- Operations -------------------------------------------------------------------------------

AppProfile profile(std::optional<std::string_view> bundleID) {
    if (bundleID) {
        const auto& m = byBundle();
        if (auto it = m.find(*bundleID); it != m.end()) return it->second;
    }
    return AppProfile::generic();
}

bool isTerminal(std::optional<std::string_view> bundleID) {
    if (!bundleID) return false;
    if (terminalBundleIDs().contains(*bundleID)) return true;
    const std::string lowered = text::lower(*bundleID);
    return contains(lowered, "terminal") || contains(lowered, ".term");
}

bool isBlocked(std::optional<std::string_view> bundleID, bool allowTerminals) {
    if (!bundleID) return false;
    if (credentialBundleIDs().contains(*bundleID)) return true;
    if (isTerminal(bundleID)) return !allowTerminals;
    return false;
}

std::optional<DesktopAI> desktopAI(std::string_view bundleID) {
    const std::string lowered = text::lower(bundleID);
    // Perplexity's Comet is a browser, never a desktop AI app, whatever else its identifier holds.
    if (contains(lowered, "comet")) return std::nullopt;
    for (const DesktopAIRow& r : desktopAINeedles())
        for (const std::string& needle : r.needles)
            if (contains(lowered, needle)) return DesktopAI{r.name, r.surface};
    return std::nullopt;
}

std::optional<std::string> bundleID(std::string_view named) {
    for (const AppProfile& p : table())
        if (p.name() == named) return p.bundleID();
    return std::nullopt;
}

std::vector<std::string> bundleIDs(std::string_view named) {
    std::vector<std::string> out;
    for (const AppProfile& p : table())
        if (p.name() == named) out.push_back(p.bundleID());
    return out;
}

namespace {

AppProfile browserProfile(std::string_view bundleID, std::optional<std::int32_t> pid, std::string_view title) {
    auto page = [&](std::string name, M mode, T target, std::optional<S> surface, bool media, Hints composer,
                    Hints decoys) {
        return AppProfile(std::string(bundleID), std::move(name), mode, target, surface, media, false,
                          std::move(composer), std::move(decoys), false, false);
    };
    const Hints pageDecoys{"search", "address", "url"};
    const Hints knownPageComposer{"message", "prompt", "reply", "body", "ask"};  // a web app or a page the title names
    const Hints otherPageComposer{"message", "comment", "reply", "body"};

    std::optional<std::string> location;
    if (pid) location = browserLocation(*pid);
    if (location) {
        if (auto site = AISurfaces::match(*location))
            return page(site->name, M::aiPrompt, site->target, site->kind, site->mediaCapableChat,
                        {"message", "prompt", "reply", "body", "ask", "describe", "what do you want"}, pageDecoys);

        // The search and web-app tables hold hosts, and match every page of those hosts (and
        // their subdomains), as the AI-site table does.
        const std::string host = AISurfaces::host(*location);
        for (const std::string& searchHost : searchHosts())
            if (AISurfaces::belongs(host, searchHost))
                return page("search", M::aiPrompt, T::unknown, S::search, false,
                            {"search", "address and search", "type a search", "search or enter", "search google",
                             "type a url"},
                            {});
        for (const WebAppRow& app : nonAIHostModes())
            if (AISurfaces::belongs(host, app.host))
                return page(app.name, app.mode, T::unknown, std::nullopt, false,
                            knownPageComposer, pageDecoys);
        return page(*location, M::generic, T::unknown, std::nullopt, false, otherPageComposer, pageDecoys);
    }

    for (const WebSignalRow& signal : webSignals())
        for (const std::string& needle : signal.needles)
            if (contains(title, needle))
                return page(signal.name, signal.mode, signal.target,
                            signal.mode == M::aiPrompt ? std::optional<S>(S::textChat) : std::nullopt, false,
                            knownPageComposer, pageDecoys);
    return page("the browser", M::generic, T::unknown, std::nullopt, false, otherPageComposer, pageDecoys);
}

bool isBrowser(std::string_view bundleID) {
    // Web apps installed from Chrome or Edge run under identifiers of their own below the browser's.
    return browsers().contains(bundleID) || bundleID.starts_with("com.google.Chrome.app.") ||
           bundleID.starts_with("com.microsoft.edgemac.app.");
}

}  // namespace

AppProfile resolve(std::optional<std::string_view> bundleID, std::optional<std::string_view> windowTitle,
                   std::optional<std::int32_t> pid) {
    if (bundleID && isTerminal(bundleID))
        return AppProfile(std::string(*bundleID), "Terminal", M::aiPrompt, T::conversational, S::codingAgent, false,
                          false, {}, {}, true, false);

    AppProfile base = profile(bundleID);
    const std::string title = windowTitle ? text::lower(*windowTitle) : std::string();

    if (bundleID && base.mode == M::generic) {
        if (auto ai = desktopAI(*bundleID))
            return AppProfile(std::string(*bundleID), ai->name, M::aiPrompt, T::conversational, ai->surface,
                              ai->name == "Gemini", false, {"message", "ask anything", "ask", "prompt", "plan"},
                              {"search"}, false, false);
    }

    // Midjourney is driven through a bot inside Discord or Slack; the channel's title names it.
    if (base.bundleID() == "com.hnc.Discord" || base.bundleID() == "com.tinyspeck.slackmacgap") {
        if (contains(title, "midjourney"))
            return AppProfile(base.bundleID(), "Midjourney", M::aiPrompt, T::flagParameterised, S::imageGen, false, false,
                              base.composerHints(), base.decoyHints(), false, false);
        return base;
    }

    if (!bundleID) return base;

    if (isBrowser(*bundleID)) return browserProfile(*bundleID, pid, title);

    return base;
}

}  // namespace AppProfiles
}  // namespace scrivlet
