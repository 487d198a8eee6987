/*
 * Turns crash reports newer than a stored time into short summaries and posts them, equal ones
 * folded together with a count. sendNew() drives the work: it lists the folder, keeps the new
 * files, reads and summarises the latest of them, then posts group by group. What carries over
 * between launches is the time under kSentUpToKey, which moves only when no post has to be
 * repeated. A file that cannot be read or parsed is skipped without stopping the others.
 */
#include "desktop/shell/CrashReports.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/account/Account.h"
#include "core/account/AuthorisedCall.h"
#include "core/foundation/JsonValues.h"
#include "core/foundation/Log.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "platform/BoundedJson.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"

namespace scrivlet::CrashReports {
namespace {

using nlohmann::json;
using Account::stringMember;

constexpr std::string_view kNamePrefix = "Scrivlet";
constexpr std::string_view kNameSuffix = ".ips";
constexpr double kOldestSeconds = 2'592'000;  // 30 days
constexpr std::size_t kMostReports = 5;
// The character limits are applied with text::graphemePrefix, so they count graphemes rather than
// bytes.
constexpr std::size_t kOsCharacters = 40;
constexpr std::size_t kSymbolCharacters = 80;
constexpr std::size_t kSignatureCharacters = 300;
constexpr std::size_t kOwnFrames = 3;
constexpr std::size_t kTopFrames = 2;
constexpr std::string_view kOwnImage = "Scrivlet";
constexpr std::string_view kCrashType = "309";
// Reports run to a few hundred kilobytes; a larger file is not one of them.
constexpr std::size_t kMaxReportBytes = 8u << 20;
constexpr double kTimeoutSeconds = 15;

struct Candidate {
    std::string name;
    double modified = 0;
};

// One post to the service: the reports of a launch that share version and signature, and how many
// there were.
struct Group {
    Summary summary;
    long long count = 0;
};

std::optional<std::int64_t> integer(const json& object, const char* key) {
    const json* v = jsonMember(object, key);
    return v ? jsonInt64(*v) : std::nullopt;
}

// An array whose every element is an object; empty for anything else.
std::vector<const json*> objects(const json& object, const char* key) {
    // The pointers refer into `object`, which must outlive the result.
    std::vector<const json*> out;
    const json* v = jsonMember(object, key);
    if (!v || !v->is_array()) return out;
    for (const auto& element : *v) {
        // One wrong element empties the whole result instead of being left out. Positions here
        // thus match those in the JSON array, which summary() relies on when it uses
        // faultingThread and imageIndex as indexes.
        if (!element.is_object()) return {};
        out.push_back(&element);
    }
    return out;
}

std::string hex(std::int64_t value) {
    // Room for the longest result, a sign and 16 digits, so the conversion cannot run out of
    // space. A negative value keeps its sign: -16 gives "-10".
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    return std::string(buffer, result.ptr);
}

double secondsOf(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9; }

double nowSeconds() {
    return std::chrono::duration<double>(platform::Clock::current().now().time_since_epoch()).count();
}

// The report's names in the folder, in ascending byte order (a folder's listing has no order of
// its own), with their modification times; non-regular entries are passed over.
std::optional<std::vector<Candidate>> listReports(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<Candidate> out;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kNamePrefix) || !name.ends_with(kNameSuffix)) continue;
        struct stat st{};
        // Looked up relative to the open folder, without following links: a symbolic link is seen
        // as a link and passed over.
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        out.push_back({std::string(name), secondsOf(st.st_mtim)});
    }
    ::closedir(dir);
    // Gives reports with equal modification times a fixed order, which the stable sort in
    // sendNew() preserves.
    std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
    return out;
}

std::optional<std::string> readReport(const std::string& path) {
    // The entry may have been replaced since it was listed. O_NOFOLLOW makes the open fail on a
    // symbolic link, and O_NONBLOCK keeps it from waiting on a FIFO; the type is then checked
    // again on the descriptor itself.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    std::optional<std::string> out;
    // The limit is also passed to readFd, because the file can grow after this size was taken.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= kMaxReportBytes)
        out = platform::readFd(fd, kMaxReportBytes);
    ::close(fd);
    if (out && !text::isValidUtf8(*out)) return std::nullopt;
    return out;
}

// Accepted and refused both settle a group; kept holds the stored time back in sendNew().
enum class Outcome { accepted, refused, kept };

Outcome post(const Group& group) {
    const json body = {{"version", group.summary.version},
                       {"os", group.summary.os},
                       {"signature", group.summary.signature},
                       {"count", group.count}};
    const auto answer = Account::authorisedCall("POST", "v1/crash", kTimeoutSeconds, body);
    if (!answer) return Outcome::kept;  // no answer, or nothing could be sent
    if (answer->status >= 200 && answer->status < 300) return Outcome::accepted;
    if (Account::isDefiniteRefusal(answer->status)) return Outcome::refused;
    return Outcome::kept;
}

}  // namespace

std::optional<Summary> summary(std::string_view ips) {
    // The first line feed separates header from body; later ones belong to the body.
    const auto lineEnd = ips.find('\n');
    if (lineEnd == std::string_view::npos) return std::nullopt;
    const auto header = platform::parseJsonObject(ips.substr(0, lineEnd));
    if (!header) return std::nullopt;
    const auto body = platform::parseJsonObject(ips.substr(lineEnd + 1));
    if (!body) return std::nullopt;

    // Only a different bug_type rules the report out; a header without one is still summarised.
    if (const auto bugType = stringMember(*header, "bug_type"); bugType && *bugType != kCrashType) return std::nullopt;
    Summary out;
    out.version = stringMember(*header, "app_version").value_or("?");
    out.os = std::string(text::graphemePrefix(stringMember(*header, "os_version").value_or("?"), kOsCharacters));

    std::vector<std::string> exceptionParts;
    // Either part may be missing. Type "EXC_BAD_ACCESS" with signal "SIGSEGV" gives
    // "EXC_BAD_ACCESS SIGSEGV"; with neither, the signature starts with "crash".
    if (const json* exception = jsonMember(*body, "exception"); exception && exception->is_object()) {
        if (auto type = stringMember(*exception, "type")) exceptionParts.push_back(*type);
        if (auto signal = stringMember(*exception, "signal")) exceptionParts.push_back(*signal);
    }
    const std::string exceptionText = text::join(exceptionParts, " ");

    const auto images = objects(*body, "usedImages");
    const auto threads = objects(*body, "threads");
    const json* crashed = nullptr;
    // The sign is tested before the cast, which would turn a negative index into a huge one. A
    // missing or out-of-range index falls back to the first thread marked as triggered.
    if (const auto index = integer(*body, "faultingThread");
        index && *index >= 0 && static_cast<std::uint64_t>(*index) < threads.size()) {
        crashed = threads[static_cast<std::size_t>(*index)];
    } else {
        for (const json* thread : threads) {
            const json* triggered = jsonMember(*thread, "triggered");
            if (triggered && triggered->is_boolean() && triggered->get<bool>()) {
                crashed = thread;
                break;
            }
        }
    }
    // Without a crashed thread there are no frames, and the signature is the exception text alone.
    const auto frames = crashed ? objects(*crashed, "frames") : std::vector<const json*>();

    // The "?" for an unknown image never equals kOwnImage, so such a frame is not taken for the
    // program's own.
    const auto imageName = [&](const json& frame) -> std::string {
        const auto index = integer(frame, "imageIndex");
        if (!index || *index < 0 || static_cast<std::uint64_t>(*index) >= images.size()) return "?";
        return stringMember(*images[static_cast<std::size_t>(*index)], "name").value_or("?");
    };
    // The symbol if there is one, otherwise image and offset: image "libfoo.so" with imageOffset
    // 4096 gives "libfoo.so+0x1000".
    const auto describe = [&](const json& frame) -> std::string {
        if (const auto symbol = stringMember(frame, "symbol")) return std::string(text::graphemePrefix(*symbol, kSymbolCharacters));
        return imageName(frame) + "+0x" + hex(integer(frame, "imageOffset").value_or(0));
    };

    // Own frames need not be adjacent. If frames 2, 5, 6 and 9 are the program's, firstOwn is 2
    // and frames 2, 5 and 6 are described; frame 1 is put before them below.
    std::optional<std::size_t> firstOwn;
    std::vector<std::string> described;
    for (std::size_t i = 0; i < frames.size() && described.size() < kOwnFrames; ++i) {
        if (imageName(*frames[i]) != kOwnImage) continue;
        if (!firstOwn) firstOwn = i;
        described.push_back(describe(*frames[i]));
    }
    std::vector<std::string> parts{exceptionText.empty() ? std::string("crash") : exceptionText};
    // The frame that called into the program's own code names the culprit.
    if (firstOwn && *firstOwn > 0) parts.push_back(describe(*frames[*firstOwn - 1]));
    // No own frame anywhere in the thread: its first two frames stand in.
    if (described.empty()) {
        for (std::size_t i = 0; i < frames.size() && i < kTopFrames; ++i) described.push_back(describe(*frames[i]));
    }
    parts.insert(parts.end(), described.begin(), described.end());
    // Cut after joining, so a long signature loses its last frames first and keeps the exception.
    out.signature = std::string(text::graphemePrefix(text::join(parts, " | "), kSignatureCharacters));
    return out;
}

std::string reportsFolder() { return platform::stateHome() + "/Lumeno/DiagnosticReports"; }

void sendNew() {
    if (!Account::installToken()) return;
    const std::string folder = reportsFolder();
    auto listed = listReports(folder);
    if (!listed) return;

    const auto defaults = platform::Defaults::standard();
    // The later limit wins: a stored time 40 days old gives way to the 30-day limit, one 2 days
    // old is used as it is.
    const double cutoff = std::max(defaults.doubleValue(kSentUpToKey), nowSeconds() - kOldestSeconds);
    std::vector<Candidate> candidates;
    for (auto& report : *listed) {
        if (report.modified > cutoff) candidates.push_back(std::move(report));
    }
    if (candidates.empty()) return;
    // Oldest first, so the last element holds the newest time, the one stored at the end.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.modified < b.modified; });

    std::map<std::string, Group> groups;
    // With 8 candidates this is 3: files 3 to 7 are read, and 0 to 2 are passed over for good once
    // the stored time moves.
    const std::size_t first = candidates.size() > kMostReports ? candidates.size() - kMostReports : 0;
    for (std::size_t i = first; i < candidates.size(); ++i) {
        const auto report = readReport(folder + "/" + candidates[i].name);
        if (!report) continue;
        auto s = summary(*report);
        if (!s) continue;
        // The OS version is not part of the key, so the same crash on two OS versions is one
        // group.
        Group& group = groups[s->version + "|" + s->signature];
        // Oldest first, so a group keeps the OS version of its newest report.
        group.summary = std::move(*s);
        ++group.count;
    }

    // A refused group adds to neither counter and so does not hold the stored time back. If no
    // file gave a summary, `kept` stays 0 and the time moves past those files too.
    std::size_t accepted = 0;
    std::size_t kept = 0;
    for (const auto& [key, group] : groups) {
        switch (post(group)) {
            case Outcome::accepted: ++accepted; break;
            case Outcome::refused: break;
            case Outcome::kept: ++kept; break;
        }
    }
    // Reports found while the service could not take them stay new, so the next launch tries again.
    if (kept == 0) defaults.setDouble(kSentUpToKey, candidates.back().modified);
    // The file count covers all new reports, including those beyond the newest five and those
    // skipped as unreadable.
    Log::line("crash reports: sent " + std::to_string(accepted) + " summary(ies) from " +
              std::to_string(candidates.size()) + " file(s)");
    if (kept > 0) Log::line("crash reports: " + std::to_string(kept) + " summary(ies) kept for the next launch");
}

}  // namespace scrivlet::CrashReports
