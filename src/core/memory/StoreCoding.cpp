#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"

#include "core/memory/JsonReading.h"
#include "core/memory/MemoryStore.h"
#include "core/text/Dates.h"
#include "core/text/KeyScrub.h"
#include "core/text/Unicode.h"

namespace scrivlet::Memory {
namespace {

using json = nlohmann::json;
namespace jr = json_reading;

// Drafts come from other applications and may hold bytes that are not UTF-8: they are written
// with a replacement character rather than failing the whole save. The key this process hands its
// service never goes into the file or the account's copy, whatever learnt text carried it (a
// replacement inside a string keeps the document whole: a key holds no quote nor backslash).
std::string dumped(const json& document, int indent) {
    return text::keyOutOfSight()(document.dump(indent, ' ', false, json::error_handler_t::replace));
}

json dateText(Date t) { return text::formatIso8601(t); }

// Only the form the file is written in: whole seconds with a zone designator.
std::optional<Date> readDate(const json& value) {
    auto s = jr::string(value);
    if (!s || s->find('.') != std::string::npos) return std::nullopt;
    return text::parseIso8601(*s);
}

json profileJson(const Profile& p) {
    json out = {{"voice", p.voice},           {"observations", p.observations}, {"perSurface", p.perSurface},
                {"vocabulary", p.vocabulary}, {"preferences", p.preferences},   {"samplesSeen", p.samplesSeen}};
    if (p.updated) out["updated"] = dateText(*p.updated);
    return out;
}

// Every member is optional (absent or null takes the default) but must have its type when given.
template <typename T, typename Reader>
bool readOptional(const json& object, const char* key, T& field, Reader read) {
    const auto* value = jr::member(object, key);
    if (!value || value->is_null()) return true;
    auto got = read(*value);
    if (!got) return false;
    field = std::move(*got);
    return true;
}

std::optional<Profile> readProfile(const json& value) {
    if (!value.is_object()) return std::nullopt;
    Profile p;
    const bool ok = readOptional(value, "voice", p.voice, jr::string) &&
                    readOptional(value, "observations", p.observations, jr::stringList) &&
                    readOptional(value, "perSurface", p.perSurface, jr::stringMap) &&
                    readOptional(value, "vocabulary", p.vocabulary, jr::stringList) &&
                    readOptional(value, "preferences", p.preferences, jr::stringList) &&
                    readOptional(value, "samplesSeen", p.samplesSeen, jr::integer) &&
                    readOptional(value, "updated", p.updated, [](const json& v) -> std::optional<std::optional<Date>> {
                        if (auto d = readDate(v)) return std::optional<Date>(*d);
                        return std::nullopt;
                    });
    if (!ok) return std::nullopt;
    p.vocabulary = vocabularyWithoutAddresses(p.vocabulary);
    return p;
}

json signalJson(const Signal& s) {
    json out = {{"at", dateText(s.at)},       {"app", s.app},           {"mode", s.mode},
                {"draft", s.draft},           {"formality", s.formality}, {"kept", s.kept}};
    if (s.surface) out["surface"] = *s.surface;
    if (s.instruction) out["instruction"] = *s.instruction;
    if (s.corrected) out["corrected"] = *s.corrected;
    return out;
}

template <typename T, typename Reader>
bool readRequired(const json& object, const char* key, T& field, Reader read) {
    const auto* value = jr::member(object, key);
    if (!value) return false;
    auto got = read(*value);
    if (!got) return false;
    field = std::move(*got);
    return true;
}

std::optional<Signal> readSignal(const json& value) {
    if (!value.is_object()) return std::nullopt;
    Signal s;
    const bool ok = readRequired(value, "at", s.at, readDate) && readRequired(value, "app", s.app, jr::string) &&
                    readRequired(value, "mode", s.mode, jr::string) &&
                    readRequired(value, "draft", s.draft, jr::string) &&
                    readRequired(value, "formality", s.formality, jr::integer) &&
                    readRequired(value, "kept", s.kept, jr::boolean) &&
                    readOptional(value, "surface", s.surface, jr::string) &&
                    readOptional(value, "instruction", s.instruction, jr::string) &&
                    readOptional(value, "corrected", s.corrected, jr::string);
    if (!ok) return std::nullopt;
    return s;
}

std::optional<std::vector<Signal>> readJournal(const json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<Signal> out;
    out.reserve(value.size());
    for (const auto& item : value) {
        auto s = readSignal(item);
        if (!s) return std::nullopt;
        out.push_back(std::move(*s));
    }
    return out;
}

}  // namespace

bool Signal::operator==(const Signal& o) const {
    return at == o.at && app == o.app && mode == o.mode && surface == o.surface && draft == o.draft &&
           instruction == o.instruction && formality == o.formality && kept == o.kept && corrected == o.corrected;
}

Date wholeSeconds(Date t) { return std::chrono::floor<std::chrono::seconds>(t); }

std::vector<std::string> vocabularyWithoutAddresses(const std::vector<std::string>& terms) {
    std::vector<std::string> out;
    for (const auto& term : terms) {
        if (out.size() == kVocabularyLimit) break;
        const auto t = text::trim(term, text::TrimSet::spacesAndTabs);
        if (t.empty() || t.find('@') != std::string_view::npos || t.find('/') != std::string_view::npos ||
            t.front() == '#')
            continue;
        out.push_back(term);
    }
    return out;
}

std::string encodeStore(const Store& store) {
    json journal = json::array();
    for (const auto& s : store.journal) journal.push_back(signalJson(s));
    const json document = {{"profile", profileJson(store.profile)}, {"journal", std::move(journal)},
                           {"habits", store.habits.toJson()},       {"sinceDistil", store.sinceDistil},
                           {"tones", store.tones},                  {"hasRevealed", store.hasRevealed},
                           {"unseenUpdate", store.unseenUpdate},    {"changeTally", store.changeTally}};
    return dumped(document, 2);
}

std::optional<Store> decodeStore(std::string_view bytes) {
    const auto document = platform::parseJsonObject(bytes);
    if (!document) return std::nullopt;
    Store s;
    const bool ok = readRequired(*document, "profile", s.profile, readProfile) &&
                    readRequired(*document, "journal", s.journal, readJournal) &&
                    readRequired(*document, "habits", s.habits, Habits::fromJson) &&
                    readRequired(*document, "sinceDistil", s.sinceDistil, jr::integer) &&
                    readRequired(*document, "tones", s.tones, jr::nestedCountMap) &&
                    readRequired(*document, "hasRevealed", s.hasRevealed, jr::boolean) &&
                    readRequired(*document, "unseenUpdate", s.unseenUpdate, jr::boolean) &&
                    readRequired(*document, "changeTally", s.changeTally, jr::countMap);
    if (!ok) return std::nullopt;
    return s;
}

std::string encodeCloud(const Cloud& cloud) {
    const json document = {{"profile", profileJson(cloud.profile)},
                           {"habits", cloud.habits.toJson()},
                           {"tones", cloud.tones},
                           {"changeTally", cloud.changeTally},
                           {"removedWords", cloud.removedWords}};
    return dumped(document, -1);
}

std::optional<Cloud> decodeCloud(std::string_view bytes) {
    const auto document = platform::parseJsonObject(bytes);
    if (!document) return std::nullopt;
    Cloud c;
    const bool ok = readOptional(*document, "profile", c.profile, readProfile) &&
                    readOptional(*document, "habits", c.habits, Habits::fromJson) &&
                    readOptional(*document, "tones", c.tones, jr::nestedCountMap) &&
                    readOptional(*document, "changeTally", c.changeTally, jr::countMap) &&
                    readOptional(*document, "removedWords", c.removedWords, jr::stringList);
    if (!ok) return std::nullopt;
    return c;
}

}  // namespace scrivlet::Memory
