#include "LearnEndpoint.h"

#include <algorithm>
#include <string>
#include <vector>

#include "StandIn.h"
#include "core/foundation/Enums.h"
#include "core/memory/JsonReading.h"
#include "platform/BoundedJson.h"

namespace scrivlet::proxy {
namespace {

using nlohmann::json;

constexpr std::size_t kObservations = 5;
constexpr std::size_t kVocabulary = 24;
constexpr std::size_t kPreferences = 6;
constexpr std::string_view kTermsLine = "- uses these terms repeatedly: ";
// Where a model's answer is searched for its object: a few false starts ("{" in prose) are
// passed over, each with one scan, so the search stays linear in the answer.
constexpr int kObjectStarts = 32;
constexpr int kLearnTokens = 2048;
// The bounds of a profile a model wrote, in bytes of UTF-8.
constexpr std::size_t kVoiceBytes = 4800;  // the program keeps 1,200 characters of it
constexpr std::size_t kItemBytes = 1200;   // an observation, a preference, a surface's note
constexpr std::size_t kWordBytes = 100;    // a vocabulary word, a surface's name
constexpr std::size_t kSurfaces = 16;

bool fits(const json& text, std::size_t bytes) { return text.is_string() && text.get_ref<const std::string&>().size() <= bytes; }

void addDistinct(std::vector<std::string>& list, const std::string& item, std::size_t limit) {
    if (item.empty() || list.size() >= limit) return;
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

std::vector<std::string> split(const std::string& s, std::string_view separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (auto at = s.find(separator); at != std::string::npos; at = s.find(separator, start)) {
        out.push_back(s.substr(start, at - start));
        start = at + separator.size();
    }
    out.push_back(s.substr(start));
    return out;
}

std::vector<std::string> strings(const json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const auto& item : value)
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

std::size_t wordCount(const std::string& s) {
    std::size_t n = 0;
    bool inWord = false;
    for (char c : s) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space && !inWord) ++n;
        inWord = !space;
    }
    return n;
}

// A distillation request: an object with a "profile" object, an "observed" text and "samples",
// each an object with a "draft" text.
bool isDistillationRequest(const json& request) {
    if (!request.is_object()) return false;
    const auto profile = request.find("profile");
    const auto observed = request.find("observed");
    const auto samples = request.find("samples");
    if (profile == request.end() || !profile->is_object() || observed == request.end() || !observed->is_string() ||
        samples == request.end() || !samples->is_array())
        return false;
    return std::all_of(samples->begin(), samples->end(), [](const json& sample) {
        return sample.is_object() && sample.contains("draft") && sample["draft"].is_string();
    });
}

// The end of the JSON object that opens at `open` (strings skipped), or npos.
std::size_t objectEnd(std::string_view text, std::size_t open) {
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// What the model is given: the request's profile, habits and drafts, in the tags the
// distillation block names.
std::string distillationMessage(const json& request) {
    const auto dump = [](const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); };
    return "<profile>\n" + dump(request["profile"]) + "\n</profile>\n\n<observed>\n" +
           request["observed"].get<std::string>() + "\n</observed>\n\n<samples>\n" + dump(request["samples"]) +
           "\n</samples>\n\nRevise the profile. Answer one JSON object only.";
}

void distilByModel(StandIn& standIn, const httplib::Request& req, const json& request, httplib::Response& res) {
    const std::string& block = standIn.blocks()["distillation"];
    if (block.empty()) {
        StandIn::jsonError(res, 500, "api_error", "the stand-in has no distillation prompt block");
        return;
    }
    Model& model = standIn.model();
    const std::string name =
        model.options().learnModel.empty() ? std::string(rawValue(ModelChoice::haiku45)) : model.options().learnModel;
    // A slow model takes minutes to write a profile, longer than the program waits for a silent
    // answer: so the answer starts at once, and a few spaces (which JSON reads past) go every second
    // until the profile follows. A failure then still reads as one: a body with an error and no
    // profile.
    auto message = std::make_shared<const std::string>(distillationMessage(request));
    res.status = 200;
    res.set_chunked_content_provider(
        "application/json", [&req, &model, block, name, message](std::size_t, httplib::DataSink& sink) {
            const auto answer =
                model.ask(req, name, block, *message, kLearnTokens, [&sink] { return sink.write("    ", 4); });
            json body;
            if (!answer.text) {
                body = {{"type", "error"}, {"error", {{"type", answer.type}, {"message", answer.message}}}};
            } else if (const auto profile = profileInAnswer(*answer.text)) {
                body = {{"profile", *profile}};
            } else {
                body = {{"type", "error"}, {"error", {{"type", "api_error"}, {"message", "the model's answer held no profile"}}}};
            }
            const std::string text = body.dump(-1, ' ', false, json::error_handler_t::replace);
            if (!sink.write(text.data(), text.size())) return false;
            sink.done();
            return true;
        });
}

}  // namespace

std::optional<json> profileInAnswer(std::string_view text) {
    std::optional<json> object;
    std::size_t from = 0;
    for (int tries = 0; tries < kObjectStarts && !object; ++tries) {
        const auto open = text.find('{', from);
        if (open == std::string_view::npos) break;
        const auto close = objectEnd(text, open);
        if (close != std::string_view::npos) object = platform::parseJsonObject(text.substr(open, close - open + 1));
        from = open + 1;
    }
    if (!object) return std::nullopt;
    if (const auto inner = object->find("profile"); inner != object->end() && inner->is_object()) object = *inner;

    // What a model makes goes into every later prompt: each part is bounded, a part past its bound
    // is left out rather than cut mid-thought, and a list keeps its first entries.
    namespace jr = Memory::json_reading;
    json profile = json::object();
    if (const auto* v = jr::member(*object, "voice"); v && jr::string(*v) && fits(*v, kVoiceBytes)) profile["voice"] = *v;
    const struct {
        const char* name;
        std::size_t count;
        std::size_t bytes;
    } lists[] = {{"observations", kObservations, kItemBytes},
                 {"vocabulary", kVocabulary, kWordBytes},
                 {"preferences", kPreferences, kItemBytes}};
    for (const auto& list : lists) {
        const auto* v = jr::member(*object, list.name);
        if (!v || !jr::stringList(*v)) continue;
        json kept = json::array();
        for (const auto& item : *v)
            if (kept.size() < list.count && fits(item, list.bytes)) kept.push_back(item);
        profile[list.name] = std::move(kept);
    }
    if (const auto* v = jr::member(*object, "perSurface"); v && jr::stringMap(*v)) {
        json kept = json::object();
        for (const auto& [surface, note] : v->items())
            if (kept.size() < kSurfaces && surface.size() <= kWordBytes && fits(note, kItemBytes)) kept[surface] = note;
        profile["perSurface"] = std::move(kept);
    }
    if (profile.empty()) return std::nullopt;
    return profile;
}

std::optional<json> distilledProfile(const json& request) {
    if (!isDistillationRequest(request)) return std::nullopt;
    const auto profile = request.find("profile");
    const auto observed = request.find("observed");
    const auto samples = request.find("samples");

    std::size_t words = 0, lowerOpenings = 0;
    std::vector<std::string> preferences = strings(profile->value("preferences", json::array()));
    for (const auto& sample : *samples) {
        const auto draft = sample["draft"].get<std::string>();
        words += wordCount(draft);
        if (!draft.empty() && draft[0] >= 'a' && draft[0] <= 'z') ++lowerOpenings;
        // What the writer asked for more than once a draft is a standing preference.
        if (sample.contains("asked") && sample["asked"].is_string())
            for (const auto& ask : split(sample["asked"].get<std::string>(), "; ")) addDistinct(preferences, ask, kPreferences);
    }

    const std::size_t n = samples->size();
    std::string voice = n && words / n < 25 ? "Writes short, direct messages" : "Writes full, considered messages";
    if (n && lowerOpenings * 10 > n * 6) voice += ", usually starting in lower case";
    voice += ".";

    // The observed lines are instructions worded for the model ("The user writes briefly; do not make
    // their drafts longer"), not observations about the writer: plain rules cannot reword them, so
    // they leave the observations empty and the program shows the writer's own sentences for them.
    std::vector<std::string> vocabulary = strings(profile->value("vocabulary", json::array()));
    for (const auto& line : split(observed->get<std::string>(), "\n"))
        if (line.starts_with(kTermsLine))
            for (const auto& term : split(line.substr(kTermsLine.size()), ", ")) addDistinct(vocabulary, term, kVocabulary);

    json perSurface = profile->value("perSurface", json::object());
    if (!perSurface.is_object()) perSurface = json::object();
    return json{{"voice", voice},
                {"observations", json::array()},
                {"vocabulary", vocabulary},
                {"preferences", preferences},
                {"perSurface", perSurface}};
}

void addLearnEndpoint(StandIn& standIn) {
    standIn.addEndpoint("POST", "v1/learn", [&standIn](const httplib::Request& req, httplib::Response& res, const std::string&) {
        const auto body = scrivlet::platform::parseJson(req.body);
        if (standIn.model().configured()) {
            if (!isDistillationRequest(body)) {
                StandIn::jsonError(res, 400, "invalid_request_error", "not a distillation request");
                return;
            }
            distilByModel(standIn, req, body, res);
            return;
        }
        const auto profile = body.is_discarded() ? std::nullopt : distilledProfile(body);
        if (!profile) {
            StandIn::jsonError(res, 400, "invalid_request_error", "not a distillation request");
            return;
        }
        res.status = 200;
        res.set_content(json{{"profile", *profile}}.dump(-1, ' ', false, json::error_handler_t::replace),
                        "application/json");
    });
}

}  // namespace scrivlet::proxy
