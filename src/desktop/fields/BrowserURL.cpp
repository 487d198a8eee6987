#include "desktop/fields/BrowserURL.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "core/foundation/AppProfiles.h"
#include "core/foundation/GenerativeMode.h"
#include "core/foundation/Log.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "platform/Clock.h"

namespace scrivlet {

namespace {

using platform::AXElement;
namespace Attr = platform::AXAttribute;

constexpr std::array<std::string_view, 6> kAddressBarHints{"address and search bar", "address bar",
                                                           "enter website name",     "search or enter website name",
                                                           "url",                    "address"};
constexpr std::array<std::string_view, 4> kDroppedPrefixes{"https://", "http://", "file://", "www."};
constexpr int kAddressBudget = 3000;
constexpr int kAddressDepth = 22;

constexpr int kMarkerBudget = 9000;
constexpr int kMarkerDepth = 40;
constexpr double kMarkerSeconds = 0.3;
constexpr std::size_t kMarkerTextBelow = 80;

std::optional<std::string> addressBarValue(const AXElement& root) {
    std::optional<std::string> found;
    int budget = kAddressBudget;
    auto visit = [&](auto& self, const AXElement& node, int depth) -> void {
        if (found || budget < 1 || depth > kAddressDepth) return;
        --budget;
        if (AX::role(node) == "AXTextField") {
            const std::string label = text::lower(AX::firstNonEmpty(
                {AX::string(node, Attr::placeholder), AX::string(node, Attr::description), AX::string(node, Attr::title)})
                                                      .value_or(""));
            const bool isBar = std::ranges::any_of(
                kAddressBarHints, [&](std::string_view h) { return label.find(h) != std::string::npos; });
            if (isBar) {
                auto value = AX::string(node, Attr::value);
                if (value && !text::trim(*value, text::TrimSet::spacesAndTabs).empty()) {
                    found = std::move(value);
                    return;
                }
            }
        }
        for (const auto& child : AX::children(node)) self(self, child, depth + 1);
    };
    visit(visit, root, 0);
    return found;
}

// Everything before the first of the characters, or the whole text.
std::string_view before(std::string_view s, char c) {
    const auto at = s.find(c);
    return at == std::string_view::npos ? s : s.substr(0, at);
}

}  // namespace

std::optional<std::string> BrowserURL::normaliseLocation(std::string_view input) {
    std::string lowered = text::lower(text::trim(input, text::TrimSet::spacesAndTabs));
    std::string_view s = lowered;
    for (auto prefix : kDroppedPrefixes)
        if (s.starts_with(prefix)) s.remove_prefix(prefix.size());
    s = before(before(s, '?'), '#');
    if (s.find(' ') != std::string_view::npos) return std::nullopt;  // a search, not a location
    const std::string_view hostAndPort = before(s, '/');
    const std::string_view host = before(hostAndPort, ':');
    if (host.find('.') == std::string_view::npos) return std::nullopt;
    std::string_view path = s.substr(hostAndPort.size());
    while (path.starts_with('/')) path.remove_prefix(1);
    while (path.ends_with('/')) path.remove_suffix(1);
    if (path.empty()) return std::string(host);
    return std::string(host) + "/" + std::string(path);
}

std::optional<std::string> BrowserURL::location(std::int32_t pid) {
    const AXElement app = AX::application(pid);
    if (!app) return std::nullopt;
    auto value = addressBarValue(app);
    if (!value) return std::nullopt;
    return normaliseLocation(*value);
}

void BrowserURL::install() { AppProfiles::setBrowserLocation(&BrowserURL::location); }

std::optional<SurfaceKind> ScreenModelMarker::scan(std::int32_t pid) {
    auto& clock = platform::Clock::current();
    const auto deadline =
        clock.monotonic() + std::chrono::duration_cast<platform::MonoTime::duration>(platform::Seconds(kMarkerSeconds));
    int budget = kMarkerBudget;
    bool image = false, video = false;
    auto visit = [&](auto& self, const AXElement& node, int depth) -> void {
        if (budget < 1 || depth > kMarkerDepth || clock.monotonic() > deadline || (image && video)) return;
        --budget;
        for (auto attribute : {Attr::value, Attr::title, Attr::description}) {
            auto s = AX::string(node, attribute);
            if (!s || text::graphemeCount(*s) >= kMarkerTextBelow) continue;
            const std::string lowered = text::lower(*s);
            const auto kind = GenerativeMode::marker(lowered);
            if (kind == SurfaceKind::imageGen) image = true;
            else if (kind == SurfaceKind::videoGen) video = true;
            else {
                if (lowered.find("veo") != std::string::npos) video = true;
                if (lowered.find("nano banana") != std::string::npos) image = true;
            }
        }
        for (const auto& child : AX::children(node)) self(self, child, depth + 1);
    };
    visit(visit, AX::application(pid), 0);
    if (image && video) {
        Log::line("  on-screen scan saw both an image and a video model — treating as ambiguous");
        return std::nullopt;
    }
    if (image) return SurfaceKind::imageGen;
    if (video) return SurfaceKind::videoGen;
    return std::nullopt;
}

void ScreenModelMarker::install() { GenerativeMode::setModelMarkerScan(&ScreenModelMarker::scan); }

}  // namespace scrivlet
