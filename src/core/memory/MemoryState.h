#pragma once
// The memory's shared state as its operations see it; internal to the memory module. Everything
// here except post() and distinctSorted() is called with lock() held.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/memory/Memory.h"

namespace scrivlet::Memory::detail {

// The cached store, read from the file first when needed.
Store& store();
// Writes the whole store to the file atomically. False when nothing was written: the file could
// not be read earlier in this process (it is never saved over), could not be kept aside, or the
// write failed. Callers keep their change in the cached store either way. With
// `replaceUnreadable` (the store now holds what the file held, taken from the account), a file
// that could not be read is kept aside too and the new one written beside it.
bool save(bool replaceUnreadable = false);
// The same, deferred: marks the store changed and asks for one save within kJournalSaveDelay, on
// the saves' own thread (a run of changes costs one write). Any save meanwhile takes it with it.
void saveSoon();
// True while this process has not read or decoded the file and has not taken its contents back
// from the account: the store holds none of what was learnt before.
bool fileLost();

EntryId newEntryId();
// The entry with this id, or nullptr when it has left the journal.
Signal* entry(EntryId id);

// Bumped whenever what the memory holds stops belonging to what an answer in flight was built
// from: forgetting, adopting another owner's copy, pointing the memory at another file.
std::uint64_t generation();
void bumpGeneration();
// A distillation is being sent; keeps two from running at once.
bool& distilling();

// Replaces the cached store with an empty one and rewrites the file, removing every copy of it
// kept aside; false when something of it may remain on disk.
bool eraseFiles();

// The words in ascending order, each once (the form the removed words are kept in).
std::vector<std::string> distinctSorted(std::vector<std::string> words);

// Posts on the default notification center; call after releasing the lock.
void post(const char* name);
void log(std::string_view message);  // "memory: " is the caller's

}  // namespace scrivlet::Memory::detail
