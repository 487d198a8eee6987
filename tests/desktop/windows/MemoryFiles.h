#pragma once
// A memory file for the learnt profile's tests: journalled drafts, drafts gathered since the last
// profile, a written profile (its voice, two observations and two counted fixes) or none, and
// kept words "term0", "term1", …; the memory is pointed at it.
#include <cstdint>
#include <fstream>
#include <string>

#include "core/memory/Memory.h"
#include "core/memory/MemoryStore.h"

namespace scrivlet::windows::testing {

inline void writeMemory(const std::string& file, int journalled, std::int64_t gathered, bool written, int words = 0) {
    Memory::Store store;
    for (int i = 0; i < journalled; ++i) {
        Memory::Signal s;
        s.app = "Slack";
        s.mode = "Chat";
        s.draft = "draft number " + std::to_string(i);
        store.journal.push_back(s);
    }
    store.sinceDistil = gathered;
    if (written) {
        store.profile.voice = "Writes short, warm lines.";
        store.profile.samplesSeen = 24;
        store.profile.observations = {"You skip the greeting in chat.", "You sign off with your first name."};
        store.changeTally = {{"cut the greeting", 12}, {"split a long sentence", 4}};
    }
    for (int i = 0; i < words; ++i) store.profile.vocabulary.push_back("term" + std::to_string(i));
    std::ofstream(file) << Memory::encodeStore(store);
    Memory::setFileOverride(file);
}

}  // namespace scrivlet::windows::testing
