#pragma once
// The device fingerprint: a salted SHA-256 of this machine's id, sent with registration and the
// generic authenticated call so the service can recognise the machine without learning its id.
#include <optional>
#include <string>
#include <string_view>

namespace scrivlet::DeviceID {

// The salt before the machine id. Changing it changes every machine's fingerprint as the
// service sees it, so it stays the same in every build.
inline constexpr std::string_view kPrefix = "lumeno-device-v1:";
static_assert(kPrefix.size() == 17);

inline constexpr const char* kMachineIdPath = "/etc/machine-id";

// The fingerprint of this process, computed at the first call from the machine id and never
// again; none when the machine has no id.
std::optional<std::string> fingerprint();

// The fingerprint of a machine id: 64 lower-case hex digits, none for no or an empty id.
std::optional<std::string> fingerprintOf(std::optional<std::string_view> machineId);

// The machine id in the file (white space around it dropped), none when the file is missing,
// unreadable, empty or too long to be an id.
std::optional<std::string> machineIdentifier(const std::string& path = kMachineIdPath);

// Tests: forget the fingerprint and read the machine id from this file from now on.
void resetForTesting(const std::string& machineIdPath);

}  // namespace scrivlet::DeviceID
