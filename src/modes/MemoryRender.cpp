/*
 * Fills the memory store with sample drafts, notes, tone picks and a profile, keeping them in a
 * throw-away JSON file. A TemporaryMemory must be alive before either seeding function runs, since
 * both return 1 when no file override is set. Its destructor deletes the file with its side copies
 * and clears the override.
 */
#include "modes/MemoryRender.h"

#include <cstdio>
#include <filesystem>

#include "core/memory/Memory.h"
#include "core/text/Uuid.h"
#include "platform/Paths.h"

namespace scrivlet::modes::MemoryRender {

const std::vector<std::string>& drafts() {
    static const std::vector<std::string> all = {
        "hey can you push the kelp build to testflight today, the QA pass is blocked on it",
        "kelp crashed on launch again. same stack as friday. can we prioritise it",
        "quick one: is the kelp milestone still friday or has it moved",
        "no worries. i'll take the QA pass myself and organise the rest tomorrow",
        "the kelp build is up. QA can start whenever",
        "moved the milestone to tuesday. QA needs the extra day",
    };
    return all;
}

// Entry i belongs to draft i: seeding reads both lists with one index bounded by the drafts, so
// this list needs at least as many entries.
const std::vector<std::vector<std::string>>& draftNotes() {
    static const std::vector<std::vector<std::string>> all = {
        {"moved the ask up front", "cut the filler"},
        {"moved the ask up front", "fixed the spelling"},
        {"cut the filler"},
        {"moved the ask up front", "cut the filler"},
        {"fixed the spelling"},
        {"moved the ask up front"},
    };
    return all;
}

const Memory::Profile& sampleProfile() {
    static const Memory::Profile profile = [] {
        Memory::Profile p;
        p.voice =
            "write in lower case throughout, including the first word of sentences. use short sentences and keep "
            "drafts brief. omit greetings unless essential. when you rewrite, preserve the terminology the author uses "
            "and their direct, unadorned phrasing.";
        p.vocabulary = {"kelp", "QA"};
        p.preferences = {"keep sentences short", "do not add greetings", "keep it under two sentences when asked"};
        p.samplesSeen = 18;
        return p;
    }();
    return profile;
}

// Only makes up a name and creates nothing; the fresh UUID keeps runs with the same prefix apart.
std::string temporaryFile(std::string_view prefix) {
    return platform::tempDir() + "/" + std::string(prefix) + text::newUuid() + ".json";
}

namespace {

// Sample data goes only into a throw-away file: without one the user's own memory would be the
// one replaced.
bool onTemporaryFile() {
    if (Memory::fileOverride()) return true;
    std::fputs("sample memory not seeded: the memory is not on a temporary file\n", stderr);
    return false;
}

}  // namespace

// The check comes before the forgetting, which would otherwise act on the memory in normal use.
// "fresh" stops there, "written" adds the profile, eight records and six tone picks, and any other
// state gets the first four drafts without notes or profile.
int seed(std::string_view state) {
    if (!onTemporaryFile()) return 1;
    Memory::forget();
    if (state == "fresh") return 0;
    if (state == "written") {
        Memory::seedForReview(sampleProfile());
        for (std::size_t i = 0; i < drafts().size(); ++i)
            Memory::record(drafts()[i], "Slack", "chat", std::nullopt, std::nullopt, 1, draftNotes()[i]);
        for (int i = 0; i < 2; ++i)
            Memory::record("write me a test plan for the kelp build before QA starts", "Claude", "aiPrompt",
                           std::string("textChat"), std::nullopt, 3, {"set the output size", "added success criteria"});
        for (int i = 0; i < 3; ++i) Memory::notePickedTone(2, "Slack");
        for (int i = 0; i < 3; ++i) Memory::notePickedTone(4, "Mail");
        return 0;
    }
    for (std::size_t i = 0; i < 4; ++i) Memory::record(drafts()[i], "Slack", "chat", std::nullopt, std::nullopt, 1, {});
    return 0;
}

// Unlike the full seeding, this does not forget what the store held first.
int seedProfile(const Memory::Profile& profile) {
    if (!onTemporaryFile()) return 1;
    Memory::seedForReview(profile);
    return 0;
}

// File system errors land in error codes instead of being thrown, which matters because a
// destructor calls this. A missing file is no error, and an unreadable directory just skips the
// loop.
void discardTemporaryMemory(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove(path, ec);
    // A save cut short or a store kept aside as unreadable leaves a copy beside the file.
    const fs::path file(path);
    const std::string name = file.filename().string();
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.starts_with(name + ".tmp-") || entry.starts_with(name + ".unreadable-")) {
            // A separate code, because a failed removal stored in the loop's own would end the
            // search before the remaining copies.
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
    Memory::setFileOverride(std::nullopt);
}

TemporaryMemory::TemporaryMemory(std::string_view prefix) : path_(temporaryFile(prefix)) {
    Memory::setFileOverride(path_);
}

// Leaves no override at all rather than an earlier one, so two of these must not overlap.
TemporaryMemory::~TemporaryMemory() { discardTemporaryMemory(path_); }

}  // namespace scrivlet::modes::MemoryRender
