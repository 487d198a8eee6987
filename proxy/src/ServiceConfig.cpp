#include "ServiceConfig.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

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
            else v.upstream = std::string(value);
        } else if (key == "key-file") {
            const bool inHome = value.starts_with("~/");
            std::string path = inHome ? home : std::string();
            path.append(inHome ? value.substr(1) : value);
            if (!path.starts_with("/")) problem("key-file takes an absolute path (or one starting with ~/)");
            else v.keyFile = std::move(path);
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
        } else if (key.find("key") != std::string_view::npos && key != "key-file") {
            // Never echoed: the line may hold the key itself.
            problem("the key does not go in this file: put it alone in a file only you may read (chmod 600) and "
                    "name that file with key-file");
        } else {
            problem("no such setting: " + shown(key));
        }
    }
    return config;
}

ServiceConfig readServiceConfig(const std::string& path, bool named) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT && !named) return {};
    const auto text = platform::readFile(path, kConfigBytes);
    if (!text) {
        const std::string why = std::strerror(errno);
        ServiceConfig config;
        const bool large = ::stat(path.c_str(), &st) == 0 && st.st_size > static_cast<off_t>(kConfigBytes);
        config.problems.push_back(large ? "larger than 64 KB, so not read" : "cannot be read: " + why);
        return config;
    }
    return parseServiceConfig(*text, platform::home());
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
