#pragma once
// "--test-stream": a regression test of the line stream of the service client. It plays the
// transfer itself and hands the stream five event lines, three of them before a reader attaches
// to the body, then checks that every line came out, in order, and that the body reassembles.
// Needs no network and no service.
#include <cstdint>

namespace scrivlet::tools::StreamTest {

// 0 when every check passed, 1 otherwise.
std::int32_t run();

}  // namespace scrivlet::tools::StreamTest
