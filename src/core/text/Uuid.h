#pragma once
// Random identifiers.
#include <string>
#include <string_view>

namespace scrivlet::text {

// A new random (version 4) UUID in upper case, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
// The bits come from the kernel's random source.
std::string newUuid();
// True for 36 characters in the 8-4-4-4-12 hexadecimal form (either case, any version).
bool isUuid(std::string_view s);

}  // namespace scrivlet::text
