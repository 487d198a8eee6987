#pragma once
// A disk without room, for the process that makes one: no file may grow past its first byte while
// it lives (a write past the limit fails with EFBIG instead of ending the process).
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>

namespace scrivlet::testing {

class FullDisk {
public:
    FullDisk() {
        was_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &limit_);
        rlimit full = limit_;
        full.rlim_cur = 1;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &limit_);
        std::signal(SIGXFSZ, was_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit limit_{};
    void (*was_)(int) = nullptr;
};

}  // namespace scrivlet::testing
