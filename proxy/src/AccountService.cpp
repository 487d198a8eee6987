/*
 * Keeps accounts, teams, sessions and each owner's data in maps behind one mutex, and registers on
 * a StandIn the HTTP endpoints that read and change them. A request's token is resolved to an
 * owner key, "account:" plus the address while signed in and "install:" plus a random id
 * otherwise, and rules, profile and stats are kept under that key. Changes are made in the maps
 * first and then written to the store; where an endpoint's write is refused, the maps are put back
 * and the caller is told it was not saved. Without a store the maps alone hold the state. Helpers
 * such as ownerLocked, accountOf and the save methods expect the caller to hold the mutex, while
 * the public methods take it themselves.
 */
#include "AccountService.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>

#include "StandIn.h"
#include "core/account/ServiceAnswers.h"
#include "platform/BoundedJson.h"

namespace scrivlet::proxy {
namespace {

using json = nlohmann::json;

// A computer's id in the roster: made from its install token, without giving the token away.
std::string deviceId(const std::string& install) {
    // Sixteen hex digits and the terminator fit with room to spare. The same token gives the same
    // id for as long as the program runs; the standard promises no equal hash from one execution
    // to the next.
    char hex[32];
    std::snprintf(hex, sizeof hex, "%016zx", std::hash<std::string>{}(install));
    return std::string("device-") + hex;
}

// UTC in a fixed width, so two of these texts compare in time order. The resolution is one second,
// so callers that need distinct values add something of their own.
std::string nowRfc3339() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Each character is one of 64 and so carries 6 bits: 24 characters make 144. The alphabet needs no
// escaping in a URL, and the sign-in code relies on that when it puts states and codes into query
// strings as they are.
std::string randomToken(std::size_t length) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, 63);
    std::string out;
    for (std::size_t i = 0; i < length; ++i) out += alphabet[pick(device)];
    return out;
}

// Works character by character, so text that is already escaped is escaped again: "&lt;" becomes
// "&amp;lt;". The single quote passes unchanged, so a result used in an attribute belongs between
// double quotes.
std::string htmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// The browser's last page of a sign-in, in the interface kit's colours and faces, light or dark as
// the browser is.
std::string endPage(const std::string& title, const std::string& sentence) {
    // Title and sentence go into the page as HTML, unchanged. A caller that builds the sentence
    // from outside text escapes that part first, as the sign-in form does with the store's error.
    return "<!doctype html><html lang=en><meta charset=utf-8><meta name=viewport content=\"width=device-width\">"
           "<meta name=color-scheme content=\"light dark\"><title>" + title + "</title><style>"
           "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
           "background:#ECECEC;color:rgba(0,0,0,.85);font:15px/1.5 \"DejaVu Sans\",sans-serif}"
           "main{background:#FFF;border-top:4px solid #EE6A12;border-radius:12px;padding:24px 32px;max-width:26em;"
           "box-shadow:0 1px 4px rgba(0,0,0,.14)}"
           "h1{margin:0 0 6px;font:italic 24px \"DejaVu Serif\",serif;color:#B04A06}"
           "p{margin:0}"
           "@media (prefers-color-scheme:dark){body{background:#323232;color:rgba(255,255,255,.85)}"
           "main{background:#1E1E1E;box-shadow:0 1px 4px rgba(0,0,0,.5)}h1{color:#FF8A3D}}"
           "</style><main><h1>Lumeno</h1><p>" + sentence + "</p></main></html>";
}

// Six digits kept as text, so leading zeros count: "004217" is a code of its own and is later
// compared as text, not as a number.
std::string randomCode() {
    static constexpr char digits[] = "0123456789";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, 9);
    std::string code;
    for (int i = 0; i < 6; ++i) code += digits[pick(device)];
    return code;
}

// The request body as an object; none (and a 400 answer) when it is not one.
std::optional<json> objectBody(const httplib::Request& req, httplib::Response& res) {
    // A discarded value means the text did not parse; arrays, numbers and strings do parse but are
    // refused as well. The 400 is already written when this returns nothing, so a handler just
    // returns.
    auto body = scrivlet::platform::parseJson(req.body);
    if (body.is_discarded() || !body.is_object()) {
        StandIn::jsonError(res, 400, "invalid_request_error", "the body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

void reply(httplib::Response& res, const json& body) {
    res.status = 200;
    // The replace handler turns invalid UTF-8 into U+FFFD. With the default handler dump would
    // throw on such a string, and stored texts come from clients.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// Adds n to the count under the key (0 while absent).
void addCount(json& counts, const std::string& key, long long n) { counts[key] = counts.value(key, 0LL) + n; }

// An empty object passes. {"a": "x"} passes and {"a": 1} does not.
bool isStringMap(const json& value) {
    if (!value.is_object()) return false;
    for (const auto& item : value) {
        if (!item.is_string()) return false;
    }
    return true;
}

// An array of rule objects, each with "id", "text" and "app" texts.
bool isRuleList(const json& value) {
    // An empty array is a valid list. Further keys in a rule are neither checked nor removed, so
    // they are stored and sent back with it.
    if (!value.is_array()) return false;
    for (const auto& item : value) {
        if (!item.is_object()) return false;
        for (const char* key : {"id", "text", "app"}) {
            if (!item.contains(key) || !item[key].is_string()) return false;
        }
    }
    return true;
}

// A team-rules document as the owner sent it: "global" text, "perSurface" texts, "items" a rule
// list. None when any part has another shape.
std::optional<json> validRules(const json& body) {
    if (!body.contains("global") || !body["global"].is_string()) return std::nullopt;
    if (!body.contains("perSurface") || !isStringMap(body["perSurface"])) return std::nullopt;
    if (!body.contains("items") || !isRuleList(body["items"])) return std::nullopt;
    // Built afresh from the three checked parts, so other top-level keys of the request are not
    // stored. Keys inside a single item do stay.
    return json{{"global", body["global"]}, {"perSurface", body["perSurface"]}, {"items", body["items"]}};
}

}  // namespace

// Loads by adding to what the maps already hold, an entry with the same key being replaced. A null
// store only detaches the present one and leaves the maps as they are. The mutex is held
// throughout, so no request sees a half-loaded state.
void AccountService::useStore(std::shared_ptr<ServiceStore> store) {
    std::lock_guard lock(mutex_);
    store_ = std::move(store);
    if (!store_) return;
    // A record of another shape (which this code never writes) is passed over, not a failed start.
    const auto each = [](std::vector<ServiceStore::Record> records, const auto& take) {
        for (auto& [key, value] : records) {
            // The try stands inside the loop so that one bad record costs only itself. json's
            // value() throws when the record is not an object or when a key that is present has
            // another type: {"name": 5} is passed over, while a missing name gives the empty
            // default.
            try {
                take(key, value);
            } catch (const json::exception&) {
            }
        }
    };
    each(store_->records("account"), [&](const std::string& email, const json& v) {
        accounts_[email] = Account{v.value("name", ""), v.value("created", ""), v.value("team", "")};
    });
    each(store_->records("team"), [&](const std::string& id, const json& v) {
        Team team{v.value("name", ""), v.value("owner", "")};
        // A team whose rules are missing or not an object still loads, with the default rules of a
        // new Team.
        if (const auto rules = v.find("rules"); rules != v.end() && rules->is_object()) team.rules = *rules;
        teams_[id] = std::move(team);
    });
    each(store_->records("session"), [&](const std::string& token, const json& email) {
        // The right side of an assignment is evaluated first, so a value that is not text throws
        // before the map is touched and leaves no empty session behind.
        sessions_[token] = email.get<std::string>();
    });
    each(store_->records("owner"), [&](const std::string& token, const json& owner) {
        installOwners_[token] = owner.get<std::string>();
    });
    // A data record that cannot be read, whole or in its rules, is copied aside in the file before
    // anything can write over it, and its rules are answered as damaged until the owner's program
    // sends its own: read as an empty list, they would empty the person's rules on every device.
    std::vector<std::pair<std::string, std::string>> damaged;  // owner, why
    std::vector<ServiceStore::Record> unreadable;
    auto dataRecords = store_->records("data", &unreadable);
    for (const auto& record : unreadable) damaged.emplace_back(record.key, "is not readable JSON");
    each(std::move(dataRecords), [&](const std::string& owner, const json& v) {
        Data data;
        if (const auto rules = v.find("rules"); rules != v.end()) {
            if (isRuleList(*rules)) data.rules = *rules;
            else damaged.emplace_back(owner, "holds rules of another shape than a list of rules");
        }
        if (const auto profile = v.find("profile"); profile != v.end() && profile->is_object()) data.profile = *profile;
        data.updated = v.value("updated", "");
        if (const auto stats = v.find("stats"); stats != v.end() && stats->is_object()) data.stats = *stats;
        data.imported = v.value("imported", false);
        // Stored as the last step, so a record that throws on the way leaves no half-filled entry
        // in the map.
        data_[owner] = std::move(data);
    });
    each(store_->records("meta"), [&](const std::string& key, const json& v) {
        // The counter goes on from its saved value, so marks given to profiles after a restart
        // continue the earlier numbering.
        if (key == "profileVersions") profileVersions_ = v.get<unsigned long long>();
    });
    // Must follow the loading of the data records: that loop replaces whole entries and would wipe
    // the damage mark set here.
    for (const auto& [owner, why] : damaged) keepDamagedAside(owner, why);
    // The counted batches and the reports stay in the file: they are asked for there, one at a
    // time, and a file of years of them would otherwise be read whole at every start.
}

// Expects the mutex to be held and a store to be set. Copies the stored record under another kind
// and then marks the owner's entry in memory, whether or not the copy succeeded; the outcome goes
// into both the mark and the log.
void AccountService::keepDamagedAside(const std::string& owner, const std::string& why) {
    // The time in the key lets copies from different starts stand side by side for the same owner.
    const std::string aside = owner + "/" + nowRfc3339();
    const bool kept = store_->write([&](ServiceStore::Change& c) { c.copyRecord("data", owner, "unreadable", aside); });
    Data& data = data_[owner];
    // A text that is not empty is itself the flag: while it stands, GET v1/rules/personal answers
    // it as an error in place of the rules, so the client does not take an empty list for the
    // person's own.
    data.damaged = "the rules kept for this account could not be read (its record " + why + ")";
    data.damaged += kept ? "; the record was kept aside in " + store_->path() + " as unreadable/" + aside
                         : "; the record could not be kept aside (" + store_->lastError() + ")";
    store_->log("scrivlet-proxy: the data record of " + owner + " in " + store_->path() + " " + why +
               (kept ? "; kept it aside as unreadable/" + aside : "; it could not be kept aside: " + store_->lastError()));
}

// The set answers whether an id is known and the queue remembers the order of arrival; both must
// hold the same ids. An id seen again changes nothing and does not become newer. With a limit of
// 3, the ids a, b, c, d leave b, c, d.
void AccountService::Data::countBatch(const std::string& id) {
    if (!recentSet.insert(id).second) return;
    recentBatches.push_back(id);
    if (recentBatches.size() <= kRecentBatches) return;
    // The set goes first because front() still refers to the id in the queue; after pop_front
    // there would be nothing left to look up.
    recentSet.erase(recentBatches.front());
    recentBatches.pop_front();
}

// Takes back countBatch. An id that was not recorded here, as when a store keeps the batches, ends
// at the first check.
void AccountService::Data::forgetBatch(const std::string& id) {
    if (recentSet.erase(id) == 0) return;
    // The id was in the set, so the queue holds it too and find cannot come back with the end,
    // which erase does not accept.
    recentBatches.erase(std::find(recentBatches.begin(), recentBatches.end(), id));
}

// With a store the question goes to the saved batches. Without one, the newest kRecentBatches ids
// of the owner are all that is remembered.
bool AccountService::counted(const std::string& owner, const std::string& batch) const {
    if (store_) return store_->holdsBatch(owner, batch);
    const auto it = data_.find(owner);
    return it != data_.end() && it->second.recentSet.count(batch) != 0;
}

// With a store, a key narrows the items to that key and a null key takes the whole kind. The kept
// argument matters only without a store, and null there means nothing was kept, which gives an
// empty list.
std::vector<json> AccountService::reports(std::string_view kind, const std::string* key, const Reports* kept) const {
    std::vector<json> out;
    if (store_) {
        for (auto& record : key ? store_->items(kind, *key) : store_->items(kind)) out.push_back(std::move(record.value));
    } else if (kept) {
        out.assign(kept->kept.begin(), kept->kept.end());
    }
    return out;
}

bool AccountService::saveAccount(const std::string& email) {
    // The index operator would add an empty account for an unknown address, so the account has to
    // be in the map before this is called.
    const Account& a = accounts_[email];
    return persist(store_, [&](ServiceStore::Change& c) {
        c.put("account", email, {{"name", a.name}, {"created", a.created}, {"team", a.team}});
    });
}

bool AccountService::saveTeam(const std::string& id) {
    // Writes whatever the map holds now, so a caller changes the team first, then saves, and keeps
    // the old value for a refusal.
    const Team& t = teams_[id];
    return persist(store_, [&](ServiceStore::Change& c) {
        c.put("team", id, {{"name", t.name}, {"owner", t.owner}, {"rules", t.rules}});
    });
}

// Brings the file in line with the map: a session found there is written and a missing one is
// erased. Signing out therefore removes the session from the map before calling this.
bool AccountService::saveSession(const std::string& token) {
    const auto session = sessions_.find(token);
    return persist(store_, [&](ServiceStore::Change& c) {
        if (session == sessions_.end()) c.erase("session", token);
        else c.put("session", token, session->second);
    });
}

// The counted batches are items of their own: the record is written at every change, and a
// list that grows with every upload would make each of those writes longer.
void AccountService::writeData(ServiceStore::Change& c, const std::string& owner) const {
    // An owner without an entry has its record erased. signIn relies on this when it has moved an
    // install's data to an account and writes both owners in one change.
    const auto it = data_.find(owner);
    if (it == data_.end()) {
        c.erase("data", owner);
        return;
    }
    const Data& d = it->second;
    c.put("data", owner, {{"rules", d.rules}, {"profile", d.profile}, {"updated", d.updated}, {"stats", d.stats},
                          {"imported", d.imported}});
    // Goes out in the same change as the profile, so the saved counter does not fall behind a mark
    // that was saved with it.
    c.put("meta", "profileVersions", profileVersions_);
}

bool AccountService::saveData(const std::string& owner) {
    return persist(store_, [&](ServiceStore::Change& c) { writeData(c, owner); });
}

// Applies a change to one owner's data, saves it, and puts everything back if the save is refused;
// the refusal is then already answered. Returns true only for a saved change. If the change itself
// returns false, nothing is put back and no answer is written, so it must decline before touching
// anything and answer for itself. The caller holds the mutex.
bool AccountService::changeData(const std::string& owner, httplib::Response& res,
                                const std::function<bool(Data&)>& change) {
    // Asked before the next line, which adds the entry. A refused save must remove a new entry
    // again instead of leaving an empty one.
    const bool existed = data_.count(owner) != 0;
    Data& data = data_[owner];
    // What a change may touch (the window of counted batches is not among it).
    const json rules = data.rules, profile = data.profile, stats = data.stats;
    const std::string updated = data.updated;
    const bool imported = data.imported;
    const std::string damaged = data.damaged;
    const auto versions = profileVersions_;
    if (!change(data)) return false;
    if (saveData(owner)) return true;
    if (!existed) {
        data_.erase(owner);
    } else {
        data.rules = rules;
        data.profile = profile;
        data.stats = stats;
        data.updated = updated;
        data.imported = imported;
        data.damaged = damaged;
    }
    // The counter belongs to the change as well: if a profile took it from 7 to 8 and the save
    // failed, the next attempt takes 8 again.
    profileVersions_ = versions;
    StandIn::notSaved(res, store_.get());
    return false;
}

void AccountService::createAccount(const std::string& email, const std::string& name,
                                   const std::optional<std::string>& created) {
    std::lock_guard lock(mutex_);
    // A new account gets the given time or the present one. One that exists keeps its time unless
    // another is passed, and an empty name leaves the present name alone.
    auto [it, made] = accounts_.try_emplace(email);
    if (made) it->second.created = created.value_or(nowRfc3339());
    else if (created) it->second.created = *created;
    if (!name.empty()) it->second.name = name;
    [[maybe_unused]] const bool saved = saveAccount(email);  // tests' set-up: a refusal is in the log
}

// Binds the install's token to the address, making the account if there is none. Everything is
// changed in the maps, written as one change, and undone in full when the write is refused, so a
// false result means the install is as signed in or out as before. Takes the mutex itself, so
// callers release theirs first.
bool AccountService::signIn(const std::string& token, const std::string& email) {
    std::lock_guard lock(mutex_);
    const auto hadAccount = accounts_.find(email) != accounts_.end();
    Account& account = accounts_[email];
    if (!hadAccount) account.created = nowRfc3339();
    const auto hadSession = sessions_.find(token);
    // Kept apart from "no session", because undoing must either bring back the earlier address or
    // remove the entry altogether.
    const std::optional<std::string> sessionBefore =
        hadSession == sessions_.end() ? std::nullopt : std::optional<std::string>(hadSession->second);
    // An account that holds nothing yet takes over what the install gathered while signed out.
    const std::string before = ownerLocked(token);
    // The owner is asked for once before and once after this line, since ownerLocked looks at the
    // session: the same token gives "install:" plus its id first and "account:" plus the address
    // next.
    sessions_[token] = email;
    const std::string after = ownerLocked(token);
    const auto gathered = data_.find(before);
    // Data moves only from an install to an account that is absent or empty. Going from one
    // account to another moves nothing, as the earlier owner then starts with "account:", and an
    // account that has data keeps its own while the install's stays where it was.
    const bool takesOver = before != after && before.starts_with("install:") && gathered != data_.end() &&
                           (!data_.count(after) || data_[after].empty());
    std::optional<Data> gatheredData, afterData;
    if (takesOver) {
        gatheredData = gathered->second;
        // Remembers an entry that exists but is empty, so that undoing can tell it from no entry
        // at all.
        if (const auto a = data_.find(after); a != data_.end()) afterData = a->second;
        data_[after] = gathered->second;
        data_.erase(before);
    }
    // One change: a stop between its parts would lose what the install gathered.
    const bool saved = persist(store_, [&](ServiceStore::Change& c) {
        c.put("account", email, {{"name", account.name}, {"created", account.created}, {"team", account.team}});
        if (takesOver) {
            // The install's entry has already left the map, so this erases its record; the next
            // line writes the same data under the account.
            writeData(c, before);
            writeData(c, after);
            // The counted batches follow the data, so an upload repeated after signing in is still
            // recognised and not counted a second time.
            c.moveItems("batch", before, after);
        }
        c.put("session", token, email);
    });
    if (saved) return true;
    if (!hadAccount) accounts_.erase(email);
    if (sessionBefore) sessions_[token] = *sessionBefore;
    else sessions_.erase(token);
    if (takesOver) {
        data_[before] = std::move(*gatheredData);
        if (afterData) data_[after] = std::move(*afterData);
        else data_.erase(after);
    }
    return false;
}

void AccountService::signOut(const std::string& token) {
    std::lock_guard lock(mutex_);
    sessions_.erase(token);
    [[maybe_unused]] const bool saved = saveSession(token);  // tests' set-up: a refusal is in the log
}

void AccountService::makeTeam(const std::string& team, const std::string& owner,
                              const std::vector<std::string>& members) {
    // These calls take the mutex themselves and so come before the lock below.
    createAccount(owner);
    for (const auto& member : members) createAccount(member);
    std::lock_guard lock(mutex_);
    // Replaces a team of the same id whole, its rules going back to the default. The id serves as
    // the name too.
    teams_[team] = Team{team, owner};
    accounts_[owner].team = team;
    for (const auto& member : members) accounts_[member].team = team;
    // Tests' set-up: a refusal is in the log.
    [[maybe_unused]] bool saved = saveTeam(team) && saveAccount(owner);
    // The save stands first in the expression, so each member is written even when an earlier save
    // was refused.
    for (const auto& member : members) saved = saveAccount(member) && saved;
}

std::optional<std::string> AccountService::signedInEmail(const std::string& token) const {
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(token);
    if (it == sessions_.end()) return std::nullopt;
    return it->second;
}

json AccountService::teamRules(const std::string& team) const {
    std::lock_guard lock(mutex_);
    const auto it = teams_.find(team);
    // An unknown team gives null, which a caller can tell from a team that has rules.
    return it == teams_.end() ? json() : it->second.rules;
}

void AccountService::setTeamRules(const std::string& team, json rules) {
    std::lock_guard lock(mutex_);
    teams_[team].rules = std::move(rules);
    [[maybe_unused]] const bool saved = saveTeam(team);  // tests' set-up: a refusal is in the log
}

std::vector<json> AccountService::signalBatches() const {
    std::lock_guard lock(mutex_);
    return reports("signal", nullptr, &signals_);
}

// Goes from token to session to account and gives null when either step finds nothing; email is
// written only on success. The pointer leads into the map, so it is for use while the caller holds
// the mutex.
const AccountService::Account* AccountService::accountOf(const std::string& token, std::string* email) const {
    const auto session = sessions_.find(token);
    if (session == sessions_.end()) return nullptr;
    const auto account = accounts_.find(session->second);
    if (account == accounts_.end()) return nullptr;
    if (email) *email = session->second;
    return &account->second;
}

// Null means the 403 is already written, whether the caller is signed out, on no team, or a member
// who is not the owner. The result points into the map and is for use under the caller's lock.
AccountService::Team* AccountService::ownedTeam(const std::string& token, httplib::Response& res) {
    std::string email;
    const Account* account = accountOf(token, &email);
    const auto team = account ? teams_.find(account->team) : teams_.end();
    if (team == teams_.end() || team->second.owner != email) {
        StandIn::jsonError(res, 403, "permission_error", "only the team's owner changes the team");
        return nullptr;
    }
    return &team->second;
}

// Compares addresses, not contents: the pointer must lead to an entry of the map, as the one from
// ownedTeam does. A copy of a team would give an empty id.
std::string AccountService::idOf(const Team* team) const {
    for (const auto& [id, t] : teams_)
        if (&t == team) return id;
    return {};
}

// The caller holds the mutex. A signed-in token answers with its account, so all installs of one
// person share the same data. Otherwise the install gets a random id, saved on first use so that
// it finds its data again after a restart.
std::string AccountService::ownerLocked(const std::string& token) const {
    const auto session = sessions_.find(token);
    if (session != sessions_.end()) return "account:" + session->second;
    // An identifier of its own for each install: the owner travels in answers and is stored in the
    // program's settings, so no part of the secret token may show in it.
    auto [it, inserted] = installOwners_.try_emplace(token);
    if (inserted) {
        it->second = "install:" + randomHex(8);
        // Not kept when it cannot be saved: the next call makes another, as the next start would.
        if (!persist(store_, [&](ServiceStore::Change& c) { c.put("owner", token, it->second); })) {
            // Taken out before the entry is erased, because the text lives inside that entry.
            std::string unsaved = std::move(it->second);
            installOwners_.erase(it);
            return unsaved;
        }
    }
    return it->second;
}

std::string AccountService::ownerOf(const std::string& token) const {
    std::lock_guard lock(mutex_);
    return ownerLocked(token);
}

json AccountService::personalRules(const std::string& owner) const {
    std::lock_guard lock(mutex_);
    const auto it = data_.find(owner);
    // An owner with no data gets an empty list and not null, the same shape as a list without
    // rules.
    return it == data_.end() ? json::array() : it->second.rules;
}

// Takes the mutex, so it is called without it. Signed out, the answer is signedIn alone. The name
// is left out when empty, while the team part is there for each signed-in caller, with isTeam
// false for someone on no team.
json AccountService::accountReply(const std::string& token) const {
    std::lock_guard lock(mutex_);
    std::string email;
    const Account* account = accountOf(token, &email);
    if (!account) return {{"signedIn", false}};
    json out = {{"signedIn", true}, {"email", email}, {"accountCreated", account->created}};
    if (!account->name.empty()) out["name"] = account->name;
    const auto team = teams_.find(account->team);
    if (team != teams_.end()) {
        out["team"] = {{"isTeam", true}, {"name", team->second.name}, {"isOwner", team->second.owner == email}};
    } else {
        out["team"] = {{"isTeam", false}, {"isOwner", false}};
    }
    return out;
}

// Finds a sign-in whose page may still be used; the caller holds the mutex. It does not look at
// storing, so the form checks that itself. An entry past its window is refused here but stays in
// the map until a later start clears it.
AccountService::BrowserSignIn* AccountService::openPage(const std::string& state) {
    if (state.empty()) return nullptr;
    const auto it = browser_.find(state);
    if (it == browser_.end() || it->second.done || std::chrono::steady_clock::now() >= it->second.pageExpires)
        return nullptr;
    return &it->second;
}

// The path is: the program asks for a start and gets a state and a page address; the browser opens
// the page and posts an e-mail address with that state; the post signs in the token that asked for
// the start. With a port, the browser is then sent to the program with a code for redeem. Poll
// tells the program the outcome without a code.
void AccountService::installBrowserSignIn(StandIn& standIn) {
    standIn.addEndpoint("GET", "v1/auth/methods", [](const httplib::Request&, httplib::Response& res, const std::string&) {
        reply(res, {{"methods", {"browser", "email"}}});
    }, false);

    standIn.addEndpoint("POST", "v1/auth/app/start", [this, &standIn](const httplib::Request& req, httplib::Response& res,
                                                                      const std::string& token) {
        const auto body = objectBody(req, res);
        if (!body) return;
        BrowserSignIn session;
        session.token = token;
        // The port is optional. One that is sent as 0 is refused, because 0 tells the form handler
        // that there is no program to send the browser to.
        if (const auto port = body->find("port"); port != body->end()) {
            if (!port->is_number_integer() || port->get<int>() <= 0 || port->get<int>() > 65535) {
                StandIn::jsonError(res, 400, "invalid_request_error", "port must be a TCP port");
                return;
            }
            session.port = port->get<int>();
        }
        // 144 bits: the one-time key of the browser's pages, which carry no secret of their own.
        const std::string state = randomToken(24);
        const auto now = std::chrono::steady_clock::now();
        // Measured on the steady clock, so setting the computer's time neither shortens nor
        // lengthens the window.
        session.pageExpires = now + options_.browserWindow;
        {
            std::lock_guard lock(mutex_);
            // An entry goes when its page has expired and no code can be redeemed any more. With a
            // 10 minute page and a 5 minute code, a form posted at minute 9 keeps its entry until
            // minute 14, though the page ended at 10.
            std::erase_if(browser_, [&](const auto& entry) {
                const BrowserSignIn& b = entry.second;
                return now >= b.pageExpires && (b.code.empty() || now >= b.expires);
            });
            browser_[state] = session;
        }
        reply(res, {{"state", state}, {"url", standIn.origin() + "/signin?state=" + state}});
    });

    // The sign-in page a browser opens: one address field. Tests post the form as a browser would.
    standIn.addEndpoint("GET", "signin", [this](const httplib::Request& req, httplib::Response& res, const std::string&) {
        const std::string state = req.get_param_value("state");
        {
            std::lock_guard lock(mutex_);
            // Looking at the page spends nothing, so it can be loaded again until the form has
            // been accepted or the window is over.
            if (!openPage(state)) {
                res.status = 404;
                res.set_content("No such sign-in.", "text/plain");
                return;
            }
        }
        res.set_content("<!doctype html><title>Sign in to Lumeno</title><form method=post action=signin>"
                        "<input type=hidden name=state value=\"" + htmlEscaped(state) + "\">"
                        "<input name=email type=email placeholder=\"you@example.org\"><button>Sign in</button></form>",
                        "text/html");
    }, false, StandIn::Caller::browser);

    // The form spends its state: a second post, one without it, or one after the window is refused.
    standIn.addEndpoint("POST", "signin", [this, &standIn](const httplib::Request& req, httplib::Response& res,
                                                           const std::string&) {
        // Only the stand-in's own page posts this form: another site's page that learnt a state
        // must not finish the sign-in under its own address.
        if (!standIn.fromOwnPage(req)) {
            res.status = 403;
            res.set_content("This sign-in cannot be completed from another page.", "text/plain");
            return;
        }
        const std::string state = req.get_param_value("state");
        const std::string email = req.get_param_value("email");
        std::unique_lock lock(mutex_);
        BrowserSignIn* session = openPage(state);
        // While storing is set, another request is saving this same sign-in with the lock
        // released; a second post in that gap is refused.
        if (!session || session->storing || email.find('@') == std::string::npos) {
            res.status = 400;
            res.set_content("This sign-in cannot be completed.", "text/plain");
            return;
        }
        // Done only once the sign-in is saved: a poll in the meantime must not report a sign-in
        // that may yet fail.
        session->storing = true;
        session->code = randomToken(24);
        session->expires = std::chrono::steady_clock::now() + options_.codeLifetime;
        // Copied because session points into the map: once the lock is released, a start on
        // another thread may clear the entry, and the pointer with it.
        const std::string token = session->token;
        const int port = session->port;
        const std::string code = session->code;
        // signIn takes the same mutex, so the lock has to be released for the call and taken again
        // afterwards.
        lock.unlock();
        const bool stored = signIn(token, email);
        lock.lock();
        // Looked up anew for the same reason; if the entry has gone in the meantime there is
        // nothing to mark, but the sign-in itself still counts.
        if (const auto again = browser_.find(state); again != browser_.end()) {
            again->second.storing = false;
            again->second.done = stored;
            // The page may be sent again: the sign-in did not happen.
            if (!stored) again->second.code.clear();
        }
        lock.unlock();
        if (!stored) {
            // The sign-in was undone and the page is open again, so the same form can be sent once
            // there is room. The store's error is escaped because endPage takes its sentence as
            // HTML.
            res.status = 507;
            res.set_content(endPage("Lumeno", "Lumeno could not save this sign-in: its state file refused it (" +
                                                  htmlEscaped(store_ ? store_->lastError() : std::string()) +
                                                  "). Make room and try again."),
                            "text/html");
            return;
        }
        if (port != 0) {
            res.status = 302;
            // The address is always this computer's own loopback with the port the program named
            // at the start. The code needs no escaping because of the alphabet it is made from.
            res.set_header("Location", "http://127.0.0.1:" + std::to_string(port) + "/done?code=" + code);
        } else {
            res.set_content("Signed in. You can go back to Lumeno.", "text/plain");
        }
    }, false, StandIn::Caller::browser);

    // Where the program sends the browser once a sign-in it started has ended, when the service is
    // this stand-in: there is no web site of its own to land on.
    standIn.addEndpoint("GET", "signin/app", [](const httplib::Request& req, httplib::Response& res, const std::string&) {
        if (req.get_param_value("done") == "1") {
            res.set_content(endPage("Signed in to Lumeno", "You're signed in. You can close this tab."), "text/html");
        } else if (req.get_param_value("failed") == "1") {
            res.set_content(endPage("Lumeno", "Signing in did not finish. Go back to Lumeno and try again."), "text/html");
        } else {
            res.status = 404;
            res.set_content("No such page.", "text/plain");
        }
    }, false, StandIn::Caller::browser);

    standIn.addEndpoint("POST", "v1/auth/app/redeem", [this](const httplib::Request& req, httplib::Response& res,
                                                             const std::string& token) {
        const auto body = objectBody(req, res);
        if (!body) return;
        // A missing key and a value of another type both pass this line, as null or as they are;
        // the type checks below turn each of them into the same 403.
        const json state = body->value("state", json());
        const json code = body->value("code", json());
        std::lock_guard lock(mutex_);
        const auto session = state.is_string() ? browser_.find(state.get<std::string>()) : browser_.end();
        // The code is bound to the sign-in (and so the install) that issued it, once, for a short time.
        if (session == browser_.end() || session->second.token != token || !code.is_string() ||
            session->second.code.empty() || session->second.code != code.get<std::string>() ||
            std::chrono::steady_clock::now() >= session->second.expires) {
            StandIn::jsonError(res, 403, "permission_error", "that code is not valid");
            return;
        }
        // Only the code is cleared. The entry stays, because poll still reads its done mark, and
        // an empty code is refused above, so the same code does not work twice.
        session->second.code.clear();
        reply(res, {{"ok", true}});
    });

    standIn.addEndpoint("GET", "v1/auth/app/poll", [this](const httplib::Request& req, httplib::Response& res,
                                                          const std::string& token) {
        std::lock_guard lock(mutex_);
        const auto session = browser_.find(req.get_param_value("state"));
        // An unknown state, a state of another install and a sign-in still under way all answer
        // false, so the caller learns nothing about sign-ins that are not its own.
        const bool done = session != browser_.end() && session->second.token == token && session->second.done;
        reply(res, {{"done", done}});
    });
}

std::vector<json> AccountService::contributions(const std::string& token) const {
    std::lock_guard lock(mutex_);
    const auto it = contributions_.find(token);
    return reports("contribution", &token, it == contributions_.end() ? nullptr : &it->second);
}

std::vector<json> AccountService::feedback() const {
    std::lock_guard lock(mutex_);
    return reports("feedback", nullptr, &feedback_);
}

void AccountService::installReports(StandIn& standIn) {
    standIn.addEndpoint("POST", "v1/onboarding", [](const httplib::Request& req, httplib::Response& res,
                                                    const std::string&) {
        // Checks that the body is an object and answers; nothing of it is kept.
        const auto body = objectBody(req, res);
        if (body) reply(res, {{"ok", true}});
    });

    standIn.addEndpoint("POST", "v1/contribute", [this](const httplib::Request& req, httplib::Response& res,
                                                        const std::string& token) {
        const auto body = objectBody(req, res);
        if (!body) return;
        // The four keys must be texts, though an empty text passes. The whole body is stored, with
        // whatever other keys came along.
        for (const char* key : {"draft", "rewrite", "mode", "model"}) {
            if (!body->contains(key) || !(*body)[key].is_string()) {
                StandIn::jsonError(res, 400, "invalid_request_error", "draft, rewrite, mode and model are needed");
                return;
            }
        }
        std::lock_guard lock(mutex_);
        if (!persist(store_, [&](ServiceStore::Change& c) { c.append("contribution", token, *body); }))
            return StandIn::notSaved(res, store_.get());
        // With a store the report is in the file already, and reports reads it from there; the
        // memory list is filled only when it is the sole copy.
        if (!store_) contributions_[token].add(*body);
        reply(res, {{"ok", true}});
    });

    standIn.addEndpoint("DELETE", "v1/contribute", [this](const httplib::Request&, httplib::Response& res,
                                                          const std::string& token) {
        std::lock_guard lock(mutex_);
        const auto kept = contributions_.find(token);
        // Counted before the erasing, since afterwards there is nothing left to count. Both happen
        // under one lock, so no contribution can come in between through this service.
        const std::size_t removed = store_ ? store_->countItems("contribution", token)
                                           : kept == contributions_.end() ? 0 : kept->second.kept.size();
        if (!persist(store_, [&](ServiceStore::Change& c) { c.eraseItems("contribution", token); }))
            return StandIn::notSaved(res, store_.get());
        // Memory is cleared only after the store has agreed, so a refused deletion leaves
        // everything in place.
        if (kept != contributions_.end()) contributions_.erase(kept);
        reply(res, {{"removed", removed}});
    });

    standIn.addEndpoint("POST", "v1/feedback", [this](const httplib::Request& req, httplib::Response& res,
                                                      const std::string&) {
        const auto body = objectBody(req, res);
        if (!body) return;
        const auto message = body->find("message");
        // A missing message, one that is not text and an empty one get the same answer. A message
        // of spaces alone passes.
        if (message == body->end() || !message->is_string() || message->get<std::string>().empty()) {
            res.status = 400;
            res.set_content(R"({"message":"Write something first."})", "application/json");
            return;
        }
        std::lock_guard lock(mutex_);
        if (!persist(store_, [&](ServiceStore::Change& c) { c.append("feedback", "", *body); }))
            return StandIn::notSaved(res, store_.get());
        if (!store_) feedback_.add(*body);
        reply(res, {{"ok", true}});
    });
}

void AccountService::installStats(StandIn& standIn) {
    standIn.addEndpoint("GET", "v1/stats", [this](const httplib::Request&, httplib::Response& res,
                                                  const std::string& token) {
        std::lock_guard lock(mutex_);
        const std::string owner = ownerLocked(token);
        // An owner seen for the first time gets an entry with the default stats. This is a copy,
        // so the owner added on the next line does not end up in the stored stats.
        json out = data_[owner].stats;
        out["owner"] = owner;
        reply(res, out);
    });

    standIn.addEndpoint("DELETE", "v1/stats", [this](const httplib::Request&, httplib::Response& res,
                                                     const std::string& token) {
        std::lock_guard lock(mutex_);
        const std::string owner = ownerLocked(token);
        if (!changeData(owner, res, [](Data& data) {
                // Back to the stats of a new Data. The imported mark and the counted batches stay,
                // so after a deletion neither an old import nor a repeated batch brings the
                // figures back.
                data.stats = Data().stats;
                return true;
            }))
            return;
        reply(res, {{"ok", true}});
    });

    standIn.addEndpoint("POST", "v1/stats/import", [this](const httplib::Request& req, httplib::Response& res,
                                                          const std::string& token) {
        const auto body = objectBody(req, res);
        if (!body) return;
        // The three totals are required and a negative one is refused with 422. The per-day and
        // per-app counts further down are optional.
        for (const char* key : {"rewrites", "draftWords", "resultWords"}) {
            if (!body->contains(key) || !(*body)[key].is_number_integer() || (*body)[key].get<long long>() < 0) {
                StandIn::jsonError(res, 422, "invalid_request_error", "totals must be counts");
                return;
            }
        }
        std::lock_guard lock(mutex_);
        const std::string owner = ownerLocked(token);
        // Totals are added on top of what is there, so an import can happen only once per owner; a
        // repeat is answered with false and changes nothing.
        if (data_[owner].imported) {
            reply(res, {{"imported", false}});
            return;
        }
        if (!changeData(owner, res, [&](Data& data) {
                // Set in the same change as the totals: a refused save puts both back, and the
                // program can then import again.
                data.imported = true;
                for (const char* key : {"rewrites", "draftWords", "resultWords"}) {
                    addCount(data.stats, key, (*body)[key].get<long long>());
                }
                for (const char* key : {"days", "apps"}) {
                    if (!body->contains(key) || !(*body)[key].is_object()) continue;
                    for (const auto& [name, count] : (*body)[key].items()) {
                        // A count that is not a whole number is passed over on its own and the
                        // others are still added.
                        if (count.is_number_integer()) addCount(data.stats[key], name, count.get<long long>());
                    }
                }
                return true;
            }))
            return;
        reply(res, {{"imported", true}});
    });

    standIn.addEndpoint("POST", "v1/stats", [this](const httplib::Request& req, httplib::Response& res,
                                                   const std::string& token) {
        const auto body = objectBody(req, res);
        if (!body) return;
        const auto batch = body->find("batch");
        const auto events = body->find("events");
        if (batch == body->end() || !batch->is_string() || events == body->end() || !events->is_array()) {
            StandIn::jsonError(res, 400, "invalid_request_error", "batch and events are needed");
            return;
        }
        std::lock_guard lock(mutex_);
        const std::string owner = ownerLocked(token);
        const std::string id = batch->get<std::string>();
        // A client that lost the first answer can send the same batch again: it is told 0 and the
        // figures stay as they are.
        if (counted(owner, id)) {
            reply(res, {{"counted", 0}});  // this batch was counted before
            return;
        }
        auto& data = data_[owner];
        // The counts are put back when the state file refuses them: the batch may come again.
        const json statsBefore = data.stats;
        // Without a store the id is remembered here. With one it is written below, in the same
        // change as the counts.
        if (!store_) data.countBatch(id);
        long long countedEvents = 0;
        for (const auto& e : *events) {
            // A malformed event is left out and the rest of the batch still counts. The batch is
            // marked as counted even if no event in it was usable, and the answer is then 0.
            if (!e.is_object() || !e.value("day", json()).is_string() || !e.value("app", json()).is_string() ||
                !e.value("before", json()).is_number_integer() || !e.value("after", json()).is_number_integer()) {
                continue;
            }
            ++countedEvents;
            addCount(data.stats, "rewrites", 1);
            // An event with before 120 and after 90 adds 1 to rewrites, 120 to draftWords and 90
            // to resultWords.
            addCount(data.stats, "draftWords", e["before"].get<long long>());
            addCount(data.stats, "resultWords", e["after"].get<long long>());
            const std::string day = e["day"];
            addCount(data.stats["days"], day, 1);
            const std::string app = e["app"];
            // An event without an app name still counts in the totals and for its day, but gets no
            // entry among the apps.
            if (!app.empty()) addCount(data.stats["apps"], app, 1);
        }
        if (!persist(store_, [&](ServiceStore::Change& c) {
                writeData(c, owner);
                // One change holds the counts and the id. If they were written apart, a stop
                // between them could leave counts without their id, and the repeated batch would
                // be added twice.
                c.append("batch", owner, *batch);
            })) {
            data.stats = statsBefore;
            data.forgetBatch(id);
            return StandIn::notSaved(res, store_.get());
        }
        reply(res, {{"counted", countedEvents}});
    });
}

void AccountService::install(StandIn& standIn) {
    installBrowserSignIn(standIn);
    installReports(standIn);
    standIn.addEndpoint("GET", "v1/account", [this](const httplib::Request&, httplib::Response& res,
                                                    const std::string& token) { reply(res, accountReply(token)); });

    standIn.addEndpoint("POST", "v1/auth/signout", [this](const httplib::Request&, httplib::Response& res,
                                                          const std::string& token) {
        std::lock_guard lock(mutex_);
        const auto session = sessions_.find(token);
        if (session == sessions_.end()) {
            // Signing out without a session still succeeds and drops a code that was asked for, so
            // it cannot sign the install in later.
            codes_.erase(token);
            reply(res, {{"ok", true}});
            return;
        }
        // Copied before the session is erased: the text lives in the erased entry and is needed
        // again if the save is refused.
        const std::string email = session->second;
        sessions_.erase(session);
        if (!saveSession(token)) {
            sessions_[token] = email;  // still signed in, as the file says
            return StandIn::notSaved(res, store_.get());
        }
        codes_.erase(token);
        reply(res, {{"ok", true}});
    });

    standIn.addEndpoint("POST", "v1/auth/start", [this](const httplib::Request& req, httplib::Response& res,
                                                        const std::string& token) {
        const auto body = objectBody(req, res);
        if (!body) return;
        const auto email = body->value("email", json()).is_string() ? (*body)["email"].get<std::string>() : "";
        if (email.find('@') == std::string::npos) {
            StandIn::jsonError(res, 400, "invalid_request_error", "an e-mail address is needed");
            return;
        }
        const std::string code = randomCode();
        {
            std::lock_guard lock(mutex_);
            // One pending code per install: asking again replaces the earlier one, which then no
            // longer works even if its time has not run out.
            codes_[token] = PendingCode{code, email, std::chrono::steady_clock::now() + options_.codeLifetime};
        }
        json out = {{"ok", true}};
        if (options_.testMode) out["code"] = code;
        reply(res, out);
    });

    standIn.addEndpoint("POST", "v1/auth/verify", [this](const httplib::Request& req, httplib::Response& res,
                                                         const std::string& token) {
        const auto body = objectBody(req, res);
        if (!body) return;
        const json email = body->value("email", json());
        const json code = body->value("code", json());
        std::unique_lock lock(mutex_);
        const auto pending = codes_.find(token);
        // The code counts only for the install that asked for it, with exactly the address it was
        // asked for, and before it expires. The addresses are compared letter by letter, so
        // another capitalisation is refused.
        const bool valid = pending != codes_.end() && email.is_string() && code.is_string() &&
                           pending->second.email == email.get<std::string>() &&
                           pending->second.code == code.get<std::string>() &&
                           std::chrono::steady_clock::now() < pending->second.expires;
        if (!valid) {
            lock.unlock();
            StandIn::jsonError(res, 403, "permission_error", "that code is not valid");
            return;
        }
        // Removed while the lock is still held, so two requests at once cannot both use the code.
        // If saving the sign-in then fails, a new code has to be asked for.
        codes_.erase(pending);  // accepted once
        const std::string address = email.get<std::string>();
        // Both signIn and accountReply take the mutex, so it must be free from here on.
        lock.unlock();
        if (!signIn(token, address)) return StandIn::notSaved(res, store_.get());
        reply(res, accountReply(token));
    });

    standIn.addEndpoint("GET", "v1/rules", [this](const httplib::Request&, httplib::Response& res,
                                                  const std::string& token) {
        std::lock_guard lock(mutex_);
        // Each member may read the team's rules; changing them goes through ownedTeam and is left
        // to the owner.
        const Account* account = accountOf(token, nullptr);
        const auto team = account ? teams_.find(account->team) : teams_.end();
        if (team == teams_.end()) {
            StandIn::jsonError(res, 403, "permission_error", "not on a team");
            return;
        }
        reply(res, {{"rules", team->second.rules}});
    });

    standIn.addEndpoint("PUT", "v1/rules", [this](const httplib::Request& req, httplib::Response& res,
                                                  const std::string& token) {
        const auto body = objectBody(req, res);
        if (!body) return;
        const auto rules = validRules(*body);
        if (!rules) {
            StandIn::jsonError(res, 400, "invalid_request_error", "global, perSurface and items are needed");
            return;
        }
        std::lock_guard lock(mutex_);
        Team* team = ownedTeam(token, res);
        if (!team) return;
        // saveTeam writes what the map holds, so the new rules go in first and the old ones are
        // kept aside for a refusal.
        json before = std::move(team->rules);
        team->rules = *rules;
        if (!saveTeam(idOf(team))) {
            team->rules = std::move(before);
            return StandIn::notSaved(res, store_.get());
        }
        reply(res, {{"ok", true}});
    });

    standIn.addEndpoint("POST", "v1/team", [this](const httplib::Request& req, httplib::Response& res,
                                                  const std::string& token) {
        const auto body = objectBody(req, res);
        if (!body) return;
        const json name = body->value("name", json());
        if (!name.is_string()) {
            StandIn::jsonError(res, 400, "invalid_request_error", "a name is needed");
            return;
        }
        std::lock_guard lock(mutex_);
        Team* team = ownedTeam(token, res);
        if (!team) return;
        std::string before = std::move(team->name);
        team->name = name.get<std::string>();
        // Same order as for the rules: change, save, and put the old name back if the file did not
        // take it.
        if (!saveTeam(idOf(team))) {
            team->name = std::move(before);
            return StandIn::notSaved(res, store_.get());
        }
        reply(res, {{"name", team->name}});
    });

    installStats(standIn);

    // The team's roster: its computers (one per signed-in install of the team's accounts), and for
    // the owner the team's rewrites per day and per computer from the recorded stats. A person on
    // no team gets their own computers (the installs signed in to their account; an install signed
    // in to none is its own only computer), with no team figures.
    standIn.addEndpoint("GET", "v1/devices", [this](const httplib::Request&, httplib::Response& res,
                                                    const std::string& token) {
        std::lock_guard lock(mutex_);
        std::string email;
        const Account* account = accountOf(token, &email);
        const auto team = account ? teams_.find(account->team) : teams_.end();
        // One computer: an install and the account signed in on it.
        const auto deviceOf = [&](const std::string& install, const std::string& who, const Account& signedIn) {
            // The time in seen is that of this answer, not of the device's last request, and
            // thisMac marks the install that is asking.
            json device = {{"id", deviceId(install)}, {"seen", nowRfc3339()}, {"thisMac", install == token}, {"email", who}};
            if (!signedIn.name.empty()) device["name"] = signedIn.name;
            return device;
        };
        if (team == teams_.end()) {
            json devices = json::array();
            // Signed out, the roster is this one install, without address or name. The loop below
            // adds nothing in that case.
            if (!account) devices.push_back({{"id", deviceId(token)}, {"seen", nowRfc3339()}, {"thisMac", true}});
            for (const auto& [install, who] : sessions_)
                if (account && who == email) devices.push_back(deviceOf(install, who, *account));
            reply(res, {{"owner", false}, {"devices", devices}});
            return;
        }
        const bool owner = team->second.owner == email;
        json devices = json::array();
        json perDevice = json::object();
        // Sorted by the day's text, so days written year first come out in date order.
        std::map<std::string, long long> daily;
        // Installs of one person share one set of stats, so the team's days may add it once only.
        // With two installs and 5 rewrites on a day, the day gets 5 and not 10, while each
        // install's own line shows the person's figures.
        std::set<std::string> counted;
        for (const auto& [install, who] : sessions_) {
            const auto member = accounts_.find(who);
            if (member == accounts_.end() || member->second.team != account->team) continue;
            const std::string id = deviceId(install);
            devices.push_back(deviceOf(install, who, member->second));
            const auto data = data_.find("account:" + who);
            // Someone who has no data yet is in the roster already but gets no line among the
            // figures.
            if (data == data_.end()) continue;
            // Stats without days give null here, which has size 0 and nothing to loop over, so
            // such a person simply adds nothing.
            const json& days = data->second.stats["days"];
            perDevice[id] = {{"rewrites", data->second.stats["rewrites"]}, {"days", days.size()}};
            if (!counted.insert(who).second) continue;
            for (const auto& [day, count] : days.items())
                if (count.is_number_integer()) daily[day] += count.get<long long>();
        }
        json out = {{"owner", owner}, {"devices", devices}};
        // Other members see the same roster, but the team's figures are sent to the owner alone.
        if (owner) {
            json days = json::array();
            for (const auto& [day, count] : daily) days.push_back({{"day", day}, {"rewrites", count}});
            out["team"] = {{"daily", days}, {"perDevice", perDevice}};
        }
        reply(res, out);
    });

    standIn.addEndpoint("GET", "v1/rules/personal", [this](const httplib::Request&, httplib::Response& res,
                                                           const std::string& token) {
        // ownerOf takes the mutex itself, so it comes before the lock.
        const std::string owner = ownerOf(token);
        std::lock_guard lock(mutex_);
        const auto data = data_.find(owner);
        // An empty list here would tell the program that the person has no rules, so a damaged
        // record is answered as an error until a PUT replaces it.
        if (data != data_.end() && !data->second.damaged.empty())
            return StandIn::jsonError(res, scrivlet::Account::kDamagedRecordStatus, scrivlet::Account::kDamagedRecordError, data->second.damaged);
        reply(res, {{"owner", owner}, {"rules", data == data_.end() ? json::array() : data->second.rules}});
    });

    standIn.addEndpoint("PUT", "v1/rules/personal", [this](const httplib::Request& req, httplib::Response& res,
                                                           const std::string& token) {
        const auto body = objectBody(req, res);
        if (!body) return;
        const auto rules = body->find("rules");
        if (rules == body->end() || !isRuleList(*rules)) {
            StandIn::jsonError(res, 400, "invalid_request_error", "rules with id, text and app are needed");
            return;
        }
        std::lock_guard lock(mutex_);
        const std::string owner = ownerLocked(token);
        // If the save is refused, changeData brings back the old rules together with the damage
        // mark, so the next GET still reports the damage.
        if (!changeData(owner, res, [&](Data& data) {
                data.rules = *rules;
                data.damaged.clear();  // the program's rules take the damaged record's place, kept aside
                return true;
            }))
            return;
        reply(res, {{"ok", true}});
    });

    standIn.addEndpoint("GET", "v1/profile", [this](const httplib::Request&, httplib::Response& res,
                                                    const std::string& token) {
        std::lock_guard lock(mutex_);
        const std::string owner = ownerLocked(token);
        const auto& data = data_[owner];
        // An owner without a profile gets "profile": null, which says "nothing kept" outright.
        json out = {{"owner", owner}, {"profile", data.profile}};
        // Left out when there is no mark, as for an owner who has never stored a profile or has
        // deleted it.
        if (!data.updated.empty()) out["updated"] = data.updated;
        reply(res, out);
    });

    standIn.addEndpoint("PUT", "v1/profile", [this](const httplib::Request& req, httplib::Response& res,
                                                    const std::string& token) {
        const auto body = objectBody(req, res);
        if (!body) return;
        const auto profile = body->find("profile");
        if (profile == body->end() || !profile->is_object()) {
            StandIn::jsonError(res, 400, "invalid_request_error", "a profile object is needed");
            return;
        }
        std::lock_guard lock(mutex_);
        const std::string owner = ownerLocked(token);
        // Filled inside the change but sent only after changeData reports success, so a client
        // does not receive a mark that was not saved.
        std::string updated;
        if (!changeData(owner, res, [&](Data& data) {
                data.profile = *profile;
                // The time alone would be the same for two profiles stored within one second; the
                // counter tells them apart. With the counter at 7, the mark is the time followed
                // by "/8".
                data.updated = nowRfc3339() + "/" + std::to_string(++profileVersions_);  // opaque to the client
                updated = data.updated;
                return true;
            }))
            return;
        reply(res, {{"updated", updated}});
    });

    standIn.addEndpoint("DELETE", "v1/profile", [this](const httplib::Request&, httplib::Response& res,
                                                       const std::string& token) {
        std::lock_guard lock(mutex_);
        const std::string owner = ownerLocked(token);
        if (!changeData(owner, res, [](Data& data) {
                // Back to null, which GET v1/profile sends as "nothing kept". The counter is not
                // reset, so a profile stored later gets a mark of its own.
                data.profile = nullptr;
                data.updated.clear();
                return true;
            }))
            return;
        reply(res, {{"ok", true}});
    });

    standIn.addEndpoint("POST", "v1/signals", [this](const httplib::Request& req, httplib::Response& res,
                                                     const std::string&) {
        const auto body = objectBody(req, res);
        if (!body) return;
        // Both parts must be present, but an empty object and an empty array pass.
        if (!body->contains("counts") || !(*body)["counts"].is_object() || !body->contains("events") ||
            !(*body)["events"].is_array()) {
            StandIn::jsonError(res, 400, "invalid_request_error", "counts and events are needed");
            return;
        }
        std::lock_guard lock(mutex_);
        // Stored under an empty key and without the token, unlike a contribution, which is kept
        // under its install so that it can be deleted again.
        if (!persist(store_, [&](ServiceStore::Change& c) { c.append("signal", "", *body); }))
            return StandIn::notSaved(res, store_.get());
        if (!store_) signals_.add(*body);
        reply(res, {{"ok", true}});
    });
}

}  // namespace scrivlet::proxy
