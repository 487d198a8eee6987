#include "core/account/ServiceOrigin.h"

#include <cstdlib>
#include <mutex>

#include "core/foundation/Log.h"
#include "core/text/Strings.h"

#ifndef SCRIVLET_SERVICE_ORIGIN
#define SCRIVLET_SERVICE_ORIGIN "https://api.lumeno.invalid"
#endif
#ifndef SCRIVLET_WEBSITE
#error "SCRIVLET_WEBSITE comes from the build setting of the same name (CMakeLists.txt)"
#endif

namespace scrivlet::Account {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

bool validRegName(std::string_view host) {
    if (host.empty()) return false;
    for (char c : host) {
        if (!(isAlpha(c) || isDigitChar(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%')) return false;
    }
    return true;
}

bool validIpv6(std::string_view host) {
    if (host.empty()) return false;
    for (char c : host) {
        if (!(isDigitChar(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.')) return false;
    }
    return host.find(':') != std::string_view::npos;
}

std::optional<int> ipv4Part(std::string_view s) {
    if (s.empty() || s.size() > 3) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (!isDigitChar(c)) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > 255) return std::nullopt;
    return v;
}

struct Chosen {
    std::mutex mutex;
    bool decided = false;
    std::optional<ServiceUrl> url;
    bool fromEnvironment = false;
    std::optional<std::string> taken;   // the secret taken out of the environment at start
    std::optional<std::string> secret;  // the secret of the chosen origin
    std::optional<std::string> socket;  // the companion's socket
    bool stopped = false;               // the companion stopped for good
    std::optional<std::string> trouble; // what the person is told while the companion is not running
};

// Decides the origin and its secret, once. Under the mutex.
void decide(Chosen& c) {
    if (c.decided) return;
    c.decided = true;
    const char* env = std::getenv("SCRIVLET_PROXY_ORIGIN");
    auto choice = chooseOrigin(env ? std::optional<std::string_view>(env) : std::nullopt, builtInOrigin());
    if (!choice.url) {
        Log::line("✗ service origin refused: " + choice.refusal + "; nothing is sent to the service");
    }
    c.url = std::move(choice.url);
    c.fromEnvironment = choice.fromEnvironment;
    c.secret.reset();
    c.socket.reset();
    if (c.taken) {
        c.secret = c.taken;
    } else if (const char* secret = std::getenv(kSecretVariable); secret && *secret) {
        c.secret = std::string(secret);
    }
}

Chosen& chosen() {
    static Chosen c;
    return c;
}

}  // namespace

std::string ServiceUrl::appending(std::string_view component) const {
    std::string out = scheme + "://" + authority + path;
    if (out.empty() || out.back() != '/') out += '/';
    while (!component.empty() && component.front() == '/') component.remove_prefix(1);
    out += component;
    if (!query.empty()) out += "?" + query;
    return out;
}

std::string ServiceUrl::text() const {
    std::string out = scheme + "://" + authority + path;
    if (!query.empty()) out += "?" + query;
    return out;
}

bool hasScheme(std::string_view text) {
    if (text.empty() || !isAlpha(text.front())) return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') return true;
        if (!(isAlpha(c) || isDigitChar(c) || c == '+' || c == '-' || c == '.')) return false;
    }
    return false;
}

std::optional<ServiceUrl> parseServiceUrl(std::string_view text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return std::nullopt;
    }
    if (!hasScheme(text)) return std::nullopt;
    const auto colon = text.find(':');
    ServiceUrl url;
    url.scheme = text::asciiLower(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);

    const auto authorityEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    url.authority = std::string(authority);

    std::string_view hostPort = authority;
    if (const auto at = hostPort.rfind('@'); at != std::string_view::npos) hostPort = hostPort.substr(at + 1);
    std::string_view host;
    std::string_view port;
    if (hostPort.starts_with("[")) {
        const auto close = hostPort.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = hostPort.substr(1, close - 1);
        const std::string_view after = hostPort.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
        }
        if (!validIpv6(host)) return std::nullopt;
    } else {
        const auto portColon = hostPort.find(':');
        host = hostPort.substr(0, portColon);
        if (portColon != std::string_view::npos) port = hostPort.substr(portColon + 1);
        if (!validRegName(host)) return std::nullopt;
    }
    if (!port.empty()) {
        if (port.size() > 5) return std::nullopt;
        long value = 0;
        for (char c : port) {
            if (!isDigitChar(c)) return std::nullopt;
            value = value * 10 + (c - '0');
        }
        if (value > 65535) return std::nullopt;
    }
    url.host = text::asciiLower(host);

    const auto fragment = rest.find('#');
    if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
    const auto question = rest.find('?');
    url.path = std::string(rest.substr(0, question));
    if (question != std::string_view::npos) url.query = std::string(rest.substr(question + 1));
    return url;
}

bool isLoopbackHost(std::string_view host) {
    // Only names that never reach the resolver: "localhost." (or any other spelling) would be
    // looked up, and the answer could be any host on the network.
    const std::string h = text::asciiLower(host);
    if (h == "localhost" || h == "::1" || h == "0:0:0:0:0:0:0:1") return true;
    // Dotted IPv4 in 127.0.0.0/8, all four parts written out.
    int parts = 0;
    int first = -1;
    std::string_view rest = h;
    while (true) {
        const auto dot = rest.find('.');
        const auto part = ipv4Part(rest.substr(0, dot));
        if (!part) return false;
        if (parts == 0) first = *part;
        ++parts;
        if (dot == std::string_view::npos) break;
        rest = rest.substr(dot + 1);
    }
    return parts == 4 && first == 127;
}

bool safeForToken(const ServiceUrl& url) {
    if (url.scheme == "https") return true;
    return url.scheme == "http" && isLoopbackHost(url.host);
}

OriginChoice chooseOrigin(std::optional<std::string_view> environmentValue, std::string_view builtIn) {
    OriginChoice choice;
    std::string_view value = builtIn;
    if (environmentValue && !environmentValue->empty() && hasScheme(*environmentValue)) {
        value = *environmentValue;
        choice.fromEnvironment = true;
    }
    const auto url = parseServiceUrl(value);
    const std::string_view where = choice.fromEnvironment ? "SCRIVLET_PROXY_ORIGIN" : "the built-in service origin";
    if (!url) {
        choice.refusal = std::string(where) + " is not a usable URL";
    } else if (!safeForToken(*url)) {
        choice.refusal = std::string(where) + " (" + url->scheme + "://" + url->host +
                         ") is neither https nor http to this machine";
    } else {
        choice.url = url;
    }
    return choice;
}

std::string_view builtInOrigin() { return SCRIVLET_SERVICE_ORIGIN; }

std::string_view webSite() { return SCRIVLET_WEBSITE; }

// The build refuses a web site that does not parse, so the parsed form is always there.
std::string webHost() {
    const auto url = parseServiceUrl(webSite());
    return url ? url->host : std::string();
}

std::string webPage(std::string_view path) {
    const auto url = parseServiceUrl(webSite());
    return url ? url->appending(path) : std::string();
}

std::optional<ServiceUrl> origin() {
    auto& c = chosen();
    std::lock_guard lock(c.mutex);
    decide(c);
    return c.url;
}

void takeSecretFromEnvironment() {
    auto& c = chosen();
    std::lock_guard lock(c.mutex);
    if (const char* secret = std::getenv(kSecretVariable); secret && *secret) c.taken = std::string(secret);
    ::unsetenv(kSecretVariable);
}

namespace {

// Whether `url` is on the chosen origin, and that origin came from the environment or the
// companion. Under the mutex.
bool onChosenStandIn(const Chosen& c, std::string_view url) {
    if (!c.url || !c.fromEnvironment) return false;
    const auto target = parseServiceUrl(url);
    return target && target->scheme == c.url->scheme &&
           text::asciiLower(target->authority) == text::asciiLower(c.url->authority);
}

}  // namespace

std::optional<std::string> secretFor(std::string_view url) {
    auto& c = chosen();
    std::lock_guard lock(c.mutex);
    decide(c);
    // Only the stand-in named by the environment gets it: never the built-in service, never
    // another host a call happens to reach.
    if (!c.secret || !onChosenStandIn(c, url)) return std::nullopt;
    return c.secret;
}

std::optional<std::string> socketFor(std::string_view url) {
    auto& c = chosen();
    std::lock_guard lock(c.mutex);
    decide(c);
    if (!c.socket || !onChosenStandIn(c, url)) return std::nullopt;
    return c.socket;
}

bool originConfigured(std::optional<std::string_view> environmentValue, std::string_view builtIn) {
    if (environmentValue && !environmentValue->empty() && hasScheme(*environmentValue)) return true;
    const auto url = parseServiceUrl(builtIn);
    return url && !(url->host == "invalid" || url->host.ends_with(".invalid"));
}

bool originConfigured() {
    const char* env = std::getenv("SCRIVLET_PROXY_ORIGIN");
    return originConfigured(env ? std::optional<std::string_view>(env) : std::nullopt, builtInOrigin());
}

bool useCompanion(std::string_view origin, std::string_view secret, std::string_view socket) {
    auto url = parseServiceUrl(origin);
    if (!url || url->scheme != "http" || !isLoopbackHost(url->host) || secret.empty()) return false;
    auto& c = chosen();
    std::lock_guard lock(c.mutex);
    c.decided = true;
    c.url = std::move(url);
    c.fromEnvironment = true;  // a stand-in of this user's: it gets the secret
    c.secret = std::string(secret);
    if (socket.empty()) c.socket.reset();
    else c.socket = std::string(socket);
    c.trouble.reset();
    return true;
}

void companionUnavailable(std::string_view why) {
    auto& c = chosen();
    std::lock_guard lock(c.mutex);
    c.decided = true;
    c.url.reset();
    c.secret.reset();
    c.socket.reset();
    Log::line("✗ the rewrite service could not start: " + std::string(why) + "; nothing is sent to the service");
}

void noteCompanionTrouble(std::string message) {
    auto& c = chosen();
    std::lock_guard lock(c.mutex);
    c.trouble = std::move(message);
}

std::optional<std::string> companionTrouble() {
    auto& c = chosen();
    std::lock_guard lock(c.mutex);
    return c.trouble;
}

void companionStopped(std::string_view why) {
    companionUnavailable(why);
    auto& c = chosen();
    std::lock_guard lock(c.mutex);
    c.stopped = true;
}

bool serviceStopped() {
    auto& c = chosen();
    std::lock_guard lock(c.mutex);
    return c.stopped;
}

void resetOriginForTesting() {
    auto& c = chosen();
    std::lock_guard lock(c.mutex);
    c.decided = false;
    c.url.reset();
    c.secret.reset();
    c.socket.reset();
    c.taken.reset();
    c.stopped = false;
    c.trouble.reset();
}

}  // namespace scrivlet::Account
