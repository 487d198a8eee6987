#pragma once
// What is at a path, in a form a test can compare before and after: the bytes of a small file,
// the size of a large one, or the kind of anything else. Shows that a store left a file alone.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace scrivlet::testing {

inline std::string fingerprint(const std::filesystem::path& p) {
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0) return "missing";
    if (S_ISDIR(st.st_mode)) return "folder";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (st.st_size > (1 << 20)) return "large file of " + std::to_string(st.st_size) + " bytes";
    std::ifstream in(p, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return "file:" + bytes.str();
}

}  // namespace scrivlet::testing
