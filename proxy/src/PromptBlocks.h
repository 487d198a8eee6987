#pragma once
// The prompt blocks the service expands: every placeholder "⟦name⟧" in the system blocks of a
// rewrite request is replaced by the text of the file "<name>.md" of the blocks folder
// (proxy/prompts in the checkout, the same folder the program's local expander reads).
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace scrivlet::proxy {

class PromptBlocks {
public:
    PromptBlocks() = default;
    explicit PromptBlocks(std::map<std::string, std::string> blocks) : blocks_(std::move(blocks)) {}

    // Every "<name>.md" file of the folder that is valid UTF-8; an empty table when the folder
    // cannot be listed.
    static PromptBlocks load(const std::string& folder);

    // The text of a block, empty when there is none.
    const std::string& operator[](const std::string& name) const;
    bool contains(const std::string& name) const { return blocks_.count(name) != 0; }
    std::size_t size() const { return blocks_.size(); }

    struct Expansion {
        std::string text;
        std::optional<std::string> unknownBlock;  // set when a placeholder names no block
    };
    // Placeholders with a valid name (ASCII letters, digits and "-") are replaced; inserted
    // texts are not scanned again; bracketed text with another name stays as it is.
    Expansion expand(std::string_view text) const;

private:
    std::map<std::string, std::string> blocks_;
};

// The program's own block folder: LUMENO_PROMPTS_DIR, else the installed one, else the checkout's.
std::string defaultPromptsFolder();

}  // namespace scrivlet::proxy
