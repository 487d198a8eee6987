/*
 * Sets up a small desktop with two applications for the guard suite and builds prompts from
 * made-up composers. While an Environment lives, the platform's current desktop is the fixture,
 * and a file-wide pointer lets checks reach it without being handed the object. The prompt
 * builders fill a composer and a profile by hand and pass them to the same function that composes
 * user messages.
 */
#include "tools/GuardFixture.h"

#include "core/foundation/AppProfiles.h"
#include "core/foundation/GenerativeMode.h"
#include "core/foundation/RewriteContext.h"
#include "core/prompts/UserMessage.h"
#include "desktop/fields/AX.h"
#include "platform/Defaults.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

namespace scrivlet::GuardFixture {

namespace {
// Does not own the desktop. There is a single slot, so it follows one living Environment at a
// time.
platform::fixture::FixtureDesktop* gDesktop = nullptr;
}  // namespace

// The desktop takes its clock from environment_, which must therefore stay declared before it:
// members are built in the order of declaration, whatever the order written here.
Environment::Environment()
    : desktop_(environment_.clockPtr()), store_(std::make_shared<platform::MemoryDefaultsStore>()) {
    desktop_.addApp({.pid = kFrontmostPid, .bundleID = "com.apple.Terminal", .name = "Terminal"});
    desktop_.addApp({.pid = kOtherPid, .bundleID = "com.apple.mail", .name = "Mail"});
    // Applications and front are set before install(), so the desktop is complete from the moment
    // others can see it.
    desktop_.setFrontmost(kFrontmostPid);
    desktop_.install();
    gDesktop = &desktop_;
}

// The pointer is cleared first, so it never leads to a desktop that is uninstalled or gone. The
// members then go in reverse order, the desktop before the environment whose clock it uses.
Environment::~Environment() {
    gDesktop = nullptr;
    desktop_.uninstall();
}

platform::fixture::FixtureDesktop* currentDesktop() { return gDesktop; }

std::optional<std::string> pastedText() {
    return platform::Pasteboard::current()->string(platform::PasteboardType::plainText);
}

std::string message(RewriteMode mode, std::string_view draft, const std::vector<std::string>& context) {
    // The composer names this process's own application element, which nothing here queries.
    const auto own = AX::application(platform::Workspace::current()->ownPid());
    Composer composer(std::make_shared<AXRef>(own), "AXTextArea", std::nullopt);
    // Only the draft is filled in; the full value keeps its default, unlike in replyPrompt.
    composer.draft = std::string(draft);
    const AppProfile profile("test", "Test", mode, PromptTarget::conversational, std::nullopt, false, false, {}, {},
                             false, false);
    return Prompts::userMessage(RewriteContext{.profile = profile,
                                               .composer = std::move(composer),
                                               .conversation = context,
                                               .mode = mode,
                                               .language = "English",
                                               .signerFirstName = "Bruno"});
}

std::string replyPrompt(const std::optional<std::string>& correspondent, const std::optional<std::string>& signer) {
    Composer composer(std::make_shared<FakeRef>(), "AXTextArea", std::nullopt);
    composer.draft = "let's do tuesday my time";
    // Full value and draft are the same text, as in a field that holds nothing but the user's own
    // words. The quoted message reaches the prompt through the conversation instead.
    composer.originalFullValue = composer.draft;
    composer.correspondent = correspondent;
    const AppProfile profile("com.apple.mail", "Mail", RewriteMode::email, PromptTarget::unknown, std::nullopt, false,
                             false, {}, {}, false, false);
    return Prompts::userMessage(RewriteContext{.profile = profile,
                                               .composer = std::move(composer),
                                               .conversation = {"On 18 Sep 2026, Marcus wrote:\nDoes that work?"},
                                               .windowTitle = "Mail",
                                               .mode = RewriteMode::email,
                                               .signerFirstName = signer});
}

std::optional<SurfaceKind> medium(std::string_view text, std::optional<SurfaceKind> screen) {
    // The surface starts as imageOrVideo, and the screen's answer is handed over as a function,
    // for resolve to call when it wants it. It captures the value by copy.
    return GenerativeMode::resolve(SurfaceKind::imageOrVideo, text, {}, false, [screen] { return screen; });
}

}  // namespace scrivlet::GuardFixture
