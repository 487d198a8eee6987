#pragma once
// Which application of the program's app table a Linux application is: one row per application,
// found by its desktop-file id, WM_CLASS, GTK application id or KDE desktop-file name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Workspace.h"

namespace scrivlet::x11 {

struct AppAlias {
    std::vector<std::string_view> linuxNames;  // compared without case
    std::string_view identifier;               // the app table's identifier
    std::string_view name;                     // for the reader of this table
    // How the application copies and pastes by key: a terminal's row says what its own keys are.
    platform::ClipboardKeys keys = platform::ClipboardKeys::standard;
    // A Linux application the app table has no row for: its identifier is its usual desktop-file id.
    bool ownIdentifier = false;
    // What a terminal does with its copy key when nothing is selected.
    platform::CopyKeyAlone copyKeyAlone = platform::CopyKeyAlone::dropped;
};

const std::vector<AppAlias>& appAliases();

class DesktopEntries;
struct DesktopEntry;

// The desktop entry of the installed application an identifier reaches: the entry of that id,
// else one found through a row of the table whose identifier is this one or whose application the
// app table names as it names this one ("org.telegram.desktop" for "ru.keepcoder.Telegram").
// The family of terminals the application with these names (as aliasFor takes them) and this
// identifier belongs to: its row's name; "an unknown terminal" for a terminal without a row; none
// for an application that is no terminal.
std::optional<std::string> terminalFamilyFor(const std::vector<std::string>& names,
                                             const std::optional<std::string>& identifier);

const DesktopEntry* installedEntry(const DesktopEntries& index, std::string_view identifier);

// The identifier for any of the names an application goes by (in order of trust: desktop-file id,
// GTK application id, KDE desktop file, WM_CLASS class, WM_CLASS instance), or absent.
std::optional<std::string> aliasFor(const std::vector<std::string>& names);

// How the application with these names (as aliasFor takes them) and this identifier takes the
// copy and paste keys: its row's keys; a terminal without a row of its own takes none.
platform::ClipboardKeys clipboardKeysFor(const std::vector<std::string>& names,
                                         const std::optional<std::string>& identifier);
// What the application with these names does with its copy key when nothing is selected; a
// terminal without a row is not sent the key at all (its keys are none).
platform::CopyKeyAlone copyKeyAloneFor(const std::vector<std::string>& names);

}  // namespace scrivlet::x11
