#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace scrivlet::testing {

// A temporary folder removed with everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the lifetime of the object, then restores the old value.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const char* value);  // nullptr unsets
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// A home of its own under `folder` while the object lives: the program started meanwhile finds no
// settings, account data, state or cache an earlier test left in the desktop's shared home.
class FreshHome {
public:
    explicit FreshHome(const std::filesystem::path& folder);

private:
    std::vector<std::unique_ptr<ScopedEnv>> vars_;
};

}  // namespace scrivlet::testing
