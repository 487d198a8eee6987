#pragma once
// The system prompt of a rewrite as named block placeholders. A placeholder is a
// block name between "⟦" (U+27E6) and "⟧" (U+27E7); the hosted service replaces each by its text.
// This file fixes which blocks a rewrite asks for, in which order, and expands placeholders
// locally from a folder of block files ("proxy/prompts" of the checkout) for the developer tools.
//
// Everything here is pure except expandLocally (and readableTail through it), which reads the
// block folder once per process under a lock.
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/foundation/Enums.h"

namespace scrivlet::Prompts {

// "⟦" + name + "⟧".
std::string placeholder(std::string_view name);
// A valid block name: one or more ASCII letters, digits and "-".
bool isValidBlockName(std::string_view name);

// The placeholder that opens the writing memory's learned-profile block. The memory
// module writes it; the local expander expands it from "memory-header.md" like any other.
inline constexpr std::string_view kMemoryHeader = "⟦memory-header⟧";

// Why a local expansion failed. what() is the user-facing description (errorDescription).
class BlockError : public std::runtime_error {
public:
    enum class Kind { missingFiles, unknownBlock };

    // The block folder could not be listed or holds no readable block file; payload: its path.
    static BlockError missingFiles(std::string path);
    // A placeholder names a block for which the folder has no file; payload: the block name.
    static BlockError unknownBlock(std::string name);

    Kind kind() const { return kind_; }
    const std::string& payload() const { return payload_; }
    std::string errorDescription() const { return what(); }

private:
    BlockError(Kind kind, std::string payload, const std::string& message)
        : std::runtime_error(message), kind_(kind), payload_(std::move(payload)) {}
    Kind kind_;
    std::string payload_;
};

// "⟦invariants⟧\n\n⟦standards⟧\n\n⟦examples⟧": the same for every request.
std::string systemPrefix();

// The mode tail: the blocks a rewrite asks for after the prefix, for its mode, expansion style,
// prompt target, AI surface, window capture and language.
std::string modeTail(RewriteMode mode, ExpansionStyle style, PromptTarget target, std::optional<SurfaceKind> surface,
                     bool hasScreenshot, const std::optional<std::string>& language);

// The email tail: "⟦email-head⟧", the closing pair, "⟦email-tail⟧" run together; the English pair
// when the language is absent or its lower-cased form starts with "english".
std::string email(const std::optional<std::string>& language);

// The surface placeholder of an AI surface; none for textChat and for no surface.
std::optional<std::string> surfaceGuidance(std::optional<SurfaceKind> surface);

// The whole system prompt: the prefix, a blank line and the mode tail computed with no surface
// and no language (an email always gets the English closings).
std::string system(RewriteMode mode, ExpansionStyle style, PromptTarget target, bool hasScreenshot);

// The mode tail expanded locally; the unexpanded tail when the expansion fails.
std::string readableTail(RewriteMode mode, ExpansionStyle style, PromptTarget target,
                         std::optional<SurfaceKind> surface, bool hasScreenshot,
                         const std::optional<std::string>& language);

// The text with every placeholder replaced by its block text from the block folder. A text
// without "⟦" comes back unchanged and nothing is read. Bracketed text whose name is not a valid
// block name stays as typed; block texts are not scanned again. Throws BlockError, or the
// std::system_error of a block file that cannot be read.
std::string expandLocally(std::string_view text);

// The checkout root this library was built from (the compile definition SCRIVLET_SOURCE_ROOT).
std::filesystem::path sourceRoot();

// The block folder: $LUMENO_PROMPTS_DIR when it is set and not empty, else the installed folder
// beside an installed executable, else "proxy/prompts" under the checkout root. (The root is
// passed in at build time rather than derived from a source file's path, since the sources sit at
// different depths.) With a root given, the installed folder is not looked for.
std::filesystem::path localPromptsDirectory();
std::filesystem::path localPromptsDirectory(const std::filesystem::path& checkoutRoot);
// "share/scrivlet/prompts" of the prefix the running executable was installed into, when that
// folder exists; none for a program run from its build folder.
std::optional<std::filesystem::path> installedPromptsDirectory();

// Every block of the folder, name to text, loaded once per process (a failed load is tried again
// at the next call). Throws like expandLocally.
std::map<std::string, std::string> localBlocks();

// Tests only: forget the loaded blocks so that the next expansion reads the folder again.
void resetLocalBlocksForTesting();

}  // namespace scrivlet::Prompts
