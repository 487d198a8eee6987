/*
 * Loads a folder of text blocks into a table and puts them in place of bracketed names in a single
 * pass from left to right. load() passes over a file it can't use and goes on with the rest,
 * whereas expand() stops at the first well-formed name that the table lacks.
 */
#include "PromptBlocks.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/prompts/PromptBlocks.h"

namespace scrivlet::proxy {
namespace {

constexpr std::string_view kOpen = "\u27E6";
constexpr std::string_view kClose = "\u27E7";
constexpr std::uintmax_t kMaxBlockFile = 1u << 20;

bool validName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The first byte gives the sequence's length: 0xE2 shifted right by 4 is 0xE, so 3 bytes,
        // and the next two must have the form 10xxxxxx. A stray continuation byte gives 0 and
        // fails.
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

}  // namespace

PromptBlocks PromptBlocks::load(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> blocks;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // "intro.md" is stored as "intro"; the length test leaves out a file called just ".md",
        // whose name would be empty.
        if (name.size() <= 3 || !name.ends_with(".md") || !it->is_regular_file(ec)) continue;
        if (it->file_size(ec) > kMaxBlockFile || ec) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in.good() && !in.eof()) continue;
        std::string content = text.str();
        if (!validUtf8(content)) continue;
        blocks[name.substr(0, name.size() - 3)] = std::move(content);
    }
    return PromptBlocks(std::move(blocks));
}

const std::string& PromptBlocks::operator[](const std::string& name) const {
    // Static, so the reference returned for a missing name stays valid after the call.
    static const std::string none;
    const auto it = blocks_.find(name);
    return it == blocks_.end() ? none : it->second;
}

PromptBlocks::Expansion PromptBlocks::expand(std::string_view text) const {
    Expansion out;
    std::size_t at = 0;
    while (true) {
        const auto open = text.find(kOpen, at);
        if (open == std::string_view::npos) {
            out.text.append(text.substr(at));
            break;
        }
        out.text.append(text.substr(at, open - at));
        const auto nameStart = open + kOpen.size();
        const auto close = text.find(kClose, nameStart);
        // An opening bracket that is never closed is plain text, kept with everything after it.
        if (close == std::string_view::npos) {
            out.text.append(text.substr(open));
            break;
        }
        const std::string name(text.substr(nameStart, close - nameStart));
        if (validName(name)) {
            const auto it = blocks_.find(name);
            if (it == blocks_.end()) {
                // The text then holds only what came before this placeholder, so check
                // unknownBlock before using it.
                out.unknownBlock = name;
                return out;
            }
            out.text += it->second;
        } else {
            // The name runs to the first closing bracket, so "⟦a ⟦b⟧" has the name "a ⟦b", which
            // is invalid, and the whole run is copied, inner placeholder included.
            out.text.append(text.substr(open, close + kClose.size() - open));
        }
        at = close + kClose.size();
    }
    return out;
}

std::string defaultPromptsFolder() { return Prompts::localPromptsDirectory().string(); }

}  // namespace scrivlet::proxy
