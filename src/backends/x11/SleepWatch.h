#pragma once
// The machine waking from sleep, from logind's PrepareForSleep(false) on the system bus, posted as
// the workspace's wake notifications. Nothing happens where there is no system bus.
namespace scrivlet::x11 {

// Starts the watch once per process; later calls do nothing.
void startSleepWatch();

}  // namespace scrivlet::x11
