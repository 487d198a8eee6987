#include "LearnEndpoint.h"

#include <algorithm>
#include <string>
#include <vector>

#include "StandIn.h"
#include "platform/BoundedJson.h"

namespace scrivlet::proxy {
namespace {

using nlohmann::json;

constexpr std::size_t kObservations = 5;
constexpr std::size_t kVocabulary = 24;
constexpr std::size_t kPreferences = 6;
constexpr std::string_view kTermsLine = "- uses these terms repeatedly: ";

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

}  // namespace

std::optional<json> distilledProfile(const json& request) {
    if (!request.is_object()) return std::nullopt;
    const auto profile = request.find("profile");
    const auto observed = request.find("observed");
    const auto samples = request.find("samples");
    if (profile == request.end() || !profile->is_object() || observed == request.end() || !observed->is_string() ||
        samples == request.end() || !samples->is_array())
        return std::nullopt;

    std::size_t words = 0, lowerOpenings = 0;
    std::vector<std::string> preferences = strings(profile->value("preferences", json::array()));
    for (const auto& sample : *samples) {
        if (!sample.is_object() || !sample.contains("draft") || !sample["draft"].is_string()) return std::nullopt;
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

    std::vector<std::string> observations;
    std::vector<std::string> vocabulary = strings(profile->value("vocabulary", json::array()));
    for (const auto& line : split(observed->get<std::string>(), "\n")) {
        if (line.starts_with(kTermsLine)) {
            for (const auto& term : split(line.substr(kTermsLine.size()), ", ")) addDistinct(vocabulary, term, kVocabulary);
        } else if (line.starts_with("- ")) {
            addDistinct(observations, line.substr(2), kObservations);
        }
    }

    json perSurface = profile->value("perSurface", json::object());
    if (!perSurface.is_object()) perSurface = json::object();
    return json{{"voice", voice},
                {"observations", observations},
                {"vocabulary", vocabulary},
                {"preferences", preferences},
                {"perSurface", perSurface}};
}

void addLearnEndpoint(StandIn& standIn) {
    standIn.addEndpoint("POST", "v1/learn", [](const httplib::Request& req, httplib::Response& res, const std::string&) {
        const auto body = scrivlet::platform::parseJson(req.body);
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
