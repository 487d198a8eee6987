#include "platform/x11/AppAliases.h"

#include "core/text/Strings.h"

namespace scrivlet::x11 {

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
        {{"firefox", "firefox-esr", "org.mozilla.firefox"}, "org.mozilla.firefox", "Firefox"},
        {{"google-chrome", "google-chrome-stable", "chromium", "chromium-browser", "com.google.chrome"},
         "com.google.Chrome", "Chrome"},
        {{"microsoft-edge", "microsoft-edge-stable"}, "com.microsoft.edgemac", "Edge"},
        {{"brave-browser", "com.brave.browser"}, "com.brave.Browser", "Brave"},
        {{"keepassxc", "org.keepassxc.keepassxc"}, "org.keepassxc.KeePassXC", "KeePassXC"},
        {{"1password"}, "com.1password.1password", "1Password"},
        {{"bitwarden", "com.bitwarden.desktop"}, "com.bitwarden.desktop", "Bitwarden"},
        {{"alacritty", "org.alacritty"}, "io.alacritty", "Alacritty"},
        {{"kitty"}, "net.kovidgoyal.kitty", "kitty"},
        {{"org.wezfurlong.wezterm", "wezterm"}, "com.github.wez.wezterm", "WezTerm"},
        {{"ghostty", "com.mitchellh.ghostty"}, "com.mitchellh.ghostty", "Ghostty"},
        {{"dev.warp.warp", "warp-terminal"}, "dev.warp.Warp-Stable", "Warp"},
        {{"org.gnome.terminal", "gnome-terminal", "gnome-terminal-server", "org.gnome.console", "kgx",
          "org.kde.konsole", "konsole", "xterm", "uxterm", "xfce4-terminal", "com.gexperts.tilix", "tilix",
          "terminator", "mate-terminal", "lxterminal", "qterminal", "urxvt", "rxvt", "st", "foot"},
         "com.apple.Terminal", "Linux terminals"},
    };
    return table;
}

std::optional<std::string> aliasFor(const std::vector<std::string>& names) {
    for (const auto& raw : names) {
        if (raw.empty()) continue;
        std::string name = text::asciiLower(raw);
        if (name.ends_with(".desktop")) name.resize(name.size() - 8);
        for (const auto& row : appAliases())
            for (auto alias : row.linuxNames)
                if (name == alias) return std::string(row.identifier);
    }
    return std::nullopt;
}

}  // namespace scrivlet::x11
