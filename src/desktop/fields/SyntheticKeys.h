#pragma once
// The key presses the write-back sends to the frontmost application, each marked as the
// program's own so the trigger monitor lets it pass, and the last check before any of them is
// sent: that the application the rewrite belongs to is still in front.
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>

#include "core/foundation/Models.h"

namespace scrivlet {

namespace Keys {

enum class Code { a, c, v, z, u, deleteKey, up, down, left, right };

std::uint16_t virtualKeyCode(Code code);

struct Modifiers {
    bool command = false;
    bool control = false;
    bool shift = false;
    bool option = false;
};

// One press (down and up). Unless quiet, ⌘A and Delete are noted in the trigger trail with the
// caller's file and line.
void tap(Code code, Modifiers modifiers = {}, bool quiet = false,
         std::source_location from = std::source_location::current());
// The key pressed `times` times without modifiers, 900 µs apart. Delete is noted in the trail
// first, even when `times` is 0.
void repeatTap(Code code, int times, std::source_location from = std::source_location::current());
// The same, asking `stillSafe` before the first press and before every `every`th (every 100th
// unless told): a long burst stops at once when the application it was meant for left the front.
// False when it stopped early.
bool repeatTapWhile(Code code, int times, const std::function<bool()>& stillSafe,
                    std::source_location from = std::source_location::current(), int every = 100);

}  // namespace Keys

namespace TextWriter {

// Passes with no target, or when the target's application is frontmost; otherwise logs and
// throws WriteException(WriteError::appChanged(target's name)). No frontmost application counts
// as a change.
void assertSafeToType(const std::optional<WriteTarget>& target);

}  // namespace TextWriter

}  // namespace scrivlet
