#pragma once
// The user's standing rules: the rule record, the store of the user's own list
// (PersonalRules) and the pure operations that select the rules of a rewrite and turn them into
// prompt text (Rules). Renaming and grouping are in RuleGroups.h.
//
// The store: the user-defaults key "io.harborkit.scrivlet.rules" holds a JSON array of rule
// objects ({"id", "text", "app"}, all strings) as data, in the order rules were added, in the
// account data's defaults override when set (AccountHooks.h), else in the standard defaults.
//
// Two faults of a plain list store are avoided here:
//   - Stored data is decoded element by element. An element that does not decode is left out of
//     the list the program uses, but kept as raw JSON and written back unchanged by every later
//     write (after the nearest rule before it that is still in the list, or first). A stored
//     value that is not a JSON array is copied under a backup key of its own
//     ("io.harborkit.scrivlet.rules.unreadable-<UTC time>"), with a log line, before anything is
//     written over it. So no rule is lost to an unreadable store.
//   - Every read-modify-write of the store (add, remove, edit, write, and the account sync through
//     update()) is serialised: one lock in this process, and the defaults store's own atomic
//     update across processes, so the editor and the sync can no longer lose each other's change.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"

namespace scrivlet {

struct Rule {
    std::string id;    // unique; a new upper-case UUID when not given
    std::string text;  // the rule as the user wrote it
    std::string app;   // "" for every app; an app name (compared ignoring case); or "surface:" + raw SurfaceKind

    bool operator==(const Rule&) const = default;

    // A rule with a new random UUID (36 characters, upper-case hexadecimal digits and hyphens).
    static Rule make(std::string text, std::string app);
    static std::string newID();
};

// Rule texts in a list's order.
std::vector<std::string> texts(const std::vector<Rule>& rules);

// A typed rule text as a rule keeps it: trimmed of spaces, tabs and line breaks and cut to 280
// characters.
std::string cutRuleText(std::string_view text);

namespace PersonalRules {

inline constexpr const char* kStoreKey = "io.harborkit.scrivlet.rules";
inline constexpr const char* kBackupKeyPrefix = "io.harborkit.scrivlet.rules.unreadable-";
// Posted on the standard notification center (delivered through the main queue) after every
// write of the store.
inline constexpr const char* kChanged = "io.harborkit.scrivlet.rulesChanged";

// The list in the store, ignoring posed and preview (undecodable elements left out).
std::vector<Rule> stored();

// Renders set `posed` (every read returns it); renders and self-tests set `preview` (reads return
// it unless posed is set, and every change goes into it instead of the store).
std::optional<std::vector<Rule>> posed();
void setPosed(std::optional<std::vector<Rule>> rules);
std::optional<std::vector<Rule>> preview();
void setPreview(std::optional<std::vector<Rule>> rules);

// posed, else preview, else stored.
std::vector<Rule> current();

// Replaces the stored list (undecodable stored elements kept), announces the change and tells the
// account data. Ignores posed and preview.
void write(const std::vector<Rule>& rules);

// Adds one rule for one app ("" for every app): the text trimmed and cut to 280 characters; none
// when it is empty or the app already has it (text compared ignoring case, app exactly).
std::optional<Rule> add(std::string_view text, const std::string& app);
// Adds the rule once per app of the list (skipping apps that have it); saves once; the count added.
int add(std::string_view text, const std::vector<std::string>& apps);
// Removes every rule whose id is listed; saves (and announces) even when nothing matched.
void remove(const std::vector<std::string>& ids);

// One serialised read-modify-write of the current list: `change` gets a copy of the current list
// and answers the list to save, or none to leave everything untouched. Saves into the preview
// when it is set, else into the store (announced and synchronised). Answers whether a list was
// saved. The account synchronisation uses it to merge the account's rules.
bool update(const std::function<std::optional<std::vector<Rule>>(std::vector<Rule>)>& change);

// Tests only: clears posed and preview.
void resetForTesting();

}  // namespace PersonalRules

namespace Rules {

// The rules for every app first, then those for the app (ignoring case) or the surface
// ("surface:" + name, exactly), each group in list order.
std::vector<Rule> applying(const std::vector<Rule>& rules, std::string_view app, const std::optional<std::string>& surface);

// The personal-rules paragraph for the texts, or none for no texts.
std::optional<std::string> personalBlock(const std::vector<std::string>& texts, std::string_view app);
// The paragraph for the current list's rules that apply to the app and surface.
std::optional<std::string> personalBlock(std::string_view app, const std::optional<std::string>& surface);

// Sentences that spell out what certain rules demand (short prompts, style words, length).
std::vector<std::string> ruleFacts(const std::vector<std::string>& rules, RewriteMode mode, bool generator, int draftWords);
// The <your_rules> block of the user message, or none for no rules.
std::optional<std::string> reminder(const std::vector<std::string>& rules, RewriteMode mode, bool generator, int draftWords);

// Example rules the editor offers for an app name ("" for every app), compared exactly.
std::vector<std::string> suggestions(std::string_view app);

}  // namespace Rules
}  // namespace scrivlet
