#pragma once
// Crash-report summaries: once per launch the program looks for its own crash reports written
// since the last upload, reduces the newest ones to a short summary (the version, the OS version
// and a one-line signature of the exception and a few stack frames), folds equal summaries
// together with a count and posts each to the service. A whole report never leaves the machine.
//
// Reports are read from "$XDG_STATE_HOME/Lumeno/DiagnosticReports": files named "Scrivlet…ips",
// each a one-line JSON header, a line feed and a JSON body. Nothing on a Linux desktop writes
// that format today, so the folder normally stays empty and sendNew() does nothing.
#include <optional>
#include <string>
#include <string_view>

namespace scrivlet::CrashReports {

// The modification time (seconds since 1970) of the newest report handled so far.
inline constexpr const char* kSentUpToKey = "crashReportsSentUpTo";

struct Summary {
    std::string version;
    std::string os;
    std::string signature;
    bool operator==(const Summary&) const = default;
};

// The summary of one report's text; none when it is not a report of the kind summarised.
std::optional<Summary> summary(std::string_view ips);

// The folder the reports are read from.
std::string reportsFolder();

// Finds the new reports and posts their summaries. Blocks the calling thread for the requests
// (run it off the main thread). Without an install token, or without the folder, it does
// nothing. The stored time moves past the reports only when every summary was taken by the
// service or refused for good; otherwise they are tried again at the next launch.
void sendNew();

}  // namespace scrivlet::CrashReports
