/*
 * Plays a scripted account story against a service on this computer and prints a line for each
 * check. run() refuses other hosts, points the defaults, the memory file and the secret store at
 * throwaway ones, then starts scenario() on a second thread and keeps the main queue turning until
 * it signals the end. The steps build on each other: totals and rules carry over from one to the
 * next, so moving or dropping a step changes what later checks expect. Failed checks add up in one
 * counter, which decides the exit code.
 */
#include "tools/AccountDataTest.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"
#include <semaphore>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/account/Account.h"
#include "core/account/AccountData.h"
#include "core/account/Http.h"
#include "core/account/ServiceOrigin.h"
#include "core/account/Stats.h"
#include "core/memory/Memory.h"
#include "core/prompts/AccountHooks.h"
#include "core/prompts/Rules.h"
#include "core/text/Strings.h"
#include "core/text/Uuid.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/SecretStore.h"
#include "tools/CheckPrinter.h"

namespace scrivlet::AccountDataTest {
namespace {

using nlohmann::json;

// Reset before the scenario's thread starts, raised on that thread and read again once the
// semaphore is acquired. That hand-over orders the accesses, so a plain int is enough.
int failures = 0;

using tools::printLine;

// A passed check prints its name only; a failed one always ends with the dash, detail or not.
template <typename Detail>
void check(std::string_view name, bool ok, Detail&& detail) {
    // The detail is a callable that runs only on failure, so passing checks never pay for building
    // it. It reads the state at that moment, after the verdict was taken.
    if (ok) {
        printLine("  \u2705 " + std::string(name));
        return;
    }
    ++failures;
    printLine("  \u274C " + std::string(name) + "  \u2014 " + std::string(detail()));
}

void check(std::string_view name, bool ok) {
    check(name, ok, [] { return std::string(); });
}

// --- What the checks read ---------------------------------------------------------------------

long long rewrites() { return Stats::current().rewrites; }

// Rewrites noted here and not yet sent: 1 right after Stats::note(), 0 again after a refresh that
// reached the service.
std::size_t queued() { return AccountData::snapshotAndQueue().second.size(); }

std::vector<Stats::Share> appRows() { return Stats::shares(Stats::current().apps, 8); }

// "[a, b, …]", each item as `describeOne` puts it.
template <typename Item, typename Describe>
std::string listed(const std::vector<Item>& items, Describe describeOne) {
    std::vector<std::string> parts;
    for (const auto& item : items) parts.push_back(describeOne(item));
    return "[" + text::join(parts, ", ") + "]";
}

std::string describe(const std::vector<Stats::Share>& rows) {
    return listed(rows, [](const Stats::Share& row) { return row.app + " " + std::to_string(row.count); });
}

std::string describe(const std::vector<Stats::Day>& days) {
    return listed(days, [](const Stats::Day& day) { return Stats::key(day.date) + " " + std::to_string(day.count); });
}

std::string describe(const std::vector<Rule>& rules) {
    return listed(rules, [](const Rule& rule) {
        return "\"" + rule.text + "\"" + (rule.app.empty() ? "" : " for " + rule.app);
    });
}

// By default dump() throws on invalid UTF-8. Replacing the bad bytes keeps a failed check
// printable instead of ending the scenario with an exception.
std::string describe(const json& object) { return object.dump(-1, ' ', false, json::error_handler_t::replace); }

Memory::Profile profile() { return Memory::snapshot().profile; }

// --- Direct requests ----------------------------------------------------------------------------

// One authorised JSON request; an empty object for a transport error or a reply that is not a
// JSON object. The status is not looked at: the checks judge the body.
json raw(const std::string& method, const std::string& path, const std::optional<json>& body) {
    const auto origin = Account::origin();
    if (!origin) return json::object();
    Http::Request request;
    request.url = origin->appending(path);
    request.method = method;
    request.timeout = 60;
    // The token is read again for each request, so one that changed between two steps is used at
    // once. Without a token the request goes out with no bearer header.
    if (const auto token = Account::installToken()) Account::addBearer(request, *token);
    if (body) {
        request.headers.push_back({"Content-Type", "application/json"});
        request.body = body->dump(-1, ' ', false, json::error_handler_t::replace);
    }
    const auto outcome = Http::send(request);
    const auto* response = std::get_if<Http::Response>(&outcome);
    if (!response) return json::object();
    json parsed = platform::parseJson(response->body);
    return parsed.is_object() ? parsed : json::object();
}

// The service's e-mail code sign-in: a local service hands the code back in the start reply.
void signIn(const std::string& email) {
    const json started = raw("POST", "v1/auth/start", json{{"email", email}});
    // When the start reply holds no string under "code", the verify request is sent all the same
    // and its reply is dropped. A sign-in that failed therefore shows up only in the checks after
    // the next refresh.
    const auto code = started.find("code");
    raw("POST", "v1/auth/verify",
        json{{"email", email}, {"code", code != started.end() && code->is_string() ? code->get<std::string>() : ""}});
}

std::string newEmail(std::string_view prefix) {
    // Eight characters of a new UUID make a new address for each run, so a service that keeps its
    // data between runs does not hand back an account with old figures.
    return std::string(prefix) + text::newUuid().substr(0, 8) + "@example.com";
}

// --- The scenario -------------------------------------------------------------------------------

void scenario() {
    try {
        // Everything below needs a registered install, so a failure here counts as one failed
        // check and ends the scenario before anything is seeded.
        Account::ensureRegistered();
    } catch (const std::exception&) {
        printLine("  \u274C registered with the local worker  \u2014 is the local development server running?");
        ++failures;
        return;
    }
    const platform::Defaults d = AccountData::defaults();

    // 1. An install with a history from before the account.
    d.setInteger("stats.rewrites", 40);
    d.setInteger("stats.draftWords", 400);
    d.setInteger("stats.resultWords", 520);
    // Today starts at 2, so that the one rewrite noted later must bring it to 3.
    d.set("stats.daily", json{{Stats::key(platform::Clock::current().now()), 2}});
    d.set("stats.apps", json{{"Slack", 25}, {"Mail", 10}});
    d.setBool("stats.apps.seeded", true);
    PersonalRules::write({Rule::make("Never use emoji", "")});
    Memory::Profile seeded;
    seeded.voice = "Writes short.";
    seeded.samplesSeen = 12;
    Memory::seedForReview(seeded);
    printLine("Before the first sync");
    check("the history from before shows offline", rewrites() == 40, [] { return std::to_string(rewrites()); });
    AccountData::refresh();

    // 2. The first sync, signed out: the install owns its data on the service.
    printLine("First sync, signed out");
    check("owner known", AccountData::owner().has_value());
    // The total must still be 40 after the upload. Adding the service's copy to the local history
    // would give 80.
    check("history handed over once", d.boolValue(AccountData::kStatsImportedKey) && rewrites() == 40,
          [] { return std::to_string(rewrites()); });
    {
        const auto rows = appRows();
        check("per app kept", !rows.empty() && rows.front().app == "Slack", [&] { return describe(rows); });
    }
    const json rules = raw("GET", "v1/rules/personal", std::nullopt);
    // The object is const, and nlohmann's const operator[] requires the key to exist, so
    // contains() has to come first. After a failed request raw() gives an empty object, which
    // fails here without throwing.
    check("local rules went up", rules.contains("rules") && rules["rules"].is_array() && rules["rules"].size() == 1,
          [&] { return describe(rules); });
    const json uploaded = raw("GET", "v1/profile", std::nullopt);
    {
        const auto it = uploaded.find("profile");
        bool ok = false;
        // The reply nests the profile twice: the outer object wraps it and must carry no
        // "journal", the inner one holds the voice. The is_object() tests come before find()
        // results are used, because value() throws on anything but an object.
        if (it != uploaded.end() && it->is_object() && !it->contains("journal")) {
            const auto inner = it->find("profile");
            ok = inner != it->end() && inner->is_object() && inner->value("voice", json()) == json("Writes short.");
        }
        check("local profile went up, without drafts", ok, [&] { return describe(uploaded); });
    }
    Stats::note("one two three", "one two three four", "Slack");
    // 41 is the 40 from before plus the one rewrite still waiting in the queue.
    check("a rewrite shows at once, before it is sent", rewrites() == 41 && queued() == 1);
    {
        const auto days = Stats::recentDays(1);
        check("today counts it", !days.empty() && days.front().count == 3, [&] { return describe(days); });
    }
    AccountData::refresh();
    // The rewrite has now moved from the queue to the service's total. 42 would mean it was
    // counted in both places.
    check("sent, and still counted once", rewrites() == 41 && queued() == 0,
          [] { return std::to_string(rewrites()) + " " + std::to_string(queued()); });

    // 3. Signing in: the account takes over what the install had.
    const auto installOwner = AccountData::owner();
    printLine("Signing into a first account");
    const std::string first = newEmail("first-");
    signIn(first);
    AccountData::refresh();
    check("owner is the account now", AccountData::owner() != installOwner);
    check("the first account has what the install had", rewrites() == 41, [] { return std::to_string(rewrites()); });
    check("and its rules", PersonalRules::stored().size() == 1, [] { return describe(PersonalRules::stored()); });
    check("and its profile", profile().voice == "Writes short.", [] { return profile().voice; });
    // Added and synced while the first account is still signed in. This is the second of the two
    // rules that steps 5 and 6 look for.
    PersonalRules::add("Keep it short", "Slack");
    AccountData::refresh();

    // 4. Another account shows only its own data.
    const auto firstOwner = AccountData::owner();
    printLine("Switching to a fresh account (the owner's test)");
    // Signing out and in are bare requests that change no figures here themselves. The refresh
    // that follows has to notice the new owner and replace what is shown.
    raw("POST", "v1/auth/signout", json::object());
    signIn(newEmail("fresh-"));
    AccountData::refresh();
    check("another owner", AccountData::owner() != firstOwner);
    {
        const auto rows = appRows();
        const auto days = Stats::recentDays(1);
        // The list of days must still hold an entry for today, with a count of zero; an empty list
        // fails the check.
        check("no rewrites", rewrites() == 0 && rows.empty() && !days.empty() && days.front().count == 0,
              [&] { return std::to_string(rewrites()) + " " + describe(rows); });
    }
    check("no rules", PersonalRules::stored().empty(), [] { return describe(PersonalRules::stored()); });
    {
        const auto shown = profile();
        check("no profile", shown.voice.empty() && shown.samplesSeen == 0, [&] { return shown.voice; });
    }
    // Noted under the fresh account. If it leaked into the first one, step 5 would find 42
    // rewrites instead of 41.
    Stats::note("a b", "a b c", "Notion");
    AccountData::refresh();
    check("the fresh account counts its own", rewrites() == 1, [] { return std::to_string(rewrites()); });

    // 5. Back to the first account: its data again.
    printLine("Back to the first account");
    raw("POST", "v1/auth/signout", json::object());
    signIn(first);
    AccountData::refresh();
    check("same owner as before", AccountData::owner() == firstOwner);
    check("its numbers", rewrites() == 41, [] { return std::to_string(rewrites()); });
    check("its two rules", PersonalRules::stored().size() == 2, [] { return describe(PersonalRules::stored()); });
    check("its profile", profile().voice == "Writes short.", [] { return profile().voice; });

    // 6. Forgetting: figures and profile go, locally at once and on the service with the next
    // pass; the rules stay.
    printLine("Forget everything");
    Memory::forget();
    Stats::reset();
    d.setBool(AccountData::kForgetProfileKey, true);
    // This asks for a delayed pass. The direct refresh below does not wait for it, so the requests
    // after that can already look at what the service still holds.
    AccountData::scheduleRefresh(0.5);
    check("zero at once", rewrites() == 0);
    AccountData::refresh();
    const json stats = raw("GET", "v1/stats", std::nullopt);
    const json forgotten = raw("GET", "v1/profile", std::nullopt);
    {
        const auto count = stats.find("rewrites");
        const auto kept = forgotten.find("profile");
        // The profile must be present and null. A failed request gives an object without the key,
        // so it cannot pass for a deletion, and the type test keeps get() from throwing on a count
        // that is no number.
        const bool ok = count != stats.end() && count->is_number_integer() && count->get<long long>() == 0 &&
                        kept != forgotten.end() && kept->is_null();
        check("deleted on the service", ok, [&] { return describe(stats) + " " + describe(forgotten); });
    }
    check("rules are not part of it", PersonalRules::stored().size() == 2);
}

// Waits for the scenario on the calling (main) thread, running the main queue between waits so
// the work the scenario posts there (change announcements, debounced passes) goes on.
void waitRunningMainQueue(std::binary_semaphore& finished) {
    auto* loop = dynamic_cast<platform::RunLoopQueue*>(&platform::MainQueue::current());
    // Waits and queue turns alternate, each up to 50 ms. One long wait on the semaphore would
    // leave work posted to this thread undone while the scenario runs. The predicate never holds,
    // so the time limit ends each turn.
    while (!finished.try_acquire_for(std::chrono::milliseconds(50))) {
        if (loop) loop->runUntil([] { return false; }, platform::Seconds(0.05));
    }
}

}  // namespace

// The whole host must match, so "localhost.example.com" is refused, and so is a missing host.
bool isLocalHost(std::optional<std::string_view> host) { return host && (*host == "localhost" || *host == "127.0.0.1"); }

std::int32_t run() {
    const auto origin = Account::origin();
    // This comes before any override or request, so a refused run has changed nothing.
    if (!isLocalHost(origin ? std::optional<std::string_view>(origin->host) : std::nullopt)) {
        printLine("--test-account-data runs against a local worker only (SCRIVLET_PROXY_ORIGIN=http://localhost:8799)");
        return 2;
    }
    failures = 0;
    // The suite is removed before the run as well as after it, because values left by an
    // interrupted run would upset the exact totals.
    platform::Defaults::removeSuite(kDefaultsSuite);
    AccountData::setDefaultsOverride(platform::Defaults::suite(kDefaultsSuite));
    const std::string memoryFile =
        platform::tempDir() + "/lumeno-account-data-" + text::newUuid() + ".json";
    Memory::setFileOverride(memoryFile);
    Account::installStore(std::make_shared<platform::MemorySecretStore>());

    // Shared with the scenario's thread, which may still be inside release() when we wake.
    auto finished = std::make_shared<std::binary_semaphore>(0);
    std::thread([finished] {
        try {
            scenario();
        } catch (const std::exception& e) {
            // Nothing in the scenario is meant to throw; say so rather than end the process.
            check("the scenario ran to its end", false, [&] { return std::string(e.what()); });
        }
        // Reached after a normal end, after the early return when registration fails and after a
        // caught exception. Without it the main thread would wait for ever.
        finished->release();
    }).detach();
    waitRunningMainQueue(*finished);

    tools::printSummary(failures);
    std::remove(memoryFile.c_str());
    platform::Defaults::removeSuite(kDefaultsSuite);
    return failures == 0 ? 0 : 1;
}

}  // namespace scrivlet::AccountDataTest
