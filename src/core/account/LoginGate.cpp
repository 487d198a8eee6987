#include "core/account/LoginGate.h"

#include <mutex>
#include <nlohmann/json.hpp>

#include "core/account/Account.h"
#include "core/account/AccountProfile.h"
#include "core/foundation/Log.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "platform/Clock.h"
#include "scrivlet/Version.h"

namespace scrivlet::LoginGate {
namespace {

std::mutex overrideMutex;
std::optional<platform::Defaults> overrideDefaults;

platform::Defaults store() {
    std::lock_guard lock(overrideMutex);
    return overrideDefaults ? *overrideDefaults : platform::Defaults::standard();
}

bool hasToken() { return Account::installToken().has_value(); }

}  // namespace

std::string_view rawValue(Era era) { return era == Era::newInstall ? "new" : "existing"; }

std::optional<Era> eraFromRaw(std::string_view raw) {
    if (raw == "new") return Era::newInstall;
    if (raw == "existing") return Era::existing;
    return std::nullopt;
}

void setDefaultsOverride(std::optional<platform::Defaults> defaults) {
    std::lock_guard lock(overrideMutex);
    overrideDefaults = std::move(defaults);
}

std::optional<platform::Defaults> defaultsOverride() {
    std::lock_guard lock(overrideMutex);
    return overrideDefaults;
}

std::string runningVersion() { return kVersion; }

std::optional<Era> era() {
    const auto raw = store().stringValue(kEraKey);
    return raw ? eraFromRaw(*raw) : std::nullopt;
}

void record(Era value) {
    const auto defaults = store();
    defaults.setString(kEraKey, std::string(rawValue(value)));
    defaults.setString(kFirstVersionKey, runningVersion());
}

void decide(bool onboardingDone) {
    if (era()) return;
    const bool token = hasToken();
    const Era value = eraFor(token, onboardingDone);
    record(value);
    Log::line("install era: " + std::string(rawValue(value)) + " (token " + (token ? "true" : "false") +
              ", onboarded " + (onboardingDone ? "true" : "false") + ", version " + runningVersion() + ")");
}

void remember(bool signedIn) { store().setBool(kSignedInKey, signedIn); }

bool isSignedIn() {
    if (const auto loaded = Account::profile()) return loaded->signedIn;
    const auto value = store().object(kSignedInKey);
    return value && value->is_boolean() && value->get<bool>();
}

bool hasRecord() { return store().has(kSignedInKey); }

Ask ask(bool known) {
    return askFor({.era = era(),
                   .signedIn = isSignedIn(),
                   .remembered = hasRecord(),
                   .tokenStored = hasToken(),
                   .known = known});
}

AfterSignIn nextForSignedIn(bool onboarded, bool permissionsOK) {
    const auto loaded = Account::profile();
    std::optional<std::chrono::system_clock::time_point> created;
    std::optional<std::string> email;
    if (loaded) {
        created = loaded->accountCreated;
        email = loaded->email;
    }
    const auto defaults = store();
    const bool sendNew = sendsNewAccountToOnboarding(isNewAccount(created, platform::Clock::current().now()), email,
                                                     defaults.stringValue(kNewAccountOnboardedKey));
    if (sendNew) {
        defaults.setString(kNewAccountOnboardedKey, email.value_or(""));
        Log::line("new account — onboarding, whatever this install has seen");
    }
    return afterSignIn(onboarded, permissionsOK, sendNew);
}

std::string welcomeBackTitle(const std::optional<std::string>& name, const std::optional<std::string>& email) {
    if (name) {
        const auto words = textops::splitAt(*name, ' ');
        if (!words.empty()) return "Welcome back, " + std::string(words.front());
    }
    if (!email) return "Welcome back";
    const auto pieces = textops::splitAt(*email, '@');
    if (pieces.empty()) return "Welcome back";
    const std::string_view local = pieces.front();
    for (char32_t c : text::scalars(local)) {
        if (!text::isLetter(c)) return "Welcome back";
    }
    return "Welcome back, " + text::capitalizedFirst(text::lower(local));
}

bool refusesRewrite(bool frontmostIsSelf) { return refusesRewriteFor(era(), isSignedIn(), frontmostIsSelf); }

Era eraFor(bool tokenStored, bool onboardingDone) {
    return tokenStored || onboardingDone ? Era::existing : Era::newInstall;
}

Ask askFor(const LaunchFacts& facts) {
    if (!facts.era || facts.signedIn) return Ask::skip;
    if (!facts.known && !facts.remembered && facts.tokenStored) return Ask::wait;
    return Ask::show;
}

bool refusesRewriteFor(std::optional<Era> era, bool signedIn, bool frontmostIsSelf) {
    return era.has_value() && !signedIn && !frontmostIsSelf;
}

bool isNewAccount(std::optional<std::chrono::system_clock::time_point> created,
                  std::chrono::system_clock::time_point now) {
    return created && now - *created < std::chrono::seconds(3600);
}

bool sendsNewAccountToOnboarding(bool newAccount, const std::optional<std::string>& email,
                                 const std::optional<std::string>& alreadySent) {
    return newAccount && !(email && alreadySent && *email == *alreadySent);
}

AfterSignIn afterSignIn(bool onboarded, bool permissionsOK, bool newAccountToOnboard) {
    if (newAccountToOnboard || !onboarded) return AfterSignIn::onboarding;
    return permissionsOK ? AfterSignIn::welcomeBack : AfterSignIn::permissions;
}

}  // namespace scrivlet::LoginGate
