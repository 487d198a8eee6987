#pragma once
// The installed applications as the XDG data folders list them (their desktop entries): one index
// for identity, localized names and icons. Built once, on first use; safe from any thread.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace scrivlet::x11 {

struct DesktopEntry {
    std::string id;                            // "org.gnome.Terminal" for org.gnome.Terminal.desktop
    std::string name;                          // Name
    std::map<std::string, std::string> names;  // Name[locale]
    std::string icon;                          // Icon: an absolute path or a theme name
    std::string startupWMClass;
    bool noDisplay = false;
    std::string path;  // the file itself
};

class DesktopEntries {
public:
    // The index of the XDG data folders ($XDG_DATA_HOME, then $XDG_DATA_DIRS), first entry of an
    // id winning.
    static const DesktopEntries& system();
    // An index of the given folders (each one's "applications" sub-folder), for tests.
    explicit DesktopEntries(const std::vector<std::string>& dataDirs);

    const DesktopEntry* byId(const std::string& id) const;
    // By id, StartupWMClass, or id's last dotted part, compared without case.
    const DesktopEntry* byWMClass(const std::string& wmClass) const;
    // By Name or a translation of it, exactly.
    const DesktopEntry* byName(const std::string& name) const;
    // The localized Name for the user's language (LC_MESSAGES / LANG), else Name.
    static std::string localizedName(const DesktopEntry& entry);
    // The folders searched for icons: each data folder's icons/hicolor.
    const std::vector<std::string>& dataDirs() const { return dataDirs_; }

private:
    std::vector<DesktopEntry> entries_;
    std::vector<std::string> dataDirs_;
};

// The XDG data folders in order of precedence.
std::vector<std::string> xdgDataDirs();

}  // namespace scrivlet::x11
