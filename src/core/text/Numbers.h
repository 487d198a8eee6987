#pragma once
// Number formatting that does not depend on the user's locale.
#include <cstdint>
#include <string>

namespace scrivlet::text {

// The integer with a comma between groups of three digits: "0", "999", "1,234", "-1,234,567".
std::string grouped(std::int64_t value);

}  // namespace scrivlet::text
