#pragma once
// The program as a user starts it inside a live desktop, for the live tests and benches that run
// it whole: `scrivlet` without a mode on the desktop's display with its log in a file, and an
// install signed in at the service stand-in with the e-mail code the stand-in answers in test
// mode.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scrivlet::live {

class ProgramRun {
public:
    // Starts SCRIVLET_EXE (or `executable`, an installed copy) with its log in `logPath` (plus
    // `extraEnv`, "NAME=value" or a bare "NAME" to leave that variable out, and the arguments);
    // none when it could not start.
    static std::unique_ptr<ProgramRun> start(const std::string& logPath, const std::string& extraEnv = {},
                                             const std::vector<std::string>& arguments = {},
                                             const std::string& executable = {});
    // Kills it when it still runs.
    ~ProgramRun();
    pid_t pid() const { return pid_; }
    // CLOCK_MONOTONIC in microseconds just before the process was spawned.
    long long startedMicros() const { return startedMicros_; }
    // Its exit status once it ended within the time (minus the signal's number when a signal
    // ended it), none while it runs.
    std::optional<int> waitForEnd(double seconds);

private:
    pid_t pid_ = -1;
    long long startedMicros_ = 0;
    std::optional<int> status_;
};

// SCRIVLET_EXE as an installed copy lies: linked into `folder`/bin, away from the build folder
// (whose copy is not offered starting at login). Answers its path; empty when it could not be made.
std::string installedLikeCopy(const std::string& folder);

// Records onboarding as seen for this version, as a returning user's settings say, so that a
// launch goes on to what a test is about instead of opening onboarding first.
void markOnboardingSeen();
// The arguments of a start at login: with onboarding seen, no window comes up by itself.
inline const std::vector<std::string> kAtLogin{"--login-item"};

// Signs the install of `token` in at the stand-in on that port with the code its e-mail sign-in
// answers in test mode; answers whether the stand-in accepted it.
bool signInWithEmailCode(int port, const std::string& token, const std::string& email);

// The test applications' names, from the desktop entries installDesktopEntries() writes into the
// live desktop's data folder so that each has an identifier (the entry's id, found by the
// window's class); false when not on the live desktop.
inline const std::string kGtkName = "Live GTK Notes";
inline const std::string kQtName = "Live Qt Notes";
bool installDesktopEntries();

// The desktop's web browser for the program's sign-in: `opener` (a script in `shim`, a folder put
// first on PATH) as the http handler xdg-mime names, with its desktop entry in the data home. The
// program hands it a page of its own (a file:// address); kPageAddress finds the address in it.
bool installTestBrowser(const std::string& shim, const std::string& opener);
inline constexpr const char* kPageAddress =
    "url=\"$1\"\n"
    "case \"$url\" in file://*) url=$(sed -n 's/.*url=\\([^\"]*\\)\".*/\\1/p' \"${url#file://}\" | head -n 1);; esac\n";

}  // namespace scrivlet::live
