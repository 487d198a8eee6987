/*
 * Starts the program under test as a child process with an environment built for it, waits for its
 * end or kills it, and prepares what it meets on the desktop. A run holds the child's process id
 * and, once it has been reaped, its end status; that status decides whether the destructor still
 * has a process to kill. The other functions stand alone: they place the executable in a folder,
 * sign a token in over HTTP at a local port, and write desktop entries. Failures come back as
 * null, false or an empty string.
 */
#include "ProgramRun.h"

#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

#include "LiveApps.h"
#include "TrayHost.h"
#include "core/account/ServiceOrigin.h"
#include "desktop/shell/OnboardingState.h"

extern char** environ;

namespace scrivlet::live {

std::unique_ptr<ProgramRun> ProgramRun::start(const std::string& logPath, const std::string& extraEnv,
                                              const std::vector<std::string>& arguments,
                                              const std::string& executable) {
    std::vector<std::string> env;
    // A bare name leaves that variable out.
    const bool unset = !extraEnv.empty() && extraEnv.find('=') == std::string::npos;
    // The test's own environment is the base, so whatever the fixture set before this call reaches
    // the program too.
    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        // Inherited values are dropped because the new ones are appended: with a name listed
        // twice, getenv usually finds the first.
        if (kv.starts_with("QT_QPA_PLATFORM=") || kv.starts_with("SCRIVLET_LOG=")) continue;
        // The "=" keeps the match to the whole name: "FOO" drops "FOO=1" but leaves "FOOBAR=1".
        if (unset && kv.starts_with(extraEnv + "=")) continue;
        env.push_back(kv);
    }
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("SCRIVLET_LOG=" + logPath);
    if (!extraEnv.empty() && !unset) env.push_back(extraEnv);
    std::string exe = executable.empty() ? std::string(SCRIVLET_EXE) : executable;
    std::vector<std::string> args = arguments;
    // These arrays only point into exe, args and env, so none of those may change from here until
    // the spawn. Both end with a null pointer, as posix_spawn requires.
    std::vector<char*> a{exe.data()}, e;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    auto run = std::unique_ptr<ProgramRun>(new ProgramRun);
    // Taken before the spawn, so times measured from it include the process's own start.
    run->startedMicros_ = monotonicMicros();
    if (posix_spawn(&run->pid_, a[0], nullptr, nullptr, a.data(), e.data()) != 0) return nullptr;
    return run;
}

ProgramRun::~ProgramRun() {
    // Once the child is reaped its id may belong to another process, so it must not be signalled.
    if (status_ || pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Blocks until the killed child is reaped, leaving no zombie.
    waitpid(pid_, nullptr, 0);
}

// An exit code comes back as it is and a signal as its negative: exit(3) gives 3, SIGKILL gives
// -9. Empty means still running when the time was up; a later call can wait again.
std::optional<int> ProgramRun::waitForEnd(double seconds) {
    waitUntil(
        [&] {
            int status = 0;
            // A child can be reaped only once, so the stored status is checked before waitpid.
            if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return status_.has_value();
        },
        seconds);
    return status_;
}

std::string installedLikeCopy(const std::string& folder) {
    const auto bin = std::filesystem::path(folder) / "bin";
    const auto path = bin / "scrivlet";
    std::error_code error;
    std::filesystem::create_directories(bin, error);
    if (std::filesystem::exists(path, error)) return path.string();
    // A second name of the same file where one can be made; a copy otherwise.
    std::filesystem::create_hard_link(SCRIVLET_EXE, path, error);
    // A hard link cannot cross file systems. A successful copy clears the link's error, so the
    // return below judges the last attempt.
    if (error) std::filesystem::copy_file(SCRIVLET_EXE, path, error);
    return error ? std::string() : path.string();
}

void markOnboardingSeen() { OnboardingState::recordSeen(); }

bool signInWithEmailCode(int port, const std::string& token, const std::string& email) {
    httplib::Client client("127.0.0.1", port);
    // The stand-in's secret, as the fixture handed it to the program.
    const char* secret = std::getenv(Account::kSecretVariable);
    const httplib::Headers auth{{"Authorization", "Bearer " + token}, {Account::kSecretHeader, secret ? secret : ""}};
    // A refusal says what the stand-in answered, for the test's output.
    const auto refused = [](const char* step, const httplib::Result& answer) {
        std::cerr << "sign-in at the stand-in: " << step << " answered "
                  << (answer ? std::to_string(answer->status) + " " + answer->body : "nothing: " + httplib::to_string(answer.error()))
                  << "\n";
        return false;
    };
    auto started = client.Post("/v1/auth/start", auth, nlohmann::json{{"email", email}}.dump(), "application/json");
    if (!started || started->status != 200) return refused("/v1/auth/start", started);
    const std::string code = nlohmann::json::parse(started->body, nullptr, false).value("code", "");
    if (code.empty()) return refused("/v1/auth/start (no code)", started);
    auto verified =
        client.Post("/v1/auth/verify", auth, nlohmann::json{{"email", email}, {"code", code}}.dump(), "application/json");
    if (!verified || verified->status != 200) return refused("/v1/auth/verify", verified);
    return true;
}

bool installTestBrowser(const std::string& shim, const std::string& opener) {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An unset or empty XDG_DATA_HOME means ~/.local/share.
    const auto apps = (data && *data ? std::filesystem::path(data)
                                     : std::filesystem::path(home ? home : "/tmp") / ".local" / "share") /
                      "applications";
    std::error_code error;
    std::filesystem::create_directories(apps, error);
    std::ofstream(apps / "test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << opener << " %u\n";
    const auto query = std::filesystem::path(shim) / "xdg-mime";
    // The script gives the same answer whatever it is asked. The temporary stream closes at the
    // end of the statement, so the file is complete before it is made executable.
    std::ofstream(query) << "#!/bin/sh\necho test-browser.desktop\n";
    ::chmod(query.c_str(), 0755);
    return std::filesystem::exists(apps / "test-browser.desktop", error);
}

bool installDesktopEntries() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (!data || !*data) return false;
    const auto apps = std::filesystem::path(data) / "applications";
    std::error_code error;
    std::filesystem::create_directories(apps, error);
    const auto write = [&](const char* id, const std::string& name, const char* wmClass) {
        std::ofstream out(apps / (std::string(id) + ".desktop"));
        out << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << wmClass
            << "\nStartupWMClass=" << wmClass << "\n";
        // Flushing first brings out a failed write, which could otherwise still sit in the buffer.
        return bool(out.flush());
    };
    return write("org.scrivlet.LiveGtk", kGtkName, "live_gtk_app") && write("org.scrivlet.LiveQt", kQtName, "live_qt_app");
}

}  // namespace scrivlet::live
