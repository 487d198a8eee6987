#pragma once
// "--test-memory": the regression suite of the writing memory and its habit counter. It runs on a
// temporary memory file with learning switched on in the volatile settings overlay, so the user's
// memory and settings are never touched, prints one line per check and answers the exit status.
#include <cstdint>

namespace scrivlet::MemoryTest {

std::int32_t run();

}  // namespace scrivlet::MemoryTest
