#pragma once
// "--test-account-data": runs the synchronisation of statistics, personal rules and the learnt
// profile end to end against a service on this machine (the local stand-in). A scripted scenario
// seeds an install's history, syncs it signed out, signs into a first account, switches to a
// fresh one and back, and forgets everything; after each step it checks what the program shows
// and, through direct requests, what the service holds.
//
// It never touches the user's settings, memory file or token: the account data and the personal
// rules live in a defaults suite of its own, the memory in a temporary file and the install token
// in memory. Both are removed again at the end.
#include <cstdint>
#include <optional>
#include <string_view>

namespace scrivlet::AccountDataTest {

inline constexpr const char* kDefaultsSuite = "io.harborkit.scrivlet.test-account-data";

// 0 when every check passed, 1 when some failed, 2 when the service is not on this machine (then
// nothing else runs).
std::int32_t run();

// Whether the suite may run against this host: exactly "localhost" or "127.0.0.1".
bool isLocalHost(std::optional<std::string_view> host);

}  // namespace scrivlet::AccountDataTest
