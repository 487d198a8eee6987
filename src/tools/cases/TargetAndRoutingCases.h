#pragma once
// A write against a stale target, the stream-safe prefix, the surfaces model routing is tried on,
// the SHA-256 vectors, the wording of learned notes and the word-list language guess. Plain data
// shared by the guard suite and the tests of the writer, trailer, settings, fingerprint, memory
// and language guess.
#include <optional>
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"

namespace scrivlet::cases {

// A write and a revert aimed at an application no longer in front: the composer's draft, the
// rewrite that must never reach it and the text the revert would put back.
inline constexpr std::string_view kStaleTargetDraft = "original text";
inline constexpr std::string_view kStaleTargetRewrite = "REWRITE THAT MUST NOT BE TYPED";
inline constexpr std::string_view kStaleTargetRevert = "restore me";

inline constexpr std::string_view kStreamedBody = "The rewrite.";
inline constexpr std::string_view kAngleText = "a < b and c << d";

// Surfaces in the order they are routed, each marked creative or not.
struct RoutedSurface {
    SurfaceKind surface;
    bool creative;
};

inline const std::vector<RoutedSurface> kRoutedSurfaces = {
    {SurfaceKind::videoGen, true},     {SurfaceKind::imageGen, true}, {SurfaceKind::textChat, false},
    {SurfaceKind::search, false},      {SurfaceKind::codeBuilder, false}, {SurfaceKind::codingAgent, false},
    {SurfaceKind::grounded, false},
};

struct DigestRow {
    std::string_view name;
    std::string_view input, hex;
};

// The one-block and two-block test vectors of FIPS 180-2.
inline const std::vector<DigestRow> kDigestRows = {
    {"SHA-256 of \"abc\"", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"SHA-256 of 56 bytes (two blocks)", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
};

// A learned note and its wording for the user; the check is named by the wording.
struct NoteWordingRow {
    std::string_view note, wording;
};

inline const std::vector<NoteWordingRow> kNoteWordingRows = {
    {"write in lower case", "You write in lower case"},
    {"Your sentences are short and punchy.", "Your sentences are short and punchy."},
    {"You never use emoji.", "You never use emoji."},
    {"your greeting is always hi", "your greeting is always hi"},
    {"Short paragraphs, one idea each.", "Short paragraphs, one idea each."},
};

// A draft and the language guessed for it; none for the drafts too unclear to tell.
struct GuessRow {
    std::string_view draft;
    std::optional<std::string_view> language;
};

inline const std::vector<GuessRow> kGuessRows = {
    {"faz o deploy do build para staging amanha", "Portuguese"},
    {"podes rever o PR antes do standup", "Portuguese"},
    {"escreve um email para o cliente a dizer que o projeto atrasa", "Portuguese"},
    {"can you review the PR before standup", "English"},
    {"merci pour le rapport, je regarde demain", "French"},
    {"danke, ich schaue es mir morgen an", "German"},
    {"ok", std::nullopt},
    {"deploy staging PR", std::nullopt},
    {"lgtm \U0001F44D", std::nullopt},
};

}  // namespace scrivlet::cases
