/*
 * Turns each combination of mode settings into a key and a raw mode tail, pairs every tail with
 * one shared prefix, and saves the lot as a single JSON object. Control runs from run() to
 * document() to variants(), and data comes back the same way. The output path is touched only
 * after the complete text exists in memory, so a block that fails to expand ends the run before
 * any write.
 */
#include "tools/PromptMatrix.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/foundation/Enums.h"
#include "core/prompts/PromptBlocks.h"
#include "platform/Paths.h"
#include "tools/CheckPrinter.h"

namespace scrivlet::PromptMatrix {
namespace {

constexpr const char* kFlag = "--dump-prompt-matrix";

// The languages an email tail is built for: none, two English spellings and two others.
const std::vector<std::optional<std::string>>& emailLanguages() {
    // The missing language becomes the key "email/nil"; the others go into the key exactly as
    // spelled here, so changing a spelling renames a variant.
    static const std::vector<std::optional<std::string>> languages = {std::nullopt, "English", "German", "Portuguese",
                                                                      "english (US)"};
    return languages;
}

using S = SurfaceKind;
constexpr PromptTarget kTargets[] = {PromptTarget::flagParameterised, PromptTarget::conversational,
                                     PromptTarget::unknown};
// No surface, then every kind of AI surface.
constexpr std::optional<SurfaceKind> kSurfaces[] = {std::nullopt,   S::textChat,    S::imageGen,
                                                    S::videoGen,    S::search,      S::grounded,
                                                    S::codeBuilder, S::codingAgent, S::imageOrVideo};

}  // namespace

// Each style gives 3 targets x 9 surfaces x 2 screenshot values = 54 entries. Two styles make 108,
// and 5 emails and 3 fixed modes bring the total to 116. Adding a case to any list changes that
// number.
std::vector<std::pair<std::string, std::string>> variants() {
    std::vector<std::pair<std::string, std::string>> out;
    for (ExpansionStyle style : allCases<ExpansionStyle>()) {
        for (PromptTarget target : kTargets) {
            for (const auto& surface : kSurfaces) {
                for (bool screenshot : {false, true}) {
                    std::string key = "aiPrompt/" + std::string(rawValue(style)) + "/" + std::string(name(target)) +
                                      "/" + (surface ? std::string(name(*surface)) : std::string("none")) + "/" +
                                      (screenshot ? "true" : "false");
                    out.emplace_back(std::move(key), Prompts::modeTail(RewriteMode::aiPrompt, style, target, surface,
                                                                       screenshot, std::nullopt));
                }
            }
        }
    }
    for (const auto& language : emailLanguages())
        out.emplace_back("email/" + language.value_or("nil"),
                         Prompts::modeTail(RewriteMode::email, ExpansionStyle::engineered, PromptTarget::unknown,
                                           std::nullopt, false, language));
    for (auto [mode, key] : {std::pair{RewriteMode::chat, "chat"}, std::pair{RewriteMode::document, "document"},
                             std::pair{RewriteMode::generic, "generic"}})
        out.emplace_back(key, Prompts::modeTail(mode, ExpansionStyle::engineered, PromptTarget::unknown, std::nullopt,
                                                false, std::nullopt));
    return out;
}

std::string document() {
    // The prefix does not depend on the variant, so it is built and expanded once, outside the
    // loop.
    const std::string rawPrefix = Prompts::systemPrefix();
    const std::string prefix = Prompts::expandLocally(rawPrefix);
    nlohmann::json matrix = nlohmann::json::object();
    for (const auto& [key, rawTail] : variants()) {
        // Assigning by key means a repeated key would replace the earlier entry, so variants() has
        // to keep its keys distinct.
        matrix[key] = {{"rawPrefix", rawPrefix},
                       {"rawTail", rawTail},
                       {"prefix", prefix},
                       {"tail", Prompts::expandLocally(rawTail)}};
    }
    // No indentation, UTF-8 left unescaped, and malformed UTF-8 replaced instead of throwing.
    const std::string compact = matrix.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Readers of the earlier files expect "\/"; in the compact form a "/" can only stand inside a
    // string, so every one of them is escaped.
    std::string out;
    out.reserve(compact.size() + compact.size() / 16);
    for (char c : compact) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

int run(const CommandLine::Args& args) {
    const auto path = CommandLine::valueAfter(args, kFlag);
    if (!path) {
        tools::printLine("usage: --dump-prompt-matrix <out.json>");
        return 2;
    }
    std::string json;
    try {
        json = document();
    } catch (const std::exception& e) {
        tools::printLine(std::string("\u2717 ") + e.what());
        return 1;
    }
    if (!platform::writeFileAtomically(*path, json, 0644)) {
        // Saved before the message is built, since the string work may change errno.
        const int error = errno;
        tools::printLine("\u2717 could not write " + *path + ": " + std::strerror(error));
        return 1;
    }
    // Builds the variants again just to count them.
    tools::printLine(std::to_string(variants().size()) + " prompts written to " + *path);
    return 0;
}

}  // namespace scrivlet::PromptMatrix
