#pragma once
// A descriptor that a thread blocked in poll() watches beside its display connection, so another
// thread can wake it at once (to stop it) instead of the thread waking now and then to look: an
// idle program then sleeps until something happens. Should the descriptor not be made, the
// waiting thread falls back to looking every 200 ms.
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace scrivlet::x11 {

class WakeFd {
public:
    WakeFd() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~WakeFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    WakeFd(const WakeFd&) = delete;
    WakeFd& operator=(const WakeFd&) = delete;

    int fd() const { return fd_; }
    // The poll() time-out to wait with: none while the descriptor can wake the thread.
    int pollTimeoutMs() const { return fd_ >= 0 ? -1 : 200; }
    void wake() const {
        const std::uint64_t one = 1;
        if (fd_ >= 0) (void)!::write(fd_, &one, sizeof one);
    }
    // Takes back the wakes so far, so the next poll() waits again.
    void drain() const {
        std::uint64_t n = 0;
        if (fd_ >= 0) (void)!::read(fd_, &n, sizeof n);
    }

private:
    int fd_ = -1;
};

}  // namespace scrivlet::x11
