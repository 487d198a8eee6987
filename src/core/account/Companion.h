#pragma once
// The service stand-in the program starts for itself when no origin is configured: the
// executable beside the program's own, run with "--port 0 --companion --socket PATH". It prints its
// origin, then its secret, on its standard output and nothing more; the program hands both to its
// service calls, which go over the socket, in a folder of its own that only this user can enter
// (the TCP port serves the browser's pages). What it says on its standard error goes into the
// program's log (to the program's own standard error while the log is off), and its last line is
// the reason shown when it ends. It ends with the program: stopped at quit, its input closing and the kernel's
// parent-death signal when the program dies. One that dies while the program runs is started
// again, unless it already ended once in the last kRestartWindow; then the person is told.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/Clock.h"
#include "platform/Processes.h"

namespace scrivlet::Account {

inline constexpr const char* kCompanionName = "scrivlet-proxy";
// The message the person sees when the service could not be started; the reason follows.
inline constexpr const char* kCompanionFailed = "The rewrite service could not start: ";
// The message when it stopped twice within kRestartWindow and is not started again; why follows.
inline constexpr const char* kCompanionStopped = "The rewrite service stopped and was not started again: ";
inline constexpr double kRestartWindow = 600;  // seconds

struct CompanionLines {
    std::string origin;
    std::string secret;
};
// The first two lines on `fd`: an http origin on this machine, then a secret of visible ASCII.
// Waits at most `seconds` and reads at most a few hundred bytes per line; why not otherwise.
std::variant<CompanionLines, std::string> readCompanionLines(int fd, double seconds);

// The model's key is the service's alone: taken out of this process's environment first thing in
// main (before any thread, before anything is started that would inherit it) and handed to the
// companion only.
inline constexpr const char* kModelKeyVariable = "ANTHROPIC_API_KEY";
void takeModelKeyFromEnvironment();

class Companion {
public:
    // Runs a function on the thread that started the companion (the main thread).
    using Post = std::function<void(std::function<void()>)>;
    // What the person is told when the service is gone for good (on that thread).
    using Trouble = std::function<void(const std::string& message)>;

    Companion(std::string executable, Post post, Trouble trouble, double wait = 10);
    ~Companion();
    Companion(const Companion&) = delete;
    Companion& operator=(const Companion&) = delete;

    // Starts it and hands its origin and secret to the service calls; on failure the message for
    // the person (kCompanionFailed and why), logged once, and nothing is sent anywhere.
    std::optional<std::string> start();
    // Ends it (at quit); it is not started again. It has kStopGrace to end on SIGTERM before it is
    // killed: a connection of the program's kept open for reuse would otherwise hold its end for
    // its keep-alive time, and the program's end with it. Its store is written in transactions, so
    // a kill loses nothing it said was saved.
    void stop();
    static constexpr double kStopGrace = 0.2;
    pid_t pid() const;

private:
    struct Watch;
    struct Errors;
    void ended(std::uint64_t generation);
    void dropSocketFolder();

    std::string executable_;
    std::string socketFolder_;  // empty: none
    Post post_;
    Trouble trouble_;
    double wait_;
    platform::BoundChild child_;
    std::shared_ptr<Watch> watch_;
    std::shared_ptr<Errors> errors_;
    std::uint64_t generation_ = 0;
    std::optional<platform::MonoTime> lastEnd_;  // when it last ended by itself
    std::size_t startupLines_ = 0;               // what it said on standard error before it was ready
    bool stopped_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scrivlet::Account
