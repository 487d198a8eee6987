#pragma once
// The typed failures of a rewrite request, each with the message the user sees.
#include <exception>
#include <optional>
#include <string>

#include "core/account/Http.h"

namespace scrivlet {

class ClientError : public std::exception {
public:
    enum class Kind {
        refused,        // the reply stopped with stop reason "refusal"
        rateLimited,    // status 429
        httpError,      // any other status but 200 and 503; an "error" event inside a 200 reply
        transport,      // the transfer failed, or could not start
        notRegistered,  // no install token: nothing was sent
        serviceCapped,  // status 503
        emptyResponse,  // an empty answer, or a transfer that ended without an answer
    };

    static ClientError refused(std::optional<std::string> category, std::optional<std::string> explanation);
    static ClientError rateLimited(std::optional<double> retryAfter);
    static ClientError httpError(int status, std::string body);
    static ClientError transport(Http::TransportError error);
    // `tokenMissingHere`: the keyring holds no token while the person was signed in here.
    static ClientError notRegistered(bool tokenMissingHere = false);
    static ClientError serviceCapped();
    static ClientError emptyResponse();

    Kind kind() const { return kind_; }
    const std::optional<std::string>& category() const { return category_; }
    const std::optional<std::string>& explanation() const { return explanation_; }
    std::optional<double> retryAfter() const { return retryAfter_; }
    int status() const { return status_; }
    bool tokenMissingHere() const { return tokenMissingHere_; }
    const std::string& body() const { return body_; }
    const std::optional<Http::TransportError>& underlying() const { return underlying_; }

    // The message shown to the user.
    std::string errorDescription() const;
    const char* what() const noexcept override { return description_.c_str(); }

private:
    explicit ClientError(Kind kind) : kind_(kind) {}
    ClientError& described();

    Kind kind_;
    std::optional<std::string> category_;
    std::optional<std::string> explanation_;
    std::optional<double> retryAfter_;
    int status_ = 0;
    std::string body_;
    std::optional<Http::TransportError> underlying_;
    bool tokenMissingHere_ = false;
    std::string description_;
};

}  // namespace scrivlet
