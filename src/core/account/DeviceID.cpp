#include "core/account/DeviceID.h"

#include <mutex>

#include "core/account/SHA256.h"
#include "core/text/Unicode.h"
#include "platform/Paths.h"

namespace scrivlet::DeviceID {
namespace {

// A machine id is 32 hex digits and a line feed; anything much longer is not one.
constexpr std::size_t kMaxIdFile = 256;

struct State {
    std::mutex mutex;
    bool computed = false;
    std::optional<std::string> fingerprint;
    std::string path = kMachineIdPath;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

std::optional<std::string> fingerprintOf(std::optional<std::string_view> machineId) {
    if (!machineId || machineId->empty()) return std::nullopt;
    std::string salted(kPrefix);
    salted += *machineId;
    return SHA256::hex(salted);
}

std::optional<std::string> machineIdentifier(const std::string& path) {
    auto contents = platform::readFile(path, kMaxIdFile);
    if (!contents) return std::nullopt;
    std::string id = text::trimmed(*contents);
    if (id.empty()) return std::nullopt;
    return id;
}

std::optional<std::string> fingerprint() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.computed) {
        s.computed = true;
        const auto id = machineIdentifier(s.path);
        s.fingerprint = fingerprintOf(id ? std::optional<std::string_view>(*id) : std::nullopt);
    }
    return s.fingerprint;
}

void resetForTesting(const std::string& machineIdPath) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.computed = false;
    s.fingerprint.reset();
    s.path = machineIdPath;
}

}  // namespace scrivlet::DeviceID
