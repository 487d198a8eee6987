#pragma once
// What Clock and MainQueue share about the one a test or mode installs: current() answers a plain
// reference, so an instance that was ever installed is never destroyed; it moves to the graveyard
// when replaced. Tests install a small one per test; that is all it costs. Internal to the platform.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace scrivlet::platform::detail {

template <class T>
struct InstalledRegistry {
    std::mutex mutex;
    std::shared_ptr<T> installed;
    std::vector<std::shared_ptr<T>> graveyard;
    std::atomic<T*> current{nullptr};

    // Under `mutex`: makes `next` the installed one (nullptr: none) and keeps the one it replaces.
    void replaceLocked(std::shared_ptr<T> next) {
        if (installed && installed != next && std::find(graveyard.begin(), graveyard.end(), installed) == graveyard.end())
            graveyard.push_back(installed);
        installed = std::move(next);
    }

    std::shared_ptr<T> installedNow() {
        std::lock_guard lock(mutex);
        return installed;
    }
};

}  // namespace scrivlet::platform::detail
