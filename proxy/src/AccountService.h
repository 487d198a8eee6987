#pragma once
// The stand-in's accounts: who is signed in on which install, the e-mail code sign-in, the
// account answer with its team facts, the team's shared rules (changed by its owner only) and
// the usage signals installs upload. Every call is made with an install token the stand-in issued
// (checked before routing); an account call without a signed-in person is refused with 403.
//
// A sign-in code is bound to the install and the address it was asked for, is accepted once, and
// only for a short time. The start answer carries the code only in test mode, where tests (and
// the account-data suite) sign in without reading mail.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ServiceStore.h"

namespace scrivlet::proxy {

class StandIn;

struct AccountOptions {
    bool testMode = false;
    std::chrono::seconds codeLifetime{600};
    // How long the browser's page of a sign-in the program started may be used: as long as the
    // program's sign-in window waits for it.
    std::chrono::milliseconds browserWindow{900000};
};

class AccountService {
public:
    explicit AccountService(AccountOptions options = {}) : options_(options) {}
    void install(StandIn& standIn);
    // Takes up what the store holds and writes every later change through to it. Pending sign-in
    // codes and browser sign-ins live minutes at most and stay in memory.
    void useStore(std::shared_ptr<ServiceStore> store);

    // --- Direct set-up for tests ----------------------------------------------------------------
    // Creates the account when new (created now unless a creation time is given as text).
    void createAccount(const std::string& email, const std::string& name = {},
                       const std::optional<std::string>& created = std::nullopt);
    // False when the state file refused the sign-in: nothing of it is kept.
    bool signIn(const std::string& token, const std::string& email);
    void signOut(const std::string& token);
    // Makes a team with its owner and members (accounts are created as needed).
    void makeTeam(const std::string& team, const std::string& owner, const std::vector<std::string>& members = {});
    std::optional<std::string> signedInEmail(const std::string& token) const;
    nlohmann::json teamRules(const std::string& team) const;
    void setTeamRules(const std::string& team, nlohmann::json rules);
    std::vector<nlohmann::json> signalBatches() const;
    // The contributions the service holds for an install, oldest first.
    std::vector<nlohmann::json> contributions(const std::string& token) const;
    std::vector<nlohmann::json> feedback() const;
    // Who owns the synced data of this install: the signed-in account, else the install itself.
    std::string ownerOf(const std::string& token) const;
    // The personal rules the service holds for an owner (an array).
    nlohmann::json personalRules(const std::string& owner) const;

    // Without a state file: how many reports of each kind (and contributions of each install) are
    // kept, and how many of each owner's latest statistics batches are recognised when sent again.
    static constexpr std::size_t kReportsInMemory = 1000;
    static constexpr std::size_t kRecentBatches = 1000;

    // Handlers (public so tests can reach the reply logic directly when they must).
    nlohmann::json accountReply(const std::string& token) const;

private:
    struct Account {
        std::string name;
        std::string created;  // RFC 3339
        std::string team;     // empty: no team
    };
    struct Team {
        std::string name;
        std::string owner;
        nlohmann::json rules = {{"global", ""}, {"perSurface", nlohmann::json::object()},
                                {"items", nlohmann::json::array()}};
    };
    struct PendingCode {
        std::string code;
        std::string email;
        std::chrono::steady_clock::time_point expires;
    };

    // The signed-in account of the install, or none.
    const Account* accountOf(const std::string& token, std::string* email) const;
    // The team the signed-in person owns; none, with a 403 answer written, otherwise. Under mutex_.
    Team* ownedTeam(const std::string& token, httplib::Response& res);
    std::string idOf(const Team* team) const;  // the key of the team in teams_. Under mutex_.

    AccountOptions options_;
    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;         // by e-mail
    std::map<std::string, Team> teams_;               // by team id
    std::map<std::string, std::string> sessions_;     // install token -> e-mail
    std::map<std::string, PendingCode> codes_;        // install token -> the code it asked for
    struct BrowserSignIn {
        std::string token;  // the install that started it
        int port = 0;       // its loopback listener, 0: none
        bool done = false;  // the person signed in on the page: its state is spent
        bool storing = false;  // the page's form is being saved: a second post is refused
        std::string code;   // the one-time code for the listener, empty once used
        std::chrono::steady_clock::time_point expires;
        std::chrono::steady_clock::time_point pageExpires;  // when the state stops opening the page
    };
    std::map<std::string, BrowserSignIn> browser_;    // by state
    // The sign-in whose page this state may still open: not spent, not stale. Under mutex_.
    BrowserSignIn* openPage(const std::string& state);
    void installBrowserSignIn(StandIn& standIn);
    // The reports installs send (usage signals, contributions, feedback) are only ever read back
    // by tests: with a state file they live there alone and are read from it when asked for; a
    // stand-in without one keeps the latest few of each, so one that serves for months stays small.
    struct Reports {
        std::deque<nlohmann::json> kept;
        void add(nlohmann::json report) {
            if (kept.size() == kReportsInMemory) kept.pop_front();
            kept.push_back(std::move(report));
        }
    };
    Reports signals_;
    std::map<std::string, Reports> contributions_;  // by install token
    Reports feedback_;
    // The reports of a kind (and key, for contributions), oldest first. Under mutex_.
    std::vector<nlohmann::json> reports(std::string_view kind, const std::string* key, const Reports* kept) const;
    void installReports(StandIn& standIn);
    void installStats(StandIn& standIn);
    struct Data {
        nlohmann::json rules = nlohmann::json::array();
        nlohmann::json profile;  // null: none
        std::string updated;
        nlohmann::json stats = {{"rewrites", 0}, {"draftWords", 0}, {"resultWords", 0},
                                {"days", nlohmann::json::object()}, {"apps", nlohmann::json::object()}};
        // The batch identifiers counted lately, for a stand-in without a state file (with one, the
        // file is asked): a batch is sent again only while its upload is failing, so a window of
        // the latest ones recognises every repeat without growing with every upload.
        std::deque<std::string> recentBatches;
        std::set<std::string> recentSet;
        void countBatch(const std::string& id);
        void forgetBatch(const std::string& id);
        bool imported = false;
        // Why the record's rules could not be read, and where it was kept aside; empty when they
        // were. A damaged record is never answered as an empty one.
        std::string damaged;
        bool empty() const {
            return rules.empty() && profile.is_null() && stats["rewrites"] == 0 && !imported && damaged.empty();
        }
    };
    std::map<std::string, Data> data_;  // by owner
    // Copies the owner's unreadable data record aside in the store and marks its rules damaged.
    void keepDamagedAside(const std::string& owner, const std::string& why);
    mutable std::map<std::string, std::string> installOwners_;  // install token → its owner
    unsigned long long profileVersions_ = 0;
    std::string ownerLocked(const std::string& token) const;
    // Whether the owner's batch was counted before. Under mutex_.
    bool counted(const std::string& owner, const std::string& batch) const;

    // The write-through of each kind of record, called under mutex_. False when the state file
    // refused it: the caller puts its memory back and answers notSaved.
    std::shared_ptr<ServiceStore> store_;
    bool saveAccount(const std::string& email);
    bool saveTeam(const std::string& team);
    bool saveSession(const std::string& token);
    bool saveData(const std::string& owner);
    // A change to one owner's data: made by `change` (which may answer an error and return false),
    // saved, and put back as it was when the state file refuses it. Under mutex_.
    bool changeData(const std::string& owner, httplib::Response& res, const std::function<bool(Data&)>& change);
    void writeData(ServiceStore::Change& change, const std::string& owner) const;
};

}  // namespace scrivlet::proxy
