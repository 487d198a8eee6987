#pragma once
// A long-used install's history for the benches of the Overview: a memory file of 10,000 journal
// entries over 200 places with 200 tallied changes, and statistics of 365 days over 200 places.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/account/Stats.h"
#include "core/memory/Memory.h"
#include "core/memory/MemoryStore.h"

namespace scrivlet::bench {

inline Memory::Store bigMemory(std::chrono::system_clock::time_point now) {
    Memory::Store store;
    store.sinceDistil = 4;
    store.profile.samplesSeen = 12;
    store.profile.voice = "Writes short.";
    for (int i = 0; i < 10000; ++i) {
        Memory::Signal s;
        s.at = now - std::chrono::minutes(i);
        s.app = "Place " + std::to_string(i % 200);
        s.mode = "email";
        s.draft = "A draft of a few words number " + std::to_string(i) + " that is long enough to be kept.";
        store.journal.push_back(s);
    }
    for (int i = 0; i < 200; ++i) store.changeTally["change number " + std::to_string(i)] = i + 1;
    return store;
}

inline Stats::Snapshot yearOfFigures(std::chrono::system_clock::time_point now) {
    Stats::Snapshot figures;
    for (int d = 0; d < 365; ++d) {
        figures.days[Stats::key(now - std::chrono::hours(24) * d)] = 1 + d % 7;
        figures.rewrites += 1 + d % 7;
    }
    for (int p = 0; p < 200; ++p) figures.apps["Place " + std::to_string(p)] = 1 + p;
    figures.draftWords = 100000;
    figures.resultWords = 104000;
    return figures;
}

// The big history in place for a bench: the memory file written to a folder of its own under the
// temporary directory and read from there, and the statistics answering the year of figures; all
// of it put back and removed at the end.
struct BigHistory {
    BigHistory(const std::string& name, std::chrono::system_clock::time_point now)
        : BigHistory(name, now, bigMemory(now)) {}
    // The same with a memory of the bench's own in the file.
    BigHistory(const std::string& name, std::chrono::system_clock::time_point now, const Memory::Store& memory)
        : folder(std::filesystem::temp_directory_path() / name), file(folder / "memory.json") {
        std::filesystem::create_directories(folder);
        std::ofstream(file) << Memory::encodeStore(memory);
        Stats::setPreview(yearOfFigures(now));
        Memory::setFileOverride(file.string());
    }
    ~BigHistory() {
        Memory::setFileOverride(std::nullopt);
        Stats::setPreview(std::nullopt);
        std::filesystem::remove_all(folder);
    }
    BigHistory(const BigHistory&) = delete;
    BigHistory& operator=(const BigHistory&) = delete;

    std::filesystem::path folder;
    std::filesystem::path file;
};

}  // namespace scrivlet::bench
