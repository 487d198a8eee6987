#include "core/session/ClientError.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/account/ServiceAnswers.h"
#include "core/account/ServiceOrigin.h"
#include "core/text/Unicode.h"
#include "platform/BoundedJson.h"

namespace scrivlet {
namespace {

// The service's own words when the body is its error object ({"error":{"message":…}}), so the
// person reads the reason and not the JSON around it; any other body as it came.
std::string shownBody(const std::string& body) {
    const auto parsed = platform::parseJsonObject(body);
    if (!parsed) return body;
    const auto error = parsed->find("error");
    if (error == parsed->end() || !error->is_object()) return body;
    const auto message = error->find("message");
    if (message == error->end() || !message->is_string() || message->get_ref<const std::string&>().empty()) return body;
    return message->get<std::string>();
}

}  // namespace

ClientError& ClientError::described() {
    description_ = errorDescription();
    return *this;
}

ClientError ClientError::refused(std::optional<std::string> category, std::optional<std::string> explanation) {
    ClientError e(Kind::refused);
    e.category_ = std::move(category);
    e.explanation_ = std::move(explanation);
    return e.described();
}

ClientError ClientError::rateLimited(std::optional<double> retryAfter) {
    ClientError e(Kind::rateLimited);
    e.retryAfter_ = retryAfter;
    return e.described();
}

ClientError ClientError::httpError(int status, std::string body) {
    ClientError e(Kind::httpError);
    e.status_ = status;
    e.body_ = std::move(body);
    return e.described();
}

ClientError ClientError::transport(Http::TransportError error) {
    ClientError e(Kind::transport);
    e.underlying_ = std::move(error);
    return e.described();
}

ClientError ClientError::notRegistered(bool tokenMissingHere) {
    ClientError e(Kind::notRegistered);
    e.tokenMissingHere_ = tokenMissingHere;
    return e.described();
}
ClientError ClientError::serviceCapped() { return ClientError(Kind::serviceCapped).described(); }
ClientError ClientError::emptyResponse() { return ClientError(Kind::emptyResponse).described(); }

std::string ClientError::errorDescription() const {
    switch (kind_) {
        case Kind::refused:
            return explanation_ ? *explanation_ : "The model declined to rewrite this text.";
        case Kind::rateLimited: {
            // A wait that is not a finite whole number of seconds (an infinite or absurd value
            // from a confused server) is not worth showing: the plain message stands.
            if (!retryAfter_ || !std::isfinite(*retryAfter_) || *retryAfter_ < 0 ||
                *retryAfter_ >= static_cast<double>(std::numeric_limits<int>::max())) {
                return "Rate limited.";
            }
            return "Rate limited. Try again in " + std::to_string(static_cast<long long>(std::trunc(*retryAfter_))) +
                   "s.";
        }
        case Kind::httpError:
            // The service forgot this computer: the program registers anew and asks for a sign-in.
            if (Account::isUnknownTokenAnswer(status_, body_)) return Account::forgottenInstallMessage();
            // An error inside an answer that had begun (status 200) is no error of the HTTP call:
            // its words say what stopped the model.
            if (status_ == 200) return "The model stopped: " + std::string(text::graphemePrefix(shownBody(body_), 200));
            return "API error " + std::to_string(status_) + ": " + std::string(text::graphemePrefix(shownBody(body_), 200));
        case Kind::transport:
            // Nothing can reach it for the rest of the run: the person learns what brings it back.
            if (Account::serviceStopped()) return Account::kServiceStoppedMessage;
            return "Connection problem: couldn\u2019t reach Lumeno. Your text is unchanged.";
        case Kind::notRegistered:
            // Nothing was sent: the service forgot nothing, and no connection is to blame.
            if (tokenMissingHere_) return Account::kTokenMissingHere;
            return "Not set up yet. Check your connection and try again.";
        case Kind::serviceCapped: return "Lumeno is over its monthly budget. Try again next month.";
        case Kind::emptyResponse: return "The model returned nothing.";
    }
    return {};
}

}  // namespace scrivlet
