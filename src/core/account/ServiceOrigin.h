#pragma once
// The origin of every call to the service: the built-in origin of this build, or a local test
// service named by SCRIVLET_PROXY_ORIGIN.
//
// The install token goes with almost every call, so an origin is only used when the token cannot
// travel in clear to a stranger: https to any host, or http to this machine's loopback. An
// override that breaks that rule is refused, logged once, and nothing is sent at all; it never
// falls back to the built-in origin, which would send a developer's test traffic to the real
// service.
#include <optional>
#include <string>
#include <string_view>

namespace scrivlet::Account {

// An absolute http(s) URL cut into the parts the service calls need.
struct ServiceUrl {
    std::string scheme;     // lower-cased
    std::string authority;  // as written: [userinfo@]host[:port]
    std::string host;       // lower-cased, without the brackets of an IPv6 address
    std::string path;       // as written, possibly empty
    std::string query;      // without the "?", possibly empty

    // The URL with `component` appended to the path as path components, one "/" between the
    // origin's own path and the component ("v1/rewrite" on ".../api" gives ".../api/v1/rewrite").
    std::string appending(std::string_view component) const;
    std::string text() const;
};

// True when the text starts with a URL scheme ("name:" with a letter first, then letters,
// digits, "+", "-" or ".").
bool hasScheme(std::string_view text);
// The URL when the text is "scheme://authority[/path][?query][#fragment]" with a valid host and
// port and no white space or control characters; none otherwise.
std::optional<ServiceUrl> parseServiceUrl(std::string_view text);
// Exactly "localhost" (any case; the HTTP client pins it to 127.0.0.1 and ::1), an address in
// 127.0.0.0/8 written as four decimal parts, or "::1". A trailing dot, a short or hexadecimal
// form, or a name that merely resolves to this machine is not loopback.
bool isLoopbackHost(std::string_view host);
// https anywhere, http only to a loopback host.
bool safeForToken(const ServiceUrl& url);

struct OriginChoice {
    std::optional<ServiceUrl> url;  // none: refused, send nothing
    bool fromEnvironment = false;
    std::string refusal;  // why it was refused (for the one log line)
};
// The decision for a value of SCRIVLET_PROXY_ORIGIN (none when unset) and the built-in origin.
// An unset, empty or scheme-less value selects the built-in origin.
OriginChoice chooseOrigin(std::optional<std::string_view> environmentValue, std::string_view builtIn);

// The built-in origin of this build.
std::string_view builtInOrigin();

// The operator's web site of this build (a build setting: an https URL, checked when the build is
// configured). The browser sign-in returns to its pages.
std::string_view webSite();
// Its host name, lower-cased.
std::string webHost();
// A page of the web site: `path` appended to the site's own path, one "/" between them.
std::string webPage(std::string_view path);

// The origin of this process, chosen at the first call and never re-read; none when refused.
std::optional<ServiceUrl> origin();
// The local stand-in's secret for this run, from SCRIVLET_PROXY_SECRET: every call to an origin
// named by SCRIVLET_PROXY_ORIGIN carries it in kSecretHeader, and no call to anywhere else does.
inline constexpr const char* kSecretVariable = "SCRIVLET_PROXY_SECRET";
inline constexpr const char* kSecretHeader = "X-Scrivlet-Proxy-Secret";
// Reads the secret now and removes the variable, so that no process the program starts (the
// browser, the clipboard keeper) inherits it. Called first thing in main, before any thread.
void takeSecretFromEnvironment();
// The secret a request to `url` carries; none unless the URL is on the chosen origin (same scheme
// and authority), that origin came from the environment, and a secret was given.
std::optional<std::string> secretFor(std::string_view url);
// The Unix socket a request to `url` goes over in place of the origin's TCP port: the companion's,
// for a URL on its origin; none otherwise.
std::optional<std::string> socketFor(std::string_view url);

// Whether an origin is configured: SCRIVLET_PROXY_ORIGIN names one, or this build has an origin
// of its own (not a reserved ".invalid" name). Without one the program starts its companion.
bool originConfigured();
bool originConfigured(std::optional<std::string_view> environmentValue, std::string_view builtIn);
// The companion's origin and secret (from its standard output) become this process's: every call
// goes there with the secret, from the next call on. A restarted companion hands over new ones.
// The program's calls go over the companion's `socket` when one is given (its TCP port then
// serves only the browser's pages). False, and nothing changes, when the origin is not http to
// this machine.
bool useCompanion(std::string_view origin, std::string_view secret, std::string_view socket = {});
// The companion could not start: nothing is sent anywhere (never to the built-in origin).
void companionUnavailable(std::string_view why);
// It stopped too often and is not started again in this run: as companionUnavailable, and
// serviceStopped() answers true from now on.
void companionStopped(std::string_view why);
bool serviceStopped();
// What the person is told while the program's own service is not running: why it could not
// start, or why it stopped for good (the companion notes it; a companion that starts clears it).
// None while it runs, and where none was started.
void noteCompanionTrouble(std::string message);
std::optional<std::string> companionTrouble();
// What a rewrite says once it has stopped for good (in place of the connection problem).
inline constexpr const char* kServiceStoppedMessage =
    "The rewrite service stopped. Quit Lumeno and start it again to restart it. Your text is unchanged.";

// Tests: forget the choice (and a secret taken), so the next call reads the environment again.
void resetOriginForTesting();

}  // namespace scrivlet::Account
