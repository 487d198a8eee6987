/*
 * Reads settings afresh from the store at each call and writes changes straight back, so the store
 * is the state these functions share and a view must ask again after a change. Option boxes go
 * through Switches, which adds what a plain write can't do: calling hooks, reading back the login
 * item and owning the threads started when sharing is turned off. The application lists join
 * stored or running identifiers with names from the platform's workspace. A typed site passes
 * through hostFrom before addSite matches or stores it, so both steps see the same bare host.
 */
#include "desktop/windows/SettingsModel.h"

#include <QCollator>
#include <QString>
#include <algorithm>
#include <set>

#include "core/account/Reports.h"
#include "core/account/Signals.h"
#include "core/foundation/AISurfaces.h"
#include "core/foundation/Settings.h"
#include "core/memory/Memory.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "desktop/shell/Install.h"
#include "platform/Defaults.h"
#include "platform/ThreadStarter.h"
#include "platform/Workspace.h"

namespace scrivlet::windows::SettingsPage {

namespace {

platform::Defaults defaults() { return platform::Defaults::standard(); }

// Names compared as the user's language orders them, without regard to case.
bool nameBefore(const std::string& a, const std::string& b) {
    // Built once, on the first comparison, and reused for the rest of the process, so a change of
    // the default locale after that does not reorder the lists.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
}

}  // namespace

// --- Default tone, prompts, model

Formality tone() { return Settings::formality(); }

// The stored number comes from the enumerator's position, so reordering Formality would change
// what a pick writes.
void pickTone(Formality tone) { defaults().setInteger("formality", 2 * static_cast<int>(tone) + 1); }

int expansionIndex() { return Settings::expansionStyle() == ExpansionStyle::faithful ? 0 : 1; }

// Index 0 alone means faithful; 1 and any other value, including a combo box's -1 for no
// selection, write "Engineered". expansionIndex folds its values the same way.
void pickExpansion(int index) {
    defaults().setString("expansionStyle", index == 0 ? "Faithful" : "Engineered");
}

ModelChoice model() { return Settings::betterModelAlways() ? ModelChoice::sonnet5 : ModelChoice::haiku45; }

void pickModel(ModelChoice model) { defaults().setBool("betterModelAlways", model == ModelChoice::sonnet5); }

std::string modelNote() { return Settings::modelNote(kCreativeSwitch); }

// --- Trigger

std::vector<std::string> triggerTitles() {
    std::vector<std::string> out;
    for (auto t : kOfferedTriggers) out.emplace_back(HotkeyMonitor::label(t));
    return out;
}

// An empty optional compares unequal to every trigger, so no key in force runs through the loop
// and ends at 0, just as a key outside the list does.
int triggerIndex(std::optional<HotkeyMonitor::Trigger> inForce) {
    for (std::size_t i = 0; i < kOfferedTriggers.size(); ++i)
        if (inForce == kOfferedTriggers[i]) return static_cast<int>(i);
    return 0;
}

// Inverse of triggerIndex for 0 to 2. An index outside the list, such as -1 or 3, yields the first
// trigger instead of reading past the array.
HotkeyMonitor::Trigger triggerAt(int index) {
    if (index < 0 || index >= static_cast<int>(kOfferedTriggers.size())) return kOfferedTriggers[0];
    return kOfferedTriggers[static_cast<std::size_t>(index)];
}

// --- The eight options

std::string title(Option option) {
    switch (option) {
        case Option::creativeDeep: return "Use Deep for image and video prompts";
        case Option::attachments: return "Read an image you attached, in AI chats";
        case Option::sharing: return "Help improve the rewrites by sharing the ones you keep";
        case Option::terminals: return "Work in a terminal";
        case Option::terminalTools: return "Rewrite without selecting, in tools that run inside a terminal";
        case Option::learning: return "Learn how I write, and sound more like me over time";
        case Option::usageSignals: return "Share how your rewrites go";
        case Option::loginItem: return "Open Lumeno at login";
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets
    // compilers warn when a new option lacks a case.
    return {};
}

std::string note(Option option) {
    switch (option) {
        case Option::creativeDeep:
            return "Prompts for pictures and video are where Quick falls shortest, and they are a small share of use. "
                   "Already covered if you chose Deep above.";
        case Option::attachments:
            return "Lets the rewrite describe a picture you attached. Each rewrite takes a moment longer. Off by default.";
        case Option::sharing:
            return "Off by default. Every rewrite sends your draft to be rewritten and nothing of it is kept; this is the "
                   "only setting that keeps your text: drafts you keep, with their rewrites, to train future versions. "
                   "Turning it off deletes them.";
        case Option::terminals:
            return "For people who use the command line. Select the text first, so Lumeno knows which part to rewrite.";
        case Option::terminalTools:
            return "Some command-line tools, such as AI coding assistants, have a typing box of their own. Lumeno reads "
                   "the line you are typing there, so there is nothing to select.";
        case Option::learning: return std::string(PrivacyCopy::learnSetting);
        case Option::usageSignals:
            return "Counts per app are always sent. This adds word counts, tone and timing, never any text. Turning it "
                   "off deletes anything not yet sent.";
        case Option::loginItem:
            // Where the login item isn't offered, the note gives way to another text; isEnabled
            // consults the same test for the box.
            if (!Install::offersLoginItem()) return Install::kLoginItemFromInstalledCopy;
            return "Starts quietly in the system tray when you log in, so the double-tap is always ready.";
    }
    return {};
}

bool isOn(Option option) {
    switch (option) {
        case Option::creativeDeep: return Settings::qualityForCreative();
        case Option::attachments: return defaults().boolValue(kReadAttachmentsKey);
        case Option::sharing: return defaults().boolValue(Account::kContributeKey);
        case Option::terminals: return Settings::allowTerminals();
        case Option::terminalTools: return Settings::rewriteTUIInput();
        case Option::learning: return Settings::learns();
        case Option::usageSignals: return Signals::isDetailed();
        case Option::loginItem: return Install::launchesAtLogin();
    }
    return false;
}

bool isEnabled(Option option) {
    // The login box also stays clickable where the item is not offered but is already on, so that
    // the user can still turn it off.
    if (option == Option::loginItem) return Install::offersLoginItem() || Install::launchesAtLogin();
    return option != Option::usageSignals || !Signals::isExcluded();
}

Hooks withDefaults(Hooks hooks) {
    // Each hook is filled in on its own, so a caller may replace one and keep the defaults for the
    // others. Switches calls its hooks without checking them, and calling an empty std::function
    // throws.
    if (!hooks.askForScreenRecording) hooks.askForScreenRecording = [] { defaults().setBool(kReadAttachmentsKey, true); };
    if (!hooks.setContributing) hooks.setContributing = [](bool on) { Account::setContributing(on); };
    if (!hooks.version) hooks.version = [] { return Install::displayVersion(); };
    return hooks;
}

Switches::Switches(Hooks hooks) : hooks_(withDefaults(std::move(hooks))) {}

Switches::~Switches() { finish(); }

// Joins first, then empties the list, so a second call finds nothing to do; the destructor relies
// on that after an earlier explicit call. It blocks the caller until the running deletions return,
// as their thread body ignores its stop token.
void Switches::finish() {
    for (auto& t : deletions_)
        if (t.joinable()) t.join();
    deletions_.clear();
}

bool Switches::change(Option option, bool on) {
    auto d = defaults();
    switch (option) {
        case Option::creativeDeep: d.setBool("qualityForCreative", on); break;
        case Option::attachments:
            // Switching on is left entirely to the hook, so a replaced hook decides whether the
            // key gets written; switching off writes it here. Either way the box is told the state
            // the user asked for.
            if (on) hooks_.askForScreenRecording();
            else d.setBool(kReadAttachmentsKey, false);
            break;
        case Option::sharing:
            // The switch is in force at once; the service's side waits on the network, so it never
            // runs on the main thread.
            d.setBool(Account::kContributeKey, on);
            if (on) {
                hooks_.setContributing(true);
            } else {
                // The thread gets its own copy of the hook and touches no member of this object.
                // The handle is kept so that finish can wait for it; entries pile up until then.
                deletions_.push_back(platform::ThreadStarter::current().start(
                    "contributions deletion", [set = hooks_.setContributing](std::stop_token) { set(false); }));
            }
            break;
        case Option::terminals: d.setBool("allowTerminals", on); break;
        case Option::terminalTools: d.setBool("rewriteFullScreenTerminalApps", on); break;
        case Option::learning: d.setBool("learnsFromWriting", on); break;
        case Option::usageSignals: Signals::setDetailed(on); break;
        case Option::loginItem:
            Install::setLaunchesAtLogin(on);
            // A change that failed is only logged: the box shows what is in force.
            return Install::launchesAtLogin();
    }
    return on;
}

std::optional<std::string> versionLine(const Hooks& hooks) {
    // Takes hooks that may not have been through withDefaults, hence the check for an unset one.
    // An empty version counts as none, so the prefix is never shown alone.
    auto v = hooks.version ? hooks.version() : std::nullopt;
    if (!v || v->empty()) return std::nullopt;
    return kVersionPrefix + *v;
}

// --- The typing pill's hidden applications

std::string displayName(const std::string& bundleID) {
    auto workspace = platform::Workspace::current();
    auto name = workspace ? workspace->installedApplicationName(bundleID) : std::nullopt;
    if (!name || name->empty()) return bundleID;
    constexpr std::string_view kBundleSuffix = ".app";
    // "Notes.app" has 9 characters and is cut to 5, "Notes". A name that is just ".app" is left
    // whole, since cutting it would leave nothing to show.
    if (name->size() > kBundleSuffix.size() && name->ends_with(kBundleSuffix)) name->resize(name->size() - kBundleSuffix.size());
    return *name;
}

std::vector<HiddenApp> hiddenApps() {
    std::vector<HiddenApp> out;
    // Names are looked up once per identifier before sorting, which keeps workspace calls out of
    // the comparisons.
    for (const auto& id : Settings::pillHiddenApps()) out.push_back({id, displayName(id)});
    std::stable_sort(out.begin(), out.end(), [](const HiddenApp& a, const HiddenApp& b) { return nameBefore(a.name, b.name); });
    return out;
}

std::vector<OfferedApp> offeredApps() {
    auto workspace = platform::Workspace::current();
    if (!workspace) return {};
    const auto hidden = Settings::pillHiddenApps();
    struct Candidate {
        // Title and sort key are held apart because they differ for an application with no name:
        // it shows its identifier but sorts as an empty string, ahead of the named ones.
        OfferedApp app;
        std::string sortName;
    };
    std::vector<Candidate> found;
    std::set<std::string> seen;
    for (const auto& app : workspace->running()) {
        // The identifier is tested for presence before it is dereferenced, so the order of these
        // conditions matters.
        if (!app.regular || app.isSelf || !app.bundleID || app.bundleID->empty() || hidden.count(*app.bundleID)) continue;
        // Two processes of one application are offered once.
        if (!seen.insert(*app.bundleID).second) continue;
        const std::string name = app.name.value_or("");
        found.push_back({{*app.bundleID, name.empty() ? *app.bundleID : name}, name});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return nameBefore(a.sortName, b.sortName); });
    std::vector<OfferedApp> out;
    for (auto& c : found) out.push_back(std::move(c.app));
    return out;
}

void hideApp(const std::string& bundleID) {
    // Reads the whole set, changes it and writes it all back. Two such calls overlapping on
    // different threads could lose one change, so this stays on the main thread. Hiding an
    // application twice leaves one entry.
    auto set = Settings::pillHiddenApps();
    set.insert(bundleID);
    Settings::setPillHiddenApps(set);
}

void showApp(const std::string& bundleID) {
    auto set = Settings::pillHiddenApps();
    set.erase(bundleID);
    Settings::setPillHiddenApps(set);
}

// --- The user's own AI sites

std::optional<std::string> hostFrom(std::string_view entry) {
    if (!text::isValidUtf8(entry)) return std::nullopt;
    std::string s = text::lower(text::trim(entry));
    if (auto at = s.find("://"); at != std::string::npos) s.erase(0, at + 3);
    s = AISurfaces::host(s);
    if (auto at = s.find(':'); at != std::string::npos) s.resize(at);
    if (s.starts_with("www.")) s.erase(0, 4);
    // An entry without a dot, such as "localhost", is refused. That test also catches an empty
    // string before front() and back(), which are undefined on one.
    if (s.find('.') == std::string::npos || s.front() == '.' || s.back() == '.') return std::nullopt;
    bool fine = true;
    // Letters and digits of any script pass, judged by the first scalar of each grapheme, so a
    // letter with a combining mark is accepted. A space, slash or underscore is not. Since fine is
    // overwritten at each grapheme, the verdict depends on the false return ending the walk.
    text::forEachGrapheme(s, [&](std::string_view g) {
        if (g == "." || g == "-") return true;
        const char32_t c = textops::firstScalar(g);
        fine = text::isLetter(c) || text::isNumber(c);
        return fine;
    });
    if (!fine) return std::nullopt;
    return s;
}

SiteAdd addSite(std::string_view entry) {
    SiteAdd out;
    auto host = hostFrom(entry);
    if (!host) return out;
    out.host = *host;
    // A host already recognised is reported with a note and not stored again. An entry hostFrom
    // rejects has returned earlier with the default kind, refused, and an empty host.
    if (AISurfaces::match(*host)) {
        out.kind = SiteAdd::Kind::known;
        out.note = "Lumeno already builds prompts on " + *host + ".";
        return out;
    }
    auto taught = AISurfaces::taughtHosts();
    taught.insert(*host);
    AISurfaces::setTaughtHosts(taught);
    out.kind = SiteAdd::Kind::stored;
    return out;
}

// Expects the host as stored, for instance one returned by sites(): it is not normalised here, so
// other spellings match nothing and the set is written back unchanged.
void removeSite(const std::string& host) {
    auto taught = AISurfaces::taughtHosts();
    taught.erase(host);
    AISurfaces::setTaughtHosts(taught);
}

std::vector<std::string> sites() {
    auto taught = AISurfaces::taughtHosts();
    return {taught.begin(), taught.end()};
}

}  // namespace scrivlet::windows::SettingsPage
