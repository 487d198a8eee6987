#pragma once
// The join between the trigger monitor and the rewrite session, as the shell makes it at launch:
// a double tap hands the trigger to the session, and every key the monitor captures goes to the
// session's key handler together with the switch through which the session turns the monitor's
// text capture on (a follow-up opens) and off (it is sent or dropped).
#include <memory>

#include "core/session/Rewriter.h"
#include "desktop/shell/HotkeyMonitor.h"

namespace scrivlet {

// A monitor on the launch trigger (every launch starts on the double right Command) whose fire
// callback, on the main queue, calls the session's fire(), with the session's key handler
// installed. It holds the session weakly: the shell owns both.
std::shared_ptr<HotkeyMonitor> makeTriggerMonitor(const std::shared_ptr<Rewriter>& rewriter);

// Installs the session's key handler as the monitor's capture handler. The handler runs on the
// key source's thread and answers at once; the capture switch it hands the session reaches this
// monitor (held weakly), and so does what the session listens for, so the desktop withholds a
// panel key only while the session can take it and ⌘Z only while the session holds a written
// rewrite.
void connectKeys(HotkeyMonitor& monitor, const std::shared_ptr<Rewriter>& rewriter);

}  // namespace scrivlet
