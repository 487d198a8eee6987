#pragma once
// "v1/learn": the stand-in's distillation. It takes the program's batch of recent drafts, its
// current profile and its counted habits, and answers a revised profile made by plain rules, so
// the whole learning path can be tried without the real service. Tests script other answers with
// StandIn::respond("POST", "v1/learn", …).
#include <nlohmann/json.hpp>
#include <optional>

namespace scrivlet::proxy {

class StandIn;

void addLearnEndpoint(StandIn& standIn);

// The answer's "profile" for a request body, or none when the body is no distillation request
// (an object with a "profile" object, an "observed" text and "samples", each with a "draft").
std::optional<nlohmann::json> distilledProfile(const nlohmann::json& request);

}  // namespace scrivlet::proxy
