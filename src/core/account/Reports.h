#pragma once
// The small reports the install sends: onboarding ready (once per install), contributions of kept
// rewrites (only when the person opted in), the deletion of every contribution, and feedback.
//
// Switching contributions off asks the service to delete them. Until the service confirms it, the
// deletion stays pending: it is retried whenever the install is asked to contribute again (and at
// `retryContributionDeletion()`), and no new contribution is sent while it cannot be completed.
#include <optional>
#include <string>

namespace scrivlet::Account {

inline constexpr const char* kReadyReportedKey = "onboardingReadyReported";
inline constexpr const char* kContributeKey = "contributeRewrites";
inline constexpr const char* kDeletionPendingKey = "contributions.deletionPending";

void reportReady();

struct Contribution {
    std::string draft;
    std::string rewrite;
    std::string mode;
    std::optional<std::string> surface;
    std::string model;
    std::optional<std::string> registerLabel;  // sent as "register"
};
void contribute(const Contribution& contribution);

// The number the service removed, or none on any failure.
std::optional<long long> forgetContributions();
// The settings switch: writes "contributeRewrites"; switching off starts the deletion.
void setContributing(bool on);
// Completes a pending deletion; true when none is left.
bool retryContributionDeletion();

// None when the service took it, else the message to show.
std::optional<std::string> sendFeedback(const std::string& message, const std::string& version);
std::string feedbackLine();

}  // namespace scrivlet::Account
