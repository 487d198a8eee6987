#pragma once
// Permission checks mean nothing to root, and CI runs as root. A test of what happens without a
// permission runs its cases directly when the process has no privileges; as root it runs itself
// again, as the user "nobody", in a new process of the same test binary.
#include <optional>
#include <string>

namespace scrivlet::testing {

struct UnprivilegedRun {
    std::optional<int> exitStatus;  // none: it could not run (see `reason`)
    std::string output;             // the child's standard output and error
    std::string reason;
};

// True when file permissions bind this process (it is not root).
bool permissionsApply();

// Runs the tests matching `gtestFilter` of this binary as "nobody" (through setpriv), with a
// temporary folder of its own under /tmp. Only for a process running as root.
UnprivilegedRun runAsNobody(const std::string& gtestFilter);

}  // namespace scrivlet::testing

// The body of a permission test: the cases run here when permissions apply; as root they run
// as "nobody" instead when the machine allows it, else the test is skipped with the reason.
#define SCRIVLET_RUN_WITHOUT_PRIVILEGES(cases)                                                              \
    do {                                                                                                   \
        if (::scrivlet::testing::permissionsApply()) {                                                     \
            cases();                                                                                       \
            break;                                                                                         \
        }                                                                                                  \
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();                        \
        const auto run = ::scrivlet::testing::runAsNobody(std::string(info->test_suite_name()) + "." +      \
                                                          info->name());                                  \
        if (!run.exitStatus) GTEST_SKIP() << "running as root, and " << run.reason;                        \
        EXPECT_EQ(*run.exitStatus, 0) << "as the user nobody:\n" << run.output;                            \
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;                \
    } while (false)
