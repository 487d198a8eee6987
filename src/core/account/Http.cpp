#include "core/account/Http.h"

// Calls go through the loaded library's entry points, which the type checks of the header's
// macros cannot see through.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

#include "core/account/ServiceAnswers.h"
#include "core/account/ServiceOrigin.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "platform/Clock.h"

namespace scrivlet::Http {
namespace {

constexpr const char* kCurlLibrary = "libcurl.so.4";


// The HTTP library is loaded at the first request rather than with the program: it and the
// libraries it brings (TLS, Kerberos, LDAP, compression) are a good part of what the loader maps
// and relocates at every start, and nothing is asked of the service before the tray item shows.
struct Curl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
    // Why it could not be loaded; empty once it was.
    std::string missing;
};

const Curl& curl() {
    static const Curl loaded = [] {
        Curl c;
        void* library = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = ::dlerror();
            c.missing = std::string(kCurlLibrary) + " could not be loaded" + (why ? std::string(": ") + why : std::string());
            return c;
        }
        auto take = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(library, name));
            if (!fn && c.missing.empty()) c.missing = std::string(kCurlLibrary) + " has no " + name;
        };
        take(c.global_init, "curl_global_init");
        take(c.easy_init, "curl_easy_init");
        take(c.easy_cleanup, "curl_easy_cleanup");
        take(c.easy_setopt, "curl_easy_setopt");
        take(c.easy_getinfo, "curl_easy_getinfo");
        take(c.easy_perform, "curl_easy_perform");
        take(c.easy_strerror, "curl_easy_strerror");
        take(c.slist_append, "curl_slist_append");
        take(c.slist_free_all, "curl_slist_free_all");
        take(c.url, "curl_url");
        take(c.url_set, "curl_url_set");
        take(c.url_get, "curl_url_get");
        take(c.url_cleanup, "curl_url_cleanup");
        take(c.free, "curl_free");
        if (c.missing.empty()) c.global_init(CURL_GLOBAL_DEFAULT);
        return c;
    }();
    return loaded;
}

bool equalsAsciiCaseless(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A header line break inside a value would let the value write headers of its own.
bool safeHeaderText(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl().slist_free_all(l); }
};
struct EasyDeleter {
    void operator()(CURL* c) const { curl().easy_cleanup(c); }
};

struct Transfer {
    CURL* easy = nullptr;
    const Sink* sink = nullptr;
    Head head;
    bool headDelivered = false;
    bool stoppedByReader = false;

    // The idle watch: when bytes last moved either way, and how many had moved by then.
    platform::Seconds idleLimit{60};
    platform::MonoTime lastActivity{};
    curl_off_t lastMoved = -1;
    bool idledOut = false;
    bool givenUp = false;

    void deliverHead() {
        if (headDelivered) return;
        headDelivered = true;
        long status = 0;
        curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        head.status = static_cast<int>(status);
        if (sink->onHead) sink->onHead(std::move(head));
        head = {};
    }
};

std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    t->lastActivity = platform::Clock::current().monotonic();
    if (t->headDelivered) return n;  // trailers of a chunked body
    if (takeHeadLine(t->head, std::string_view(data, n))) {
        long status = 0;
        curl().easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200) t->deliverHead();
    }
    return n;
}

std::size_t onBodyBytes(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    t->lastActivity = platform::Clock::current().monotonic();
    t->deliverHead();
    if (n == 0 || !t->sink->onData) return n;
    if (!t->sink->onData(std::string_view(data, n))) {
        t->stoppedByReader = true;
        return 0;  // makes the transfer fail
    }
    return n;
}

// The library's low-speed limit judges an average over several seconds, so a stream that stalls
// after a burst is only given up well after the limit. This watch ends the transfer once no byte
// has moved for the whole limit, measured from the last byte.
int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* t = static_cast<Transfer*>(user);
    // Asked at least once a second, also while nothing moves.
    if (t->sink->wanted && !t->sink->wanted()) {
        t->givenUp = true;
        return 1;  // aborts the transfer
    }
    const auto now = platform::Clock::current().monotonic();
    const curl_off_t moved = downloaded + uploaded;
    if (moved != t->lastMoved) {  // uploads show only here
        t->lastMoved = moved;
        t->lastActivity = now;
        return 0;
    }
    if (now - t->lastActivity >= t->idleLimit) {
        t->idledOut = true;
        return 1;  // aborts the transfer
    }
    return 0;
}

struct UrlDeleter {
    void operator()(CURLU* u) const { curl().url_cleanup(u); }
};

// Whether the URL's host is this machine's loopback, and the resolve entry that pins the name
// "localhost" to the loopback addresses (empty for a literal address or another host).
struct LoopbackTarget {
    bool loopback = false;
    std::string pin;
};

LoopbackTarget loopbackTarget(const std::string& url) {
    LoopbackTarget out;
    std::unique_ptr<CURLU, UrlDeleter> u(curl().url());
    if (!u || curl().url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return out;
    char* host = nullptr;
    if (curl().url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host) return out;
    std::string h(host);
    curl().free(host);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    out.loopback = Account::isLoopbackHost(h);
    if (out.loopback && text::asciiLower(h) == "localhost") {
        char* port = nullptr;
        if (curl().url_get(u.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port) {
            out.pin = h + ":" + port + ":127.0.0.1,[::1]";
            curl().free(port);
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> headerValue(const Headers& headers, std::string_view name) {
    for (const auto& h : headers) {
        if (equalsAsciiCaseless(h.name, name)) return h.value;
    }
    return std::nullopt;
}

bool takeHeadLine(Head& head, std::string_view line) {
    if (line.starts_with("HTTP/")) {
        head.headers.clear();
        return false;
    }
    const std::string_view trimmed = text::trim(line, text::TrimSet::spacesTabsAndLineBreaks);
    if (trimmed.empty()) return true;
    const auto colon = trimmed.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        head.headers.push_back({text::asciiLower(trimmed.substr(0, colon)),
                                std::string(text::trim(trimmed.substr(colon + 1), text::TrimSet::spacesAndTabs))});
    }
    return false;
}

namespace {

std::optional<TransportError> transfer(const Request& request, const Sink& sink) {
    for (const auto& h : request.headers) {
        if (h.name.empty() || !safeHeaderText(h.name) || !safeHeaderText(h.value) ||
            h.name.find(':') != std::string::npos) {
            return TransportError(0, "the request has a header that cannot be sent: " + h.name);
        }
    }
    if (!curl().missing.empty()) return TransportError(CURLE_FAILED_INIT, "the HTTP client could not start: " + curl().missing);
    std::unique_ptr<CURL, EasyDeleter> easy(curl().easy_init());
    if (!easy) return TransportError(CURLE_FAILED_INIT, "the HTTP client could not start");
    CURL* c = easy.get();

    curl_slist* raw = nullptr;
    bool hasContentType = false;
    for (const auto& h : request.headers) {
        // "Name;" is how the library sends a header with an empty value ("Name:" would remove it).
        const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        raw = curl().slist_append(raw, line.c_str());
        if (equalsAsciiCaseless(h.name, "Content-Type")) hasContentType = true;
    }
    // The local stand-in's secret goes with every call to its origin, and only there.
    if (const auto secret = Account::secretFor(request.url)) {
        if (!safeHeaderText(*secret)) return TransportError(0, "the stand-in's secret cannot be sent in a header");
        raw = curl().slist_append(raw, (std::string(Account::kSecretHeader) + ": " + *secret).c_str());
    }
    const bool sendsBody = request.body.has_value() || request.method != "GET";
    if (sendsBody) {
        // Without these the library would add a form content type and wait for a 100-continue.
        if (!hasContentType) raw = curl().slist_append(raw, "Content-Type:");
        raw = curl().slist_append(raw, "Expect:");
    }
    std::unique_ptr<curl_slist, SlistDeleter> headers(raw);
    // The companion's calls go over its socket, which only this user can reach: whatever other
    // processes hold open on its TCP port does not stand in their way.
    const std::optional<std::string> unixSocket = Account::socketFor(request.url);

    char errorText[CURL_ERROR_SIZE] = {0};
    Transfer transfer;
    transfer.easy = c;
    transfer.sink = &sink;

    const double timeout = (std::isfinite(request.timeout) && request.timeout > 0) ? request.timeout : 60.0;
    curl().easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl().easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl().easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl().easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl().easy_setopt(c, CURLOPT_WRITEFUNCTION, onBodyBytes);
    curl().easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // Idle limits only: a connection that takes too long to open, or a transfer in which nothing
    // moves for the whole time-out. A total limit would cut long streams.
    transfer.idleLimit = platform::Seconds(timeout);
    transfer.lastActivity = platform::Clock::current().monotonic();
    curl().easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl().easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl().easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(timeout * 1000)));
    curl().easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl().easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::ceil(timeout)));
    // The loopback stand-in is never reached through a proxy from the environment, and the name
    // "localhost" is never asked of the resolver, which could answer with another host.
    const LoopbackTarget target = loopbackTarget(request.url);
    std::unique_ptr<curl_slist, SlistDeleter> pinned;
    if (target.loopback) curl().easy_setopt(c, CURLOPT_NOPROXY, "*");
    if (unixSocket) curl().easy_setopt(c, CURLOPT_UNIX_SOCKET_PATH, unixSocket->c_str());
    if (!target.pin.empty()) {
        pinned.reset(curl().slist_append(nullptr, target.pin.c_str()));
        curl().easy_setopt(c, CURLOPT_RESOLVE, pinned.get());
    }

    if (request.method == "POST") {
        curl().easy_setopt(c, CURLOPT_POST, 1L);
    } else if (request.method != "GET") {
        curl().easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (sendsBody) {
        // Always set, empty when there is none: without it a POST would read its body from stdin.
        const std::string& body = request.body ? *request.body : std::string();
        curl().easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl().easy_setopt(c, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }

    const CURLcode rc = curl().easy_perform(c);
    if (rc == CURLE_OK) {
        return std::nullopt;
    }
    if (transfer.givenUp) return TransportError(rc, "the request was given up");
    if (transfer.stoppedByReader) return TransportError(rc, "the reply was refused by its reader");
    if (transfer.idledOut) {
        return TransportError(CURLE_OPERATION_TIMEDOUT,
                              "nothing arrived for " + std::to_string(static_cast<long>(std::ceil(timeout))) + " s");
    }
    std::string description = errorText[0] ? std::string(errorText) : std::string(curl().easy_strerror(rc));
    return TransportError(rc, description);
}

}  // namespace

std::optional<TransportError> perform(const Request& request, const Sink& sink) {
    if (!Account::onServiceOrigin(request.url)) return transfer(request, sink);
    // The service's answers also say whether a model runs, and whether it still knows the
    // install token: their head is noted, and a refusal's first bytes kept to read its reason.
    int status = 0;
    std::string refusal;
    const Sink observed{[&](Head head) {
                            status = head.status;
                            Account::noteServiceHead(head);
                            if (sink.onHead) sink.onHead(std::move(head));
                        },
                        [&](std::string_view bytes) {
                            if ((status == 401 || status == Account::kNotSavedStatus) &&
                                refusal.size() < Account::kRefusalPrefix)
                                refusal.append(bytes.substr(0, Account::kRefusalPrefix - refusal.size()));
                            return sink.onData ? sink.onData(bytes) : true;
                        },
                        sink.wanted};
    auto failure = transfer(request, observed);
    if (status == 401 || status == Account::kNotSavedStatus) Account::noteServiceRefusal(request, status, refusal);
    return failure;
}

std::variant<Response, TransportError> send(const Request& request, std::size_t maxBody) {
    Response response;
    bool tooLong = false;
    Sink sink;
    sink.onHead = [&](Head head) {
        response.status = head.status;
        response.headers = std::move(head.headers);
    };
    sink.onData = [&](std::string_view bytes) {
        if (response.body.size() + bytes.size() > maxBody) {
            tooLong = true;
            return false;
        }
        response.body.append(bytes);
        return true;
    };
    if (auto failure = perform(request, sink)) {
        if (tooLong) {
            return TransportError(failure->code(), "the answer was longer than " + std::to_string(maxBody) + " bytes");
        }
        return *failure;
    }
    return response;
}

}  // namespace scrivlet::Http
