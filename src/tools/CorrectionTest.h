#pragma once
// "--test-correction": how the memory summarises a hand edit of a rewrite, over seven fixed cases.
// Touches no file, setting or network.
#include <cstdint>

namespace scrivlet::CorrectionTest {

std::int32_t run();

}  // namespace scrivlet::CorrectionTest
