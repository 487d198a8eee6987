#include "core/prompts/Rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/foundation/Log.h"
#include "core/language/OutputGuardReaders.h"
#include "core/prompts/AccountHooks.h"
#include "core/text/Regex.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "core/text/Uuid.h"
#include "platform/BoundedJson.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"

namespace scrivlet {

using nlohmann::json;
using nlohmann::ordered_json;

// --- Rule ---------------------------------------------------------------------------------------

std::string Rule::newID() { return text::newUuid(); }

Rule Rule::make(std::string text, std::string app) { return Rule{newID(), std::move(text), std::move(app)}; }

std::vector<std::string> texts(const std::vector<Rule>& rules) {
    std::vector<std::string> out;
    out.reserve(rules.size());
    for (const auto& r : rules) out.push_back(r.text);
    return out;
}

std::string cutRuleText(std::string_view text) {
    std::string_view t = text::trim(text, text::TrimSet::spacesTabsAndLineBreaks);
    return std::string(text::graphemePrefix(t, 280));
}

// --- The store ----------------------------------------------------------------------------------

namespace PersonalRules {
namespace {

std::mutex& storeLock() {
    static std::mutex m;
    return m;
}

// Guarded by storeLock().
std::optional<std::vector<Rule>>& posedSlot() {
    static std::optional<std::vector<Rule>> v;
    return v;
}
std::optional<std::vector<Rule>>& previewSlot() {
    static std::optional<std::vector<Rule>> v;
    return v;
}

// The stored value read element by element.
struct Decoded {
    bool unreadable = false;  // a value is stored but it is not a JSON array
    std::vector<Rule> rules;
    // Elements that are not rule objects, as stored, each with the ids of the rules before it.
    std::vector<std::pair<std::vector<std::string>, ordered_json>> raw;
};

std::optional<Rule> decodeRule(const ordered_json& element) {
    if (!element.is_object()) return std::nullopt;
    auto member = [&](const char* name) -> const ordered_json* {
        auto it = element.find(name);
        return it != element.end() && it->is_string() ? &*it : nullptr;
    };
    const auto *id = member("id"), *text = member("text"), *app = member("app");
    if (!id || !text || !app) return std::nullopt;
    return Rule{id->get<std::string>(), text->get<std::string>(), app->get<std::string>()};
}

Decoded decode(const std::optional<json>& value) {
    Decoded d;
    if (!value) return d;
    std::string bytes;
    if (value->is_binary()) {
        const auto& b = value->get_binary();
        bytes.assign(b.begin(), b.end());
    } else if (value->is_string()) {
        bytes = value->get<std::string>();
    } else {
        d.unreadable = true;
        return d;
    }
    ordered_json parsed = platform::parseOrderedJson(bytes);
    if (parsed.is_discarded() || !parsed.is_array()) {
        d.unreadable = true;
        return d;
    }
    std::vector<std::string> idsSoFar;
    for (const auto& element : parsed) {
        if (auto rule = decodeRule(element)) {
            idsSoFar.push_back(rule->id);
            d.rules.push_back(std::move(*rule));
        } else {
            d.raw.emplace_back(idsSoFar, element);
        }
    }
    return d;
}

// The list as stored data, with the kept elements written back unchanged: each goes after the
// nearest rule before it that is still in the list, or first when none of them is.
json encode(const std::vector<Rule>& rules, const std::vector<std::pair<std::vector<std::string>, ordered_json>>& raw) {
    std::vector<std::optional<std::string>> anchors;
    for (const auto& [before, element] : raw) {
        std::optional<std::string> anchor;
        for (auto it = before.rbegin(); it != before.rend() && !anchor; ++it)
            if (std::any_of(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == *it; })) anchor = *it;
        anchors.push_back(anchor);
    }
    ordered_json array = ordered_json::array();
    std::vector<bool> placed(raw.size(), false);
    auto placeAfter = [&](const std::optional<std::string>& anchor) {
        for (std::size_t k = 0; k < raw.size(); ++k)
            if (!placed[k] && anchors[k] == anchor) {
                array.push_back(raw[k].second);
                placed[k] = true;
            }
    };
    placeAfter(std::nullopt);
    for (const auto& r : rules) {
        ordered_json o;
        o["id"] = r.id;
        o["text"] = r.text;
        o["app"] = r.app;
        array.push_back(std::move(o));
        placeAfter(r.id);
    }
    std::string bytes = array.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return json::binary(json::binary_t::container_type(bytes.begin(), bytes.end()));
}

// Copies an unreadable stored value under a backup key of its own (never over an earlier one).
void keepAside(const platform::Defaults& d, const json& value) {
    std::string base = std::string(kBackupKeyPrefix) + platform::compactUtcStamp(platform::Clock::current().now());
    std::string key = base;
    for (int n = 2; d.has(key); ++n) key = base + "-" + std::to_string(n);
    d.set(key, value);
    Log::line("rules: the stored rules are not a list; kept them under \"" + key + "\" before saving new ones");
}

void announce() {
    platform::MainQueue::current().post([] { platform::NotificationCenter::standard().post(kChanged); });
}

// The serialised read-modify-write of the store: `change` starts from the posed list when it is
// set, else from what the store holds. Call with storeLock() held. Answers whether the store was
// written.
bool modifyStore(const std::function<std::optional<std::vector<Rule>>(std::vector<Rule>)>& change) {
    platform::Defaults d = AccountData::defaults();
    std::optional<json> keptAside;
    bool saved = false;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::optional<json> needsBackup;
        d.update(kStoreKey, [&](std::optional<json> stored) -> std::optional<json> {
            Decoded decoded = decode(stored);
            if (decoded.unreadable && stored != keptAside) {
                needsBackup = stored;  // kept aside outside the store's lock, then tried again
                return stored;
            }
            std::vector<Rule> start = posedSlot() ? *posedSlot() : decoded.rules;
            auto next = change(std::move(start));
            if (!next) return stored;
            saved = true;
            return encode(*next, decoded.raw);
        });
        if (!needsBackup) break;
        keepAside(d, *needsBackup);
        keptAside = needsBackup;
    }
    return saved;
}

// One change of the current list, into the preview when it is set, else into the store (then
// announced and synchronised).
bool change(const std::function<std::optional<std::vector<Rule>>(std::vector<Rule>)>& fn) {
    bool wroteStore = false;
    {
        std::lock_guard lock(storeLock());
        if (previewSlot()) {
            std::vector<Rule> start = posedSlot() ? *posedSlot() : *previewSlot();
            auto next = fn(std::move(start));
            if (!next) return false;
            previewSlot() = std::move(*next);
            return true;
        }
        wroteStore = modifyStore(fn);
    }
    if (wroteStore) {
        announce();
        AccountData::rulesEdited();
    }
    return wroteStore;
}

// Whether the list has a rule for exactly this app whose text is the lower-cased text, ignoring case.
bool holds(const std::vector<Rule>& list, const std::string& lowText, const std::string& app) {
    return std::any_of(list.begin(), list.end(),
                       [&](const Rule& r) { return r.app == app && text::lower(r.text) == lowText; });
}

}  // namespace

std::vector<Rule> stored() { return decode(AccountData::defaults().object(kStoreKey)).rules; }

std::optional<std::vector<Rule>> posed() {
    std::lock_guard lock(storeLock());
    return posedSlot();
}
void setPosed(std::optional<std::vector<Rule>> rules) {
    std::lock_guard lock(storeLock());
    posedSlot() = std::move(rules);
}
std::optional<std::vector<Rule>> preview() {
    std::lock_guard lock(storeLock());
    return previewSlot();
}
void setPreview(std::optional<std::vector<Rule>> rules) {
    std::lock_guard lock(storeLock());
    previewSlot() = std::move(rules);
}

std::vector<Rule> current() {
    {
        std::lock_guard lock(storeLock());
        if (posedSlot()) return *posedSlot();
        if (previewSlot()) return *previewSlot();
    }
    return stored();
}

void write(const std::vector<Rule>& rules) {
    bool wrote;
    {
        std::lock_guard lock(storeLock());
        wrote = modifyStore([&](std::vector<Rule>) -> std::optional<std::vector<Rule>> { return rules; });
    }
    if (wrote) {
        announce();
        AccountData::rulesEdited();
    }
}

bool update(const std::function<std::optional<std::vector<Rule>>(std::vector<Rule>)>& fn) { return change(fn); }

std::optional<Rule> add(std::string_view text, const std::string& app) {
    std::string cut = cutRuleText(text);
    if (cut.empty()) return std::nullopt;
    std::string low = text::lower(cut);
    std::optional<Rule> added;
    change([&](std::vector<Rule> list) -> std::optional<std::vector<Rule>> {
        if (holds(list, low, app)) return std::nullopt;
        added = Rule::make(cut, app);
        list.push_back(*added);
        return list;
    });
    return added;
}

int add(std::string_view text, const std::vector<std::string>& apps) {
    std::string cut = cutRuleText(text);
    if (cut.empty()) return 0;
    std::string low = text::lower(cut);
    int count = 0;
    change([&](std::vector<Rule> list) -> std::optional<std::vector<Rule>> {
        count = 0;
        for (const auto& app : apps) {
            if (holds(list, low, app)) continue;
            list.push_back(Rule::make(cut, app));
            ++count;
        }
        if (count == 0) return std::nullopt;
        return list;
    });
    return count;
}

void remove(const std::vector<std::string>& ids) {
    change([&](std::vector<Rule> list) -> std::optional<std::vector<Rule>> {
        std::erase_if(list, [&](const Rule& r) { return std::find(ids.begin(), ids.end(), r.id) != ids.end(); });
        return list;
    });
}

void resetForTesting() {
    std::lock_guard lock(storeLock());
    posedSlot().reset();
    previewSlot().reset();
}

}  // namespace PersonalRules

// --- Rules --------------------------------------------------------------------------------------

namespace Rules {
namespace {

// The rule texts one to a line, each after "- ".
std::string bulleted(const std::vector<std::string>& ruleTexts) {
    std::string out;
    for (std::size_t k = 0; k < ruleTexts.size(); ++k) {
        if (k) out += "\n";
        out += "- " + ruleTexts[k];
    }
    return out;
}

}  // namespace

std::vector<Rule> applying(const std::vector<Rule>& rules, std::string_view app, const std::optional<std::string>& surface) {
    std::string lowApp = text::lower(app);
    std::vector<Rule> out;
    for (const auto& r : rules)
        if (r.app.empty()) out.push_back(r);
    for (const auto& r : rules) {
        if (r.app.empty()) continue;
        bool forApp = text::lower(r.app) == lowApp;
        bool forSurface = surface && r.app == "surface:" + *surface;
        if (forApp || forSurface) out.push_back(r);
    }
    return out;
}

std::optional<std::string> personalBlock(const std::vector<std::string>& ruleTexts, std::string_view app) {
    if (ruleTexts.empty()) return std::nullopt;
    std::string out = "The person has written these standing rules for rewrites in ";
    out += app;
    out +=
        ". Follow them unless the draft itself clearly asks for something else. They shape tone, length and format, "
        "and a rule that asks for an addition (an emoji, a greeting, a sign-off) is followed every time, over the "
        "general rules against adding those, because the person asked for it. They never remove @mentions, links, "
        "attachments, names or facts the draft has, and they never add a name or a fact the draft does not have: a "
        "rule about how to write a name or a term applies when the draft uses it, and what a rule says about the "
        "person or their company is for understanding the draft, not for putting into it. If the team's standing "
        "rules say otherwise on the same point, the team's rule wins; on everything else, follow both. Where these "
        "rules and the description of how they write disagree, these rules win: they wrote these on purpose, and "
        "the description was inferred from their drafts.\n\n";
    out += bulleted(ruleTexts);
    return out;
}

std::optional<std::string> personalBlock(std::string_view app, const std::optional<std::string>& surface) {
    return personalBlock(texts(applying(PersonalRules::current(), app, surface)), app);
}

std::vector<std::string> ruleFacts(const std::vector<std::string>& rules, RewriteMode mode, bool generator, int draftWords) {
    std::vector<std::string> lowered;
    for (const auto& r : rules) lowered.push_back(text::lower(r));
    std::vector<std::string> facts;

    if (mode == RewriteMode::aiPrompt) {
        bool shortRule = std::any_of(lowered.begin(), lowered.end(), [](const std::string& r) {
            return textops::contains(r, "short") || textops::contains(r, "brief") || textops::contains(r, "concise");
        });
        if (shortRule) {
            int n = std::clamp(2 * draftWords + 4, 12, 50);
            std::string fact = "Because of the rule about short prompts, this rewrite is one or two sentences and at most " +
                               std::to_string(n) + " words";
            if (draftWords >= 1) fact += " (the draft is " + std::to_string(draftWords) + ")";
            fact +=
                ", in one paragraph: no headings, no labelled parts, no lists, and no scope, audience, examples or "
                "sub-topics the draft did not ask for. It sharpens the draft's own words; it does not become a brief. "
                "This overrides the instructions to expand.";
            facts.push_back(std::move(fact));
        }
    }
    if (generator && OutputGuard::rulesForbidStyle(lowered)) {
        facts.push_back(
            "Because of the rule about style words: no style, medium, film, lens or quality term anywhere (no "
            "\"photorealistic\", \"cinematic\", \"35mm\", \"film grain\", \"highly detailed\", \"painterly\"). "
            "Describe framing, light and composition only.");
    }
    static const text::Regex length("\\b(under|at most|no more than|max(imum)?|fewer than|within) \\w+ lines?\\b");
    if (std::any_of(lowered.begin(), lowered.end(), [](const std::string& r) { return length.search(r); })) {
        facts.push_back(
            "Because of the rule about length, the body between the greeting and the sign-off keeps to that number "
            "of lines, and nothing is added to it: no closing sentence of your own such as \"Let me know if…\". Join "
            "sentences into fewer lines if needed.");
    }
    return facts;
}

std::optional<std::string> reminder(const std::vector<std::string>& rules, RewriteMode mode, bool generator, int draftWords) {
    if (rules.empty()) return std::nullopt;
    std::string out =
        "<your_rules>\nThe person's standing rules, from above, repeated beside the draft because they decide it. "
        "Where one speaks, it overrides the defaults for this kind of text: the casing, the greeting and sign-off, "
        "the order, the punctuation, the length and the shape. A rule never adds a name or a fact the draft does not "
        "have. Where a team rule after this block speaks to the same point, the team's rule is followed and this one "
        "is set aside.\n";
    out += bulleted(rules);
    auto facts = ruleFacts(rules, mode, generator, draftWords);
    if (!facts.empty()) out += "\n" + textops::join(facts, "\n");
    out += "\n</your_rules>";
    return out;
}

std::vector<std::string> suggestions(std::string_view app) {
    auto in = [&](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), app) != names.end();
    };
    if (app.empty()) return {"Use British spelling", "Never use emoji", "No exclamation marks", "Keep it about the length I wrote"};
    if (in({"Mail", "Gmail", "Outlook"}))
        return {"Sign off with “Best,” and my first name", "No greeting, start with the point", "Put the ask in the first line"};
    if (in({"Slack", "Teams", "Microsoft Teams"}))
        return {"Lead with the ask", "Use bullet points for lists of three or more", "Keep it under three lines"};
    if (in({"WhatsApp", "Messages", "Telegram"}))
        return {"Keep it casual, like a text", "Lowercase is fine", "Never translate, keep my language"};
    if (in({"ChatGPT", "Claude", "Gemini", "Perplexity"}))
        return {"Ask for sources", "Ask for a step-by-step answer", "Ask it to ask me questions before answering"};
    if (in({"Notion", "Google Docs", "Word"}))
        return {"Use headings and bullet points for long text", "Keep my structure exactly", "Write in plain, short paragraphs"};
    if (app == "LinkedIn") return {"Short paragraphs, one idea each", "No hashtags", "No emoji"};
    if (app == "Midjourney") return {"Always add --ar 16:9", "Photographic, natural light", "No text in the image"};
    return {"Keep it short", "Friendly but professional", "Never use emoji"};
}

}  // namespace Rules
}  // namespace scrivlet
