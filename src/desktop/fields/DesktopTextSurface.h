#pragma once
// The desktop's text fields as the rewrite session reaches them: the one implementation of the
// session's TextSurface and AccountIdentity, over the field readers, the write paths and the
// platform layer. The practice field is reached only through platform::PracticeField, on the main
// thread, and nothing else of this program is read through accessibility.
#include <memory>
#include <string_view>

#include "core/session/TextSurface.h"
#include "desktop/fields/ComposerLocator.h"

namespace scrivlet {

class DesktopTextSurface final : public TextSurface, public AccountIdentity {
public:
    DesktopTextSurface() : locator_(true) {}

    // Empties the located composers (another application became active).
    void forgetComposers() { locator_.forgetCache(); }

    std::optional<std::int32_t> frontmostPid() override;
    std::optional<std::uint64_t> frontWindow() override;
    bool holdsKeyboard(const Composer& composer) override;
    AppIdentity identity(std::int32_t pid) override;
    std::int32_t ownPid() override;
    std::optional<Composer> locate(std::int32_t pid, const AppProfile& profile) override;
    std::pair<std::string, std::optional<std::string>> focusedDescription(std::int32_t pid) override;
    std::optional<Composer> selectionComposer(std::int32_t pid, bool isTerminal) override;
    bool exposesSelection(std::int32_t pid) override;
    std::optional<Composer> copyTerminalSelection(std::int32_t pid) override;
    std::optional<Composer> locateTUIComposer(std::int32_t pid, std::string* why = nullptr) override;
    bool terminalShowsInputBox(std::int32_t pid) override;
    std::optional<std::string> terminalBoxText(std::int32_t pid) override;
    std::vector<std::string> conversation(const Composer& composer, std::size_t maxChars, bool topDown) override;
    PanelAnchor anchor(const Composer& composer) override;
    std::optional<Rect> focusedWindowRect(std::int32_t pid) override;
    std::optional<Rect> textRect(std::string_view text, const Composer& composer, bool outline) override;
    std::optional<WindowCapture> captureWindow(std::int32_t pid, const std::optional<Rect>& cropAround) override;
    std::vector<TextLink> linksOnPasteboard() override;
    std::optional<std::string> currentValue(const Composer& composer) override;
    std::shared_ptr<StreamingTextWriter> streamingWriter(const Composer& composer, const std::optional<WriteTarget>& target,
                                                         std::optional<std::string> mode) override;
    TextWriter::Reverted revert(std::string_view original, const Composer& composer, const std::optional<WriteTarget>& target) override;
    void putOnPasteboard(std::string_view plain) override;

    std::optional<std::string> firstName() override;

private:
    // Whether the composer's element belongs to this program (its practice field, read on the
    // main thread).
    bool ownsElement(const Composer& composer);

    ComposerLocator locator_;
};

// The application's name as shown: "?" without one, and no zero-width or direction marks.
std::string shownAppName(const std::optional<std::string>& name);
// The first name in a full user name: its first word when that has 2 to 20 characters, each a
// letter, "-" or "'"; none otherwise.
std::optional<std::string> firstNameOf(std::string_view fullName);

}  // namespace scrivlet
