#pragma once
// Collects the messages the log writes while a test runs (the log is pointed at a temporary file
// and switched off again afterwards).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/foundation/Log.h"
#include "support/TempDir.h"

namespace scrivlet::testing {

class LogCapture {
public:
    LogCapture() { Log::resetForTesting({true, (dir_ / "log.txt").string(), "app"}); }
    ~LogCapture() { Log::resetForTesting({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages written so far, without their time stamp and tag.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        std::ifstream in(dir_ / "log.txt");
        for (std::string line; std::getline(in, line);) {
            const auto tag = line.find("] [");
            const auto end = tag == std::string::npos ? std::string::npos : line.find("] ", tag + 3);
            out.push_back(end == std::string::npos ? line : line.substr(end + 2));
        }
        return out;
    }

private:
    TempDir dir_;
};

}  // namespace scrivlet::testing
