#include "tools/CorrectionTest.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/memory/Memory.h"
#include "core/text/Strings.h"
#include "tools/CheckPrinter.h"

namespace scrivlet::CorrectionTest {
namespace {

struct Case {
    std::string_view name;
    std::string_view ours;
    std::string_view theirs;
    // A summary must come back holding each of these; with none listed, no summary may come back.
    std::vector<std::string_view> contains;
    bool refused() const { return contains.empty(); }
};

constexpr std::string_view kRewrite =
    "Please review the attached publishing agreement and confirm whether the revenue share is still seventy thirty "
    "before Friday.";

const std::vector<Case>& cases() {
    static const std::vector<Case> all{
        {"light hand edit", kRewrite,
         "Please review the publishing agreement and confirm the revenue share is still seventy thirty before Friday.",
         {"cut"}},
        {"tightened, several words cut", kRewrite,
         "Review the publishing agreement and confirm the revenue share before Friday.", {"cut"}},
        {"edited and added a word of their own", kRewrite,
         "Please review the attached publishing agreement and confirm whether the revenue share is still seventy "
         "thirty before Friday. Thanks Ana.",
         {"wrote"}},
        {"unrelated new draft in the same field", kRewrite,
         "hey can you push the tern build to testflight today, QA is blocked", {}},
        {"cleared the field and started again", kRewrite,
         "different subject entirely, nothing to do with the last one at all", {}},
        {"our rewrite was too short to judge", "Ship it Friday.", "Ship it Monday.", {}},
        {"kept verbatim \u2014 nothing to learn", kRewrite, kRewrite, {}},
    };
    return all;
}

using tools::printLine;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::int32_t run() {
    int failed = 0;
    for (const auto& c : cases()) {
        const std::string name(c.name);
        const auto summary = Memory::correctionSummary(c.ours, c.theirs);
        if (c.refused()) {
            if (!summary) {
                printLine("  \u2713 " + name + ": refused");
            } else {
                ++failed;
                printLine("  \u2717 " + name + ": expected no record, got " + quoted(*summary));
            }
            continue;
        }
        if (!summary) {
            ++failed;
            printLine("  \u2717 " + name + ": expected a record, got none");
            continue;
        }
        std::vector<std::string> missing;  // quoted
        for (auto part : c.contains)
            if (!text::contains(*summary, part)) missing.push_back(quoted(std::string(part)));
        if (missing.empty()) {
            printLine("  \u2713 " + name + ": " + *summary);
            continue;
        }
        ++failed;
        printLine("  \u2717 " + name + ": missing [" + text::join(missing, ", ") + "] in " + quoted(*summary));
    }
    printLine(failed == 0 ? "\n\u2713 all " + std::to_string(cases().size()) + " cases behaved"
                          : "\n\u2717 " + std::to_string(failed) + " failed");
    return failed == 0 ? 0 : 1;
}

}  // namespace scrivlet::CorrectionTest
