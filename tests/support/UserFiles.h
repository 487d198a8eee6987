#pragma once
// Every file under the user's settings and data folders, with its bytes: what a mode that must
// leave the user's data alone compares before and after its run.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/Paths.h"

namespace scrivlet::testing {

inline std::map<std::string, std::string> userFiles() {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    for (const std::string& root : {platform::configHome(), platform::dataHome()}) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            out[it->path().string()] = bytes.str();
        }
    }
    return out;
}

}  // namespace scrivlet::testing
