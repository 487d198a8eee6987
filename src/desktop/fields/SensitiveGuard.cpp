/*
 * Judges a field by its accessibility attributes alone: role and subrole are compared with the
 * secure-field name first, then four descriptive texts are searched for the listed words, and the
 * first match ends the test.
 */
#include "desktop/fields/SensitiveGuard.h"

#include <array>
#include <string>

#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"

namespace scrivlet::SensitiveGuard {

namespace {

// Entries must stay lower case, because only the attribute's text is lowered before the search:
// "Card Number" becomes "card number" and then matches.
constexpr std::array<std::string_view, 19> kFlags{
    "password", "passwd",        "passcode", "secure",   "pin",      "credit card",       "card number",
    "cardnumber", "cvv",         "cvc",      "security code", "otp", "one-time",          "2fa",
    "verification code", "ssn", "social security", "iban", "account number"};

constexpr std::string_view kSecureField = "AXSecureTextField";

}  // namespace

std::span<const std::string_view> flags() { return kFlags; }

bool isSensitive(const platform::AXElement& element) {
    using namespace platform::AXAttribute;
    if (AX::string(element, role) == kSecureField) return true;
    if (AX::string(element, subrole) == kSecureField) return true;
    for (auto attribute : {title, description, placeholder, help}) {
        auto text = AX::string(element, attribute);
        if (!text) continue;
        const std::string lowered = text::lower(*text);
        for (auto flag : kFlags)
            if (lowered.find(flag) != std::string::npos) return true;
    }
    return false;
}

}  // namespace scrivlet::SensitiveGuard
