/*
 * Holds one in-memory copy of the team's rules and keeps it in step with the service. load() and
 * startSave() take the same route: note the version on the calling thread, block on the worker,
 * then post the answer to the main queue, where it is applied if the object still lives. Comparing
 * the noted version with the current one tells whether an answer still fits. change() needs a
 * copy, so a load must have succeeded before any edit.
 */
#include "desktop/windows/rules/TeamRules.h"

#include <utility>

#include "core/text/Unicode.h"
#include "platform/MainQueue.h"
#include "platform/ThreadStarter.h"

namespace scrivlet::rules {

TeamFacts currentTeamFacts() {
    return TeamFacts{Account::onTeam(), Account::isOwner(), Account::teamName()};
}

TeamCalls TeamCalls::account() {
    TeamCalls calls;
    calls.load = [] { return Account::loadRules(); };
    calls.save = [](const Account::Rules& rules) { return Account::saveRules(rules); };
    calls.isOwner = [] { return Account::isOwner(); };
    calls.background = [](std::function<void()> work) {
        // The thread is detached and ignores its stop token, so nothing waits for it; the work
        // must own what it uses.
        platform::ThreadStarter::current()
            .start("team rules", [work = std::move(work)](std::stop_token) { work(); })
            .detach();
    };
    return calls;
}

std::vector<std::string> ruleLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Breaking at either character makes "\r\n" yield an empty piece, dropped below. "- a\r\n\tb"
    // gives "a", an empty piece and "b"; start then passes the size and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string piece(text::trim(std::string_view(text).substr(start, end - start), text::TrimSet::spacesAndTabs));
        // Runs after the trim, so an indented "- " is found too. One marker goes: "- - x" leaves
        // "- x".
        if (piece.rfind("- ", 0) == 0) piece.erase(0, 2);
        if (!piece.empty()) out.push_back(std::move(piece));
        start = end + 1;
    }
    return out;
}

bool convertLegacy(Account::Rules& rules) {
    bool moved = false;
    if (!text::isBlank(rules.global)) {
        for (const auto& line : ruleLines(rules.global)) rules.items.push_back(Rule::make(cutRuleText(line), ""));
        rules.global.clear();
        moved = true;
    }
    for (const auto& [kind, body] : rules.perSurface) {
        if (text::isBlank(body)) continue;
        for (const auto& line : ruleLines(body)) rules.items.push_back(Rule::make(cutRuleText(line), "surface:" + kind));
        moved = true;
    }
    // With the old forms emptied, a second call finds nothing to move and answers false, so rules
    // are not added twice.
    rules.perSurface.clear();
    return moved;
}

TeamRules::TeamRules(TeamCalls calls) : calls_(std::move(calls)), life_(std::make_shared<Life>(Life{this})) {}

// Callbacks hold only a weak_ptr to Life; the null also covers one that has locked it while the
// object is destroyed.
TeamRules::~TeamRules() { life_->self = nullptr; }

void TeamRules::status(const std::string& line) {
    if (onStatus) onStatus(line);
}

void TeamRules::changed() {
    if (onChanged) onChanged();
}

void TeamRules::load(std::function<void()> done) {
    // The answer can be trusted only when the service already held every local change when the
    // load started and nothing changed while it ran.
    const bool trusted = !saving_ && savedVersion_ == version_;
    const unsigned long startedAt = version_;
    std::weak_ptr<Life> life = life_;
    // Copies the load function into the closure, so the worker reads no member of an object that
    // may be gone by then.
    calls_.background([life, load = calls_.load, trusted, startedAt, done = std::move(done)]() mutable {
        auto answer = load();
        platform::MainQueue::current().post([life, answer = std::move(answer), trusted, startedAt, done]() mutable {
            const auto alive = life.lock();
            TeamRules* self = alive ? alive->self : nullptr;
            if (!self) return;
            // A load started at version 2 that returns after an edit made it 3 is dropped here,
            // yet `done` still runs so the caller is not left waiting.
            if (!trusted || self->version_ != startedAt) {
                if (done) done();
                return;
            }
            if (!answer) {
                // A copy loaded before stays: it is the truth for this run.
                self->state_ = kTeamRulesLoadFailed;
                self->changed();
                if (done) done();
                return;
            }
            const bool converted = convertLegacy(*answer);
            self->copy_ = std::move(*answer);
            // Anyone else sees the converted items in memory only, and nothing is sent to the
            // service.
            if (converted && self->calls_.isOwner() == true) {
                // Counts the conversion as a local change, so later loads are dropped until the
                // service holds it.
                ++self->version_;
                self->note_ = kConvertedNote;
                self->startSave();
            }
            self->changed();
            if (done) done();
        });
    });
}

bool TeamRules::change(const std::function<bool(std::vector<Rule>&)>& edit, std::optional<std::string> note) {
    if (!copy_ || calls_.isOwner() != true) return false;
    // The edit works on a separate list, so when it answers false the copy stays as it was,
    // whatever it did to the list.
    std::vector<Rule> items = copy_->items;
    if (!edit(items)) return false;
    copy_->items = std::move(items);
    ++version_;
    note_ = std::move(note);
    // With a save running, the raised version_ is enough: that save's answer sees the difference
    // and starts the follow-up.
    if (!saving_) startSave();
    changed();
    return true;
}

void TeamRules::startSave() {
    if (!copy_) return;
    saving_ = true;
    status(kSaving);
    // A snapshot, so edits made while the worker sends it cannot alter what `carried` stands for.
    const Account::Rules sent = *copy_;
    const unsigned long carried = version_;
    std::weak_ptr<Life> life = life_;
    calls_.background([life, save = calls_.save, sent, carried] {
        const bool ok = save(sent);
        platform::MainQueue::current().post([life, ok, carried] {
            const auto alive = life.lock();
            TeamRules* self = alive ? alive->self : nullptr;
            if (!self) return;
            self->saving_ = false;
            if (ok) self->savedVersion_ = carried;
            // If a save carries version 1 while edits raise it to 3, one further save sends
            // version 3. This happens after a failure too, since each save sends the whole copy.
            if (self->version_ != carried) {
                // Changes came in meanwhile: one follow-up save of the latest copy speaks for all.
                self->startSave();
                return;
            }
            // After a failure savedVersion_ stays behind, so loads are dropped until a later
            // change is saved.
            self->status(ok ? self->note_.value_or(kTeamSaved) : kSaveFailed);
        });
    });
}

}  // namespace scrivlet::rules
