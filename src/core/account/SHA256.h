#pragma once
// SHA-256 (FIPS 180-4), kept in the program so the device fingerprint needs no crypto library.
#include <string>
#include <string_view>

namespace scrivlet::SHA256 {

// The digest of the bytes as 64 lower-case hexadecimal digits.
std::string hex(std::string_view bytes);

}  // namespace scrivlet::SHA256
