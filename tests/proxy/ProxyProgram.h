#pragma once
// scrivlet-proxy run as a program by the tests that need its start, its output or its end.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "UpstreamConfig.h"
#include "support/TempDir.h"

extern char** environ;

namespace scrivlet::proxy {

using namespace std::chrono_literals;

// scrivlet-proxy itself, started with the arguments and these variables (none of the caller's
// model variables), its output in two files.
class ProxyProgram {
public:
    // With `holdInput` its standard input is a pipe this object holds, closed by closeInput() or
    // when the object goes; otherwise it shares the test's. `through`, when given, is a command
    // (an absolute path first) that runs the program with its arguments after its own.
    ProxyProgram(const testing::TempDir& dir, std::vector<std::string> args, std::map<std::string, std::string> env,
                 bool holdInput = false, std::vector<std::string> through = {})
        : out_((dir / "out.txt").string()), err_((dir / "err.txt").string()) {
        args.insert(args.begin(), SCRIVLET_PROXY_PROGRAM);
        args.insert(args.begin(), through.begin(), through.end());
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!entry.starts_with(std::string(kKeyVariable) + "=") && !entry.starts_with(std::string(kUpstreamVariable) + "="))
                environment.push_back(entry);
        }
        for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int input[2] = {-1, -1};
        if (holdInput && ::pipe2(input, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&actions, input[0], 0);
            input_ = input[1];
        }
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (input[0] >= 0) ::close(input[0]);
    }
    ~ProxyProgram() {
        stop();
        closeInput();
    }
    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // The status it ended with on its own within `limit`; none while it still runs.
    std::optional<int> endsWithin(std::chrono::milliseconds limit) {
        for (auto waited = 0ms; waited <= limit; waited += 10ms) {
            if (pid_ <= 0) return status_;
            if (waitpid(pid_, &status_, WNOHANG) == pid_) return ended();
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }

    // The status it ended with (after SIGTERM when it still runs after `grace`).
    int stop(std::chrono::milliseconds grace = 0ms) {
        if (pid_ <= 0) return status_;
        for (auto waited = 0ms; waited < grace; waited += 10ms) {
            if (waitpid(pid_, &status_, WNOHANG) == pid_) return ended();
            std::this_thread::sleep_for(10ms);
        }
        ::kill(pid_, SIGTERM);
        waitpid(pid_, &status_, 0);
        return ended();
    }
    pid_t pid() const { return pid_; }
    // Its origin and its secret, the two lines it prints once it serves.
    std::string origin() { return line(0); }
    std::string secret() { return line(1); }
    std::string out() const { return read(out_); }
    std::string err() const { return read(err_); }

private:
    std::string line(int index) {
        for (int i = 0; i < 1000; ++i) {
            std::istringstream text(out());
            std::string lines[2];
            if (std::getline(text, lines[0]) && std::getline(text, lines[1]) && !text.eof()) return lines[index];
            std::this_thread::sleep_for(10ms);
        }
        return {};
    }
    int ended() {
        pid_ = -1;
        status_ = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
        return status_;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string out_, err_;
    int input_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace scrivlet::proxy
