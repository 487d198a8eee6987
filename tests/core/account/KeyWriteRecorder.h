#pragma once
// Settings in memory that remember which thread wrote the watched keys, write by write, and wait
// for the writes a deferred save makes on a thread of its own.
#include <chrono>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Defaults.h"

namespace scrivlet::testing {

class KeyWriteRecorder final : public platform::DefaultsStore {
public:
    using json = nlohmann::json;
    explicit KeyWriteRecorder(std::set<std::string> watched) : watched_(std::move(watched)) {}

    std::optional<json> read(const std::string& suite, const std::string& key) override { return inner_.read(suite, key); }
    void write(const std::string& suite, const std::string& key, const json& value) override {
        inner_.write(suite, key, value);
        note(key);
    }
    void remove(const std::string& suite, const std::string& key) override {
        inner_.remove(suite, key);
        note(key);
    }
    std::vector<std::string> keys(const std::string& suite) override { return inner_.keys(suite); }
    void removeSuite(const std::string& suite) override { inner_.removeSuite(suite); }
    void update(const std::string& suite, const std::string& key,
                const std::function<std::optional<json>(std::optional<json>)>& change) override {
        inner_.update(suite, key, change);
        note(key);
    }

    // The threads that wrote a watched key, one per write.
    std::vector<std::thread::id> writers() {
        std::lock_guard lock(mutex_);
        return writers_;
    }
    // Waits (up to a generous ceiling) until at least `count` watched writes came.
    std::vector<std::thread::id> awaitWriters(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (writers().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return writers();
    }
    // The JSON stored as data under the key in the standard suite; null when none.
    json stored(const std::string& key) {
        const auto bytes = inner_.read(platform::Defaults::kStandardSuite, key);
        if (!bytes || !bytes->is_binary()) return json();
        const auto& b = bytes->get_binary();
        return json::parse(std::string(b.begin(), b.end()), nullptr, false);
    }

private:
    void note(const std::string& key) {
        if (!watched_.count(key)) return;
        std::lock_guard lock(mutex_);
        writers_.push_back(std::this_thread::get_id());
    }
    std::set<std::string> watched_;
    platform::MemoryDefaultsStore inner_;
    std::mutex mutex_;
    std::vector<std::thread::id> writers_;
};

}  // namespace scrivlet::testing
