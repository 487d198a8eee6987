#include "backends/x11/AppAliases.h"

#include "core/text/Strings.h"

#include "core/foundation/AppProfiles.h"
#include "backends/x11/DesktopEntries.h"

namespace scrivlet::x11 {

using platform::ClipboardKeys;
constexpr auto kPassesOn = platform::CopyKeyAlone::passesOn;
constexpr auto kUnknown = platform::CopyKeyAlone::unknown;

const std::vector<AppAlias>& appAliases() {
    // Terminals without an identifier of their own are a terminal of the table, so they are
    // treated as terminals.
    static const std::vector<AppAlias> table = {
        {{"claude", "com.anthropic.claude", "claude-desktop"}, "com.anthropic.claudefordesktop", "Claude"},
        {{"chatgpt", "com.openai.chatgpt"}, "com.openai.chat", "ChatGPT"},
        {{"slack", "com.slack.slack"}, "com.tinyspeck.slackmacgap", "Slack"},
        {{"whatsapp", "whatsapp-desktop", "whatsapp-for-linux"}, "net.whatsapp.WhatsApp", "WhatsApp"},
        {{"discord", "com.discordapp.discord"}, "com.hnc.Discord", "Discord"},
        {{"telegram-desktop", "telegramdesktop", "org.telegram.desktop"}, "org.telegram.desktop", "Telegram"},
        {{"notion", "notion-app", "notion-app-enhanced"}, "notion.id", "Notion"},
        {{"obsidian", "md.obsidian"}, "md.obsidian", "Obsidian"},
        {{"teams-for-linux", "microsoft teams - preview"}, "com.microsoft.teams", "Teams"},
        // The mail client of the Linux desktop has a row of its own in the app table (its compose
        // window is mail).
        {{"thunderbird", "org.mozilla.thunderbird", "net.thunderbird.thunderbird", "thunderbird-esr"},
         "org.mozilla.Thunderbird", "Thunderbird"},
        // Mail and chat applications of the Linux desktop, so the first challenges can name them.
        {{"org.gnome.evolution", "evolution"}, "org.gnome.Evolution", "Evolution", ClipboardKeys::standard, true},
        {{"org.gnome.geary", "geary"}, "org.gnome.Geary", "Geary", ClipboardKeys::standard, true},
        {{"signal", "signal-desktop", "org.signal.signal"}, "org.signal.Signal", "Signal", ClipboardKeys::standard, true},
        {{"element", "element-desktop", "im.riot.riot", "io.element.element"}, "im.riot.Element", "Element",
         ClipboardKeys::standard, true},
        {{"firefox", "firefox-esr", "org.mozilla.firefox"}, "org.mozilla.firefox", "Firefox"},
        {{"google-chrome", "google-chrome-stable", "chromium", "chromium-browser", "com.google.chrome"},
         "com.google.Chrome", "Chrome"},
        {{"microsoft-edge", "microsoft-edge-stable"}, "com.microsoft.edgemac", "Edge"},
        {{"brave-browser", "com.brave.browser"}, "com.brave.Browser", "Brave"},
        // Two more browsers whose pages need the web-content switch before the typing pill sees them.
        {{"vivaldi-stable", "vivaldi", "vivaldi-snapshot", "vivaldi-bin", "com.vivaldi.vivaldi"}, "com.vivaldi.Vivaldi",
         "Vivaldi"},
        {{"opera", "opera-stable", "opera-beta", "opera-developer", "com.opera.opera"}, "com.operasoftware.Opera",
         "Opera"},
        // The desktops' settings programs that hold the accessibility switch, which the
        // onboarding guide stands beside.
        {{"gnome-control-center", "systemsettings", "xfce4-accessibility-settings", "mate-at-properties"},
         "com.apple.systempreferences", "the desktop's settings"},
        {{"keepassxc", "org.keepassxc.keepassxc"}, "org.keepassxc.KeePassXC", "KeePassXC"},
        {{"1password"}, "com.1password.1password", "1Password"},
        {{"bitwarden", "com.bitwarden.desktop"}, "com.bitwarden.desktop", "Bitwarden"},
        // Terminals copy and paste with keys of their own: Ctrl+C would interrupt the program
        // running in one. Each family's keys are the ones it binds out of the box. What a family
        // does with its copy key when nothing is selected is written only where it was seen;
        // elsewhere the key waits for a selection.
        {{"alacritty", "org.alacritty"}, "io.alacritty", "Alacritty", ClipboardKeys::shiftedControl, false, kUnknown},
        {{"kitty"}, "net.kovidgoyal.kitty", "kitty", ClipboardKeys::shiftedControl, false, kUnknown},
        {{"org.wezfurlong.wezterm", "wezterm"}, "com.github.wez.wezterm", "WezTerm", ClipboardKeys::shiftedControl, false,
         kUnknown},
        {{"ghostty", "com.mitchellh.ghostty"}, "com.mitchellh.ghostty", "Ghostty", ClipboardKeys::shiftedControl, false,
         kUnknown},
        {{"dev.warp.warp", "warp-terminal"}, "dev.warp.Warp-Stable", "Warp", ClipboardKeys::shiftedControl, false, kUnknown},
        // These swallow the copy key with nothing selected.
        {{"org.gnome.terminal", "gnome-terminal", "gnome-terminal-server", "xfce4-terminal", "lxterminal"},
         "com.apple.Terminal", "Linux terminals on VTE", ClipboardKeys::shiftedControl},
        {{"org.gnome.console", "kgx", "com.gexperts.tilix", "tilix", "mate-terminal"}, "com.apple.Terminal",
         "other terminals on VTE", ClipboardKeys::shiftedControl, false, kUnknown},
        // Konsole copies with its key only what is selected: with nothing selected the key goes on
        // to the shell as ^C. Terminator (its copy bound to copy only a selection) lets the key
        // fall through to its terminal widget the same way.
        {{"org.kde.konsole", "konsole"}, "com.apple.Terminal", "Konsole", ClipboardKeys::shiftedControl, false, kPassesOn},
        {{"terminator"}, "com.apple.Terminal", "Terminator", ClipboardKeys::shiftedControl, false, kPassesOn},
        {{"qterminal", "foot"}, "com.apple.Terminal", "QTerminal, foot", ClipboardKeys::shiftedControl, false, kUnknown},
        // The X terminals of old: selecting copies (into PRIMARY), there is no copy key, and
        // Ctrl+Shift+C types ^C into the shell; Shift+Insert pastes.
        {{"xterm", "uxterm", "rxvt", "urxvt", "rxvt-unicode", "st", "st-256color"}, "com.apple.Terminal",
         "the xterm family", ClipboardKeys::selection},
    };
    return table;
}

namespace {

// The row of the first name that has one, in the names' order of trust.
const AppAlias* rowFor(const std::vector<std::string>& names) {
    for (const auto& raw : names) {
        if (raw.empty()) continue;
        std::string name = text::asciiLower(raw);
        if (name.ends_with(".desktop")) name.resize(name.size() - 8);
        for (const auto& row : appAliases())
            for (auto alias : row.linuxNames)
                if (name == alias) return &row;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> aliasFor(const std::vector<std::string>& names) {
    const AppAlias* row = rowFor(names);
    return row ? std::optional<std::string>(row->identifier) : std::nullopt;
}

ClipboardKeys clipboardKeysFor(const std::vector<std::string>& names, const std::optional<std::string>& identifier) {
    if (const AppAlias* row = rowFor(names)) return row->keys;
    return AppProfiles::isTerminal(identifier) ? ClipboardKeys::none : ClipboardKeys::standard;
}

std::optional<std::string> terminalFamilyFor(const std::vector<std::string>& names,
                                             const std::optional<std::string>& identifier) {
    if (const AppAlias* row = rowFor(names); row && row->keys != ClipboardKeys::standard) return std::string(row->name);
    if (AppProfiles::isTerminal(identifier)) return rowFor(names) ? std::nullopt : std::optional<std::string>("an unknown terminal");
    return std::nullopt;
}

platform::CopyKeyAlone copyKeyAloneFor(const std::vector<std::string>& names) {
    const AppAlias* row = rowFor(names);
    return row ? row->copyKeyAlone : platform::CopyKeyAlone::dropped;
}

const DesktopEntry* installedEntry(const DesktopEntries& index, std::string_view identifier) {
    const std::string id(identifier);
    if (id.empty()) return nullptr;
    if (const DesktopEntry* entry = index.byId(id)) return entry;
    // The app table's name for the identifier, when it has one: rows naming the same application.
    std::string tableName;
    if (auto it = AppProfiles::byBundle().find(id); it != AppProfiles::byBundle().end()) tableName = it->second.name();
    for (const auto& row : appAliases()) {
        bool same = row.identifier == identifier;
        if (!same && !tableName.empty()) {
            auto it = AppProfiles::byBundle().find(row.identifier);
            same = row.name == tableName || (it != AppProfiles::byBundle().end() && it->second.name() == tableName);
        }
        if (!same) continue;
        for (auto alias : row.linuxNames)
            if (const DesktopEntry* entry = index.byWMClass(std::string(alias))) return entry;
    }
    return nullptr;
}

}  // namespace scrivlet::x11
