/*
 * Puts one case after another to the sign-in gate, its texts and the loopback listener, and hands
 * each result to the caller's callback as a name, a verdict and a detail. Most cases pass plain
 * values to a rule and compare the answer. eraRecord and rememberedState go through the gate's
 * stored state instead, so run keeps an IsolatedGate alive around them, and both ask it for its
 * suite before they write. Order counts within that store: the era checks expect nothing recorded
 * at first, and later steps build on what earlier ones wrote.
 */
#include "tools/LoginGateChecks.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/account/AccountProfile.h"
#include "core/account/LoginGate.h"
#include "core/account/LoopbackCatcher.h"
#include "core/account/ServiceOrigin.h"
#include "core/account/SignInTexts.h"
#include "core/text/Strings.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

namespace scrivlet::LoginGateChecks {
namespace {

using LoginGate::Ask;
using LoginGate::AfterSignIn;
using LoginGate::Era;

// The accepted request and two of the refused ones carry this same code, so there the path or the
// method alone decides. Its characters need no escaping in a URL query, which lets the caught code
// be compared with it directly.
constexpr std::string_view kSampleCode = "QrS_tUv-5274930681wkj";
constexpr const char* kNoSuite =
    "the check's own settings suite could not be made; nothing was run against the user's settings";

std::string eraText(std::optional<Era> era) { return era ? std::string(LoginGate::rawValue(*era)) : "nil"; }

// Puts the isolated suite in place of the gate's store for the lifetime of the object, and
// leaves it empty with no override afterwards, whatever the checks did in between.
class IsolatedGate {
public:
    IsolatedGate() : suite_(platform::Defaults::suite(kSuite)) {
        // Without a suite no override is laid and the gate keeps its default store. The checks
        // that write must therefore test suite() first and report a failure instead of running.
        if (!suite_) return;
        // Emptied before the gate is pointed at it: a run that ended before its destructor may
        // have left a record behind, and the first check of eraRecord needs there to be none.
        platform::Defaults::removeSuite(kSuite);
        LoginGate::setDefaultsOverride(*suite_);
    }
    ~IsolatedGate() {
        if (suite_) platform::Defaults::removeSuite(kSuite);
        LoginGate::setDefaultsOverride(std::nullopt);
    }
    // A copy's destructor would empty the suite and drop the override while the first object still
    // relied on both.
    IsolatedGate(const IsolatedGate&) = delete;
    IsolatedGate& operator=(const IsolatedGate&) = delete;

    const std::optional<platform::Defaults>& suite() const { return suite_; }

private:
    std::optional<platform::Defaults> suite_;
};

// Either sign of earlier use is enough by itself to make an install existing; with neither it is
// new. The answers depend on the arguments, so this can run before the gate is isolated.
void installEra(const Check& check) {
    check("nothing from an earlier build: a new install", LoginGate::eraFor(false, false) == Era::newInstall, "");
    check("a token from an earlier launch: existing", LoginGate::eraFor(true, false) == Era::existing, "");
    check("onboarding finished before: existing, even with the keychain reset",
          LoginGate::eraFor(false, true) == Era::existing, "");
}

void eraRecord(const Check& check, const IsolatedGate& gate) {
    // Kept in one place so that the path without a suite reports the same three names, as
    // failures, and the list of checks stays the same length.
    const char* const names[] = {
        "no record yet: undecided, which gates nothing",
        "a new install is recorded as new, with the version that decided",
        "a recorded answer is not revisited by a later launch",
    };
    if (!gate.suite()) {
        for (const char* name : names) check(name, false, kNoSuite);
        return;
    }
    check(names[0], !LoginGate::era(), "");

    LoginGate::record(Era::newInstall);
    const auto recorded = LoginGate::era();
    // The version is read from the suite and not through the gate, which also shows that the
    // override sent the record there. Its presence is what counts, not its text.
    check(names[1], recorded == Era::newInstall && gate.suite()->stringValue(LoginGate::kFirstVersionKey),
          eraText(recorded));

    // Builds on the record made above: with newInstall already stored, decide has to leave it as
    // it is.
    LoginGate::decide(true);
    const auto later = LoginGate::era();
    check(names[2], later == Era::newInstall, eraText(later));
}

// The arguments are the era, whether the user is signed in, and whether the text is the
// onboarding's practice field. A refusal takes a known era with both flags false; any one of the
// three exceptions lifts it.
void rewriteGate(const Check& check) {
    check("a new install, signed out: refused", LoginGate::refusesRewriteFor(Era::newInstall, false, false), "");
    check("an existing install, never signed in: refused too (no more era exemption)",
          LoginGate::refusesRewriteFor(Era::existing, false, false), "");
    bool neverRefused = true;
    bool neverInPractice = true;
    // Both eras are folded into one verdict per exception, so a single era that is refused fails
    // the whole check.
    for (const Era era : {Era::newInstall, Era::existing}) {
        neverRefused = neverRefused && !LoginGate::refusesRewriteFor(era, true, false);
        neverInPractice = neverInPractice && !LoginGate::refusesRewriteFor(era, false, true);
    }
    check("signed in: rewrites, new or existing", neverRefused, "");
    check("the onboarding's practice field is still never gated", neverInPractice, "");
    check("undecided (the command-line tools): never refused",
          !LoginGate::refusesRewriteFor(std::nullopt, false, false), "");
}

void launchWindow(const Check& check) {
    // One row of the table: what is known at launch and the answer the gate must give. Facts that
    // a row leaves out keep their defaults, and those it names must follow the order in which
    // LaunchFacts declares them, as designated initialisers require.
    struct Case {
        const char* name;
        LoginGate::LaunchFacts facts;
        Ask answer;
    };
    const Case cases[] = {
        {"a fresh install, signed out: the sign-in window at once, before the service answers",
         {.era = Era::newInstall, .known = false}, Ask::show},
        // Offline, the service never answers: the same inputs, which must not leave the user waiting.
        {"offline on a fresh install: still the sign-in window", {.era = Era::newInstall, .known = false}, Ask::show},
        {"an install from before the memory, with a token: waits for the service",
         {.era = Era::existing, .tokenStored = true, .known = false}, Ask::wait},
        {"and once the service has said signed out: the sign-in window",
         {.era = Era::existing, .tokenStored = true, .known = true}, Ask::show},
        {"remembered as signed out: the sign-in window at once",
         {.era = Era::existing, .remembered = true, .tokenStored = true, .known = false}, Ask::show},
        {"remembered as signed in (offline too): no window",
         {.era = Era::existing, .signedIn = true, .remembered = true, .tokenStored = true, .known = false}, Ask::skip},
        {"the command-line tools: never a window", {.era = std::nullopt, .tokenStored = true, .known = true}, Ask::skip},
    };
    // The rows come in pairs that differ in little. An existing install with a token waits while
    // known is false and shows the window once it is true; adding remembered, with signedIn left
    // out, shows it at once although known is still false.
    for (const auto& c : cases) check(c.name, LoginGate::askFor(c.facts) == c.answer, "");
}

void routeAfterSignIn(const Check& check) {
    // Tried with and without the permission, because an install that was never onboarded must go
    // to onboarding in both cases; the permission page is for those who have finished it.
    check("never onboarded: onboarding, from the step after Sign in",
          LoginGate::afterSignIn(false, true, false) == AfterSignIn::onboarding &&
              LoginGate::afterSignIn(false, false, false) == AfterSignIn::onboarding,
          "");
    check("onboarded, but the permission is gone: the permission page",
          LoginGate::afterSignIn(true, false, false) == AfterSignIn::permissions, "");
    check("onboarded with everything: welcome back",
          LoginGate::afterSignIn(true, true, false) == AfterSignIn::welcomeBack, "");
    // With no address on record as already sent, a new account yields true, and that third
    // argument outranks the finished onboarding and the granted permission, which would otherwise
    // lead to welcome back.
    const std::optional<std::string> email = "noor@example.org";
    check("a new account goes through onboarding whatever the install has seen",
          LoginGate::afterSignIn(true, true, LoginGate::sendsNewAccountToOnboarding(true, email, std::nullopt)) ==
              AfterSignIn::onboarding,
          "");
}

void newAccount(const Check& check) {
    using std::chrono::seconds;
    // Read once, so that the ages are exactly 600 and 86400 seconds however long the checks take.
    // The limit for a new account lies somewhere between the two.
    const auto now = platform::Clock::current().now();
    check("an account made 10 minutes ago is new", LoginGate::isNewAccount(now - seconds(600), now), "");
    check("an account made yesterday is not", !LoginGate::isNewAccount(now - seconds(86400), now), "");
    const std::optional<std::string> email = "noor@example.org";
    // The address on record equals the one signing in, so the rule answers false and the route
    // falls through to the ordinary choice. Without this a new account would be led through
    // onboarding at each sign-in.
    check("a new account already sent through onboarding here is not sent again",
          !LoginGate::sendsNewAccountToOnboarding(true, email, email) &&
              LoginGate::afterSignIn(true, true, LoginGate::sendsNewAccountToOnboarding(true, email, email)) !=
                  AfterSignIn::onboarding,
          "");
    check("no creation date: not new", !LoginGate::isNewAccount(std::nullopt, now), "");
}

void rememberedState(const Check& check, const IsolatedGate& gate) {
    // A loaded profile answers `isSignedIn` itself, so the record cannot be seen through it.
    if (Account::profile()) return;
    const char* const signedIn = "signed in is remembered for before the service answers, and offline";
    const char* const signedOut = "and so is logging out";
    // Reported under the same two names as the real checks, and before remember is called, so
    // nothing is written outside the suite.
    if (!gate.suite()) {
        check(signedIn, false, kNoSuite);
        check(signedOut, false, kNoSuite);
        return;
    }
    LoginGate::remember(true);
    // hasRecord is asked as well, to tell a remembered answer from one given with nothing stored.
    check(signedIn, LoginGate::isSignedIn() && LoginGate::hasRecord(), "");
    LoginGate::remember(false);
    check(signedOut, !LoginGate::isSignedIn(), "");
}

void windowTexts(const Check& check) {
    const auto& steps = SignInTexts::kSteps;
    // Joined so that one comparison covers the wording, number and order of the steps, and so that
    // a failure shows the list as it stands.
    const std::string joined = text::join(std::vector<std::string_view>(steps.begin(), steps.end()), " > ");
    const bool hasPermission = std::find(steps.begin(), steps.end(), "Permission") != steps.end();
    check("the steps start with Sign in",
          steps.front() == "Sign in" && joined == "Sign in > The basics > Permission > Try it", joined);
    check("the Mac's steps include the permission it asks for", hasPermission, "");
    check("the one button signs in with the browser",
          SignInTexts::kBrowserButton.starts_with("Sign in with your browser"), "Sign in with your browser");
    check("the offline line says what to check", SignInTexts::kOfflineLine.find("connection") != std::string_view::npos,
          SignInTexts::kOfflineLine);

    const auto named = LoginGate::welcomeBackTitle("Noor Halden", "noor.halden@example.org");
    check("welcome back uses the first name", named == "Welcome back, Noor", named);
    // Covers a missing name and an empty one. "bryn" is taken from the address and capitalised,
    // while "x.y-42" does not pass for a name and leaves the greeting without one.
    check("no name: the address's first part, when it is a name",
          LoginGate::welcomeBackTitle(std::nullopt, "bryn@example.org") == "Welcome back, Bryn" &&
              LoginGate::welcomeBackTitle("", "x.y-42@example.org") == "Welcome back",
          "");
}

void signInCard(const Check& check) {
    const auto& card = SignInTexts::kCard;
    check("the headline says what to do", card.headline == "Log in to start using Lumeno", card.headline);
    check("the panel's headline is the card's", SignInTexts::kPanelHeadline == card.headline,
          SignInTexts::kPanelHeadline);
    const std::string_view detail = LoginGate::kDetail;
    // The comma in the second search matters: it looks for "rewrites" as an item of the list, so
    // the word may still appear elsewhere in the sentence.
    check("the detail names only what an account keeps",
          detail.find("stats, rules and streak") != std::string_view::npos &&
              detail.find("rewrites,") == std::string_view::npos,
          detail);
}

bool refused(const std::string& request) { return !Account::LoopbackCatcher::code(request).has_value(); }

// Where the browser lands after a sign-in: the service's own page when the service runs on this
// machine, the web site's otherwise.
std::string landingHost() {
    // A local service is named by its authority, which includes the port; the web site goes by its
    // host alone. isSignInPage makes the same choice, and the two must agree or the check's name
    // would state the wrong place.
    const auto service = Account::origin();
    return service && Account::isLoopbackHost(service->host) ? service->authority : Account::webHost();
}

// Whether `page` is the landing host's sign-in page with exactly `query`.
bool isSignInPage(const std::string& page, std::string_view query) {
    const auto url = Account::parseServiceUrl(page);
    const auto service = Account::origin();
    if (service && Account::isLoopbackHost(service->host)) {
        // A local service may use another scheme or port, so both are compared with its own
        // origin. The path is matched by its end and the query in full, and url is tested first
        // because parsing may yield nothing.
        return url && url->scheme == service->scheme && url->authority == service->authority &&
               url->path.ends_with("/signin/app") && url->query == query;
    }
    return url && url->scheme == "https" && url->host == Account::webHost() && url->path.ends_with("/signin/app") &&
           url->query == query;
}

void loopback(const Check& check) {
    using Account::LoopbackCatcher;
    const std::string code(kSampleCode);
    const auto caught = LoopbackCatcher::code("GET /done?code=" + code + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    check("no tap: the code is read from the browser's request", caught == code, caught.value_or("nil"));
    check("no tap: any other path is refused",
          refused("GET /favicon.ico HTTP/1.1\r\n\r\n") && refused("GET /other?code=" + code + " HTTP/1.1\r\n\r\n"), "");
    // Each request breaks one rule. The last code is 25 characters long as sent, more than the 21
    // of the accepted sample, so it is the percent signs and not the length that must get it
    // refused.
    check("no tap: a POST, a short code or odd characters are refused",
          refused("POST /done?code=" + code + " HTTP/1.1\r\n\r\n") &&
              refused("GET /done?code=short HTTP/1.1\r\n\r\n") &&
              refused("GET /done?code=abc%3Cscript%3E0123456789 HTTP/1.1\r\n\r\n"),
          "");

    {
        LoopbackCatcher catcher;
        const auto port = catcher.port();
        // Ports up to 1023 are reserved for system services, so a port picked for the listener
        // lies above them. A detail of -1 means that it got no port at all.
        check("no tap: it listens on a port of its own", port && *port > 1023, std::to_string(port.value_or(-1)));
        catcher.stop();
    }

    check("no tap: it sends the browser back to " + landingHost() + " either way",
          isSignInPage(LoopbackCatcher::confirmationPage(true), "done=1") &&
              isSignInPage(LoopbackCatcher::confirmationPage(false), "failed=1"),
          "");
}

}  // namespace

void run(const Check& check) {
    installEra(check);
    {
        // Lives to the end of the block, so the override holds for the checks that follow.
        // eraRecord comes first because it needs the emptied suite; rememberedState writes to it
        // later.
        const IsolatedGate gate;
        eraRecord(check, gate);
        rewriteGate(check);
        launchWindow(check);
        routeAfterSignIn(check);
        newAccount(check);
        rememberedState(check, gate);
        windowTexts(check);
        signInCard(check);
        loopback(check);
    }
}

}  // namespace scrivlet::LoginGateChecks
