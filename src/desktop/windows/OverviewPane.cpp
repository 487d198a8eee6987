/*
 * Builds the Overview pane as one column of cards and keeps it in step with the texts and figures
 * that the Overview functions return. view() builds the widget tree once, keeping in parts_ the
 * widgets whose content changes; refresh() and fillFigures() then write new values into them.
 * Notifications about finished rewrites, account data and the writing memory arrive on the main
 * queue and run refresh() and fillChallenges(). Feedback takes its own path: typing and clicks go
 * to feedback_, and showFeedback() copies its state back into the widgets. Callbacks reach the
 * pane through a weak pointer to self_, so one that comes after the pane is gone finds nothing to
 * lock.
 */
#include "desktop/windows/OverviewPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/account/AccountData.h"
#include "core/account/Reports.h"
#include "core/foundation/Enums.h"
#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "core/memory/Memory.h"
#include "core/session/Rewriter.h"
#include "desktop/kit/Accessibility.h"
#include "desktop/kit/AppMark.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/BarSpark.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Charts.h"
#include "desktop/kit/CountUpLabel.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/HeroBanner.h"
#include "desktop/kit/LayerView.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/ProgressLine.h"
#include "desktop/kit/SegmentPicker.h"
#include "desktop/kit/StreakWeek.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/WrappingLabel.h"

namespace scrivlet::windows {

using namespace kit;

namespace {

// A card's width (the column's), and the room inside it.
double cardWidth() { return PaneViews::columnWidth(); }
// The width that texts and the feedback frame inside a card are given: a column of 964 leaves 932.
double inCard() { return cardWidth() - 32; }

QString q(const std::string& s) { return QString::fromStdString(s); }

using PaneViews::label;
using PaneViews::column;
using PaneViews::row;
using PaneViews::sectionTitle;

// The width is where the text wraps. Lines whose text changes later are made empty here and get
// their words through setFullText().
WrappingLabel* secondary(const QString& text, double width, double size = 12.5,
                         const DynamicColor& color = SystemColor::secondaryLabel()) {
    auto* l = new WrappingLabel(text, width);
    l->setFont(Fonts::system(size));
    Theme::bindTextColor(l, color);
    return l;
}

// The stack must already have its layout from column() or row(): the layout stays and takes the
// next fill, only its content goes.
void clear(QWidget* stack) { WindowKit::empty(stack->layout()); }

// Digits of equal width keep the number from shifting sideways while it counts up.
CountUpLabel* figure(double size, Weight weight) {
    auto* l = new CountUpLabel(size, weight, false);
    l->setFont(Fonts::monospacedDigits(size, weight));
    Theme::bindTextColor(l, SystemColor::label());
    return l;
}

// Null is accepted, so fillFigures() needs no check of its own for each number.
void setNumber(CountUpLabel* l, long long n) {
    if (l) l->setValue(n);
}

// The view is a little larger than the symbol, rounded up to whole pixels: size 18 gives a square
// of 22, size 12 one of 16.
LayerView* symbolView(const std::string& name, double size, Fill tint) {
    auto* v = new LayerView;
    v->setFixedSize(static_cast<int>(std::ceil(size + 4)), static_cast<int>(std::ceil(size + 4)));
    v->setSymbol(name, size, Weight::semibold, std::move(tint));
    return v;
}

}  // namespace

// self_ is a shared pointer to this pane's address and serves as a sign of life. Callbacks hold it
// weakly and lock it before they touch the pane, so they neither keep the pane alive nor reach it
// after the destructor has begun.
OverviewPane::OverviewPane(Overview::Feedback::Sender feedback)
    : feedback_(std::move(feedback)), self_(std::make_shared<OverviewPane*>(this)) {
    std::weak_ptr<OverviewPane*> weak = self_;
    // Runs when the answer to a send has changed the box, the button or the status; typing and the
    // click call showFeedback() themselves.
    feedback_.onChange = [weak] {
        if (auto self = weak.lock()) (*self)->showFeedback();
    };
}

OverviewPane::~OverviewPane() {
    // Goes first, so that a callback set off by the rest of the teardown no longer finds the pane.
    // The feedback_ member is destroyed after this body and waits there for a send under way, so
    // closing the pane can take as long as that send.
    self_.reset();
    rewriteWatch_.reset();
    dataWatch_.reset();
    // A view that was put into a window belongs to its Qt parent, which deletes it; deleting it
    // here too would free it twice. One that never got a parent is the pane's to delete.
    if (built_ && !built_->parent()) delete built_.data();
}

// The first call builds the tree, later calls return the same widget. The pane owns it until the
// caller gives it a parent.
QWidget* OverviewPane::view() {
    if (!built_) build();
    return built_;
}

void OverviewPane::build() {
    auto* root = new QWidget;
    auto* stack = PaneViews::rootColumn(root);

    parts_.greeting = label(q(Overview::salutation()), PaneViews::titleFont(), SystemColor::label());
    parts_.underGreeting = secondary(q(Overview::underGreeting()), cardWidth() - 24);

    // The model card.
    QStringList titles;
    // A segment's position is the index that pickModel() receives and modelIndex() returns, so the
    // titles have to stand in the order those two use. The length is passed along, so the title's
    // bytes need no closing null.
    for (ModelChoice m : offeredModels) titles << QString::fromUtf8(pickerTitle(m).data(), static_cast<int>(pickerTitle(m).size()));
    std::weak_ptr<OverviewPane*> weak = self_;
    // Kept as a member as well as handed to the picker, because refresh() takes it off for a
    // moment and has to put the same handler back.
    pickHandler_ = [weak](int index) {
        auto self = weak.lock();
        if (!self) return;
        // The setting is written first: refresh() and the owner's onModelChange both follow it and
        // are meant to see the new choice.
        Overview::pickModel(index);
        (*self)->refresh();
        if ((*self)->callbacks_.onModelChange) (*self)->callbacks_.onModelChange();
    };
    parts_.modelPicker = new SegmentPicker(titles, Overview::modelIndex(), pickHandler_);
    parts_.modelNote = secondary({}, inCard(), 11.5);
    QWidget* modelCard = WindowKit::card({sectionTitle(Overview::kModelTitle), parts_.modelNote, parts_.modelPicker}, cardWidth(),
                                         false, false);

    QWidget* figures = visualFigures();

    parts_.learned = new QWidget;
    column(parts_.learned, 5);
    QWidget* learnedCard = WindowKit::card({sectionTitle(Overview::kLearnedTitle), parts_.learned}, cardWidth(), false, false);
    parts_.habits = new QWidget;
    column(parts_.habits, 5);
    parts_.habitCard = WindowKit::card({sectionTitle(Overview::kHabitsTitle), parts_.habits}, cardWidth(), false, false);

    // The title is the one that holds now; refresh() renames this button when the count of rules
    // changes. It is made primary, which is what refresh() checks before it renames the first
    // pill.
    std::vector<HeroBanner::Action> actions{{Overview::heroTitle(), true, [weak] {
                                                 if (auto self = weak.lock()) (*self)->bannerAction();
                                             }}};
    // Beside the profile card; in a column narrowed to a small screen the banner takes the
    // column's width and the card stands under it.
    const bool stacked = PaneViews::narrow();
    // Side by side, the banner's 648, the gap of 16 and the profile card's 300 make 964 across.
    // Both are 330 high, so their lower edges line up.
    parts_.hero = new HeroBanner(Overview::kBannerTitle, Overview::kBannerBody, std::move(actions),
                                 {"Slack", "Mail", "ChatGPT", "Notion", "WhatsApp", "Claude"}, HeroBanner::Mood::marigold,
                                 stacked ? cardWidth() : 648, 330);
    auto* bannerRow = new QWidget;
    // The two helpers return different layout types, so one is cast to their common base to give
    // the choice a single type.
    QBoxLayout* bannerLayout = stacked ? static_cast<QBoxLayout*>(column(bannerRow, 16)) : row(bannerRow, 16);
    bannerLayout->addWidget(parts_.hero, 0, Qt::AlignTop | Qt::AlignLeft);
    bannerLayout->addWidget(profileCard(stacked ? cardWidth() : 300, 330), 0, Qt::AlignTop | Qt::AlignLeft);

    // The observers, once: a second build (there is none) would add no second pair.
    if (!rewriteWatch_) {
        // One handler serves all three notifications. refresh() leaves the challenge card alone,
        // so that card is filled by a call of its own. Delivery on the main queue matters, as Qt
        // widgets may be touched on the main thread only.
        auto onChange = [weak](const platform::Notification&) {
            if (auto self = weak.lock()) {
                (*self)->refresh();
                (*self)->fillChallenges();
            }
        };
        rewriteWatch_ = platform::NotificationCenter::standard().observe(Rewriter::didFinish, platform::Delivery::mainQueue, onChange);
        dataWatch_ = platform::NotificationCenter::standard().observe(AccountData::kChanged, platform::Delivery::mainQueue, onChange);
        // The writing memory counts a rewrite after the rewrite has finished: without its own
        // word the profile card kept the count from before, and disagreed with "Your writing".
        memoryWatch_ = platform::NotificationCenter::standard().observe(Memory::didChange, platform::Delivery::mainQueue, onChange);
    }

    QWidget* challenges = challengeCard();

    // The order down the pane is set by these calls, not by the order in which the cards were
    // made: the challenges are built after the banner and stand above it.
    stack->addWidget(parts_.greeting, 0, Qt::AlignLeft);
    stack->addWidget(parts_.underGreeting, 0, Qt::AlignLeft);
    stack->addSpacing(20);
    stack->addWidget(challenges, 0, Qt::AlignLeft);
    stack->addWidget(bannerRow, 0, Qt::AlignLeft);
    stack->addSpacing(18);
    stack->addWidget(figures, 0, Qt::AlignLeft);
    stack->addSpacing(22);
    stack->addWidget(modelCard, 0, Qt::AlignLeft);
    stack->addWidget(learnedCard, 0, Qt::AlignLeft);
    stack->addWidget(parts_.habitCard, 0, Qt::AlignLeft);
    stack->addWidget(feedbackCard(), 0, Qt::AlignLeft);
    stack->addStretch(1);

    built_ = root;
    // Fills what was made empty above: the model note, the learned and fixes cards and the
    // figures. It runs after the cards have joined the column, since the fixes card is shown or
    // hidden only once it has a parent.
    refresh();
}

// Reads everything again and writes it into the widgets that exist; the lists are rebuilt, the
// rest is changed in place. Parts are checked for null one by one. The challenges and the feedback
// box are not touched here.
void OverviewPane::refresh() {
    if (parts_.greeting) parts_.greeting->setText(q(Overview::salutation()));
    if (parts_.modelPicker) {
        const int index = Overview::modelIndex();
        const auto& buttons = parts_.modelPicker->buttons();
        // Example: the setting was changed elsewhere to index 1 while the picker shows 0. Segment
        // 1 is picked with the handler off; with it on, the pick would write the setting again,
        // come back into refresh() and report a model change the user did not make here. An index
        // past the last button leaves the picker as it is.
        if (index < static_cast<int>(buttons.size()) && index != parts_.modelPicker->selected()) {
            // Selects the segment the setting names without running the pick.
            std::function<void(int)> onPick = std::exchange(pickHandler_, {});
            parts_.modelPicker->setOnPick({});
            parts_.modelPicker->pick(buttons[static_cast<std::size_t>(index)]);
            pickHandler_ = std::move(onPick);
            parts_.modelPicker->setOnPick(pickHandler_);
        }
        parts_.modelPicker->setEnabled(true);
        for (auto* button : buttons) button->setEnabled(true);
    }
    if (parts_.modelNote) parts_.modelNote->setFullText(q(Settings::modelNote("as set in Settings")));
    if (parts_.learned) fill(parts_.learned, Overview::learnedLines(), Overview::kLearnedLimit, Overview::waiting(Overview::kWaitingLead));
    if (parts_.habits) {
        const auto fixes = Overview::fixLines();
        fill(parts_.habits, fixes, Overview::kFixesLimit, "");
        // Without a parent the card is left alone, because making it visible then would open it as
        // a window of its own.
        if (parts_.habitCard && parts_.habitCard->parentWidget()) parts_.habitCard->setVisible(!fixes.empty());
    }
    fillFigures();
    // Renames the button in place, so the banner and its other content stay as they are when the
    // number of rules changes.
    if (parts_.hero && !parts_.hero->pills().empty() && parts_.hero->pills().front()->isPrimary())
        parts_.hero->pills().front()->rename(q(Overview::heroTitle()));
}

// Replaces the whole list. No lines give one small text, `empty`; otherwise the first `limit`
// lines become bullets, so six lines with a limit of four show the first four. The caller
// therefore puts the most important lines first.
void OverviewPane::fill(QWidget* stack, const std::vector<std::string>& lines, int limit, const std::string& empty) {
    if (!stack) return;
    clear(stack);
    if (lines.empty()) {
        stack->layout()->addWidget(secondary(q(empty), inCard() - 12, 11.5));
        return;
    }
    for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(limit); ++i)
        stack->layout()->addWidget(WindowKit::bullet(q(lines[i]), 420));
}

// With three standing rules the click goes to onTuneWriting, with none to onOpenQuiz. A callback
// the owner has not set makes the click do nothing.
void OverviewPane::bannerAction() {
    // The count is read again at the click: the title may be older than the rules.
    if (Overview::standingRules() > 0) {
        if (callbacks_.onTuneWriting) callbacks_.onTuneWriting();
    } else if (callbacks_.onOpenQuiz) {
        callbacks_.onOpenQuiz();
    }
}

// --- Figures and the profile card ----------------------------------------------------------------

QWidget* OverviewPane::visualFigures() {
    // Builds the two tiles without their values: the zeros and empty texts given here stand until
    // fillFigures() runs at the end of build().
    auto* figuresRow = new QWidget;
    auto* layout = row(figuresRow, 16);

    auto* week = new QWidget;
    auto* weekLayout = row(week, 18);
    auto* number = new QWidget;
    auto* numberLayout = column(number, 2);
    parts_.weekCount = figure(30, Weight::semibold);
    // Read aloud as "1, rewrites this week": the label's text names the figure, the caption
    // beside it says what it counts.
    parts_.weekCount->setAccessibleDescription(QStringLiteral("rewrites this week"));
    numberLayout->addWidget(parts_.weekCount);
    numberLayout->addWidget(Charts::capsCaption("rewrites this week", 110));
    // Seven bars of 14 with six gaps of 7 need 98 + 42 = 140, the fixed width set below.
    parts_.weekBars = new BarSpark(std::vector<long long>(7, 0), 14, 7, 52);
    parts_.weekBars->setFixedSize(140, 52);
    // The days run from the oldest to today, so the last bar is today's.
    parts_.weekBars->setHighlightLast(true);
    weekLayout->addWidget(number, 0, Qt::AlignBottom);
    weekLayout->addWidget(parts_.weekBars, 0, Qt::AlignBottom);

    auto* average = new QWidget;
    auto* averageLayout = column(average, 4);
    parts_.avgNumber = figure(30, Weight::semibold);
    parts_.avgSentence = secondary({}, 266, 11.5);
    averageLayout->addWidget(parts_.avgNumber);
    averageLayout->addWidget(parts_.avgSentence);

    for (QWidget* content : {week, average}) {
        LayerView* tile = Charts::statTile(content, 310, 150);
        parts_.tiles.push_back(tile);
        layout->addWidget(tile);
    }
    layout->addStretch(1);
    return figuresRow;
}

// Lays out the totals, the streak and the writing profile; the numbers come later from
// fillFigures(). Widths inside are worked out from `width`, as the card is 300 wide beside the
// banner and as wide as the column under it.
QWidget* OverviewPane::profileCard(double width, double height) {
    auto* card = new LayerView;
    card->setFixedSize(static_cast<int>(width), static_cast<int>(height));
    card->setCornerRadius(16);
    card->setBorder(1, Brand::hudRaisedEdge());
    card->setFill(Brand::hudRaised().faded(0.5));
    parts_.profileCard = card;

    auto* stack = new QVBoxLayout(card);
    // The 20 on the left and right are the 40 taken off `width` below for the separator, the lede
    // and the note: a card of 300 leaves them 260.
    stack->setContentsMargins(20, 18, 20, 18);
    stack->setSpacing(14);

    // Number and caption have different font sizes, so they are aligned on their baseline to read
    // as one line.
    auto totalLine = [](CountUpLabel* number, QLabel* caption) {
        auto* line = new QWidget;
        auto* layout = row(line, 8);
        layout->addWidget(number, 0, Qt::AlignBaseline);
        layout->addWidget(caption, 0, Qt::AlignBaseline);
        layout->addStretch(1);
        return line;
    };
    auto serifNumber = [] {
        auto* l = new CountUpLabel(30, Weight::regular, true);
        Theme::bindTextColor(l, SystemColor::label());
        return l;
    };
    parts_.totalRewrites = serifNumber();
    parts_.totalWords = serifNumber();
    // A first wording only: fillFigures() replaces it, as the words may have been cut rather than
    // added and the count may be one.
    parts_.totalWordsLabel = label("words added", Fonts::system(15), SystemColor::secondaryLabel());
    auto* totals = new QWidget;
    auto* totalsLayout = column(totals, 2);
    parts_.totalRewritesLabel = label("rewrites", Fonts::system(15), SystemColor::secondaryLabel());
    totalsLayout->addWidget(totalLine(parts_.totalRewrites, parts_.totalRewritesLabel));
    totalsLayout->addWidget(totalLine(parts_.totalWords, parts_.totalWordsLabel));

    auto* streakBlock = new QWidget;
    auto* streakLayout = column(streakBlock, 8);
    auto* streakLine = new QWidget;
    auto* streakRow = row(streakLine, 6);
    parts_.streak = serifNumber();
    parts_.streak->setFont(Fonts::serif(22, Weight::bold));
    streakRow->addWidget(symbolView("flame.fill", 20, Brand::marigold()), 0, Qt::AlignVCenter);
    streakRow->addWidget(parts_.streak, 0, Qt::AlignVCenter);
    streakRow->addWidget(label("day streak", Fonts::system(14, Weight::semibold), SystemColor::secondaryLabel()), 0,
                         Qt::AlignVCenter);
    streakRow->addStretch(1);
    parts_.streakDays = new StreakWeek;
    streakLayout->addWidget(streakLine);
    streakLayout->addWidget(parts_.streakDays, 0, Qt::AlignLeft);

    auto* separator = new LayerView;
    separator->setFixedSize(static_cast<int>(width - 40), 1);
    separator->setFill(Brand::hudRaisedEdge());

    auto* profile = new QWidget;
    auto* profileLayout = column(profile, 5);
    parts_.profileLede = secondary("Lumeno is learning how you write.", width - 40, 11.5);
    // The bar's 120 and the gap of 10 are what the note's width leaves out: in a card of 300 the
    // note gets 300 - 40 - 120 - 10 = 130.
    parts_.profileBar = new ProgressLine(120);
    // The note wraps beside the bar where the card is narrow, rather than losing its last letters.
    parts_.profileNote = new WrappingLabel({}, width - 40 - 120 - 10, 2);
    parts_.profileNote->setFont(Fonts::system(11.5, Weight::medium));
    Theme::bindTextColor(parts_.profileNote, SystemColor::secondaryLabel());
    auto* barRow = new QWidget;
    auto* barLayout = row(barRow, 10);
    barLayout->addWidget(parts_.profileBar, 0, Qt::AlignVCenter);
    barLayout->addWidget(parts_.profileNote, 0, Qt::AlignVCenter);
    barLayout->addStretch(1);
    profileLayout->addWidget(sectionTitle("Your writing profile"));
    profileLayout->addWidget(parts_.profileLede);
    profileLayout->addSpacing(5);
    profileLayout->addWidget(barRow);

    stack->addWidget(totals);
    stack->addWidget(streakBlock);
    stack->addWidget(separator);
    stack->addWidget(profile);
    stack->addStretch(1);
    return card;
}

void OverviewPane::fillFigures() {
    if (!built_ && !parts_.weekCount) return;
    // Read once for all the widgets, so that the week, the totals and the profile shown together
    // come from the same reading.
    const Overview::Figures f = Overview::figures();
    setNumber(parts_.weekCount, f.week);
    if (parts_.weekBars) {
        parts_.weekBars->set(f.bars);
        std::vector<QString> labels;
        for (const auto& l : f.barLabels) labels.push_back(q(l));
        parts_.weekBars->setLabels(std::move(labels));
    }
    if (parts_.streakDays) parts_.streakDays->set(f.dots);
    // Three words over ten rewrites average 0.3, which rounds to 0 and would read as no change at
    // all. averageBelowOne marks that case, and "<1" is passed with the value.
    if (parts_.avgNumber) parts_.avgNumber->setValue(f.average, f.averageBelowOne ? QStringLiteral("<1") : QString());
    if (parts_.avgSentence) parts_.avgSentence->setFullText(q(f.averageSentence));
    setNumber(parts_.totalRewrites, f.totalRewrites);
    setNumber(parts_.totalWords, f.totalWords);
    if (parts_.totalRewritesLabel) parts_.totalRewritesLabel->setText(q(f.totalRewritesLabel));
    if (parts_.totalWordsLabel) parts_.totalWordsLabel->setText(q(f.totalWordsLabel));
    setNumber(parts_.streak, f.streak);
    if (parts_.profileBar) parts_.profileBar->setFraction(f.profileFraction);
    if (parts_.profileNote) parts_.profileNote->setFullText(q(f.profileNote));
    if (parts_.profileLede) parts_.profileLede->setFullText(q(f.profileLede));
}

// Sets no values: it plays the numbers, bars and days as fillFigures() last left them, so the fill
// has to come first.
void OverviewPane::playFigures() {
    for (CountUpLabel* l : {parts_.weekCount, parts_.avgNumber, parts_.totalRewrites, parts_.totalWords, parts_.streak})
        if (l) l->play();
    if (parts_.weekBars) parts_.weekBars->play();
    if (parts_.streakDays) parts_.streakDays->play();
    if (parts_.profileBar) parts_.profileBar->play();
}

// --- The first challenges -------------------------------------------------------------------------

QWidget* OverviewPane::challengeCard() {
    parts_.challengeBox = new QWidget;
    column(parts_.challengeBox, 12);
    // The header: what a fill changes on the left, the close button, built once, on the right. A
    // fill after every rewrite replaces only what takes no focus, so the button keeps its place in
    // the window's Tab order, and a fill costs the same however many controls the window holds.
    auto* header = new QWidget;
    // The same width, the column less 28, is shared out among the three tiles in fillChallenges(),
    // so header and tiles end at the same edge.
    header->setFixedWidth(static_cast<int>(cardWidth() - 28));
    auto* headerRow = row(header, 12);
    parts_.challengeHead = new QWidget;
    row(parts_.challengeHead, 12);
    auto* close = new QToolButton;
    close->setAutoRaise(true);
    close->setToolTip("Hide the challenges");
    close->setAccessibleName("Close");
    close->setFixedSize(22, 22);
    // The secondary label colour: the mark is the card's one control, and the tertiary one fades
    // under 3:1 on the card.
    auto* closeMark = symbolView("xmark", 12, SystemColor::secondaryLabel());
    // The mark lies on top of the button; letting the mouse through makes a click on the cross a
    // click on the button.
    closeMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* closeLayout = new QHBoxLayout(close);
    closeLayout->setContentsMargins(0, 0, 0, 0);
    closeLayout->addWidget(closeMark, 0, Qt::AlignCenter);
    std::weak_ptr<OverviewPane*> weak = self_;
    // The choice is recorded before the pane is looked up, so it holds even if the pane is gone.
    // Hiding the card here gives the answer at once, and later fills find it closed and keep it
    // hidden.
    QObject::connect(close, &QToolButton::clicked, [weak] {
        Overview::closeChallenges();
        if (auto self = weak.lock())
            if ((*self)->parts_.challengeCard) (*self)->parts_.challengeCard->hide();
    });
    headerRow->addWidget(parts_.challengeHead, 1, Qt::AlignVCenter);
    headerRow->addWidget(close, 0, Qt::AlignVCenter);
    parts_.challengeTiles = new QWidget;
    row(parts_.challengeTiles, 12);
    parts_.challengeBox->layout()->addWidget(header);
    parts_.challengeBox->layout()->addWidget(parts_.challengeTiles);
    parts_.challengeCard = WindowKit::card({parts_.challengeBox}, cardWidth(), false, true);
    // Comes last because the fill needs the head, the tiles and the card in place. The card has no
    // parent yet, so this fill can hide it but does not show it: a card that is to be seen appears
    // together with the column.
    fillChallenges();
    return parts_.challengeCard;
}

void OverviewPane::fillChallenges() {
    if (!parts_.challengeBox) return;
    // This call is more than a read. The fill that first finds all challenges done records the
    // celebration, and the next one reports the card as hidden. So call it once per fill, and not
    // just to look: an extra call would take the celebration away before the user sees it.
    const Overview::ChallengeCard card = Overview::fillChallenges();
    if (parts_.challengeCard) {
        // Shown only inside the column: showing it before it has a parent would open it as a
        // window of its own.
        if (!card.shown) parts_.challengeCard->hide();
        else if (parts_.challengeCard->parentWidget()) parts_.challengeCard->show();
    }
    // A hidden card keeps its old content, as nobody sees it.
    if (!card.shown) return;
    clear(parts_.challengeHead);
    clear(parts_.challengeTiles);

    // The cast relies on challengeCard() having made this layout with row(); a change to the
    // layout there has to be followed here.
    auto* headRow = static_cast<QHBoxLayout*>(parts_.challengeHead->layout());
    Mascot::Pose pose = Mascot::Pose::neutral(true);
    // A new mascot is made on each fill, so its motion starts afresh: a cheer when all is done,
    // otherwise a nod and a wave.
    auto* mascot = new MascotView(44, std::nullopt, pose);
    if (card.allDone()) {
        Mascot::Pose happy = pose;
        happy.eyes = Mascot::Eyes::happy;
        happy.mouth = Mascot::Mouth::open;
        mascot->play(Mascot::Motion::cheer, happy);
    } else {
        mascot->play(Mascot::Motion::nodWave, pose);
    }
    auto* texts = new QWidget;
    auto* textColumn = column(texts, 3);
    textColumn->addWidget(sectionTitle(q(card.title())));
    // The text stops growing at 700, which a column of 964 reaches exactly (964 - 264); in a
    // column of 800 it wraps at 536, leaving room for the mascot and the counter.
    textColumn->addWidget(secondary(q(card.body()), std::min(700.0, cardWidth() - 264), 11.5));
    headRow->addWidget(mascot, 0, Qt::AlignVCenter);
    headRow->addWidget(texts, 0, Qt::AlignVCenter);
    headRow->addStretch(1);
    headRow->addWidget(Charts::capsCaption(q(card.counter())), 0, Qt::AlignVCenter);

    auto* tileRow = static_cast<QHBoxLayout*>(parts_.challengeTiles->layout());
    // Three tiles across the card, their words beside the icon and the mark.
    const double tileWidth = std::floor((cardWidth() - 28 - 24) / 3);
    for (std::size_t i = 0; i < card.items.size(); ++i) {
        // An item without an entry in `done` counts as not done, so a shorter list does not read
        // past its end.
        const bool done = i < card.done.size() && card.done[i];
        const auto& item = card.items[i];
        auto* tile = new LayerView;
        // In a column of 964 a tile is (964 - 28 - 24) / 3 = 304 wide. The 24 is the two gaps of
        // 12 between three tiles, and rounding down keeps the three from outgrowing the row.
        tile->setFixedWidth(static_cast<int>(tileWidth));
        tile->setCornerRadius(12);
        // The plain tile carries a light and a dark colour, each at 4 percent, so it stays a faint
        // tint in both appearances.
        tile->setFill(done ? Fill(withAlpha(Brand::marigold(), 0.12))
                           : Fill(DynamicColor{withAlpha(SystemColor::label().light, 0.04),
                                               withAlpha(SystemColor::label().dark, 0.04)}));
        auto* tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(12, 10, 12, 10);
        tileLayout->setSpacing(10);
        auto* icon = new QLabel;
        icon->setFixedSize(28, 28);
        // The app's own icon when one is found, brought down in two smooth steps through twice the
        // final size; otherwise a tile drawn for the app, so the place is not left blank.
        if (auto image = AppMark::icon(item.app))
            icon->setPixmap(QPixmap::fromImage(image->scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation)).scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            icon->setPixmap(AppMark::tile(item.app).pixmap(28, 28));
        auto* words = new QWidget;
        auto* wordColumn = column(words, 1);
        // The 104 keeps room for the margins (24), the icon (28), two gaps of 10 and the mark
        // (22). That makes 94 and leaves 10 to spare.
        wordColumn->addWidget(secondary(q(item.title), tileWidth - 104, 13));
        // secondary() has just set the regular weight, so the title is made semibold afterwards.
        // Item 0 is the title because it was added first.
        static_cast<QLabel*>(wordColumn->itemAt(0)->widget())->setFont(Fonts::system(13, Weight::semibold));
        wordColumn->addWidget(secondary(q(item.hint), tileWidth - 104, 11.5));
        auto* state = done ? symbolView("checkmark.circle.fill", 18, Brand::marigold())
                           : symbolView("circle", 18, SystemColor::tertiaryLabel());
        // Done or not is otherwise told by shape and colour alone, which a screen reader cannot
        // pass on.
        state->setAccessibleName(done ? "Done" : "Not yet");
        tileLayout->addWidget(icon, 0, Qt::AlignVCenter);
        tileLayout->addWidget(words, 1, Qt::AlignVCenter);
        tileLayout->addWidget(state, 0, Qt::AlignVCenter);
        tileRow->addWidget(tile);
    }
}

// --- Feedback -------------------------------------------------------------------------------------

QWidget* OverviewPane::feedbackCard() {
    const int frameWidth = static_cast<int>(inCard());
    auto* frame = new LayerView;
    frame->setFixedSize(frameWidth, 96);
    frame->setCornerRadius(10);
    frame->setBorder(1, Brand::hudRaisedEdge());
    frame->setFill(Brand::hudRaised().faded(0.34));
    parts_.feedbackFrame = frame;

    auto* box = new QPlainTextEdit(frame);
    box->setFrameShape(QFrame::NoFrame);
    // Placed by hand inside the frame, with 6 free at each side and 8 above and below, so the box
    // is 80 high in a frame of 96. The frame has a fixed size, so no layout has to follow it.
    box->setGeometry(6, 8, frameWidth - 12, 96 - 16);
    box->setFont(Fonts::system(13));
    // The box paints no background of its own, so the frame's fill and rounded corners show
    // through.
    box->viewport()->setAutoFillBackground(false);
    box->setStyleSheet("QPlainTextEdit { background: transparent; }");
    box->document()->setDocumentMargin(2);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A note is one paragraph: Tab leaves the field for the next control instead of typing a tab.
    box->setTabChangesFocus(true);
    box->setAccessibleName(QString::fromUtf8(Overview::kFeedbackTitle));
    Theme::bindTextColor(box, SystemColor::label());
    parts_.feedbackBox = box;

    auto* ghost = secondary(Overview::kFeedbackPlaceholder, frameWidth - 32);
    ghost->setParent(frame);
    // The top edge of 10 is the box's 8 plus its document margin of 2, level with the first typed
    // line.
    ghost->move(13, 10);
    // The placeholder lies over the box, so a click on it has to pass through for the box to take
    // the focus.
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    parts_.feedbackGhost = ghost;

    std::weak_ptr<OverviewPane*> weak = self_;
    QObject::connect(box, &QPlainTextEdit::textChanged, [weak] {
        auto self = weak.lock();
        // showFeedback() writes into the box too, and that also raises textChanged. The flag tells
        // that write from the user's typing, so it is not sent back to feedback_ as new input.
        if (!self || (*self)->showingFeedback_) return;
        (*self)->feedback_.setText((*self)->parts_.feedbackBox->toPlainText().toStdString());
        (*self)->showFeedback();
    });

    parts_.feedbackStatus = secondary({}, 300, 11.5);
    // send() returns while the message is still on its way, and onChange waits for the answer.
    // Showing the state right after the click is what brings up the sending status and the
    // button's new state.
    parts_.feedbackButton = WindowKit::filledButton(Overview::kFeedbackButton, [weak] {
        auto self = weak.lock();
        if (!self) return;
        (*self)->feedback_.send();
        (*self)->showFeedback();
    });
    auto* buttonRow = new QWidget;
    auto* buttonLayout = row(buttonRow, 12);
    buttonLayout->addWidget(parts_.feedbackButton, 0, Qt::AlignVCenter);
    buttonLayout->addWidget(parts_.feedbackStatus, 0, Qt::AlignVCenter);
    buttonLayout->addStretch(1);

    auto* caption = secondary(q(Account::feedbackLine()), inCard());
    // Has to follow the making of all the feedback widgets: showFeedback() checks the box for null
    // but uses the placeholder, the button and the status without a check.
    showFeedback();
    return WindowKit::card({sectionTitle(Overview::kFeedbackTitle), caption, frame, buttonRow}, cardWidth(), false, false);
}

void OverviewPane::showFeedback() {
    if (!parts_.feedbackBox) return;
    const std::string& text = feedback_.text();
    // Written only when the texts differ. setPlainText() moves the cursor to the start and drops
    // the undo history, so doing it on each keystroke would make typing impossible. After typing
    // the two are already equal, and the box is left alone.
    if (parts_.feedbackBox->toPlainText().toStdString() != text) {
        showingFeedback_ = true;
        parts_.feedbackBox->setPlainText(q(text));
        showingFeedback_ = false;
    }
    parts_.feedbackGhost->setVisible(feedback_.placeholderShown());
    // A focused button that turns off would pass the focus on along the chain, to the far end of
    // the window: it goes back to the field the message was typed in instead.
    const bool enabled = feedback_.buttonEnabled();
    // Has to come before the button is turned off: a disabled button loses the focus, and
    // hasFocus() would then no longer tell that it had it.
    if (!enabled && parts_.feedbackButton->hasFocus()) parts_.feedbackBox->setFocus(Qt::OtherFocusReason);
    parts_.feedbackButton->setEnabled(enabled);
    const auto& status = feedback_.status();
    parts_.feedbackStatus->setVisible(status.has_value());
    if (status) parts_.feedbackStatus->setFullText(q(*status));
    // "Sending…", "Sent. Thank you." or why it failed, said to a screen reader as it shows.
    if (status && status != feedbackStatusShown_) kit::Accessibility::announce(parts_.feedbackStatus, q(*status));
    // Remembered even when there is no status. This method runs on each keystroke, so an unchanged
    // status is not announced again; once it has gone, the same words count as new and are spoken
    // the next time.
    feedbackStatusShown_ = status;
}

}  // namespace scrivlet::windows
