#pragma once
// What the program learns from the service's answers beside their bodies: whether a model runs
// behind it, and that it no longer knows this computer's install token.
//
// Every answer from the chosen origin passes through here (Http::perform). A stand-in that echoes
// drafts says so in its "X-Scrivlet-Model" header; an operator's service sends no such header and
// nothing changes for it. A 401 naming the install token means the service forgot this install
// (a stand-in started on a new state file, say): the token is dropped, a new one registered, and
// the program asks the person to sign in again; the local rules, statistics and memory stay.
#include <optional>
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

// The tray menu's first line and the panel's line while the service echoes. A stand-in whose
// config file set a model up that it refused says why ("X-Scrivlet-Echo-Reason": the file, the
// line and what is wrong), and both lines say that instead.
inline constexpr const char* kEchoMenuLine = "No model set up \u2014 rewrites echo your draft";
inline constexpr const char* kEchoPanelLine = "No model is set up, so this is your draft as written.";
inline constexpr const char* kEchoReasonHeader = "x-scrivlet-echo-reason";
inline constexpr const char* kRefusedMenuLine = "Model refused \u2014 rewrites echo your draft: ";
inline constexpr const char* kRefusedPanelLine = "The model you set up was refused, so this is your draft as written: ";
std::string echoMenuLine();
std::string echoPanelLine();
// Whether the stand-in said it started afresh ("X-Scrivlet-State: afresh"): its state file's
// accounts, stats and rules are gone, so nobody is returning to it.
inline constexpr const char* kStateHeader = "x-scrivlet-state";
bool serviceStartedAfresh();
// Beside it, where the stand-in kept the state file it could not read (percent-encoded).
inline constexpr const char* kStateKeptHeader = "x-scrivlet-state-kept";

// The README where this copy has one (an installed copy's share/doc/lumeno, a build's checkout).
std::optional<std::string> readmePath();
// The echo line for the panel, once per run: the first call while the service echoes answers
// true, every later call false.
bool takeEchoNote();

// The sentence shown wherever the service turned the install token away.
inline constexpr const char* kServiceForgotInstall =
    "Lumeno\u2019s service no longer knows this computer. Sign in again to carry on.";
// The same when the service said it started afresh: what it lost and, when it kept an unreadable
// state file aside, where that file is, so the person knows their data went nowhere.
inline constexpr const char* kServiceLostStateUnreadable =
    "Lumeno\u2019s service could not read its state file and started afresh; the file is kept as ";
inline constexpr const char* kServiceLostStateEmpty =
    "Lumeno\u2019s service found its state file empty and started afresh.";
inline constexpr const char* kSignInAgain = " Sign in again to carry on; the rules on this computer are kept.";
// The sentence for a turned-away token: kServiceForgotInstall, or what the service lost.
std::string forgottenInstallMessage();
// Posted on the standard notification center once a forgotten token was dropped.
inline constexpr const char* kInstallForgotten = "io.harborkit.scrivlet.installForgotten";

// This computer's keyring holds no install token while the person was signed in here: the keyring
// lost it (removed, or a keyring of another session), not the service, which still knows the
// install. Nothing can be sent for that sign-in any more; the person signs in again.
inline constexpr const char* kTokenMissingHere =
    "Lumeno’s sign-in is missing from this computer’s keyring. Sign in again to carry on.";
// Whether the keyring answers that it holds no token (not that it is locked) while the person is
// signed in as far as this computer knows.
bool signedInWithoutToken();
// Said once a registration found the token missing that way (noteTokenMissing): the sentence for
// the sign-in window, until the person is signed in again.
std::optional<std::string> tokenMissingNote();
void noteTokenMissing();
// Posted on the standard notification center when noteTokenMissing() first says so.
inline constexpr const char* kTokenMissing = "io.harborkit.scrivlet.tokenMissing";

// A change the service could not keep (a stand-in whose state file is on a full disk answers 507
// with its reason): the sentence for the person is kNotSavedPrefix and the service's own words.
inline constexpr const char* kNotSavedPrefix = "Lumeno\u2019s service: ";
// Said after it when the change was the person's rules or learnt profile, which this computer
// keeps and the sync sends again until the service keeps them.
inline constexpr const char* kKeptHere = " Your change is kept on this computer and sent again later.";
inline constexpr int kNotSavedStatus = 507;
// Posted on the standard notification center at each such answer; notSavedMessage() is its sentence.
inline constexpr const char* kServiceNotSaved = "io.harborkit.scrivlet.serviceNotSaved";
std::string notSavedMessage();

// The service's answer for a record of the person's it holds but cannot read (cut short, or of
// another shape): status 409 with an error of this type, whose message says what it kept aside.
// Never the same as an empty record: the program keeps what it has.
inline constexpr int kDamagedRecordStatus = 409;
inline constexpr const char* kDamagedRecordError = "damaged_record_error";
// The sentence for the person when the rules kept with the account could not be read.
inline constexpr const char* kRulesDamaged =
    "Lumeno couldn’t read the rules kept with your account, so it kept the rules on this computer and saved "
    "them to your account again. The unreadable copy is kept by the service.";

// True for the service's answer that it does not know the install token sent: status 401 with
// an error whose message is "unknown or missing install token". A stand-in's refusal of a call
// without its secret is another type and is not this.
bool isUnknownTokenAnswer(int status, std::string_view body);

// True when `url` is on the chosen service origin (same scheme and authority).
bool onServiceOrigin(std::string_view url);

// Http::perform's report of an answer from the service origin: the head of the final answer, and
// when it was a 401 or a 507, the start of its body (at most kRefusalPrefix bytes).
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
