/*
 * Builds the system prompt as a string of bracketed block names and, for local use, swaps those
 * names for the text of ".md" files. The building functions only concatenate strings; the disk is
 * touched once a text holding an opening bracket is expanded. That first expansion picks the
 * folder and loads its files into one map behind a mutex, which later expansions share. A failed
 * expansion throws out of expandLocally, while readableTail falls back to the bare placeholders. A
 * block name added to the builders therefore needs a file of the same name in the folder.
 */
#include "core/prompts/PromptBlocks.h"

#include <dirent.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "platform/Paths.h"

#ifndef SCRIVLET_SOURCE_ROOT
#define SCRIVLET_SOURCE_ROOT "."
#endif
#ifndef SCRIVLET_INSTALLED_PROMPTS
#define SCRIVLET_INSTALLED_PROMPTS "../share/scrivlet/prompts"
#endif

namespace scrivlet::Prompts {
namespace {

// Each bracket takes three bytes in UTF-8, so scanning code steps by size() and never by one.
constexpr std::string_view kOpen = "⟦";
constexpr std::string_view kClose = "⟧";

// The one cache of local blocks.
struct LocalBlocks {
    std::mutex lock;
    // The map is const and shared, so a reader can go on using it without the lock, even after a
    // reset.
    std::shared_ptr<const std::map<std::string, std::string>> loaded;  // null until a load succeeds
};

LocalBlocks& localCache() {
    static LocalBlocks cache;
    return cache;
}

std::string readWholeFile(const std::filesystem::path& path) {
    // The block files are part of the checkout, so no size bound applies.
    std::optional<std::string> bytes = platform::readFile(path.string(), std::numeric_limits<std::size_t>::max());
    if (!bytes) throw std::system_error(errno, std::generic_category(), "cannot read " + path.string());
    return std::move(*bytes);
}

std::string folderText(const std::filesystem::path& folder) { return folder.lexically_normal().string(); }

}  // namespace

std::string placeholder(std::string_view name) {
    std::string out(kOpen);
    out += name;
    out += kClose;
    return out;
}

bool isValidBlockName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        // Explicit ASCII ranges keep the test independent of the locale; a byte of a multi-byte
        // character, a space, "_", "." or "/" all fail it.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

BlockError BlockError::missingFiles(std::string path) {
    // Composed before path is moved into the payload below; the other way round the message could
    // lose the path.
    std::string message = "The prompt text is not in this build (it lives in proxy/prompts). "
                          "Direct mode needs a checkout: looked in " +
                          path + ". Set LUMENO_PROMPTS_DIR to the folder if it is elsewhere.";
    return BlockError(Kind::missingFiles, std::move(path), message);
}

BlockError BlockError::unknownBlock(std::string name) {
    std::string message = "Prompt block \"" + name + "\" has no file in proxy/prompts.";
    return BlockError(Kind::unknownBlock, std::move(name), message);
}

std::string systemPrefix() {
    return placeholder("invariants") + "\n\n" + placeholder("standards") + "\n\n" + placeholder("examples");
}

std::optional<std::string> surfaceGuidance(std::optional<SurfaceKind> surface) {
    if (!surface) return std::nullopt;
    switch (*surface) {
        case SurfaceKind::textChat: return std::nullopt;
        case SurfaceKind::imageGen: return placeholder("surface-imageGen");
        case SurfaceKind::videoGen: return placeholder("surface-videoGen");
        case SurfaceKind::search: return placeholder("surface-search");
        case SurfaceKind::grounded: return placeholder("surface-grounded");
        case SurfaceKind::codeBuilder: return placeholder("surface-codeBuilder");
        case SurfaceKind::codingAgent: return placeholder("surface-codingAgent");
        case SurfaceKind::imageOrVideo: return placeholder("surface-imageOrVideo");
    }
    return std::nullopt;
}

std::string email(const std::optional<std::string>& language) {
    // rfind with position 0 tests the start only: "English (UK)" counts as English, while "en" or
    // "British English" gets the other closing.
    bool english = !language || text::lower(*language).rfind("english", 0) == 0;
    // Nothing is put between these placeholders, so any line break between the expanded parts has
    // to come from the block texts.
    return placeholder("email-head") + placeholder("closing-opening") +
           placeholder(english ? "closing-english" : "closing-otherLanguage") + placeholder("email-tail");
}

std::string modeTail(RewriteMode mode, ExpansionStyle style, PromptTarget target, std::optional<SurfaceKind> surface,
                     bool hasScreenshot, const std::optional<std::string>& language) {
    switch (mode) {
        case RewriteMode::chat: return placeholder("chat");
        case RewriteMode::document: return placeholder("document");
        case RewriteMode::generic: return placeholder("generic");
        case RewriteMode::email: return email(language);
        // The only mode that uses style, target, surface and hasScreenshot. Collecting the parts
        // first means an absent one leaves no doubled blank line: faithful, no surface, prose and
        // no screenshot gives just two parts with one blank line between them.
        case RewriteMode::aiPrompt: {
            std::vector<std::string> parts;
            parts.push_back(placeholder(style == ExpansionStyle::engineered ? "aiPromptEngineered" : "aiPromptFaithful"));
            if (auto s = surfaceGuidance(surface)) parts.push_back(*s);
            parts.push_back(placeholder(target == PromptTarget::flagParameterised ? "directive-flags" : "directive-prose"));
            if (hasScreenshot) parts.push_back(placeholder("screenshotGuidance"));
            return textops::join(parts, "\n\n");
        }
    }
    // Reached only when mode holds a value outside the cases above.
    return placeholder("generic");
}

std::string system(RewriteMode mode, ExpansionStyle style, PromptTarget target, bool hasScreenshot) {
    return systemPrefix() + "\n\n" + modeTail(mode, style, target, std::nullopt, hasScreenshot, std::nullopt);
}

std::string readableTail(RewriteMode mode, ExpansionStyle style, PromptTarget target,
                         std::optional<SurfaceKind> surface, bool hasScreenshot,
                         const std::optional<std::string>& language) {
    std::string tail = modeTail(mode, style, target, surface, hasScreenshot, language);
    try {
        return expandLocally(tail);
    } catch (...) {
        // Any failure ends here, a missing folder as well as an unknown block, so the caller still
        // gets a text that shows which blocks were asked for.
        return tail;
    }
}

std::filesystem::path sourceRoot() { return std::filesystem::path(SCRIVLET_SOURCE_ROOT); }

namespace {
const char* promptsVariable() {
    const char* env = std::getenv("LUMENO_PROMPTS_DIR");
    // A variable set to the empty string counts as unset; otherwise it would become an empty path.
    return env && *env ? env : nullptr;
}
}  // namespace

std::optional<std::filesystem::path> installedPromptsDirectory() {
    std::error_code error;
    // The error_code overload turns an unreadable link into "not installed" instead of an
    // exception.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) return std::nullopt;
    const std::filesystem::path folder = executable.parent_path() / SCRIVLET_INSTALLED_PROMPTS;
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
    // With the default setting, /usr/bin/app gives /usr/bin/../share/scrivlet/prompts, which is
    // normalised to /usr/share/scrivlet/prompts.
    return folder.lexically_normal();
}

std::filesystem::path localPromptsDirectory() {
    if (const char* env = promptsVariable()) return std::filesystem::path(env);
    if (auto installed = installedPromptsDirectory()) return *installed;
    return sourceRoot() / "proxy" / "prompts";
}

std::filesystem::path localPromptsDirectory(const std::filesystem::path& checkoutRoot) {
    // The environment variable wins even over a root the caller names.
    if (const char* env = promptsVariable()) return std::filesystem::path(env);
    return checkoutRoot / "proxy" / "prompts";
}

namespace {
std::shared_ptr<const std::map<std::string, std::string>> sharedBlocks() {
    auto& cache = localCache();
    // Held through the whole load, so threads that arrive during the first one wait and then share
    // its result instead of reading the folder again.
    std::lock_guard guard(cache.lock);
    if (cache.loaded) return cache.loaded;

    std::filesystem::path folder = localPromptsDirectory();
    std::vector<std::string> names;
    {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) throw BlockError::missingFiles(folderText(folder));
        while (dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    // Filled locally and published only at the end: an exception halfway leaves the cache null,
    // never partly loaded.
    std::map<std::string, std::string> blocks;
    for (const auto& name : names) {
        // The length test comes first because size() - 3 would wrap for shorter names such as "."
        // and "..".
        if (name.size() < 3 || name.compare(name.size() - 3, 3, ".md") != 0) continue;
        std::string bytes = readWholeFile(folder / name);
        // A file that is not valid UTF-8 is left out, so a placeholder naming it fails later as an
        // unknown block.
        if (!text::isValidUtf8(bytes)) continue;
        blocks[name.substr(0, name.size() - 3)] = std::move(bytes);
    }
    if (blocks.empty()) throw BlockError::missingFiles(folderText(folder));
    cache.loaded = std::make_shared<const std::map<std::string, std::string>>(std::move(blocks));
    return cache.loaded;
}
}  // namespace

// Hands out a copy, so a caller may change its map without touching the cache.
std::map<std::string, std::string> localBlocks() { return *sharedBlocks(); }

void resetLocalBlocksForTesting() {
    auto& cache = localCache();
    std::lock_guard guard(cache.lock);
    cache.loaded.reset();
}

std::string expandLocally(std::string_view input) {
    if (input.find(kOpen) == std::string_view::npos) return std::string(input);
    // This pointer must live as long as the reference below, since a reset may drop the cache's
    // own hold on the map.
    const auto blocksPtr = sharedBlocks();
    const auto& blocks = *blocksPtr;
    std::string out;
    std::size_t pos = 0;
    while (true) {
        std::size_t open = input.find(kOpen, pos);
        if (open == std::string_view::npos) {
            out += input.substr(pos);
            break;
        }
        out += input.substr(pos, open - pos);
        std::size_t nameStart = open + kOpen.size();
        std::size_t close = input.find(kClose, nameStart);
        // An opening bracket with no closing one after it is plain text, and so is everything that
        // follows.
        if (close == std::string_view::npos) {
            out += input.substr(open);
            break;
        }
        std::string_view name = input.substr(nameStart, close - nameStart);
        if (isValidBlockName(name)) {
            auto it = blocks.find(std::string(name));
            if (it == blocks.end()) throw BlockError::unknownBlock(std::string(name));
            out += it->second;
        } else {
            // The name runs to the first closing bracket, so in "⟦a ⟦chat⟧" it is "a ⟦chat", which
            // is not valid; the whole stretch is copied and the inner placeholder is not expanded.
            out += input.substr(open, close + kClose.size() - open);
        }
        pos = close + kClose.size();
    }
    return out;
}

}  // namespace scrivlet::Prompts
