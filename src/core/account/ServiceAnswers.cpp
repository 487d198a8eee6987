#include "core/account/ServiceAnswers.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/account/Account.h"
#include "core/account/AccountProfile.h"
#include "core/account/LoginGate.h"
#include "core/foundation/Log.h"
#include "core/prompts/PromptBlocks.h"
#include "core/text/OutsideText.h"
#include "core/text/Strings.h"
#include "platform/Notifications.h"

namespace scrivlet::Account {
namespace {

std::atomic<ModelState> gModel{ModelState::unknown};
std::atomic<bool> gEchoNoted{false};
std::atomic<bool> gRegisterInline{false};
std::atomic<bool> gAfresh{false};
std::atomic<bool> gTokenMissing{false};  // noteTokenMissing

constexpr std::string_view kUnknownToken = "unknown or missing install token";

std::mutex gNotSavedMutex;
std::string gNotSaved;
std::string gEchoReason;  // under gNotSavedMutex
std::string gKeptAs;      // under gNotSavedMutex: where the stand-in kept its unreadable state file

// A percent-encoded header value as text, without control characters.
std::string keptPathFrom(std::string_view value) {
    const auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size() && hex(value[i + 1]) >= 0 && hex(value[i + 2]) >= 0) {
            out += static_cast<char>(hex(value[i + 1]) * 16 + hex(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return text::oneLine(text::withoutControls(out));
}

// The message of an answer's error object; none when the body has no such shape.
std::optional<std::string> errorMessage(std::string_view body) {
    const auto top = nlohmann::json::parse(body, nullptr, false);
    if (!top.is_object()) return std::nullopt;
    const auto error = top.find("error");
    if (error == top.end() || !error->is_object()) return std::nullopt;
    const auto message = error->find("message");
    if (message == error->end() || !message->is_string()) return std::nullopt;
    return message->get<std::string>();
}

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

bool serviceStartedAfresh() { return gAfresh.load(); }

std::string echoMenuLine() {
    std::lock_guard lock(gNotSavedMutex);
    return gEchoReason.empty() ? std::string(kEchoMenuLine) : kRefusedMenuLine + gEchoReason;
}

std::string echoPanelLine() {
    {
        std::lock_guard lock(gNotSavedMutex);
        if (!gEchoReason.empty()) return kRefusedPanelLine + gEchoReason;
    }
    const auto readme = readmePath();
    return std::string(kEchoPanelLine) +
           (readme ? " " + *readme + " says how to add one." : std::string(" The README says how to add one."));
}

std::optional<std::string> readmePath() {
    std::error_code error;
    std::filesystem::path readme;
    // <prefix>/share/scrivlet/prompts beside an installed copy: its README is <prefix>/share/doc/lumeno.
    if (const auto prompts = Prompts::installedPromptsDirectory())
        readme = (*prompts / ".." / ".." / "doc" / "lumeno" / "README.md").lexically_normal();
    else
        readme = Prompts::sourceRoot() / "README.md";
    if (!std::filesystem::is_regular_file(readme, error)) return std::nullopt;
    return readme.string();
}

bool takeEchoNote() {
    if (gModel.load() != ModelState::echo) return false;
    return !gEchoNoted.exchange(true);
}

bool isUnknownTokenAnswer(int status, std::string_view body) {
    return status == 401 && errorMessage(body) == kUnknownToken;
}

std::string notSavedMessage() {
    std::lock_guard lock(gNotSavedMutex);
    return gNotSaved;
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
    gAfresh = Http::headerValue(head.headers, kStateHeader) == "afresh";
    if (gAfresh) {
        std::lock_guard lock(gNotSavedMutex);
        gKeptAs = keptPathFrom(Http::headerValue(head.headers, kStateKeptHeader).value_or("").substr(0, 1000));
    }
    bool reasonChanged = false;
    {
        std::string reason;
        if (next == ModelState::echo)
            for (const char c : Http::headerValue(head.headers, kEchoReasonHeader).value_or("").substr(0, 400))
                reason += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
        std::lock_guard lock(gNotSavedMutex);
        reasonChanged = reason != gEchoReason;
        gEchoReason = std::move(reason);
    }
    if (gModel.exchange(next) == next && !reasonChanged) return;
    platform::NotificationCenter::standard().post(kModelStateChanged);
}

std::string forgottenInstallMessage() {
    if (!gAfresh) return kServiceForgotInstall;
    std::lock_guard lock(gNotSavedMutex);
    const std::string lost = gKeptAs.empty() ? std::string(kServiceLostStateEmpty)
                                             : kServiceLostStateUnreadable + gKeptAs + ".";
    return lost + kSignInAgain;
}

bool signedInWithoutToken() {
    const auto s = store();
    return s && LoginGate::isSignedIn() && s->readInstallToken().state == platform::SecretState::none;
}

std::optional<std::string> tokenMissingNote() {
    if (!gTokenMissing.load()) return std::nullopt;
    if (const auto now = profile(); now && now->signedIn) return std::nullopt;  // signed in again since
    return std::string(kTokenMissingHere);
}

void noteTokenMissing() {
    if (gTokenMissing.exchange(true)) return;
    Log::line("✗ the keyring on this computer holds no install token while this computer was signed in — "
              "registering anew; the person signs in again");
    platform::NotificationCenter::standard().post(kTokenMissing);
}

void noteServiceRefusal(const Http::Request& request, int status, std::string_view bodyStart) {
    if (status == kNotSavedStatus) {
        // The service's words, on one line of printable text: they reach the tray and a panel.
        std::string why;
        for (const char c : errorMessage(bodyStart).value_or("it could not save a change").substr(0, 300))
            why += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
        std::string message = kNotSavedPrefix + why;
        if (request.url.ends_with("/v1/rules/personal") || request.url.ends_with("/v1/profile")) {
            while (message.ends_with(' ')) message.pop_back();
            message += kKeptHere;
        }
        {
            std::lock_guard lock(gNotSavedMutex);
            gNotSaved = message;
        }
        Log::line("✗ " + message);
        platform::NotificationCenter::standard().post(kServiceNotSaved);
        return;
    }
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
    {
        std::lock_guard lock(gNotSavedMutex);
        gNotSaved.clear();
        gEchoReason.clear();
        gKeptAs.clear();
    }
    gModel = ModelState::unknown;
    gAfresh = false;
    gTokenMissing = false;
    gEchoNoted = false;
    gRegisterInline = registerInline;
}

void setEchoNoted(bool noted) { gEchoNoted = noted; }
}  // namespace testing

}  // namespace scrivlet::Account
