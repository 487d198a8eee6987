#pragma once
// Other applications' text fields as the rewrite session reaches them: who is in front, the
// field to rewrite and what surrounds it, where it stands on screen, its current text, the writer
// for one request, the undo, and the pasteboard. The session never touches an application any
// other way, so the core builds and is tested without the desktop; the implementation lives with
// the field readers and write paths.
//
// Every read is bounded in time and yields no value when the field cannot be read. The writer,
// `revert` and `putOnPasteboard` take the process-wide write lock and must not be called on the
// main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/WriteResults.h"
#include "core/foundation/AppProfiles.h"
#include "core/foundation/Models.h"
#include "core/session/ClaudeClient.h"
#include "core/session/StreamingTextWriter.h"

namespace scrivlet {

// A window capture for a request, with its size in pixels.
struct WindowCapture {
    ImageCapture image;
    double width = 0;
    double height = 0;
};

class TextSurface {
public:
    virtual ~TextSurface() = default;

    // --- who is in front ---
    virtual std::optional<std::int32_t> frontmostPid() = 0;
    // The window in front, as the desktop names it; none when that cannot be told (the keys of a
    // run then go by its application alone).
    virtual std::optional<std::uint64_t> frontWindow() { return std::nullopt; }
    // Whether the field still has the keyboard focus in its window. Only the program's own field
    // can tell; another application's is followed no closer than its window (true).
    virtual bool holdsKeyboard(const Composer&) { return true; }
    virtual AppIdentity identity(std::int32_t pid) = 0;
    // This program's own process (the practice field lives there).
    virtual std::int32_t ownPid() = 0;

    // --- the field ---
    virtual std::optional<Composer> locate(std::int32_t pid, const AppProfile& profile) = 0;
    // The role and hint of the focused element, for the field log when no composer was found.
    virtual std::pair<std::string, std::optional<std::string>> focusedDescription(std::int32_t pid) = 0;
    virtual std::optional<Composer> selectionComposer(std::int32_t pid, bool isTerminal) = 0;
    virtual bool exposesSelection(std::int32_t pid) = 0;
    // A terminal's selection read by a tagged copy.
    virtual std::optional<Composer> copyTerminalSelection(std::int32_t pid) = 0;
    // The input box of a full-screen program running in a terminal, only where keys sent to the
    // terminal would reach that box; when a box is on the screen but keys would reach something
    // else, `why` (when given) says what, in words for the user.
    virtual std::optional<Composer> locateTUIComposer(std::int32_t pid, std::string* why = nullptr) = 0;
    // Whether the terminal's screen ends in a program's input box; false when unreadable.
    virtual bool terminalShowsInputBox(std::int32_t pid) = 0;
    // The text of a terminal program's input box as it stands now.
    virtual std::optional<std::string> terminalBoxText(std::int32_t pid) = 0;

    // --- around it ---
    // Context blocks, top-down for mail threads, else from the end.
    virtual std::vector<std::string> conversation(const Composer& composer, std::size_t maxChars, bool topDown) = 0;
    virtual PanelAnchor anchor(const Composer& composer) = 0;
    virtual std::optional<Rect> focusedWindowRect(std::int32_t pid) = 0;
    // Where the written text stands on screen (or, with `outline`, the field's outline).
    virtual std::optional<Rect> textRect(std::string_view text, const Composer& composer, bool outline) = 0;
    virtual std::optional<WindowCapture> captureWindow(std::int32_t pid, const std::optional<Rect>& cropAround) = 0;
    virtual std::vector<TextLink> linksOnPasteboard() = 0;

    // --- its text now, the writer and the undo ---
    virtual std::optional<std::string> currentValue(const Composer& composer) = 0;
    virtual std::shared_ptr<StreamingTextWriter> streamingWriter(const Composer& composer,
                                                                 const std::optional<WriteTarget>& target,
                                                                 std::optional<std::string> mode) = 0;
    // Puts the field back to `original`, and says how that ended.
    virtual TextWriter::Reverted revert(std::string_view original, const Composer& composer,
                                        const std::optional<WriteTarget>& target) = 0;
    // Replaces the pasteboard with plain text (no restore), under the write lock.
    virtual void putOnPasteboard(std::string_view plain) = 0;
};

// The signer as the desktop knows them.
class AccountIdentity {
public:
    virtual ~AccountIdentity() = default;
    // The user's first name; none when unknown.
    virtual std::optional<std::string> firstName() = 0;
};

}  // namespace scrivlet
