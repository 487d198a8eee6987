#include "core/foundation/AISurfaces.h"

#include <algorithm>

#include "core/text/Unicode.h"
#include "platform/Defaults.h"

namespace scrivlet::AISurfaces {
namespace {

using K = SurfaceKind;
using T = PromptTarget;

// The built-in AI sites. Each key is the public web host of the service named beside it (the
// name is also the surface's name), or that host with the path of the tool on it. Two rows with
// the same name are two hosts of one service. No two host keys where one is a parent domain of
// the other give different surfaces (sora.com, not sora.chatgpt.com, for that reason), so the
// order in which host keys are tried never changes a result.
std::vector<Row> buildTable() {
    return {
        {"chatgpt.com", {"ChatGPT", T::conversational, K::textChat, false}},
        {"chat.openai.com", {"ChatGPT", T::conversational, K::textChat, false}},  // ChatGPT's former host
        {"claude.ai", {"Claude", T::conversational, K::textChat, false}},
        {"gemini.google.com", {"Gemini", T::conversational, K::textChat, true}},
        {"aistudio.google.com", {"AI Studio", T::conversational, K::textChat, true}},  // Google AI Studio
        {"grok.com", {"Grok", T::conversational, K::textChat, false}},
        {"grok.x.ai", {"Grok", T::conversational, K::textChat, false}},  // xAI's first Grok web host
        {"x.com/i/grok", {"Grok", T::conversational, K::textChat, false}},        // Grok inside X
        {"twitter.com/i/grok", {"Grok", T::conversational, K::textChat, false}},  // X's former host
        {"copilot.microsoft.com", {"Copilot", T::conversational, K::textChat, false}},  // Microsoft Copilot
        {"poe.com", {"Poe", T::conversational, K::textChat, false}},
        {"chat.mistral.ai", {"Le Chat", T::conversational, K::textChat, false}},  // Mistral's Le Chat
        {"chat.deepseek.com", {"DeepSeek", T::conversational, K::textChat, false}},
        {"huggingface.co", {"Hugging Face", T::conversational, K::textChat, false}},  // HuggingChat lives under it
        {"labs.google", {"Google Labs", T::conversational, K::textChat, false}},
        {"aitestkitchen.withgoogle.com", {"AI Test Kitchen", T::conversational, K::textChat, false}},  // Google's
        {"labs.google/fx/tools/flow", {"Flow", T::conversational, K::imageOrVideo, false}},  // Google Flow on Labs
        {"flow.google", {"Flow", T::conversational, K::imageOrVideo, false}},                // Google Flow's own host
        {"labs.google/fx/tools/whisk", {"Whisk", T::conversational, K::imageGen, false}},    // Google Whisk on Labs
        {"sora.com", {"Sora", T::conversational, K::videoGen, false}},  // OpenAI Sora
        {"runwayml.com", {"Runway", T::conversational, K::imageOrVideo, false}},
        {"pika.art", {"Pika", T::conversational, K::videoGen, false}},
        {"lumalabs.ai", {"Luma", T::conversational, K::imageOrVideo, false}},  // Luma Dream Machine
        {"higgsfield.ai", {"Higgsfield", T::conversational, K::imageOrVideo, false}},
        {"app.higgsfield.ai", {"Higgsfield", T::conversational, K::imageOrVideo, false}},  // subdomain of the row above
        {"klingai.com", {"Kling", T::conversational, K::videoGen, false}},
        {"klingai.kuaishou.com", {"Kling", T::conversational, K::videoGen, false}},  // Kling's first host, at Kuaishou
        {"hailuoai.video", {"Hailuo", T::conversational, K::videoGen, false}},     // MiniMax Hailuo
        {"labs.google/fx/tools/video-fx", {"VideoFX", T::conversational, K::videoGen, false}},  // on Google Labs
        {"labs.google/fx/tools/image-fx", {"ImageFX", T::conversational, K::imageGen, false}},  // on Google Labs
        {"midjourney.com", {"Midjourney", T::flagParameterised, K::imageGen, false}},
        {"leonardo.ai", {"Leonardo", T::flagParameterised, K::imageGen, false}},  // Leonardo.Ai
        {"ideogram.ai", {"Ideogram", T::conversational, K::imageGen, false}},
        {"krea.ai", {"Krea", T::conversational, K::imageGen, false}},
        {"perplexity.ai", {"Perplexity", T::conversational, K::search, false}},
        {"notebooklm.google.com", {"NotebookLM", T::conversational, K::grounded, false}},
        {"v0.dev", {"v0", T::conversational, K::codeBuilder, false}},  // Vercel v0
        {"v0.app", {"v0", T::conversational, K::codeBuilder, false}},  // Vercel v0's newer host
        {"bolt.new", {"Bolt", T::conversational, K::codeBuilder, false}},  // StackBlitz Bolt
        {"lovable.dev", {"Lovable", T::conversational, K::codeBuilder, false}},
        {"emergent.sh", {"Emergent", T::conversational, K::codeBuilder, false}},
        {"app.emergent.sh", {"Emergent", T::conversational, K::codeBuilder, false}},  // subdomain of the row above
        {"replit.com", {"Replit", T::conversational, K::codeBuilder, false}},
        {"base44.com", {"Base44", T::conversational, K::codeBuilder, false}},
        {"app.base44.com", {"Base44", T::conversational, K::codeBuilder, false}},  // subdomain of the row above
        {"create.xyz", {"Create", T::conversational, K::codeBuilder, false}},  // Create (create.xyz)
        {"tempo.new", {"Tempo", T::conversational, K::codeBuilder, false}},    // Tempo Labs
        {"rocket.new", {"Rocket", T::conversational, K::codeBuilder, false}},
        {"figma.site", {"Figma Make", T::conversational, K::codeBuilder, false}},  // where Figma Make apps run
        {"studio.firebase.google.com", {"Firebase Studio", T::conversational, K::codeBuilder, false}},
        {"firebase.studio", {"Firebase Studio", T::conversational, K::codeBuilder, false}},
        {"windsurf.com", {"Windsurf", T::conversational, K::codeBuilder, false}},
        {"codesandbox.io", {"CodeSandbox", T::conversational, K::codeBuilder, false}},
        {"stackblitz.com", {"StackBlitz", T::conversational, K::codeBuilder, false}},
    };
}

struct Built {
    std::vector<Row> table;
    StringMap<Surface> hosts;
    // Keys with a path, split at their first "/", longest key first.
    struct PathKey {
        std::string host;
        std::string path;  // begins with "/"
        const Surface* surface;
    };
    std::vector<PathKey> pathKeys;
};

const Built& built() {
    static const Built b = [] {
        Built out;
        out.table = buildTable();
        for (const Row& row : out.table) out.hosts.emplace(row.key, row.surface);
        for (const Row& row : out.table) {
            auto slash = row.key.find('/');
            if (slash == std::string::npos) continue;
            out.pathKeys.push_back({row.key.substr(0, slash), row.key.substr(slash), &out.hosts.at(row.key)});
        }
        // Longest key first; among keys of one length the table order stands.
        std::stable_sort(out.pathKeys.begin(), out.pathKeys.end(), [](const Built::PathKey& a, const Built::PathKey& b) {
            return a.host.size() + a.path.size() > b.host.size() + b.path.size();
        });
        return out;
    }();
    return b;
}

Surface learnedSurface(std::string_view host) {
    return Surface{displayName(host), PromptTarget::conversational, SurfaceKind::textChat, false};
}

}  // namespace

const std::vector<Row>& table() { return built().table; }

const StringMap<Surface>& hosts() { return built().hosts; }

std::string host(std::string_view location) {
    return std::string(location.substr(0, location.find('/')));
}

bool belongs(std::string_view host, std::string_view keyHost) {
    if (host == keyHost) return true;
    return host.size() > keyHost.size() && host.ends_with(keyHost) && host[host.size() - keyHost.size() - 1] == '.';
}

std::string displayName(std::string_view host) {
    auto dot = host.find('.');
    if (dot == std::string_view::npos) return std::string(host);
    return text::capitalizedFirst(host.substr(0, dot));
}

std::optional<Surface> match(std::string_view location) {
    const Built& b = built();
    const std::string locationHost = host(location);

    // Paths first: a tool that lives under a path of a site is more specific than the site.
    for (const auto& key : b.pathKeys) {
        if (!belongs(locationHost, key.host)) continue;
        std::string_view path = location.substr(locationHost.size());
        if (path == key.path || (path.starts_with(key.path) && path.size() > key.path.size() && path[key.path.size()] == '/'))
            return *key.surface;
    }

    // Host keys: try the host and each of its parent domains in the dictionary (a host never
    // holds "/", so no path key is found this way). No two host keys that are parent and child
    // give different surfaces, so this finds what a walk over the table would.
    for (std::string_view candidate = locationHost;;) {
        if (auto it = b.hosts.find(candidate); it != b.hosts.end()) return it->second;
        auto dot = candidate.find('.');
        if (dot == std::string_view::npos) break;
        candidate.remove_prefix(dot + 1);
    }

    for (const std::string& taught : taughtHosts())
        if (belongs(locationHost, taught)) return learnedSurface(locationHost);

    if (std::string_view(locationHost).ends_with(".ai")) return learnedSurface(locationHost);
    return std::nullopt;
}

// The taught hosts belong to this table, so they are read and written here, directly through
// the standard settings suite, rather than through the typed settings accessors.
std::set<std::string> taughtHosts() {
    auto stored = platform::Defaults::standard().stringArray(kTaughtHostsKey);
    if (!stored) return {};
    return std::set<std::string>(stored->begin(), stored->end());
}

void setTaughtHosts(const std::set<std::string>& hosts) {
    // A std::set iterates in ascending string order, which is the stored order.
    platform::Defaults::standard().setStringArray(kTaughtHostsKey, std::vector<std::string>(hosts.begin(), hosts.end()));
}

}  // namespace scrivlet::AISurfaces
