#pragma once

#include <chrono>
#include <string>
#include <variant>

#include "core/session/ClaudeClient.h"
#include "core/session/ClientError.h"

namespace scrivlet::testing {

// One short rewrite through the account-hosted backend (the service origin the test set up):
// the streamed text, or the error it ended in; 20 s without an answer counts as an empty one.
inline std::variant<std::string, ClientError> rewriteOnce() {
    ClaudeClient::Config config;
    config.model = "claude-haiku-4-5";
    ClaudeClient client(config, ClaudeClient::Backend::hostedByAccount());
    ClaudeClient::Rewrite r;
    r.systemPrefix = "Rewrite.";
    r.user = "<draft>\nsee  you\n</draft>";
    auto future = client.rewrite(std::move(r), nullptr);
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return ClientError::emptyResponse();
    return future.get();
}

}  // namespace scrivlet::testing
