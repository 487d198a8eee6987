/*
 * Holds one process-wide set of replaceable calls through which the memory reaches the account.
 * Setters store a call through install(); the matching functions fetch a copy through installed()
 * and run it once the lock is free. An empty call becomes doing nothing, false or no answer, so
 * callers need no check of their own.
 */
#include "core/memory/AccountSeam.h"

#include <mutex>

namespace scrivlet::Memory::AccountSeam {
namespace {

struct Calls {
    std::mutex mutex;
    std::function<void()> resetStats;
    std::function<void()> markProfileForDeletion;
    std::function<void(double)> scheduleRefresh;
    std::function<void()> forgetSignals;
    std::function<bool()> hasInstallToken;
    AuthorisedCall authorisedCall;
};

// Built on first use, so a setter that runs during static initialisation elsewhere finds it ready;
// C++ constructs it once even when several threads arrive together.
Calls& calls() {
    static Calls c;
    return c;
}

// A copy taken under the lock, called outside it, so an installed call may install others.
template <typename F>
F installed(F Calls::*field) {
    // The return value is built before the guard is destroyed, so a setter on another thread
    // cannot replace the function halfway through the copy.
    std::lock_guard lock(calls().mutex);
    return calls().*field;
}

template <typename F>
void install(F Calls::*field, F call) {
    std::lock_guard lock(calls().mutex);
    calls().*field = std::move(call);
}

}  // namespace

void resetStats() {
    if (auto f = installed(&Calls::resetStats)) f();
}
void setResetStats(std::function<void()> call) { install(&Calls::resetStats, std::move(call)); }

void markProfileForDeletion() {
    if (auto f = installed(&Calls::markProfileForDeletion)) f();
}
void setMarkProfileForDeletion(std::function<void()> call) { install(&Calls::markProfileForDeletion, std::move(call)); }

void scheduleRefresh(double after) {
    if (auto f = installed(&Calls::scheduleRefresh)) f(after);
}
void setScheduleRefresh(std::function<void(double)> call) { install(&Calls::scheduleRefresh, std::move(call)); }

void forgetSignals() {
    if (auto f = installed(&Calls::forgetSignals)) f();
}
void setForgetSignals(std::function<void()> call) { install(&Calls::forgetSignals, std::move(call)); }

bool hasInstallToken() {
    auto f = installed(&Calls::hasInstallToken);
    // Calling an empty std::function would throw, so emptiness is tested first and reads as no
    // token.
    return f && f();
}
void setHasInstallToken(std::function<bool()> call) { install(&Calls::hasInstallToken, std::move(call)); }

std::optional<ServiceAnswer> authorisedCall(std::string_view method, std::string_view path, double timeout,
                                            const nlohmann::json& body) {
    if (auto f = installed(&Calls::authorisedCall)) return f(method, path, timeout, body);
    return std::nullopt;
}
void setAuthorisedCall(AuthorisedCall call) { install(&Calls::authorisedCall, std::move(call)); }

}  // namespace scrivlet::Memory::AccountSeam
