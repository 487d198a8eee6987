#pragma once
// The entry point's table of command-line modes. The arguments are compared with the flags in
// a fixed order and the first mode whose flag is present runs; the process ends with its status.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/foundation/CommandLine.h"

namespace scrivlet::tools {

enum class FlagKind {
    plain,           // matches when present
    value,           // needs the argument after it; as the last argument it does not match
    optionalNumber,  // matches when present, even last; a number may follow
    delayAtTwo,      // matches when present; its delay is the argument at position 2
};

using Mode = std::function<int(const CommandLine::Args&)>;

struct ModeRow {
    std::string_view flag;
    FlagKind kind;
    Mode run;  // empty while the mode is not part of this program yet: the row never matches
};

// The rows in the order they are tried (the compiled-out developer flags come before all of them).
const std::vector<ModeRow>& modeTable();

// The renders, shots and window checks draw with Qt, which this library never links: the entry
// point hands their bodies over before dispatching. Until then (or when given none) a row keeps
// its place and never matches. Answers false when no row has the flag.
bool setMode(std::string_view flag, Mode mode);

// Runs the first matching mode and answers its status, or none when no flag matched (the caller
// then starts the interactive application). Messages of the compiled-out flags go to `err`.
std::optional<int> dispatch(const CommandLine::Args& args, const std::vector<ModeRow>& table,
                            const std::function<void(std::string_view)>& err);
std::optional<int> dispatch(const CommandLine::Args& args);

}  // namespace scrivlet::tools
