/*
 * Translates key codes and modifiers into presses on the platform's current key poster, and checks
 * which application is in front. The presses make no such check themselves: it comes from
 * assertSafeToType beforehand, or from the stillSafe callback during a burst.
 */
#include "desktop/fields/SyntheticKeys.h"

#include <algorithm>

#include <string>
#include <string_view>

#include "core/foundation/Log.h"
#include "core/formats/WriteResults.h"
#include "platform/Clock.h"
#include "platform/Keys.h"
#include "platform/Workspace.h"

namespace scrivlet {

namespace Keys {
namespace {

std::string_view lastComponent(std::string_view path) {
    auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string place(const std::source_location& from) {
    return std::string(lastComponent(from.file_name())) + ":" + std::to_string(from.line());
}

}  // namespace

std::uint16_t virtualKeyCode(Code code) {
    using namespace platform;
    switch (code) {
        case Code::a: return KeyCode::a;
        case Code::c: return KeyCode::c;
        case Code::v: return KeyCode::v;
        case Code::z: return KeyCode::z;
        case Code::u: return KeyCode::u;
        case Code::deleteKey: return KeyCode::deleteKey;
        case Code::up: return KeyCode::up;
        case Code::down: return KeyCode::down;
        case Code::left: return KeyCode::left;
        case Code::right: return KeyCode::right;
    }
    return KeyCode::a;
}

void tap(Code code, Modifiers modifiers, bool quiet, std::source_location from) {
    // Delete is noted whatever its modifiers, the a key only together with command.
    if (!quiet && ((code == Code::a && modifiers.command) || code == Code::deleteKey))
        Trail::note(std::string("sent ") + (code == Code::a ? "⌘A" : "delete") + " from " + place(from));
    std::uint64_t flags = 0;
    if (modifiers.command) flags |= platform::KeyFlag::command;
    if (modifiers.control) flags |= platform::KeyFlag::control;
    if (modifiers.shift) flags |= platform::KeyFlag::shift;
    if (modifiers.option) flags |= platform::KeyFlag::option;
    platform::KeyPoster::current()->press(virtualKeyCode(code), flags);
}

// Passes its caller's location on, since the default argument would make the trail name this line
// instead.
void repeatTap(Code code, int times, std::source_location from) { repeatTapWhile(code, times, nullptr, from); }

bool repeatTapWhile(Code code, int times, const std::function<bool()>& stillSafe, std::source_location from, int every) {
    // A value of 0 would make the remainder in the loop a division by zero.
    every = std::max(every, 1);
    if (code == Code::deleteKey)
        Trail::note("sent " + std::to_string(times) + "× delete from " + place(from));
    auto poster = platform::KeyPoster::current();
    for (int i = 0; i < times; ++i) {
        // With 250 presses and every at 100, the check runs before presses 1, 101 and 201; presses
        // already sent stay sent.
        if (stillSafe && i % every == 0 && !stillSafe()) return false;
        poster->press(virtualKeyCode(code), 0);
        platform::Clock::current().sleep(platform::Seconds(0.0009));
    }
    return true;
}

}  // namespace Keys

namespace TextWriter {

void assertSafeToType(const std::optional<WriteTarget>& target) {
    if (!target) return;
    auto front = platform::Workspace::current()->frontmost();
    // Compares process ids, not names, so another running instance of the same application does
    // not pass.
    if (front && front->pid == target->pid) return;
    Log::line("  ✗ refusing to send ⌘A/⌘V — " + target->appName + " is no longer frontmost");
    throw WriteException(WriteError::appChanged(target->appName));
}

}  // namespace TextWriter

}  // namespace scrivlet
