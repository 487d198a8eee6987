#pragma once
// What the program learns from the service's answers beside their bodies: whether a model runs
// behind it, and that it no longer knows this computer's install token.
//
// Every answer from the chosen origin passes through here (Http::perform). A stand-in that echoes
// drafts says so in its "X-Scrivlet-Model" header; an operator's service sends no such header and
// nothing changes for it. A 401 naming the install token means the service forgot this install
// (a stand-in started on a new state file, say): the token is dropped, a new one registered, and
// the program asks the person to sign in again; the local rules, statistics and memory stay.
#include <string>
#include <string_view>

#include "core/account/Http.h"

namespace scrivlet::Account {

inline constexpr const char* kModelHeader = "x-scrivlet-model";
enum class ModelState { unknown, model, echo };

// The last word of the service on its model; unknown until an answer carried the header.
ModelState modelState();
// Posted on the standard notification center when the model state changes.
inline constexpr const char* kModelStateChanged = "io.harborkit.scrivlet.modelStateChanged";

// The tray menu's first line and the panel's line while the service echoes.
inline constexpr const char* kEchoMenuLine = "No model set up \u2014 rewrites echo your draft";
inline constexpr const char* kEchoPanelLine =
    "No model is set up, so this is your draft as written. The README says how to add one.";
// The echo line for the panel, once per run: the first call while the service echoes answers
// true, every later call false.
bool takeEchoNote();

// The sentence shown wherever the service turned the install token away.
inline constexpr const char* kServiceForgotInstall =
    "Lumeno\u2019s service no longer knows this computer. Sign in again to carry on.";
// Posted on the standard notification center once a forgotten token was dropped.
inline constexpr const char* kInstallForgotten = "io.harborkit.scrivlet.installForgotten";

// True for the service's answer that it does not know the install token sent: status 401 with
// an error whose message is "unknown or missing install token". A stand-in's refusal of a call
// without its secret is another type and is not this.
bool isUnknownTokenAnswer(int status, std::string_view body);

// True when `url` is on the chosen service origin (same scheme and authority).
bool onServiceOrigin(std::string_view url);

// Http::perform's report of an answer from the service origin: the head of the final answer, and
// when it was a 401, the start of its body (at most kRefusalPrefix bytes).
inline constexpr std::size_t kRefusalPrefix = 4096;
void noteServiceHead(const Http::Head& head);
void noteServiceRefusal(const Http::Request& request, int status, std::string_view bodyStart);

namespace testing {
// Forgets the model state and the echo note taken; registration after a dropped token runs on the
// caller's thread when `inline` is true.
void resetServiceAnswers(bool registerInline = false);
// Whether this run's echo line was shown already (tests of other notes set it).
void setEchoNoted(bool noted);
}  // namespace testing

}  // namespace scrivlet::Account
