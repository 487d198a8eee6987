#pragma once
// The guard suite's own world: a fixture desktop with its clock and main queue and a fresh
// in-memory settings store, so no check reaches the user's settings, clipboard or another
// application; and the composers and prompts the checks build without reading any field.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"
#include "core/foundation/Models.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::GuardFixture {

// An element reference with no element behind it, for composers that no check reads or writes.
class FakeRef final : public ElementRef {};

// The desktop's applications: a terminal in front, as when the suite is run by hand, and one other
// regular application beside it, the target a stale write must refuse.
inline constexpr std::int32_t kFrontmostPid = 100;
inline constexpr std::int32_t kOtherPid = 101;

// For as long as it lives: the fixture's clock, queue and desktop, and a fresh memory store as the
// settings. The suite makes one before its first check.
class Environment {
public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    platform::fixture::FixtureDesktop& desktop() { return desktop_; }

private:
    platform::fixture::FixtureEnvironment environment_;
    platform::fixture::FixtureDesktop desktop_;
    platform::fixture::ScopedDefaultsStore store_;
};

// The desktop of the environment that lives now; none outside one.
platform::fixture::FixtureDesktop* currentDesktop();

// The plain text on the installed pasteboard, none when it holds none.
std::optional<std::string> pastedText();

// The tagged user message for a draft in a plain test text area of an app in the given mode:
// neutral register, English, the signer Bruno, the lines as the conversation.
std::string message(RewriteMode mode, std::string_view draft, const std::vector<std::string>& context = {});

// The tagged user message for a fixed reply in Mail to Marcus's "Does that work?".
std::string replyPrompt(const std::optional<std::string>& correspondent, const std::optional<std::string>& signer);

// The surface resolved for a draft in an app that makes images or videos, with `screen` as what the
// screen shows.
std::optional<SurfaceKind> medium(std::string_view text, std::optional<SurfaceKind> screen);

}  // namespace scrivlet::GuardFixture
