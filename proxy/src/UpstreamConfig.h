#pragma once
// The model upstream of a start of scrivlet-proxy, from its flags and the environment. The key is
// taken from the environment or from a file only the owner can read, never from the command line,
// where every user's process list shows it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Upstream.h"

namespace scrivlet::proxy {

inline constexpr const char* kKeyVariable = "ANTHROPIC_API_KEY";
inline constexpr const char* kUpstreamVariable = "SCRIVLET_UPSTREAM";

struct UpstreamFlags {
    std::optional<std::string> upstream;  // --upstream URL (wins over the environment)
    std::optional<std::string> keyFile;   // --api-key-file PATH (wins over the environment)
    std::vector<std::string> modelMaps;   // --model-map FROM=TO, repeatable
    bool forwardExtensions = false;       // --forward-extensions
    std::optional<std::string> learnModel;            // --learn-model NAME
    std::optional<std::string> connectSeconds;        // --connect-timeout S
    std::optional<std::string> firstByteSeconds;      // --first-byte-timeout S
};

struct UpstreamChoice {
    UpstreamOptions options;  // no origin: no model
    std::string keySource;    // where the key came from ("" without a key)
    std::string error;        // not empty: refuse to start, with this one line
};

// Reads an environment variable; none when unset or empty.
using Environment = std::function<std::optional<std::string>(const char* name)>;
Environment processEnvironment();

UpstreamChoice chooseUpstream(const UpstreamFlags& flags, const Environment& environment);

// Whether a URL, its trailing slashes aside, is an http or https origin without a query: what the
// upstream may be.
bool isUpstreamOrigin(std::string_view url);

// The key in a key file: its first line, white space trimmed. An error (one line) when the file
// cannot be read, may be read or written by group or others, or holds no usable key.
struct KeyFileRead {
    std::string key;
    std::string error;
};
KeyFileRead readKeyFile(const std::string& path);

// The one line the proxy prints at start about its model; without one it names the config file
// where one can be set up.
std::string modelLine(const UpstreamChoice& choice, const std::string& configPath = {});

}  // namespace scrivlet::proxy
