#pragma once
// libXi keeps one list of the connections it has set up for the whole process, adds to it at a
// connection's first XInput request and frees it when the last listed connection closes, all
// without a lock of its own. Two of our threads each have a connection that uses XInput (the key
// source and the pointer monitor): one closing while the other makes its first request would use
// the freed list. Such connections make their first XInput request and close under this lock.
#include <mutex>

namespace scrivlet::x11 {

inline std::mutex& xinputConnections() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace scrivlet::x11
