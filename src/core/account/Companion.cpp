#include "core/account/Companion.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "core/account/ServiceOrigin.h"
#include "platform/Paths.h"
#include "core/foundation/Log.h"
#include "core/text/KeyScrub.h"

namespace scrivlet::Account {
namespace {

// An origin or a secret is a few dozen bytes; a line far longer is not one.
constexpr std::size_t kMaxLine = 512;
constexpr std::string_view kEndedEarly = "it ended before it printed its origin and secret";

bool visibleAscii(std::string_view s) {
    for (char c : s)
        if (c < 0x21 || c > 0x7E) return false;
    return !s.empty();
}

std::optional<std::string>& modelKey() {
    static std::optional<std::string> key;
    return key;
}

// A socket folder another run left (killed, it could not remove it): no one answers on its socket,
// and it is older than any start takes, so it is not one a starting program is about to use.
bool spentSocketFolder(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || std::time(nullptr) - st.st_mtime < 60) return false;
    const std::string path = folder + "/service.sock";
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int error = errno;
    ::close(fd);
    return !answered && (error == ENOENT || error == ECONNREFUSED);
}

}  // namespace

void takeModelKeyFromEnvironment() {
    if (const char* key = std::getenv(kModelKeyVariable); key && *key) {
        modelKey() = std::string(kModelKeyVariable) + "=" + key;
        // A model server may send it back in a shape the service's own scrub misses; what the
        // program writes, logs and shows is scrubbed of it again.
        text::keepKeyOutOfSight(key);
    }
    ::unsetenv(kModelKeyVariable);
}

std::variant<CompanionLines, std::string> readCompanionLines(int fd, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::string pending;
    std::vector<std::string> lines;
    while (lines.size() < 2) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return "it printed no origin and secret within " + std::to_string(std::lround(seconds)) + " s";
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return std::string("its output could not be read: ") + std::strerror(errno);
        if (ready == 0) continue;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return std::string(kEndedEarly);
        for (ssize_t i = 0; i < n && lines.size() < 2; ++i) {
            if (buffer[i] == '\n') {
                lines.push_back(std::move(pending));
                pending.clear();
            } else if (pending.size() >= kMaxLine) {
                return "its first lines are not an origin and a secret";
            } else {
                pending += buffer[i];
            }
        }
    }
    for (auto& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto url = parseServiceUrl(lines[0]);
    if (!url || url->scheme != "http" || !isLoopbackHost(url->host)) return "its first line is not an origin on this machine";
    if (!visibleAscii(lines[1])) return "its second line is not a secret";
    return CompanionLines{lines[0], lines[1]};
}

// Reads the companion's standard error while it is open: each line into the program's log (or,
// with the log off, to the program's standard error as before), the last kept as its reason.
struct Companion::Errors {
    int input = -1;
    int wake = -1;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    std::string last;
    std::size_t said = 0;  // lines taken so far

    explicit Errors(int fd) : input(fd), wake(::eventfd(0, EFD_CLOEXEC)) {
        if (input < 0 || wake < 0) {
            ended = true;
            return;
        }
        thread = std::thread([this] { run(); });
    }
    ~Errors() {
        const std::uint64_t one = 1;
        if (wake >= 0) [[maybe_unused]] const auto n = ::write(wake, &one, sizeof one);
        if (thread.joinable()) thread.join();
        if (input >= 0) ::close(input);
        if (wake >= 0) ::close(wake);
    }
    // Its last line once its standard error ended, waiting at most `seconds` for the end; none
    // when it said nothing.
    std::optional<std::string> lastLine(double seconds) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return ended; });
        if (last.empty()) return std::nullopt;
        return last;
    }
    // The same, only when it was said after the first `before` lines (its start-up's).
    std::optional<std::string> lastLineAfter(std::size_t before, double seconds) {
        auto line = lastLine(seconds);
        std::lock_guard lock(mutex);
        return said > before ? line : std::nullopt;
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return said;
    }

private:
    void take(std::string line) {
        // One line of visible text: it reaches the log, the tray and a panel.
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
        if (line.find_first_not_of(' ') == std::string::npos) return;
        if (Log::enabled()) {
            Log::line("service: " + line);
        } else {
            const std::string out = line + "\n";
            [[maybe_unused]] const auto n = ::write(STDERR_FILENO, out.data(), out.size());
        }
        std::lock_guard lock(mutex);
        constexpr std::string_view kOwnName = "scrivlet-proxy: ";
        last = line.starts_with(kOwnName) ? line.substr(kOwnName.size()) : line;
        ++said;
    }
    void run() {
        // A line longer than this is cut: it is one line of a log, not a file.
        constexpr std::size_t kLongest = 2000;
        std::string pending;
        bool cut = false;
        pollfd p[2] = {{input, POLLIN, 0}, {wake, POLLIN, 0}};
        for (;;) {
            if (::poll(p, 2, -1) < 0 && errno != EINTR) break;
            if (p[1].revents) break;
            if (!p[0].revents) continue;
            char buffer[1024];
            const ssize_t n = ::read(input, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == '\n') {
                    if (!cut || !pending.empty()) take(std::move(pending));
                    pending.clear();
                    cut = false;
                } else if (pending.size() < kLongest) {
                    pending += buffer[i];
                } else if (!cut) {
                    take(std::move(pending) + "...");
                    pending.clear();
                    cut = true;
                }
            }
        }
        if (!pending.empty()) take(std::move(pending));
        std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    }
};

// Waits for the companion's output to end, which it does only when the companion ends.
struct Companion::Watch {
    int output = -1;
    int wake = -1;
    std::thread thread;

    ~Watch() {
        const std::uint64_t one = 1;
        if (wake >= 0) [[maybe_unused]] const auto n = ::write(wake, &one, sizeof one);
        if (thread.joinable()) thread.join();
        if (output >= 0) ::close(output);
        if (wake >= 0) ::close(wake);
    }
};

Companion::Companion(std::string executable, Post post, Trouble trouble, double wait)
    : executable_(std::move(executable)), post_(std::move(post)), trouble_(std::move(trouble)), wait_(wait) {}

Companion::~Companion() {
    *alive_ = false;
    stop();
}

pid_t Companion::pid() const { return child_.pid; }

std::optional<std::string> Companion::start() {
    watch_.reset();
    const std::uint64_t generation = ++generation_;
    std::string why;
    bool named = false;  // the reason names the executable already
    std::vector<std::string> environment;
    if (modelKey()) environment.push_back(*modelKey());
    dropSocketFolder();
    if (generation == 1)
        if (const auto swept = platform::removeSpentPrivateFolders("lumeno", spentSocketFolder))
            Log::line("removed " + std::to_string(swept) + " socket folder(s) that earlier runs left behind");
    std::vector<std::string> arguments{executable_, "--port", "0", "--companion"};
    std::string socket;
    if (auto folder = platform::makePrivateFolder("lumeno")) {
        socketFolder_ = *folder;
        socket = *folder + "/service.sock";
        arguments.insert(arguments.end(), {"--socket", socket});
    }
    auto started = platform::startBoundChild(arguments, environment, true);
    if (auto* failure = std::get_if<platform::StartFailure>(&started)) {
        why = executable_ + ": " + failure->why;
        named = true;
    } else {
        child_ = std::get<platform::BoundChild>(started);
        errors_ = std::make_shared<Errors>(child_.errors >= 0 ? ::dup(child_.errors) : -1);
        auto lines = readCompanionLines(child_.output, wait_);
        if (auto* got = std::get_if<CompanionLines>(&lines)) {
            if (useCompanion(got->origin, got->secret, socket)) {
                Log::line("✓ the rewrite service started (process " + std::to_string(child_.pid) + ") at " + got->origin);
                startupLines_ = errors_->count();
                auto watch = std::make_shared<Watch>();
                watch->output = ::dup(child_.output);
                watch->wake = ::eventfd(0, EFD_CLOEXEC);
                if (watch->output >= 0 && watch->wake >= 0) {
                    watch->thread = std::thread([this, generation, output = watch->output, wake = watch->wake,
                                                 alive = std::weak_ptr<bool>(alive_)] {
                        pollfd p[2] = {{output, POLLIN, 0}, {wake, POLLIN, 0}};
                        for (;;) {
                            if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
                            if (p[1].revents) return;
                            if (!p[0].revents) continue;
                            char buffer[256];
                            const ssize_t n = ::read(output, buffer, sizeof buffer);
                            if (n < 0 && errno == EINTR) continue;
                            if (n > 0) continue;  // nothing more is expected; whatever comes is dropped
                            break;
                        }
                        post_([this, generation, alive] {
                            if (auto a = alive.lock(); a && *a) ended(generation);
                        });
                    });
                }
                watch_ = std::move(watch);
                return std::nullopt;
            }
            why = "its first line is not an origin on this machine";
        } else {
            why = std::get<std::string>(lines);
        }
        platform::endBoundChild(child_);
        // One that ended by itself said why on its standard error, in its last line.
        if (why == kEndedEarly)
            if (auto said = errors_->lastLine(2.0)) why = *said;
    }
    dropSocketFolder();
    companionUnavailable(named ? why : executable_ + ": " + why);
    noteCompanionTrouble(std::string(kCompanionFailed) + why);
    return std::string(kCompanionFailed) + why;
}

void Companion::stop() {
    stopped_ = true;
    watch_.reset();
    platform::endBoundChild(child_, kStopGrace);
    // Its last lines, written as it ended, still go to the log: its standard error has ended with it.
    if (errors_) errors_->lastLine(0.1);
    errors_.reset();
    dropSocketFolder();
}

void Companion::dropSocketFolder() {
    if (socketFolder_.empty()) return;
    ::unlink((socketFolder_ + "/service.sock").c_str());
    ::rmdir(socketFolder_.c_str());
    socketFolder_.clear();
}

void Companion::ended(std::uint64_t generation) {
    if (stopped_ || generation != generation_) return;
    watch_.reset();
    platform::endBoundChild(child_, 0.2);
    // Ends far apart are each started again; two close together mean it cannot run here.
    const auto now = platform::Clock::current().monotonic();
    const bool twice = lastEnd_ && now - *lastEnd_ < std::chrono::duration_cast<platform::MonoTime::duration>(
                                                        platform::Seconds(kRestartWindow));
    lastEnd_ = now;
    if (twice) {
        std::string why = "it stopped twice within " + std::to_string(std::lround(kRestartWindow / 60)) + " minutes";
        // Only what it said as it ended is a reason: its start-up lines say nothing of why.
        if (auto said = errors_ ? errors_->lastLineAfter(startupLines_, 1.0) : std::nullopt) why += " (" + *said + ")";
        else why += ", saying nothing of why";
        dropSocketFolder();
        companionStopped(why);
        noteCompanionTrouble(std::string(kCompanionStopped) + why);
        if (trouble_) trouble_(std::string(kCompanionStopped) + why);
        return;
    }
    Log::line("✗ the rewrite service ended — starting it again");
    if (auto message = start(); message && trouble_) trouble_(*message);
}

}  // namespace scrivlet::Account
