#include "core/foundation/FieldLog.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/foundation/Log.h"
#include "core/foundation/Saturating.h"
#include "core/foundation/SaveSoon.h"
#include "core/text/Dates.h"
#include "core/text/Strings.h"
#include "platform/BoundedJson.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "scrivlet/Version.h"

namespace scrivlet::FieldLog {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// What the stored value held: the decoded entries, the entries that did not decode (kept as
// stored), and whether the value was present but not a JSON object.
struct Stored {
    std::map<std::string, Entry> entries;
    std::map<std::string, json> undecodable;
    std::optional<std::string> unreadableBytes;
};

// What can be read from a stored entry: each member of the right type; the key stands in for a
// missing name.
Entry salvage(const std::string& key, const json& j) {
    Entry e;
    e.name = key;
    if (!j.is_object()) return e;
    auto text = [&](const char* k, std::string& into) {
        if (auto it = j.find(k); it != j.end() && it->is_string()) into = it->get<std::string>();
    };
    auto count = [&](const char* k, std::int64_t& into) {
        auto it = j.find(k);
        if (it == j.end()) return;
        // A count past the signed range (written elsewhere) reads as the largest count.
        if (it->is_number_unsigned()) into = static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), INT64_MAX));
        else if (it->is_number_integer()) into = it->get<std::int64_t>();
    };
    text("name", e.name);
    text("lastRole", e.lastRole);
    text("lastHint", e.lastHint);
    count("worked", e.worked);
    count("failed", e.failed);
    if (auto it = j.find("lastFailure"); it != j.end() && it->is_number())
        e.lastFailure = text::fromSecondsSinceReferenceDate(it->get<double>());
    return e;
}

// An entry decodes when every member is there with its type (lastFailure may be absent).
std::optional<Entry> decodeEntry(const json& j) {
    if (!j.is_object()) return std::nullopt;
    auto is = [&](const char* k, bool (json::*type)() const noexcept) {
        auto it = j.find(k);
        return it != j.end() && ((*it).*type)();
    };
    if (!is("name", &json::is_string) || !is("lastRole", &json::is_string) || !is("lastHint", &json::is_string) ||
        !is("worked", &json::is_number_integer) || !is("failed", &json::is_number_integer))
        return std::nullopt;
    if (j.contains("lastFailure") && !is("lastFailure", &json::is_number)) return std::nullopt;
    return salvage({}, j);
}

ordered_json encodeEntry(const Entry& e) {
    ordered_json j;
    j["name"] = e.name;
    j["worked"] = e.worked;
    j["failed"] = e.failed;
    j["lastRole"] = e.lastRole;
    j["lastHint"] = e.lastHint;
    if (e.lastFailure) j["lastFailure"] = text::secondsSinceReferenceDate(*e.lastFailure);
    return j;
}

Stored load(const platform::Defaults& defaults) {
    Stored out;
    auto raw = defaults.object(kKey);
    if (!raw) return out;
    std::string bytes;
    if (raw->is_binary()) bytes.assign(raw->get_binary().begin(), raw->get_binary().end());
    else if (raw->is_string()) bytes = raw->get<std::string>();
    else {
        out.unreadableBytes = raw->dump(-1, ' ', false, json::error_handler_t::replace);
        return out;
    }
    json j = platform::parseJson(bytes);
    if (j.is_discarded() || !j.is_object()) {
        out.unreadableBytes = bytes;
        return out;
    }
    for (auto& [key, value] : j.items()) {
        if (auto e = decodeEntry(value)) out.entries.emplace(key, std::move(*e));
        else out.undecodable.emplace(key, value);
    }
    return out;
}

void store(const Stored& s, const platform::Defaults& defaults) {
    if (s.unreadableBytes) {
        // Keep what could not be read before it is replaced, so nothing is lost silently.
        const std::string base = std::string(kKey) + ".unreadable-" + platform::compactUtcStamp(platform::Clock::current().now());
        std::string aside = base;
        for (int n = 2; defaults.has(aside); ++n) aside = base + "-" + std::to_string(n);
        defaults.setData(aside, *s.unreadableBytes);
        Log::line("field log: kept an unreadable record aside as " + aside);
    }
    ordered_json j = ordered_json::object();
    for (const auto& [key, e] : s.entries) j[key] = encodeEntry(e);
    for (const auto& [key, raw] : s.undecodable) j[key] = ordered_json::parse(raw.dump());
    defaults.setData(kKey, j.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

Entry& entryFor(Stored& s, const std::string& app, const std::optional<std::string>& bundleID) {
    const std::string key = bundleID ? *bundleID : app;
    auto [it, inserted] = s.entries.try_emplace(key);
    if (inserted) {
        // A note for an app whose stored entry did not decode carries on from what of it is readable.
        if (auto bad = s.undecodable.find(key); bad != s.undecodable.end()) {
            it->second = salvage(key, bad->second);
            s.undecodable.erase(bad);
        } else {
            it->second.name = key;
        }
    }
    return it->second;
}

// Notes wait in memory and are stored together: the first note of a run asks for one deferred save
// (`SaveSoon`), made on the deferred saves' thread, so a run of rewrites costs one read and one write
// of the settings file (its lock, fsync and rename) instead of one each, and the trigger that makes
// a note never waits for the disk. Every read below stores the waiting notes first, and the program
// stores them at quit. A note goes to the settings of the moment it was made: the notes made while
// one store was installed wait together, in order.
struct Waiting {
    std::shared_ptr<platform::DefaultsStore> store;
    platform::Defaults defaults;
    std::vector<std::function<void(Stored&)>> notes;
};

std::mutex& waitingLock() {
    static std::mutex m;
    return m;
}
std::vector<Waiting>& waiting() {
    static auto* runs = new std::vector<Waiting>;
    return *runs;
}
// Orders the stores: a save takes every waiting note under it, so notes land in the order they
// were made even when a read's store and the deferred one meet.
std::mutex& storeLock() {
    static std::mutex m;
    return m;
}

void storeWaiting() {
    std::lock_guard storing(storeLock());
    std::vector<Waiting> runs;
    {
        std::lock_guard lock(waitingLock());
        runs.swap(waiting());
    }
    for (const auto& run : runs) {
        Stored s = load(run.defaults);
        for (const auto& note : run.notes) note(s);
        store(s, run.defaults);
    }
}

// Never destroyed: a note may be made while the program ends.
SaveSoon& saveSoon() {
    static auto* later = new SaveSoon(kSaveDelay, [] { storeWaiting(); });
    return *later;
}

void note(std::function<void(Stored&)> change) {
    auto store = platform::Defaults::store();
    {
        std::lock_guard lock(waitingLock());
        auto& runs = waiting();
        if (runs.empty() || runs.back().store != store) runs.push_back({store, platform::Defaults::standard(), {}});
        runs.back().notes.push_back(std::move(change));
    }
    saveSoon().ask();
}

}  // namespace

void noteSuccess(const std::string& app, const std::optional<std::string>& bundleID) {
    note([app, bundleID](Stored& s) {
        Entry& e = entryFor(s, app, bundleID);
        e.name = app;
        addSaturating(e.worked, 1);
    });
}

void noteFailure(const std::string& app, const std::optional<std::string>& bundleID, const std::string& role,
                 const std::string& hint) {
    note([app, bundleID, role, hint, at = platform::Clock::current().now()](Stored& s) {
        Entry& e = entryFor(s, app, bundleID);
        e.name = app;
        addSaturating(e.failed, 1);
        e.lastRole = role;
        e.lastHint = hint;
        e.lastFailure = at;
    });
    Log::line("  field log: " + app + " [" + (bundleID ? *bundleID : std::string("?")) + "] focused=" + role +
              " hint=\"" + hint + "\"");
}

void flush() { storeWaiting(); }

std::map<std::string, Entry> entries() {
    flush();
    return load(platform::Defaults::standard()).entries;
}

bool hasFailures() {
    auto all = entries();
    return std::any_of(all.begin(), all.end(), [](const auto& kv) { return kv.second.failed > 0; });
}

void reset() {
    flush();
    platform::Defaults::standard().remove(kKey);
}

namespace {

Coverage coverageOf(const std::map<std::string, Entry>& all) {
    Coverage c;
    for (const auto& [key, e] : all) {
        if (saturatingSum(e.worked, e.failed) < 1) continue;
        ++c.apps;
        if (e.worked >= 1) ++c.working;
    }
    if (c.apps > 0) c.percent = static_cast<double>(c.working) / c.apps * 100.0;
    return c;
}

std::string reportOf(const std::map<std::string, Entry>& all) {
    std::vector<std::pair<std::string, Entry>> failing;
    std::vector<std::string> working;
    for (const auto& [key, e] : all) {
        if (e.failed > 0) failing.emplace_back(key, e);
        else if (e.worked > 0) working.push_back(e.name);
    }
    std::stable_sort(failing.begin(), failing.end(),
                     [](const auto& a, const auto& b) { return a.second.failed > b.second.failed; });
    std::sort(working.begin(), working.end());

    std::vector<std::string> lines{"Lumeno field report", std::string("Version ") + kVersion, "",
                                   "Apps where the trigger found nothing:"};
    for (const auto& [key, e] : failing) {
        lines.push_back("  " + e.name + "  [" + key + "]");
        lines.push_back("      failed " + std::to_string(e.failed) + "x, worked " + std::to_string(e.worked) + "x");
        lines.push_back("      focused role: " + (e.lastRole.empty() ? std::string("(none reported)") : e.lastRole));
        lines.push_back("      placeholder:  " + (e.lastHint.empty() ? std::string("(none)") : "\"" + e.lastHint + "\""));
    }
    if (failing.empty()) lines.push_back("  (none)");
    lines.push_back("");
    std::string works;
    for (const auto& n : working) works += (works.empty() ? "" : ", ") + n;
    lines.push_back("Apps where it works: " + (working.empty() ? std::string("(none yet)") : works));
    lines.push_back("");
    lines.push_back("No draft text, rewrite text or window titles are included.");
    return text::join(lines, "\n");
}

}  // namespace

Coverage coverage() { return coverageOf(entries()); }

std::string report() { return reportOf(entries()); }

// One read of the stored value serves both the head line and the report below it.
std::string coverageText() {
    const auto all = entries();
    const Coverage c = coverageOf(all);
    if (c.apps == 0) return "Nothing recorded yet. The trigger has not been used on this computer.\n";
    char head[128];
    std::snprintf(head, sizeof head, "%d of %d apps produced a rewrite (%.0f%%)", c.working, c.apps, c.percent);
    return std::string(head) + "\n\n" + reportOf(all) + "\n";
}

}  // namespace scrivlet::FieldLog
