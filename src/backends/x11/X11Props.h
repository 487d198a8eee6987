#pragma once
// Reading EWMH and ICCCM properties on this thread's own X connection (Xlib connections are not
// shared between threads here: each thread that asks opens its own, kept for the thread's life).
#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scrivlet::x11 {

// This thread's connection to $DISPLAY, or null when it does not open.
Display* threadDisplay();

// Makes X protocol errors ordinary absent answers for every connection of the process (a window
// that goes away between a request and the next is no reason to end the program). Idempotent.
void ignoreXErrors();

Atom atom(Display* d, const char* name);
// 32-bit items of a property (CARDINAL, WINDOW, ATOM), or absent; at most `limit` items.
std::optional<std::vector<unsigned long>> longs(Display* d, Window w, const char* property,
                                                 long limit = 1 << 20);
std::optional<unsigned long> firstLong(Display* d, Window w, const char* property);
// A UTF8_STRING or STRING property.
std::optional<std::string> textProperty(Display* d, Window w, const char* property);
// WM_CLASS: instance and class.
std::optional<std::pair<std::string, std::string>> wmClass(Display* d, Window w);

// The managed client windows, front to back, and the active one.
std::vector<Window> clientsFrontToBack(Display* d);
std::optional<Window> activeWindow(Display* d);
// Without a window manager naming an active window, the front window is read from the input focus:
// the windows from the focus up to the first naming its process or standing on the root, which is
// the last (empty: the focus is on no window).
std::vector<Window> focusChain(Display* d);
std::optional<std::int32_t> windowPid(Display* d, Window w);

}  // namespace scrivlet::x11
