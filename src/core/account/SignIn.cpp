#include "core/account/SignIn.h"

#include <memory>
#include <utility>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/account/Account.h"
#include "core/account/AccountCalls.h"
#include "core/account/AccountProfile.h"
#include "core/account/AuthorisedCall.h"
#include "core/account/LoopbackCatcher.h"
#include "core/account/ServiceAnswers.h"
#include "core/text/PercentEncoding.h"
#include "core/account/ServiceOrigin.h"
#include "core/foundation/Log.h"

namespace scrivlet::Account {
namespace {

using json = nlohmann::json;

// How long a listener outlives a sign-in the poll saw done first: the browser's redirect to it
// follows the service's page at once, so this only covers a slow browser.
constexpr double kBrowserGraceSeconds = 30;

std::mutex catcherMutex;
std::shared_ptr<LoopbackCatcher> catcher;
// The listener of a sign-in already done, still there for the browser's last request.
std::shared_ptr<LoopbackCatcher> finishing;

std::shared_ptr<LoopbackCatcher> replaceCatcher(std::shared_ptr<LoopbackCatcher> next) {
    std::lock_guard lock(catcherMutex);
    std::swap(catcher, next);
    return next;
}

// The pending listener becomes the finishing one; the one finishing before it stops.
void finishCatcher() {
    std::shared_ptr<LoopbackCatcher> done;
    {
        std::lock_guard lock(catcherMutex);
        done = std::exchange(finishing, std::exchange(catcher, nullptr));
        if (finishing && finishing->finishSignedIn(kBrowserGraceSeconds))
            Log::line("browser sign-in done before the browser reached the listener: it still answers the browser");
    }
    if (done) done->stop();
}

void stopFinishing() {
    std::shared_ptr<LoopbackCatcher> done;
    {
        std::lock_guard lock(catcherMutex);
        done = std::exchange(finishing, nullptr);
    }
    if (done) done->stop();
}

// A query value with everything but the unreserved characters escaped.
std::string queryValue(std::string_view value) { return text::percentEncoded(value); }

// A service's words for the log: printable ASCII, bounded.
std::string loggable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 120)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

}  // namespace

bool safeToOpen(const std::string& url) {
    const auto parsed = parseServiceUrl(url);
    return parsed && safeForToken(*parsed);
}

BrowserStart startBrowserSignIn() {
    // A service that forgot this computer's token gets a new one, and the start is asked again.
    for (int attempt = 0;; ++attempt) {
        auto token = installToken();
        if (!token) {
            try {
                ensureRegistered();
            } catch (const std::exception& e) {
                Log::line(std::string("✗ browser sign-in could not start: registering failed: ") + e.what());
                return BrowserOffline{};
            }
            token = installToken();
            if (!token) {
                Log::line("✗ browser sign-in could not start: no install token to send");
                return BrowserOffline{};
            }
        }
        dropPendingSignOut();  // the person means to be signed in again
        if (auto previous = replaceCatcher(nullptr)) previous->stop();
        stopFinishing();
        auto listener = std::make_shared<LoopbackCatcher>();
        replaceCatcher(listener);

        json body = json::object();
        if (listener->port()) body["port"] = *listener->port();
        const auto answer = authorisedCall("POST", "v1/auth/app/start", 15, body);
        if (!answer) {
            listener->stop();
            Log::line("✗ browser sign-in could not start: the rewrite service did not answer");
            return BrowserOffline{};
        }
        const json top = topObject(answer->body);
        const auto state = stringMember(top, "state");
        const auto url = stringMember(top, "url");
        // Only a page the browser can load safely is opened: https, or http on this machine.
        if (answer->status == 200 && state && url && safeToOpen(*url)) {
            const std::string started = *state;
            listener->setOnCode([started](const std::string& code) { return redeemBrowserSignIn(started, code); });
            return BrowserStarted{started, *url};
        }
        listener->stop();
        if (attempt == 0 && isUnknownTokenAnswer(answer->status, answer->body)) continue;
        const auto message = stringMember(top, "message");
        Log::line("✗ browser sign-in could not start: the service answered " + std::to_string(answer->status) +
                  (message ? " (" + loggable(*message) + ")" : std::string()));
        if (isUnknownTokenAnswer(answer->status, answer->body)) return BrowserFailed{forgottenInstallMessage()};
        return BrowserFailed{message.value_or(kSignInCouldNotStart)};
    }
}

bool redeemBrowserSignIn(const std::string& state, const std::string& code) {
    return post("v1/auth/app/redeem", json{{"state", state}, {"code", code}}).ok;
}

bool browserSignInDone(const std::string& state) {
    const auto token = installToken();
    if (!token) return false;
    auto request = endpointRequest("v1/auth/app/poll", "GET", 8);
    if (!request) return false;
    request->url += "?state=" + queryValue(state);
    addBearer(*request, *token);
    const auto answer = Http::send(*request);
    if (std::holds_alternative<Http::TransportError>(answer)) return false;
    const json top = topObject(std::get<Http::Response>(answer).body);
    const auto done = top.find("done");
    if (done == top.end() || !done->is_boolean() || !done->get<bool>()) return false;
    // The service may report the sign-in done before the browser has followed its page to the
    // listener: closing it now would leave the browser on a refused connection.
    finishCatcher();
    dropPendingSignOut();
    refreshAccount();
    return true;
}

void stopBrowserSignIn() {
    // A finished sign-in's listener is not pending: the window that closes after the sign-in
    // stops the pending one, and the browser may still be on its way to the finished one.
    if (auto previous = replaceCatcher(nullptr)) previous->stop();
}

bool reachable() {
    auto request = endpointRequest("v1/auth/methods", "GET", 8);
    if (!request) return false;
    return std::holds_alternative<Http::Response>(Http::send(*request));
}

int browserListenerPort() {
    std::lock_guard lock(catcherMutex);
    return catcher && catcher->port() ? *catcher->port() : 0;
}

}  // namespace scrivlet::Account
