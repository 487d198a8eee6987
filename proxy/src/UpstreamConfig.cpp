#include "UpstreamConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/account/ServiceOrigin.h"
#include "core/text/Unicode.h"

namespace scrivlet::proxy {
namespace {

constexpr std::size_t kKeyFileBytes = 4096;

// A key goes into a header line: printable ASCII without spaces, or it is no key.
bool usableKey(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key)
        if (c <= ' ' || c > '~') return false;
    return true;
}

std::optional<std::chrono::milliseconds> limitOf(const std::string& seconds) {
    char* end = nullptr;
    const double value = std::strtod(seconds.c_str(), &end);
    if (!end || *end || seconds.empty() || !std::isfinite(value) || value <= 0 || value > 3600) return std::nullopt;
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(value * 1000)));
}

}  // namespace

Environment processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value || !*value) return std::nullopt;
        return std::string(value);
    };
}

KeyFileRead readKeyFile(const std::string& path) {
    // O_NONBLOCK: a FIFO at the path must not hold the start in open() for ever; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {{}, "the key file " + path + " cannot be read: " + std::strerror(errno)};
    struct stat st{};
    KeyFileRead out;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.error = "the key file " + path + " is not a regular file";
    } else if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        out.error = "the key file " + path + " is open to group or others (mode " + mode + "): chmod 600 it";
    } else {
        std::string bytes(kKeyFileBytes, '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        const std::string line = bytes.substr(0, bytes.find('\n'));
        out.key = std::string(text::trim(line, text::TrimSet::spacesTabsAndLineBreaks));
        if (!usableKey(out.key)) {
            out.key.clear();
            out.error = "the key file " + path + " holds no key on its first line";
        }
    }
    ::close(fd);
    return out;
}

bool isUpstreamOrigin(std::string_view url) {
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    const auto parsed = Account::parseServiceUrl(url);
    return parsed && (parsed->scheme == "http" || parsed->scheme == "https") && parsed->query.empty();
}

UpstreamChoice chooseUpstream(const UpstreamFlags& flags, const Environment& environment) {
    UpstreamChoice choice;
    UpstreamOptions& o = choice.options;
    auto refuse = [&](std::string why) {
        choice.error = std::move(why);
        o.apiKey.clear();
        return choice;
    };

    if (flags.keyFile) {
        auto read = readKeyFile(*flags.keyFile);
        if (!read.error.empty()) return refuse(read.error);
        o.apiKey = std::move(read.key);
        choice.keySource = "the key file " + *flags.keyFile;
    } else if (auto key = environment(kKeyVariable)) {
        if (!usableKey(*key)) return refuse(std::string(kKeyVariable) + " holds characters a key does not have");
        o.apiKey = std::move(*key);
        choice.keySource = kKeyVariable;
    }

    std::optional<std::string> origin = flags.upstream ? flags.upstream : environment(kUpstreamVariable);
    if (origin && !origin->empty()) {
        while (!origin->empty() && origin->back() == '/') origin->pop_back();
        // Text without a scheme is not quoted: it may be the key, put where the address goes.
        if (!isUpstreamOrigin(*origin))
            return refuse(origin->find("://") == std::string::npos
                              ? std::string("the upstream is not an http or https address")
                              : "the upstream " + *origin + " is not an http or https origin");
        // The server's documentation often gives its API's address, with the version in it; the
        // stand-in adds "/v1/messages" itself.
        for (const std::string_view tail : {"/v1/messages", "/v1"}) {
            if (origin->ends_with(tail)) {
                origin->resize(origin->size() - tail.size());
                break;
            }
        }
        // The key would cross the network readable by anyone on the way.
        if (!o.apiKey.empty() && !Account::safeForToken(*Account::parseServiceUrl(*origin)))
            return refuse("the upstream " + *origin + " would receive the key in clear text: use https, or http only to this machine");
        o.origin = *origin;
    } else if (!o.apiKey.empty()) {
        o.origin = std::string(kHostedOrigin);
    }

    for (const auto& map : flags.modelMaps) {
        const auto equals = map.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == map.size())
            return refuse("--model-map takes FROM=TO, not " + map);
        o.modelMap[map.substr(0, equals)] = map.substr(equals + 1);
    }
    o.forwardExtensions = flags.forwardExtensions;
    if (flags.learnModel) o.learnModel = *flags.learnModel;
    if (flags.connectSeconds) {
        const auto limit = limitOf(*flags.connectSeconds);
        if (!limit) return refuse("--connect-timeout takes seconds, more than 0 and at most 3600");
        o.connectLimit = *limit;
    }
    if (flags.firstByteSeconds) {
        // Past the cap the program's own idle limit would end the wait first, as a connection problem.
        const auto limit = limitOf(*flags.firstByteSeconds);
        if (!limit || *limit > kModelLimitCap)
            return refuse("--first-byte-timeout takes seconds, more than 0 and at most " +
                          std::to_string(kModelLimitCap.count() / 1000));
        o.firstByteLimit = *limit;
    }
    return choice;
}

std::string modelLine(const UpstreamChoice& choice, const std::string& configPath) {
    if (!choice.options.configured()) {
        return std::string("scrivlet-proxy: no model is configured, so rewrites echo the draft back unchanged and "
                           "profiles are distilled by plain rules; to run a model, export ") +
               kKeyVariable + " for the hosted model, or set " + kUpstreamVariable +
               " (or --upstream URL) to a local Messages-compatible server" +
               (configPath.empty() ? std::string() : ", or name one in " + configPath);
    }
    return "scrivlet-proxy: rewrites and distillation run on the model at " + choice.options.origin +
           "/v1/messages (" + (choice.keySource.empty() ? std::string("no key") : "key from " + choice.keySource) + ")";
}

}  // namespace scrivlet::proxy
