/*
 * Builds an index of the installed applications' desktop entries and looks them up by id, window
 * class or name. The constructor walks the data folders in the order given, and the first folder
 * to hold an id decides it, so xdgDataDirs puts the user's folder before the system ones. Lookups
 * scan the entries in that order and return pointers into the index, valid as long as the index
 * lives.
 */
#include "backends/x11/DesktopEntries.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/text/Strings.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::x11 {
namespace fs = std::filesystem;
namespace {

constexpr std::uintmax_t kMaxEntryBytes = 256 * 1024;  // a desktop entry is a few kilobytes

std::optional<DesktopEntry> parse(const fs::path& file, const std::string& id) {
    std::error_code ec;
    // A size that can't be read is refused here too, before the file is opened.
    if (fs::file_size(file, ec) > kMaxEntryBytes || ec) return std::nullopt;
    std::ifstream in(file);
    if (!in) return std::nullopt;
    DesktopEntry e;
    e.id = id;
    e.path = file.string();
    bool inMain = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Keys count only inside this group; otherwise the Name of an action group further
            // down would replace the application's own.
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain) continue;
        // Splits at the first "=", so a value may contain more of them.
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = std::string(text::trim(std::string_view(line).substr(0, eq)));
        std::string value = std::string(text::trim(std::string_view(line).substr(eq + 1)));
        // A repeated key keeps its last value. For "Name[de]", 8 characters long, substr(5, 2)
        // gives the locale "de".
        if (key == "Name") e.name = value;
        else if (key.starts_with("Name[") && key.ends_with("]")) e.names[key.substr(5, key.size() - 6)] = value;
        else if (key == "Icon") e.icon = value;
        else if (key == "StartupWMClass") e.startupWMClass = value;
        else if (key == "NoDisplay") e.noDisplay = value == "true";
        else if (key == "Hidden" && value == "true") return std::nullopt;
    }
    // A name is required, even if translated ones were read.
    if (e.name.empty()) return std::nullopt;
    return e;
}

}  // namespace

std::vector<std::string> xdgDataDirs() {
    std::vector<std::string> dirs;
    const char* home = std::getenv("XDG_DATA_HOME");
    // A variable set to an empty string counts as unset. With neither XDG_DATA_HOME nor HOME there
    // is no user folder, only the system list.
    if (home && *home) dirs.emplace_back(home);
    else if (const char* h = std::getenv("HOME"); h && *h) dirs.push_back(std::string(h) + "/.local/share");
    const char* system = std::getenv("XDG_DATA_DIRS");
    std::string list = (system && *system) ? system : "/usr/local/share:/usr/share";
    for (auto piece : textops::splitAt(list, ':'))
        if (!piece.empty()) dirs.emplace_back(piece);
    return dirs;
}

DesktopEntries::DesktopEntries(const std::vector<std::string>& dataDirs) : dataDirs_(dataDirs) {
    std::set<std::string> seen;
    for (const auto& dir : dataDirs) {
        fs::path apps = fs::path(dir) / "applications";
        std::error_code ec;
        if (!fs::is_directory(apps, ec)) continue;
        // Counted per data folder and spent on each item walked, folders and other files included.
        int budget = 20000;  // bounded: a data folder is not a place for millions of files
        for (auto it = fs::recursive_directory_iterator(apps, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator() && budget-- > 0; it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".desktop") continue;
            // The id: the path below applications/ with "/" turned into "-", without ".desktop".
            std::string rel = fs::relative(it->path(), apps, ec).string();
            if (ec) continue;
            for (auto& c : rel)
                if (c == '/') c = '-';
            // Cuts the 8 characters of ".desktop": "tools/edit.desktop" becomes "tools-edit".
            std::string id = rel.substr(0, rel.size() - 8);
            // The id is taken before the file is parsed, so a user's entry marked Hidden, which
            // parse refuses, also masks the system entry of the same id.
            if (!seen.insert(id).second) continue;
            if (auto e = parse(it->path(), id)) entries_.push_back(std::move(*e));
        }
    }
}

// Built on the first call and kept until the program ends, so entries installed later are not
// seen.
const DesktopEntries& DesktopEntries::system() {
    static const DesktopEntries index(xdgDataDirs());
    return index;
}

const DesktopEntry* DesktopEntries::byId(const std::string& id) const {
    for (const auto& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

// Goes through all entries for a declared StartupWMClass before trying ids, so an explicit class
// beats a likeness of names. The second pass takes the whole id or its part after the last dot:
// "Editor" finds "org.example.Editor". Case is ignored in both.
const DesktopEntry* DesktopEntries::byWMClass(const std::string& wmClass) const {
    if (wmClass.empty()) return nullptr;
    std::string want = text::asciiLower(wmClass);
    for (const auto& e : entries_)
        if (!e.startupWMClass.empty() && text::asciiLower(e.startupWMClass) == want) return &e;
    for (const auto& e : entries_) {
        std::string id = text::asciiLower(e.id);
        auto dot = id.rfind('.');
        if (id == want || (dot != std::string::npos && id.substr(dot + 1) == want)) return &e;
    }
    return nullptr;
}

// Compares exactly, case included, with the plain name and every translation, so the name is found
// whatever language it was shown in.
const DesktopEntry* DesktopEntries::byName(const std::string& name) const {
    for (const auto& e : entries_) {
        if (e.name == name) return &e;
        for (const auto& [locale, n] : e.names)
            if (n == name) return &e;
    }
    return nullptr;
}

// The first variable that is set decides, and the later ones are not consulted even if it finds
// nothing. "de_AT.UTF-8" is looked up as "de_AT", then as "de", and then the untranslated name is
// used.
std::string DesktopEntries::localizedName(const DesktopEntry& entry) {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        std::string locale(v);
        locale = locale.substr(0, locale.find('.'));
        locale = locale.substr(0, locale.find('@'));
        if (auto it = entry.names.find(locale); it != entry.names.end()) return it->second;
        if (auto it = entry.names.find(locale.substr(0, locale.find('_'))); it != entry.names.end()) return it->second;
        break;
    }
    return entry.name;
}

}  // namespace scrivlet::x11
