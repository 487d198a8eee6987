/*
 * Runs the quiz as one index over the question list: indexes below the question count are
 * questions, the count itself is the writing page, and the next one is the recap. Input changes
 * the answers and reports through onChanged, and page moves go through go(), which also starts the
 * writing work; only the review pose sets the index directly. Timed steps reach the model through
 * a life record whose pointer the destructor clears. The picked and typed answers run parallel to
 * the questions, so code that replaces the questions must replace the answers with them.
 */
#include "desktop/windows/rules/QuizSheetModel.h"

#include <algorithm>

#include "core/prompts/RuleGroups.h"
#include "core/text/Unicode.h"
#include "platform/Defaults.h"

namespace scrivlet::rules {
namespace {

constexpr double kPickMove = 0.2;                            // a one-answer pick moves on after this
// This comes to 5.05 s, later than the timeline's own last step at 4.8 s, so the finished state
// shows for about a quarter of a second before the page changes.
constexpr double kRecapAfter = WritingMoment::kLength + 0.25;  // the writing page gives way to the recap

}  // namespace

// --- The writing moment ---------------------------------------------------------------------

WritingMoment::WritingMoment(std::vector<std::string> steps)
    : steps_(std::move(steps)), life_(std::make_shared<Life>(Life{this})) {}

// Clearing the pointer matters as well as dropping the record: a step that holds a lock on the
// record right now still sees that the moment is gone.
WritingMoment::~WritingMoment() { life_->self = nullptr; }

// With 4 steps the rows arrive at 0.25, 1.30, 2.35 and 3.40 s. For any count the last row arrives
// before 4.45 s, so its tick 0.35 s later still falls before kLength. The max keeps a count of
// zero from dividing by zero.
double WritingMoment::arrival(int i, int steps) { return 0.25 + i * (4.2 / std::max(steps, 1)); }

void WritingMoment::changed() {
    if (onChanged) onChanged();
}

void WritingMoment::start() {
    if (started_) return;
    started_ = true;
    std::weak_ptr<Life> weak = life_;
    // Each step finds the moment through its life record, so a step that comes after the moment
    // is gone does nothing.
    const auto later = [weak](double delay, std::function<void(WritingMoment&)> step) {
        platform::MainQueue::current().postAfter(platform::Seconds(delay), [weak, step = std::move(step)] {
            if (const auto life = weak.lock(); life && life->self) step(*life->self);
        });
    };
    // The whole timeline is laid out from a later turn of the queue, and the delays count from
    // that turn, not from the call to start().
    platform::MainQueue::current().post([weak, later] {
        const auto life = weak.lock();
        if (!life || !life->self) return;
        const int n = static_cast<int>(life->self->steps_.size());
        for (int i = 0; i < n; ++i) {
            later(arrival(i, n), [i](WritingMoment& m) {
                // Taking the maximum means the count can only grow, even if two steps were to run
                // out of order.
                m.arrived_ = std::max(m.arrived_, i + 1);
                m.changed();
            });
            later(arrival(i, n) + 0.35, [i](WritingMoment& m) {
                m.ticked_ = std::max(m.ticked_, i + 1);
                m.changed();
            });
        }
        later(kLength, [](WritingMoment& m) {
            m.done_ = true;
            m.changed();
        });
        // Nothing in this step touches the moment after the listener has run.
        life->self->playing_ = true;
        life->self->changed();
    });
}

// --- The sheet -----------------------------------------------------------------------------

QuizSheetModel::QuizSheetModel(bool team, const std::optional<std::string>& teamName)
    : team_(team), life_(std::make_shared<Life>(Life{this})) {
    if (team) {
        questions_ = RulesQuizData::teamQuestions(teamName);
    } else {
        const auto stored = RuleCategories::chosenApps();
        // With no stored choice the questions cover all the apps. A stored list is passed on as it
        // is, even when it is empty.
        questions_ = RulesQuizData::personalQuestions(stored.value_or(RuleCategories::apps()));
    }
    answers_.picked.resize(questions_.size());
    answers_.typed.resize(questions_.size());
    // The picker is question 0 of the personal list, which therefore must not be empty. The
    // optional itself is passed, so a choice never made can be told from a stored list.
    if (!team) answers_.picked[0] = RulesQuizData::pickerSelection(RuleCategories::chosenApps());
}

QuizSheetModel::~QuizSheetModel() {
    life_->self = nullptr;
    if (pendingMove_) pendingMove_->cancel();
}

void QuizSheetModel::changed() {
    if (onChanged) onChanged();
}

QuizSheetModel::Page QuizSheetModel::page() const {
    const int count = static_cast<int>(questions_.size());
    return index_ < count ? Page::question : index_ == count ? Page::writing : Page::recap;
}

int QuizSheetModel::stepCount() const {
    // The personal total depends on the answers and the current index, so it can change while the
    // quiz runs; the team's is fixed.
    return team_ ? static_cast<int>(questions_.size()) : RulesQuizData::stepCount(questions_, index_, answers_.picked);
}

std::string QuizSheetModel::counter() const {
    switch (page()) {
        case Page::question: return std::to_string(index_ + 1) + " of " + std::to_string(stepCount());
        case Page::writing: return "Writing";
        case Page::recap: return "Done";
    }
    return {};
}

// On the second of five steps this gives 2 / 5 = 0.4. The writing page and the recap count as
// full, and the cap holds if the index runs past the step count.
double QuizSheetModel::fill() const {
    const int steps = stepCount();
    if (steps < 1 || page() != Page::question) return 1;
    return std::min(1.0, static_cast<double>(index_ + 1) / steps);
}

bool QuizSheetModel::fieldShown() const {
    if (page() != Page::question) return false;
    const auto& options = questions_[static_cast<std::size_t>(index_)].options;
    const auto custom = std::find_if(options.begin(), options.end(), [](const auto& o) { return o.custom.has_value(); });
    // The picked set holds option positions, so the custom option's offset in the list is the
    // number to look for. If a question had several custom options, the first would decide.
    return custom != options.end() &&
           answers_.picked[static_cast<std::size_t>(index_)].count(static_cast<int>(custom - options.begin())) > 0;
}

QuizSheetModel::Forward QuizSheetModel::forward() const {
    Forward f;
    switch (page()) {
        case Page::writing: return f;
        case Page::recap: return {true, true, team_ ? "See the house style" : "See my rules"};
        case Page::question: break;
    }
    const auto at = static_cast<std::size_t>(index_);
    const bool custom = fieldShown();
    f.title = at + 1 == questions_.size() ? "Finish" : "Continue";
    // A one-answer question needs no button because choose() moves on by itself, except for the
    // custom option, which waits for typed text.
    f.shown = questions_[at].multi || custom;
    const std::string answer(text::trim(answers_.typed[at], text::TrimSet::spacesAndTabs));
    // A pick is required, and with the custom option so is text that is more than spaces and tabs.
    f.enabled = !answers_.picked[at].empty() && (!custom || !answer.empty());
    return f;
}

bool QuizSheetModel::backShown() const { return page() == Page::question && index_ > 0; }
bool QuizSheetModel::notNowShown() const { return page() == Page::question; }

std::string QuizSheetModel::recapTitle() const {
    if (written_.empty()) return "Nothing to add";
    return team_ ? "Your house style is ready." : "Your rules are ready.";
}

std::string QuizSheetModel::recapNote() const {
    if (written_.empty()) return "You skipped every question, so there were no rules to write.";
    return team_ ? "Everyone on the team writes this way from their next rewrite. Change any rule under Your writing › My team."
                 : RulesQuizData::kPersonalDone;
}

std::vector<std::string> QuizSheetModel::recapLines() const { return RulesQuizData::recapLines(written_); }

void QuizSheetModel::choose(int option) {
    if (page() != Page::question) return;
    const auto at = static_cast<std::size_t>(index_);
    const auto& question = questions_[at];
    if (option < 0 || static_cast<std::size_t>(option) >= question.options.size()) return;
    auto& picked = answers_.picked[at];
    if (question.multi) {
        // Toggles the option: erase returns 0 when it was not picked, and then it is inserted.
        if (!picked.erase(option)) picked.insert(option);
        changed();
        return;
    }
    picked = {option};
    changed();
    if (question.options[static_cast<std::size_t>(option)].custom) return;  // stays for the typed answer
    std::weak_ptr<Life> weak = life_;
    // Remembers the page the pick was made on. If the index has changed by the time the step runs,
    // the move is dropped instead of skipping a question.
    const int from = index_;
    pendingMove_ = platform::MainQueue::current().postAfter(platform::Seconds(kPickMove), [weak, from] {
        const auto life = weak.lock();
        if (life && life->self && life->self->index_ == from) life->self->go(from + 1);
    });
}

void QuizSheetModel::typed(const std::string& text) {
    if (page() != Page::question) return;
    answers_.typed[static_cast<std::size_t>(index_)] = text;
    changed();
}

void QuizSheetModel::fieldReturn() {
    const Forward f = forward();
    if (f.shown && f.enabled) advance();
}

void QuizSheetModel::advance() {
    switch (page()) {
        case Page::question:
            // Must come before go(): narrowing replaces the question list, and go() checks its
            // target and finds its page by the new count.
            if (questions_[static_cast<std::size_t>(index_)].picksApps) narrow(true);
            go(index_ + 1);
            break;
        case Page::recap: notNow(); break;
        case Page::writing: break;
    }
}

void QuizSheetModel::back() {
    if (backShown()) go(index_ - 1);
}

void QuizSheetModel::notNow() {
    // Cancelled first so that no page move is left waiting once the sheet has been told to close.
    if (pendingMove_) pendingMove_->cancel();
    if (onClose) onClose();
}

void QuizSheetModel::poseForReview(int page) {
    for (int i = 0; i < page && i < static_cast<int>(questions_.size()); ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (questions_[at].picksApps) {
            answers_.picked[at].clear();
            // narrow() works on the question at index_, so the index has to point at the picker
            // first. The loop reads the question count again each turn because narrowing can
            // change it.
            index_ = i;
            narrow(false);
        } else if (!questions_[at].options.empty()) {
            answers_.picked[at] = {0};
        }
    }
    const int count = static_cast<int>(questions_.size());
    if (page < 0 || page > count + 1) return;
    if (page <= count) {
        go(page);
        return;
    }
    // This path skips the writing page, where the rules are normally written, so the recap would
    // otherwise have nothing to show.
    written_ = RulesQuizData::rules(questions_, answers_.picked, answers_.typed);
    index_ = page;
    changed();
}

void QuizSheetModel::narrow(bool keep) {
    const auto at = static_cast<std::size_t>(index_);
    const auto chosen = RulesQuizData::chosenApps(questions_[at], answers_.picked[at]);
    // A real advance stores the choice, while the review pose passes false and leaves the person's
    // settings alone.
    if (keep) platform::Defaults::standard().setStringArray(RuleCategories::kChosenAppsKey, chosen);
    auto narrowed = RulesQuizData::personalQuestions(chosen);
    // The old questions are needed to match answers to the new list, so they are replaced only
    // afterwards.
    answers_ = RulesQuizData::carry(questions_, answers_.picked, answers_.typed, narrowed);
    questions_ = std::move(narrowed);
}

void QuizSheetModel::go(int to) {
    // With 5 questions the valid targets are 0 to 6: 5 is the writing page and 6 the recap.
    if (to < 0 || to > static_cast<int>(questions_.size()) + 1) return;
    index_ = to;
    if (page() == Page::writing) startWriting();
    changed();
}

void QuizSheetModel::startWriting() {
    written_ = RulesQuizData::rules(questions_, answers_.picked, answers_.typed);
    // The rules are handed over as the writing page opens, before its animation, so closing the
    // sheet during the animation does not lose them.
    if (onFinish) onFinish(written_);
    moment_ = std::make_unique<WritingMoment>(
        RulesQuizData::writingSteps(team_, team_ ? std::nullopt : RuleCategories::chosenApps()));
    // start() only posts its first step, so a listener told of the new page by go() can still
    // attach to the moment before anything in it changes.
    moment_->start();
    std::weak_ptr<Life> weak = life_;
    pendingMove_ = platform::MainQueue::current().postAfter(platform::Seconds(kRecapAfter), [weak] {
        const auto life = weak.lock();
        if (life && life->self && life->self->page() == Page::writing) life->self->go(life->self->index_ + 1);
    });
}

}  // namespace scrivlet::rules
