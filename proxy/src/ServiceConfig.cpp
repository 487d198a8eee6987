#include "ServiceConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "platform/Paths.h"

namespace scrivlet::proxy {
namespace {

// A config file is a handful of lines; anything larger is not one.
constexpr std::size_t kConfigBytes = 64 * 1024;

// Text from the file, fit for one line on stderr: bounded, printable ASCII only.
std::string shown(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 60)) out += c >= ' ' && c <= '~' ? c : '?';
    return text.size() > 60 ? out + "..." : out;
}

// Whether a line may hold a key pasted into it: a word that starts "sk-", or a run of 32 or more
// letters, digits, "-" and "_" that mixes letters and digits. Such a line is named by its number
// alone: its text goes to standard error, which a menu launch writes into the session's log.
bool mayHoldKey(std::string_view line) {
    const auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    std::size_t run = 0;
    bool letters = false;
    bool digits = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if ((c == 's' || c == 'S') && i + 2 < line.size() && (line[i + 1] == 'k' || line[i + 1] == 'K') &&
            line[i + 2] == '-' && (i == 0 || !alnum(line[i - 1])))
            return true;
        if (alnum(c) || c == '-' || c == '_') {
            ++run;
            letters = letters || (c > '9');
            digits = digits || (c >= '0' && c <= '9');
            if (run >= 32 && letters && digits) return true;
        } else {
            run = 0;
            letters = digits = false;
        }
    }
    return false;
}

// A setting's name that asks for the key itself, however it is spelt ("api-key", "ANTHROPIC_API_KEY",
// "Token"): the file names the key's file, never the key.
bool namesAKey(std::string_view name) {
    const std::string lower = text::asciiLower(name);
    if (lower == "key-file") return false;
    for (const char* word : {"key", "token", "secret", "password"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

constexpr const char* kKeyAdvice =
    "the key does not go in this file: put it alone in a file only you may read (chmod 600) and name that file "
    "with key-file";

// A model's name goes into the model's request as it is: printable ASCII without spaces.
bool modelName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (c <= ' ' || c > '~') return false;
    return true;
}

// The checks a flag of the same setting gets; the time limits' lines are worded for the file (no
// leading "--"). The others name the value, which the file's line shows in its own way.
std::string flagProblem(const UpstreamFlags& flags) {
    std::string error = chooseUpstream(flags, [](const char*) { return std::nullopt; }).error;
    if (error.starts_with("--")) error.erase(0, 2);
    return error;
}

}  // namespace

ServiceConfig parseServiceConfig(std::string_view text, const std::string& home) {
    ServiceConfig config;
    config.found = true;
    UpstreamFlags& v = config.values;
    // An editor's byte-order mark is no part of the first setting's name.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const auto end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (raw.ends_with('\r')) raw.remove_suffix(1);
        const std::string_view line = text::trim(raw, text::TrimSet::spacesAndTabs);
        if (line.empty() || line.front() == '#') continue;
        const auto problem = [&](const std::string& why) {
            config.problems.push_back("line " + std::to_string(number) + ": " + why);
        };
        const auto equals = line.find('=');
        // Never echoed, nor taken as a setting's value: the line may hold the key itself.
        if (mayHoldKey(line) || (equals != std::string_view::npos &&
                                 namesAKey(text::trim(line.substr(0, equals), text::TrimSet::spacesAndTabs)))) {
            problem(kKeyAdvice);
            continue;
        }
        if (equals == std::string_view::npos) {
            problem("not a setting (key = value): " + shown(line));
            continue;
        }
        // Views into the text until a value is kept: a line is copied once, into the setting.
        const std::string_view key = text::trim(line.substr(0, equals), text::TrimSet::spacesAndTabs);
        const std::string_view value = text::trim(line.substr(equals + 1), text::TrimSet::spacesAndTabs);
        if (value.empty()) {
            problem(shown(key) + " has no value");
            continue;
        }
        UpstreamFlags one;
        if (key == "upstream") {
            if (!isUpstreamOrigin(value)) problem("upstream takes an http or https origin, not " + shown(value));
            else v.upstream = std::string(value), config.upstreamLine = number;
        } else if (key == "key-file") {
            const bool inHome = value.starts_with("~/");
            std::string path = inHome ? home : std::string();
            path.append(inHome ? value.substr(1) : value);
            if (!path.starts_with("/")) problem("key-file takes an absolute path (or one starting with ~/)");
            else v.keyFile = std::move(path), config.keyFileLine = number;
        } else if (key == "model-map") {
            const auto to = value.find('=');
            if (to == std::string_view::npos || !modelName(value.substr(0, to)) || !modelName(value.substr(to + 1)))
                problem("model-map takes FROM=TO, two model names without spaces, not " + shown(value));
            else v.modelMaps.emplace_back(value);
        } else if (key == "learn-model") {
            if (!modelName(value)) problem("learn-model takes a model name without spaces");
            else v.learnModel = std::string(value);
        } else if (key == "connect-timeout" || key == "first-byte-timeout") {
            std::optional<std::string>& seconds = key == "connect-timeout" ? one.connectSeconds : one.firstByteSeconds;
            seconds = std::string(value);
            if (auto why = flagProblem(one); !why.empty()) problem(why);
            else (key == "connect-timeout" ? v.connectSeconds : v.firstByteSeconds) = std::move(seconds);
        } else {
            problem("no such setting: " + shown(key));
        }
    }
    return config;
}

ServiceConfig readServiceConfig(const std::string& path, bool named) {
    ServiceConfig config;
    // O_NONBLOCK: a FIFO at the path must not hold the start in open() until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT || named) config.problems.push_back(std::string("cannot be read: ") + std::strerror(errno));
        return config;
    }
    struct stat st{};
    std::optional<std::string> text;
    if (::fstat(fd, &st) != 0) {
        config.problems.push_back(std::string("cannot be read: ") + std::strerror(errno));
    } else if (!S_ISREG(st.st_mode)) {
        const char* kind = S_ISDIR(st.st_mode)    ? "a folder"
                           : S_ISFIFO(st.st_mode) ? "a named pipe"
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                           : S_ISSOCK(st.st_mode) ? "a socket"
                                                  : "no plain file";
        config.problems.push_back(std::string("is ") + kind + ", not a file of settings, so not read");
    } else if (st.st_size > static_cast<off_t>(kConfigBytes)) {
        config.problems.push_back("larger than 64 KB, so not read");
    } else {
        // Blocking reads from here on: a regular file never waits.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        errno = 0;
        text = platform::readFd(fd, kConfigBytes);
        if (!text) config.problems.push_back(errno ? std::string("cannot be read: ") + std::strerror(errno)
                                                   : std::string("larger than 64 KB, so not read"));
    }
    ::close(fd);
    if (!text) return config;
    return parseServiceConfig(*text, platform::home());
}

std::string echoReason(const std::string& path, const ServiceConfig& config, const std::string& refusal) {
    if (!refusal.empty()) {
        const std::size_t line = refusal.starts_with("the key file") ? config.keyFileLine
                                 : refusal.starts_with("the upstream") ? config.upstreamLine
                                                                       : 0;
        return path + (line ? " line " + std::to_string(line) : std::string()) + ": " + refusal;
    }
    if (!config.problems.empty()) return path + " " + config.problems.front();
    return {};
}

std::string defaultConfigPath() { return platform::configHome() + "/Lumeno/service.conf"; }

UpstreamFlags withConfig(const UpstreamFlags& flags, const ServiceConfig& config, const Environment& environment) {
    UpstreamFlags merged = config.values;
    // A variable hides the file's setting by leaving the field empty: chooseUpstream reads the
    // variable when no flag-like value is given.
    if (flags.upstream || environment(kUpstreamVariable)) merged.upstream = flags.upstream;
    if (flags.keyFile || environment(kKeyVariable)) merged.keyFile = flags.keyFile;
    merged.modelMaps.insert(merged.modelMaps.end(), flags.modelMaps.begin(), flags.modelMaps.end());
    merged.forwardExtensions = flags.forwardExtensions;
    if (flags.learnModel) merged.learnModel = flags.learnModel;
    if (flags.connectSeconds) merged.connectSeconds = flags.connectSeconds;
    if (flags.firstByteSeconds) merged.firstByteSeconds = flags.firstByteSeconds;
    return merged;
}

}  // namespace scrivlet::proxy
