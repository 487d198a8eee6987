#pragma once
// "v1/learn": the stand-in's distillation. It takes the program's batch of recent drafts, its
// current profile and its counted habits, and answers a revised profile. With a model upstream
// the model writes it, from the "distillation" prompt block; without one plain rules make it, so
// the whole learning path can be tried without a model. Tests script other answers with
// StandIn::respond("POST", "v1/learn", …).
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace scrivlet::proxy {

class StandIn;

void addLearnEndpoint(StandIn& standIn);

// The answer's "profile" for a request body, or none when the body is no distillation request
// (an object with a "profile" object, an "observed" text and "samples", each with a "draft").
std::optional<nlohmann::json> distilledProfile(const nlohmann::json& request);

// The profile in a model's answer: the first JSON object in the text (or its "profile" object),
// keeping only the members the program reads, each only when it has the type the program takes.
// None when the text holds no object or the object keeps no member: no profile is ever invented.
std::optional<nlohmann::json> profileInAnswer(std::string_view text);

}  // namespace scrivlet::proxy
