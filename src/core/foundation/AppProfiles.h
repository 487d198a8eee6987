#pragma once
// What kind of application the user is typing in, and how to treat its text field: the built-in
// table of 21 applications, the lists of terminals, password managers, browsers and other special
// apps, and the resolution of a profile from the frontmost app's bundle identifier, window title
// and process identifier. Web pages in a browser are classified by the browser's address (through
// the browserLocation hook and the AI-site table) or, without an address, by the window title.
//
// Applications are keyed by their bundle identifiers; the desktop backend maps
// Linux applications to them through its alias table.
//
// Every table and list is built once, at first use, under thread-safe initialisation, and is
// read-only afterwards: the rewrite session and the typing pill resolve at the same time from
// different threads.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/Enums.h"
#include "core/foundation/StringLookup.h"

namespace scrivlet {

// The profile of one application (or one web page). The bundle identifier, the name, the two hint
// lists and forceClipboard are fixed when the profile is made; the holder of a copy may change the
// others (the rewrite session sets proofread, for instance).
class AppProfile {
public:
    AppProfile(std::string bundleID, std::string name, RewriteMode mode, PromptTarget target,
               std::optional<SurfaceKind> surface, bool mediaCapableChat, bool proofread,
               std::vector<std::string> composerHints, std::vector<std::string> decoyHints, bool forceClipboard,
               bool blockEditor)
        : bundleID_(std::move(bundleID)),
          name_(std::move(name)),
          mode(mode),
          target(target),
          surface(surface),
          mediaCapableChat(mediaCapableChat),
          proofread(proofread),
          composerHints_(std::move(composerHints)),
          decoyHints_(std::move(decoyHints)),
          forceClipboard_(forceClipboard),
          blockEditor(blockEditor) {}

    // The profile of an application that is not in the table: no bundle identifier, name
    // "this app", mode generic, the usual decoys.
    static const AppProfile& generic();

    // 1. The application's bundle identifier; empty in the generic profile.
    const std::string& bundleID() const { return bundleID_; }
    // 2. The name used for the app in messages, logs and per-app statistics.
    const std::string& name() const { return name_; }
    // 8. Lower-case phrases that mark a field as the app's composer when its hint text holds one.
    const std::vector<std::string>& composerHints() const { return composerHints_; }
    // 9. Lower-case phrases that mark a field as not the composer (search boxes, address bars, …).
    const std::vector<std::string>& decoyHints() const { return decoyHints_; }
    // 10. Read and write the app's fields through the clipboard.
    bool forceClipboard() const { return forceClipboard_; }

private:
    std::string bundleID_;
    std::string name_;

public:
    RewriteMode mode;                    // 3. the kind of writing done there
    PromptTarget target;                 // 4. what an AI prompt written there goes to
    std::optional<SurfaceKind> surface;  // 5. the kind of AI surface; absent when it is not one
    bool mediaCapableChat;               // 6. its chat also makes images or videos
    bool proofread;                      // 7. correct only; false in every profile made here

private:
    std::vector<std::string> composerHints_;
    std::vector<std::string> decoyHints_;
    bool forceClipboard_;

public:
    bool blockEditor;  // 11. the app is a block editor

    bool operator==(const AppProfile&) const = default;
};

namespace AppProfiles {

// A desktop AI application recognised by fragments of its bundle identifier.
struct DesktopAIRow {
    std::vector<std::string> needles;
    std::string name;
    SurfaceKind surface;
};

// A browser page recognised by words in its window title (used only without the browser's address).
struct WebSignalRow {
    std::vector<std::string> needles;
    RewriteMode mode;
    std::string name;
    PromptTarget target;
};

// A web application that is not an AI site, recognised by the host of the browser's address.
struct WebAppRow {
    std::string host;
    std::string name;
    RewriteMode mode;
};

struct DesktopAI {
    std::string name;
    SurfaceKind surface;
    bool operator==(const DesktopAI&) const = default;
};

// --- Tables and lists -------------------------------------------------------------------------

const std::vector<AppProfile>& table();           // the 21 applications, in table order
const StringMap<AppProfile>& byBundle();          // the same, keyed by bundle identifier
const StringSet& terminalBundleIDs();             // 10 terminals
const StringSet& credentialBundleIDs();           // 7 password managers and keychains
const StringSet& exposesTreeWithoutNudge();       // apps whose tree is complete without the nudge
const StringSet& enhancedUserInterfaceApps();     // apps that also get the enhanced-UI switch
const StringSet& browsers();                      // 6 browsers
const StringSet& searchHosts();                   // 7 web search engines
const std::vector<DesktopAIRow>& desktopAINeedles();  // tested in order
const std::vector<WebSignalRow>& webSignals();        // tested in order
const std::vector<WebAppRow>& nonAIHostModes();       // tested in order, 15 rows

// --- The browser-location hook ----------------------------------------------------------------

// From a browser's process identifier to the location of its front page: lower case, without
// scheme, leading "www.", query or fragment; the host alone or the host, "/" and a path. None when
// it cannot be read.
using BrowserLocation = std::function<std::optional<std::string>(std::int32_t pid)>;

// Replaces the hook (an empty function restores the initial one, which answers none for every
// process). Set once at launch by the application delegate; tests set it too. Thread-safe.
void setBrowserLocation(BrowserLocation hook);
// Calls the current hook. Callable from any thread; the hook runs outside any lock of this module.
std::optional<std::string> browserLocation(std::int32_t pid);

// --- Operations -------------------------------------------------------------------------------

// The profile for the frontmost app (the steps: terminal, desktop AI, Midjourney in a chat app,
// browser by address or title, table row, generic).
AppProfile resolve(std::optional<std::string_view> bundleID, std::optional<std::string_view> windowTitle,
                   std::optional<std::int32_t> pid);

// The table row of the bundle identifier; the generic profile when it is absent or not in the table.
AppProfile profile(std::optional<std::string_view> bundleID);

// Absent: false. True when the identifier is a listed terminal, or its lower-cased form contains
// "terminal" or ".term".
bool isTerminal(std::optional<std::string_view> bundleID);

// Whether the trigger must not work in the app: password managers always, terminals unless they
// are allowed (the caller passes the setting "allowTerminals"); an absent identifier never.
bool isBlocked(std::optional<std::string_view> bundleID, bool allowTerminals);

// The desktop AI app the identifier belongs to; none for an identifier containing "comet".
std::optional<DesktopAI> desktopAI(std::string_view bundleID);

// The bundle identifier of the first table row with exactly this name.
std::optional<std::string> bundleID(std::string_view named);
// The bundle identifiers of all table rows with exactly this name, in table order.
std::vector<std::string> bundleIDs(std::string_view named);

}  // namespace AppProfiles
}  // namespace scrivlet
