#pragma once
// What the Overview pane shows, read from the statistics, the writing memory, the rules, the
// account and the settings: texts, figures and which cards show. No widgets: the pane's view
// renders these and the tests read them directly. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/account/Challenges.h"
#include "core/account/Streak.h"

namespace scrivlet::windows::Overview {

// --- Texts of the pane --------------------------------------------------------------------------

inline constexpr const char* kTypeAnywhere = "Double-tap right Ctrl wherever you type.";
inline constexpr const char* kBannerTitle = "Lumeno works anywhere you *write*";
inline constexpr const char* kBannerBody =
    "Double-tap right Ctrl in Slack, Mail, ChatGPT or anywhere else, and your draft comes back polished, right "
    "where you typed it.";
inline constexpr const char* kWaitingLead = "It needs a few more drafts before it can say anything true.";
inline constexpr const char* kLearnedTitle = "What it has learned about your writing";
inline constexpr const char* kHabitsTitle = "What it fixes most often";
inline constexpr const char* kModelTitle = "Quick or deep";
inline constexpr int kLearnedLimit = 8;
inline constexpr int kFixesLimit = 4;

// The greeting for an hour of the day (0 to 23), and for the current local hour.
std::string salutation(int hour);
std::string salutation();
// The line under the greeting: the team's name first when the user is on a named team.
std::string underGreeting();
// The standing rules counted now: the banner titles its action and routes the click by it.
std::size_t standingRules();
// "See your rules (3)", or "Set up your rules" without standing rules.
std::string heroTitle();
// The text, then how many rewrites the writing profile still needs when it needs any.
std::string waiting(const std::string& text);
// The lines of the learned card (at most eight) and of the fixes card (at most four, the most
// frequent first, "Text, N times"); no fix hides the fixes card.
std::vector<std::string> learnedLines();
std::vector<std::string> fixLines();
// The quick-or-deep picker: its selected index, and the pick of an index (writes the setting).
int modelIndex();
void pickModel(int index);

// --- Figures and the profile card ---------------------------------------------------------------

struct Figures {
    long long week = 0;                  // rewrites in the last seven days
    std::vector<long long> bars;         // one per day, oldest first, today last
    std::vector<std::string> barLabels;  // "Today · 1 rewrite", "Sun 25 Oct · 3 rewrites"
    std::vector<bool> dots;              // a day of the seven with a rewrite
    long long average = 0;               // words a rewrite adds or cuts, without sign, rounded
    bool averageBelowOne = false;        // the length changed, by less than half a word a rewrite
    std::string averageSentence;
    long long totalRewrites = 0;
    std::string totalRewritesLabel;  // "rewrite" or "rewrites", as the count reads
    long long totalWords = 0;        // without sign
    std::string totalWordsLabel;     // "words added", "word cut"…
    int streak = 0;
    double profileFraction = 0;  // 0 to 1
    std::string profileLede;
    std::string profileNote;
};
Figures figures();

// --- The first challenges -------------------------------------------------------------------------

inline constexpr const char* kChallengesTitle = "Your first challenges";
inline constexpr const char* kChallengesBody = "Try Lumeno in three places. Double-tap right Ctrl wherever you are typing.";
inline constexpr const char* kAllDoneTitle = "All three done. Lumeno is part of your day now.";
inline constexpr const char* kAllDoneBody = "You have used Lumeno where it matters most: email, AI prompts and chat.";

// The names of the candidates the workspace finds installed, in the candidates' order.
std::vector<std::string> installed(const std::vector<Challenges::Candidate>& candidates);
// The three challenges, their hints and apps from what is installed now.
std::vector<Challenges::Challenge> challenges();

struct ChallengeCard {
    bool shown = false;
    std::vector<Challenges::Challenge> items;
    std::vector<bool> done;  // one per item
    int doneCount = 0;
    bool allDone() const { return !items.empty() && doneCount == static_cast<int>(items.size()); }
    std::string title() const { return allDone() ? kAllDoneTitle : kChallengesTitle; }
    std::string body() const { return allDone() ? kAllDoneBody : kChallengesBody; }
    std::string counter() const;  // "1 of 3"
};
// One fill of the card: whether it shows and what; the fill that first shows every challenge done
// records the celebration, so the next fill hides the card for good.
ChallengeCard fillChallenges();
// The close button: the card is hidden for good.
void closeChallenges();

// --- Feedback -------------------------------------------------------------------------------------

inline constexpr const char* kFeedbackTitle = "Tell us what to fix";
inline constexpr const char* kFeedbackPlaceholder = "Something odd, something missing, something you like…";
inline constexpr const char* kFeedbackButton = "Send feedback";
inline constexpr const char* kSending = "Sending…";
inline constexpr const char* kSent = "Sent. Thank you.";

// The version sent with feedback: the build's, or "dev" when it has none.
std::string feedbackVersion(std::string_view buildVersion);
std::string feedbackVersion();

// The feedback box, its button and its status line. The send runs on a background thread and its
// answer comes back on the main queue; the user may type on meanwhile, and what they typed is kept.
class Feedback {
public:
    // Blocks on the network: never called on the main thread. None when the service took it.
    using Sender = std::function<std::optional<std::string>(const std::string& message, const std::string& version)>;
    explicit Feedback(Sender sender = {});
    // Waits for a send under way (bounded by the network time-outs); its answer is dropped.
    ~Feedback();
    Feedback(const Feedback&) = delete;
    Feedback& operator=(const Feedback&) = delete;

    // The user typed: the box now holds `raw`.
    void setText(std::string raw);
    const std::string& text() const { return text_; }
    bool placeholderShown() const { return text_.empty(); }
    bool buttonEnabled() const { return buttonEnabled_; }
    // The status line when shown.
    const std::optional<std::string>& status() const { return status_; }
    // The button: sends the trimmed text when it is not blank.
    void send();
    // Called after the send's answer changed the box, the button or the status.
    std::function<void()> onChange;

private:
    struct Shared;
    void finished(const std::string& sent, const std::optional<std::string>& failure);

    Sender sender_;
    std::string text_;
    bool buttonEnabled_ = false;
    std::optional<std::string> status_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::jthread> sends_;
};

}  // namespace scrivlet::windows::Overview
