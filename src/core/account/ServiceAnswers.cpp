#include "core/account/ServiceAnswers.h"

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/account/Account.h"
#include "core/account/AccountProfile.h"
#include "core/foundation/Log.h"
#include "core/text/Strings.h"
#include "platform/Notifications.h"

namespace scrivlet::Account {
namespace {

std::atomic<ModelState> gModel{ModelState::unknown};
std::atomic<bool> gEchoNoted{false};
std::atomic<bool> gRegisterInline{false};

constexpr std::string_view kUnknownToken = "unknown or missing install token";

std::optional<std::string> bearerSent(const Http::Request& request) {
    const auto value = Http::headerValue(request.headers, "Authorization");
    if (!value || !value->starts_with("Bearer ") || value->size() == 7) return std::nullopt;
    return value->substr(7);
}

void registerAnew() {
    try {
        ensureRegistered();
    } catch (const std::exception& e) {
        Log::line(std::string("✗ registering anew failed: ") + e.what());
    }
    // The profile the service now has for this computer: signed out, which the windows follow.
    refreshAccount();
}

}  // namespace

ModelState modelState() { return gModel.load(); }

bool takeEchoNote() {
    if (gModel.load() != ModelState::echo) return false;
    return !gEchoNoted.exchange(true);
}

bool isUnknownTokenAnswer(int status, std::string_view body) {
    if (status != 401) return false;
    const auto top = nlohmann::json::parse(body, nullptr, false);
    if (!top.is_object()) return false;
    const auto error = top.find("error");
    if (error == top.end() || !error->is_object()) return false;
    const auto message = error->find("message");
    return message != error->end() && message->is_string() && message->get<std::string>() == kUnknownToken;
}

bool onServiceOrigin(std::string_view url) {
    const auto chosen = origin();
    const auto target = parseServiceUrl(url);
    return chosen && target && target->scheme == chosen->scheme &&
           text::asciiLower(target->authority) == text::asciiLower(chosen->authority);
}

void noteServiceHead(const Http::Head& head) {
    const auto value = Http::headerValue(head.headers, kModelHeader);
    if (!value) return;  // an operator's service says nothing, and nothing changes
    const ModelState next = *value == "echo" ? ModelState::echo : ModelState::model;
    if (gModel.exchange(next) == next) return;
    platform::NotificationCenter::standard().post(kModelStateChanged);
}

void noteServiceRefusal(const Http::Request& request, int status, std::string_view bodyStart) {
    if (!isUnknownTokenAnswer(status, bodyStart)) return;
    const auto sent = bearerSent(request);
    const auto s = store();
    if (!sent || !s) return;
    // Only the token this call sent: one that replaced it meanwhile is the one the service knows.
    const auto read = s->readInstallToken();
    if (read.state != platform::SecretState::found || read.token != *sent) return;
    if (!s->removeInstallToken()) {
        Log::line("✗ the rewrite service no longer knows this computer's install token, and it could not be removed");
        return;
    }
    Log::line("✗ the rewrite service no longer knows this computer's install token — dropped it, registering anew");
    platform::NotificationCenter::standard().post(kInstallForgotten);
    if (gRegisterInline.load()) registerAnew();
    else std::thread(registerAnew).detach();
}

namespace testing {
void resetServiceAnswers(bool registerInline) {
    gModel = ModelState::unknown;
    gEchoNoted = false;
    gRegisterInline = registerInline;
}

void setEchoNoted(bool noted) { gEchoNoted = noted; }
}  // namespace testing

}  // namespace scrivlet::Account
