#pragma once
// The program's own practice field read as a composer, with no accessibility call.
//
// Qt answers accessibility calls about the program's own widgets on its GUI thread, which is the
// thread that waits in the trigger while the field is read: a search of this process's tree from
// there stalls until each call times out. So while a practice field is installed and the program
// itself is in front, the composer is built from platform::PracticeField (its value and selected
// range), and the writer, the undo and the panel reach the field through that interface too. With
// no practice field installed, this process holds nothing to rewrite and is not searched at all.
#include <cstdint>
#include <optional>

#include "core/foundation/AppProfiles.h"
#include "core/foundation/Models.h"

namespace scrivlet::PracticeComposer {

// The reference a practice composer carries: the field itself is reached through
// platform::PracticeField, so the reference holds nothing.
class Ref final : public ElementRef {};

bool isPractice(const Composer& composer);
// Whether the practice field has the keyboard focus in its window (false when none is installed);
// asked on the main thread from any thread.
bool holdsKeyboard();

// Whether `pid` is this process. Nothing of it is read through accessibility on the way of a
// rewrite: the only field of this program a rewrite reaches is the practice field, and a double tap
// in any other of its windows ends as one where no field is found, at once.
bool isOwnProcess(std::int32_t pid);
// Whether `pid` is this process while a practice field is installed.
bool applies(std::int32_t pid);

// The field as the trigger's composer: its selection when at least 3 characters are selected (the
// whole value kept beside it), else the whole field. None when no field is installed.
std::optional<Composer> locate(const AppProfile& profile);
// The selection path's composer: the selected text alone; none (with one log line) when fewer than
// 3 characters are selected or no field is installed.
std::optional<Composer> selection(bool isTerminal);

}  // namespace scrivlet::PracticeComposer
