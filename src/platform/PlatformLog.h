#pragma once
// The platform layer's one line of logging. The program log (core/foundation, which depends on
// platform) installs itself as the sink; until then, and in tests that install none, lines go
// nowhere.
#include <functional>
#include <string_view>

namespace scrivlet::platform {

// Sends one line to the installed sink, if any. Callable from any thread; the sink is called
// outside any lock, so a sink may itself log.
void logLine(std::string_view line);

// Installs the sink (an empty function removes it). Thread-safe.
void setLogSink(std::function<void(std::string_view)> sink);

}  // namespace scrivlet::platform
