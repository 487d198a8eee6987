#pragma once
// What the Settings tab shows and what its controls do, without widgets: the texts, the values
// each control shows when the page is built, what a change writes, the trigger keys offered, the
// typing pill's hidden applications and the user's own AI sites. The pane's view renders these
// and the tests read them directly. Main thread only, except the deletion of shared drafts,
// which runs on a thread of its own.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/foundation/Enums.h"
#include "desktop/shell/HotkeyMonitor.h"

namespace scrivlet::windows::SettingsPage {

// --- Texts of the page ----------------------------------------------------------------------------

inline constexpr const char* kHeading = "Settings";
inline constexpr const char* kToneTitle = "Default tone";
inline constexpr const char* kToneNote = "Used unless you pick another. Press 1 to 3 on the panel to change it for one rewrite.";
inline constexpr const char* kPromptsTitle = "AI prompts";
inline constexpr const char* kPromptsNote =
    "Only for what you write to AI tools like ChatGPT. Light touch tidies what you wrote; Fill in the details adds "
    "what a good prompt needs. Emails and messages are not affected.";
inline constexpr std::array<const char*, 2> kExpansionTitles{"Light touch", "Fill in the details"};
inline constexpr const char* kModelTitle = "Quick or deep";
inline constexpr const char* kCreativeSwitch = "as set further down";
inline constexpr const char* kTriggerTitle = "Trigger";
inline constexpr const char* kTriggerNote =
    "Double-tap this key to rewrite. Right Ctrl is the default because nothing else uses it.";
inline constexpr const char* kPillTitle = "Show the Lumeno pill";
inline constexpr const char* kPillNote =
    "A small Rewrite button over text you select. Click it, or double-tap the trigger key, to rewrite.";
inline constexpr const char* kAddressBarsTitle = "Show it in browser address bars";
inline constexpr const char* kAddressBarsNote =
    "Where you type a web address or a search. Off by default: what goes there is rarely something to rewrite.";
inline constexpr const char* kAddressBarsKey = "typingPillInAddressBars";
inline constexpr const char* kShowPillKey = "showTypingPill";
inline constexpr const char* kSitesTitle = "AI sites";
inline constexpr const char* kSitesNote =
    "On these, a draft is built into a prompt instead of tidied like a message. Lumeno knows the common AI tools "
    "already; add one it treats like a chat.";
inline constexpr const char* kVersionPrefix = "Version ";
inline constexpr const char* kReadAttachmentsKey = "readAttachments";

// --- Default tone, prompts, model -------------------------------------------------------------------

// The tone shown at build: `Settings::formality`.
Formality tone();
// A pick writes "formality" = 2 × index + 1 (1, 3 or 5); nothing else.
void pickTone(Formality tone);
// The pop-up's index of `Settings::expansionStyle` (0 "Light touch", 1 "Fill in the details").
int expansionIndex();
// Writes "expansionStyle" = "Faithful" or "Engineered".
void pickExpansion(int index);
// The model shown: Deep while "betterModelAlways" is on, else Quick.
ModelChoice model();
// Writes "betterModelAlways" (true for Deep).
void pickModel(ModelChoice model);
// The note under the model choice, as it reads at build time.
std::string modelNote();

// --- Trigger ----------------------------------------------------------------------------------------

// The triggers an X11 keyboard can fire, in the pop-up's order.
inline constexpr std::array<HotkeyMonitor::Trigger, 3> kOfferedTriggers{
    HotkeyMonitor::Trigger::doubleRightCommand, HotkeyMonitor::Trigger::doubleLeftCommand,
    HotkeyMonitor::Trigger::doubleRightOption};
std::vector<std::string> triggerTitles();
// The item shown for the key in force: Right Ctrl without one (or for a key not offered).
int triggerIndex(std::optional<HotkeyMonitor::Trigger> inForce);
HotkeyMonitor::Trigger triggerAt(int index);

// --- The eight options ------------------------------------------------------------------------------

enum class Option { creativeDeep, attachments, sharing, terminals, terminalTools, learning, usageSignals, loginItem };
inline constexpr std::array<Option, 8> kOptions{Option::creativeDeep, Option::attachments, Option::sharing,
                                                Option::terminals,    Option::terminalTools, Option::learning,
                                                Option::usageSignals,      Option::loginItem};
std::string title(Option option);
std::string note(Option option);
// The state shown when the page is built.
bool isOn(Option option);
// Whether the box takes clicks: every box does, except "Share how your rewrites go" on an install
// excluded from usage signals (ticking it would write a switch that is not in force).
bool isEnabled(Option option);

// What a change reaches beyond the settings file; tests replace them.
struct Hooks {
    // The attachments box switched on. Default: writes "readAttachments" = true (an X11 desktop
    // asks no permission to read the screen).
    std::function<void()> askForScreenRecording;
    // Blocks on the network; runs on a thread of its own. Default: `Account::setContributing`.
    std::function<void(bool on)> setContributing;
    // The version line's text source. Default: `Install::displayVersion`.
    std::function<std::optional<std::string>()> version;
};
Hooks withDefaults(Hooks hooks);

// The option boxes' changes. Owns the threads that delete shared drafts, and waits for them (each
// bounded by the network's time-outs) when it goes.
class Switches {
public:
    explicit Switches(Hooks hooks = {});
    ~Switches();
    Switches(const Switches&) = delete;
    Switches& operator=(const Switches&) = delete;

    // Applies a change the user made; answers the state the box must show now (the login item's
    // state read back after the change, the given state otherwise).
    bool change(Option option, bool on);
    // Waits for every deletion started so far (tests, and the page going away).
    void finish();

    const Hooks& hooks() const { return hooks_; }

private:
    Hooks hooks_;
    std::vector<std::jthread> deletions_;
};

// "Version " and the version, or none without one.
std::optional<std::string> versionLine(const Hooks& hooks);

// --- The typing pill's hidden applications ----------------------------------------------------------

inline constexpr const char* kNoHiddenApps = "The pill shows in every app.";
inline constexpr const char* kHiddenIn = "Hidden in";
inline constexpr const char* kHideInAnApp = "Hide in an app…";
inline constexpr const char* kShowHere = "Show here";

struct HiddenApp {
    std::string bundleID;
    std::string name;  // the installed application's name, else the identifier
};
// The name shown for an identifier: the name of the installed application it reaches, with a
// trailing ".app" dropped, else the identifier itself.
std::string displayName(const std::string& bundleID);
// The hidden set, ordered by display name (localized, case-insensitive, stable).
std::vector<HiddenApp> hiddenApps();

struct OfferedApp {
    std::string bundleID;
    std::string title;  // the localized name, else the identifier
};
// The running applications the pull-down offers: regular, with an identifier, not this program,
// not hidden; ordered by localized name (none counts as empty), stable.
std::vector<OfferedApp> offeredApps();
void hideApp(const std::string& bundleID);
void showApp(const std::string& bundleID);

// --- The user's own AI sites ------------------------------------------------------------------------

inline constexpr const char* kNoSites = "No sites added yet.";
inline constexpr const char* kSitesHeading = "Also builds prompts on";
inline constexpr const char* kSitePlaceholder = "Add a site, like chat.example.com";
inline constexpr const char* kAdd = "Add";
inline constexpr const char* kRemove = "Remove";

// The bare host of what the user typed or pasted, or none when it is not a host name.
std::optional<std::string> hostFrom(std::string_view entry);

struct SiteAdd {
    enum class Kind { refused, known, stored };
    Kind kind = Kind::refused;
    std::string host;
    // "Lumeno already builds prompts on <host>." for a host already treated as an AI site.
    std::optional<std::string> note;
};
SiteAdd addSite(std::string_view entry);
void removeSite(const std::string& host);
// The taught hosts in ascending order.
std::vector<std::string> sites();

}  // namespace scrivlet::windows::SettingsPage
