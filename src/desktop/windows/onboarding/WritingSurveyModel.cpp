/*
 * Holds the survey's questions, the picks and the page index, and turns the answers into writing
 * preferences. The questions are either given or the built-in list less those that setup has
 * settled, judged from the current personal rules. A pick is stored, announced through onPicked
 * and followed by a delayed move to the next page; on the last question that move saves first.
 * Picks match questions by position, so both lists must change together. The page index can go one
 * past the last question, and that extra page is the recap.
 */
#include "desktop/windows/onboarding/WritingSurveyModel.h"

#include <algorithm>
#include <map>

#include "core/memory/Memory.h"
#include "core/prompts/Rules.h"
#include "core/prompts/RulesQuiz.h"

namespace scrivlet::onboarding {
namespace {

using Question = SurveyQuestion;
using Option = SurveyOption;

}  // namespace

// The titles double as keys: askedInSetup pairs them, as exact text, with the titles of quiz
// questions. A title reworded here alone finds no pair, and its question is then asked even if
// setup has settled it. Only the email question has a surface, which decides where save() files
// its answer.
const std::vector<Question>& WritingSurveyModel::writingQuestions() {
    static const std::vector<Question> questions = {
        Question{"Which spelling?",
                 "The one thing a rewrite can get wrong in its first word.",
                 {
                     Option{"British", "Organise, colour, realise, licence.", "textformat.abc", "use British spelling",
                            "British spelling"},
                     Option{"American", "Organize, color, realize, license.", "textformat.abc.dottedunderline",
                            "use American spelling", "American spelling"},
                     Option{"Leave mine alone", "Whatever I typed is what I meant.", "hand.raised",
                            "never change my spelling", "spelling left exactly as typed"},
                 },
                 std::nullopt},
        Question{"Emoji?",
                 "Some people never touch them. It should not have to find that out.",
                 {
                     Option{"Never", "Nothing gets one, anywhere.", "nosign", "never use emoji", "no emoji, ever"},
                     Option{"Only if I used one", "Keep mine, add none.", "face.smiling",
                            "keep the emoji I wrote and add none", "emoji kept, never added"},
                     Option{"Where it fits", "A light touch in casual messages.", "sparkles",
                            "emoji are fine in casual messages, never in formal ones", "emoji in casual messages only"},
                 },
                 std::nullopt},
        Question{"How do you open an email?",
                 "Asked about email alone, because nobody says hello in a Slack thread.",
                 {
                     Option{"Straight in", "No greeting. The first line is the point.", "arrow.right.to.line",
                            "do not add greetings", "no greetings in email"},
                     Option{"Just the name", "\u201CHi Sam,\u201D and then the point.", "person",
                            "open with the name and nothing else", "email opens with the name alone"},
                     Option{"A line first", "A sentence of warmth before the ask.", "hand.wave",
                            "a short warm opening line is welcome in email", "a warm opening line in email"},
                 },
                 "email"},
        Question{"How long should it be?",
                 "The difference between trimming your draft and filling it out.",
                 {
                     Option{"Shorter than I wrote it", "Cut anything not carrying weight.",
                            "arrow.down.right.and.arrow.up.left", "keep it brief, and cut rather than add",
                            "shorter than you wrote it"},
                     Option{"About the same", "Fix the writing, keep the size.", "equal",
                            "keep the rewrite about the same length as the draft", "about the length you wrote"},
                     Option{"As long as it needs", "Say the whole thing properly.", "text.alignleft",
                            "length is not a constraint, say it properly", "as long as it needs to be"},
                 },
                 std::nullopt},
        Question{"Do you write \u201Cdon\u2019t\u201D or \u201Cdo not\u201D?",
                 "The fastest way to sound like somebody else is to get this backwards.",
                 {
                     Option{"Don\u2019t", "Contractions everywhere. It reads like speech.", "bubble.left",
                            "use contractions", "contractions throughout"},
                     Option{"Do not", "Written out. It reads more formally.", "doc.text", "do not use contractions",
                            "no contractions"},
                     Option{"Depends where", "Contractions in chat, written out in email.", "arrow.triangle.branch",
                            "contractions in chat and messages, written out in email",
                            "contractions in chat, not in email"},
                 },
                 std::nullopt},
    };
    return questions;
}

const std::vector<std::pair<std::string, std::string>>& WritingSurveyModel::askedInSetup() {
    static const std::vector<std::pair<std::string, std::string>> pairs = {
        {"Which spelling?", "Which spelling should Lumeno use?"},
        {"Emoji?", "Should Lumeno add emoji?"},
        {"How do you open an email?", "How should your emails start?"},
        {"How long should it be?", "How long should rewrites be?"},
        {"Do you write \u201Cdon\u2019t\u201D or \u201Cdo not\u201D?",
         "Do you write \u201Cdon\u2019t\u201D or \u201Cdo not\u201D?"},
    };
    return pairs;
}

// A question counts as settled when a current rule equals the rule text of one of the quiz
// question's options, or begins with the fixed start of a custom option. A rule reworded so that
// it matches neither brings the question up again.
bool WritingSurveyModel::answeredInSetup(const Question& question) {
    const auto& pairs = askedInSetup();
    const auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == question.title; });
    if (pair == pairs.end()) return false;
    const auto& quiz = RulesQuizData::questions();
    const auto asked =
        std::find_if(quiz.begin(), quiz.end(), [&](const RulesQuizData::Question& q) { return q.title == pair->second; });
    if (asked == quiz.end()) return false;

    std::vector<std::string> texts;
    std::vector<std::string> starts;
    for (const auto& option : asked->options) {
        if (option.rule) texts.push_back(*option.rule);
        if (option.custom) {
            const std::string& templ = option.custom->templ;
            // Keeps what stands before the placeholder: a template such as "Sign off with %@."
            // would give "Sign off with ". Without a placeholder the whole template is the start.
            const auto slot = templ.find("%@");
            std::string start = slot == std::string::npos ? templ : templ.substr(0, slot);
            // An empty start is a prefix of every text, so keeping it would let any rule at all
            // settle the question.
            if (!start.empty()) starts.push_back(std::move(start));
        }
    }
    for (const Rule& rule : PersonalRules::current()) {
        if (std::find(texts.begin(), texts.end(), rule.text) != texts.end()) return true;
        for (const auto& start : starts)
            if (rule.text.starts_with(start)) return true;
    }
    return false;
}

std::vector<Question> WritingSurveyModel::unanswered() {
    std::vector<Question> out;
    for (const auto& question : writingQuestions())
        if (!answeredInSetup(question)) out.push_back(question);
    return out;
}

WritingSurveyModel::WritingSurveyModel(std::optional<std::vector<Question>> questions, std::string recapTitle,
                                       std::string recapLede, std::string doneLabel, Save save)
    : asksWritingQuestions_(!questions),
      customSave_(std::move(save)),
      recapTitle_(std::move(recapTitle)),
      recapLede_(std::move(recapLede)),
      doneLabel_(std::move(doneLabel)),
      self_(std::make_shared<WritingSurveyModel*>(this)) {
    questions_ = questions ? std::move(*questions) : unanswered();
    picked_.assign(questions_.size(), std::nullopt);
}

// A delayed move may still be queued. It holds only a weak reference to self_, so it finds nothing
// to act on once the model is gone, whether or not the cancel reaches it.
WritingSurveyModel::~WritingSurveyModel() {
    *self_ = nullptr;
    if (pendingAdvance_) pendingAdvance_->cancel();
}

// Raising opening_ makes a move queued in the previous opening drop out, and clearing advancing_
// lets the next pick queue a new one. A given list keeps its earlier picks. The index is left
// alone and may lie beyond a list that has become shorter, so a go(0) has to follow.
void WritingSurveyModel::renarrow() {
    ++opening_;
    advancing_.reset();
    if (!asksWritingQuestions_) return;
    questions_ = unanswered();
    picked_.assign(questions_.size(), std::nullopt);
}

// Accepts 0 to count(), where count() is the recap, and refuses every move while attached_ is
// false. The index is set before onPage runs because the view reads it there.
bool WritingSurveyModel::go(int n, bool animated) {
    if (!attached_ || n < 0 || n > count()) return false;
    const int from = index_;
    index_ = n;
    if (onPage) onPage(from, animated);
    return true;
}

void WritingSurveyModel::pick(int question, int option) {
    if (question < 0 || question >= count()) return;
    const auto& options = questions_[static_cast<std::size_t>(question)].options;
    if (option < 0 || option >= static_cast<int>(options.size())) return;
    // Stored before onPicked runs, since the view marks its cards from picked_.
    picked_[static_cast<std::size_t>(question)] = option;
    if (onPicked) onPicked(question);
    // One move per page: a second pick before it only changes the answer the move reads. (Two
    // moves of the last page would save twice once the survey is closed and cannot move on.)
    if (advancing_ == question) return;
    advancing_ = question;
    std::weak_ptr<WritingSurveyModel*> weak = self_;
    const int opening = opening_;
    pendingAdvance_ = platform::MainQueue::current().postAfter(platform::Seconds(kAdvance), [weak, question, opening] {
        const auto self = weak.lock();
        if (!self || !*self) return;
        WritingSurveyModel& model = **self;
        // A move left over from an earlier opening has nothing to move.
        if (model.opening_ != opening) return;
        // Cleared before the page check below: if the user has gone to another page meanwhile,
        // this move is dropped, but a later pick on the same question can still queue one.
        if (model.advancing_ == question) model.advancing_.reset();
        if (model.index_ != question) return;
        // Saving comes before go(), which refuses once the view is detached, so a survey closed
        // during the delay still saves unless it has been opened again. With five questions, a
        // pick on index 4 saves and then goes to page 5, the recap.
        if (question == model.count() - 1) model.save();
        model.go(question + 1, true);
    });
}

// With five questions, pose(2) picks option 0 for the first two, clears the other three and shows
// page 2. A page past the end answers all that have options and shows the recap; a negative one
// clears everything and shows page 0. Nothing is saved.
void WritingSurveyModel::pose(int page) {
    for (std::size_t i = 0; i < picked_.size(); ++i)
        picked_[i] = static_cast<int>(i) < page && !questions_[i].options.empty() ? std::optional<int>(0) : std::nullopt;
    go(std::clamp(page, 0, count()), false);
}

std::string WritingSurveyModel::counter() const {
    if (onRecap()) return "Done";
    return std::to_string(index_ + 1) + " of " + std::to_string(count());
}

// The recap counts as a page, so five questions give 1/6 on the first page and 6/6 on the recap.
// With no questions the result is 1/1, and the divisor cannot be zero.
double WritingSurveyModel::fraction() const {
    return static_cast<double>(std::min(index_, count()) + 1) / static_cast<double>(count() + 1);
}

WritingSurveyModel::Answers WritingSurveyModel::answers() const {
    Answers out;
    for (std::size_t i = 0; i < questions_.size(); ++i)
        if (picked_[i]) out.emplace_back(questions_[i], questions_[i].options[static_cast<std::size_t>(*picked_[i])]);
    return out;
}

std::vector<std::string> WritingSurveyModel::recapLines() const {
    std::vector<std::string> lines;
    for (const auto& [question, option] : answers())
        if (option.recap) lines.push_back(*option.recap);
    return lines;
}

void WritingSurveyModel::save() {
    if (customSave_) {
        customSave_(answers());
    } else {
        std::vector<std::string> preferences;
        std::map<std::string, std::string> perSurface;
        for (const auto& [question, option] : answers()) {
            if (!option.preference) continue;
            // The email answer goes into the map under "email", the others into the general list.
            // The map holds one preference per surface, so a second question for the same surface
            // would overwrite the first.
            if (question.surface) perSurface[*question.surface] = *option.preference;
            else preferences.push_back(*option.preference);
        }
        Memory::seed(preferences, perSurface);
    }
    if (onFinish) onFinish();
}

}  // namespace scrivlet::onboarding
