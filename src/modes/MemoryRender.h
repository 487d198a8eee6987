#pragma once
// The sample writing memory every render that shows learnt data is posed with: a fixed history
// written through the memory's own operations, in one of three states, always into a throw-away
// file in the temporary directory, never into the user's memory.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/memory/MemoryStore.h"

namespace scrivlet::modes::MemoryRender {

// The six chat drafts, the notes that go with each in the "written" state, and the sample profile.
const std::vector<std::string>& drafts();
const std::vector<std::vector<std::string>>& draftNotes();
const Memory::Profile& sampleProfile();

// A new file name in the temporary directory: prefix + a new UUID + ".json".
std::string temporaryFile(std::string_view prefix);

// Replaces what the memory holds with the sample for the state: "fresh" (empty), "written" (eight
// drafts, tallied notes, two locked tones, the sample profile) and any other ("counted": drafts 1
// to 4 with no notes). Seeds only a memory that points at an override file: without one it writes
// one line to standard error and answers 1, having changed nothing. Answers 0 otherwise. The
// caller switches learning on first: with it off the records are refused.
int seed(std::string_view state);

// Stores the profile as learnt, under the same rule as `seed`: only into an override file,
// else one line on standard error and 1.
int seedProfile(const Memory::Profile& profile);

// Removes the temporary memory file (and any copy the memory left beside it) and points the
// memory back at its normal file. A file that was never written is no fault.
void discardTemporaryMemory(const std::string& path);

// The memory on a temporary file for one scope: set on construction, discarded on destruction,
// whatever path the render takes.
class TemporaryMemory {
public:
    explicit TemporaryMemory(std::string_view prefix);
    ~TemporaryMemory();
    TemporaryMemory(const TemporaryMemory&) = delete;
    TemporaryMemory& operator=(const TemporaryMemory&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace scrivlet::modes::MemoryRender
