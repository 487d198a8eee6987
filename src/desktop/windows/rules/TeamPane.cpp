/*
 * Builds the team page as a widget tree and fills it as the account answers. view() reads the team
 * facts once, lays out the title, banner, status line and cards with placeholders, notes in parts_
 * the widgets that change later, then starts load() and loadRules(). Both go through offMain(),
 * which runs the account call in the background and posts the answer to the main queue, where
 * fillPeople(), fillRules() and playFigures() put it on show. Buttons and late answers reach the
 * pane through a weak pointer to life_, whose self the destructor clears. Which cards exist
 * depends on owner_ and member_, so the fillers check a part before using it.
 */
#include "desktop/windows/rules/TeamPane.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/foundation/Log.h"
#include "core/text/Unicode.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/BarSpark.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Charts.h"
#include "desktop/kit/CountUpLabel.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/HeroBanner.h"
#include "desktop/kit/PaneRoot.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/ProgressLine.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/rules/RuleIcon.h"
#include "platform/MainQueue.h"
#include "platform/ThreadStarter.h"
#include "platform/Workspace.h"

namespace scrivlet::rules {
namespace {

using kit::Weight;
namespace SystemColor = kit::SystemColor;

// The cards take the column's width; two half cards stand side by side in the design's column and
// one under the other in a narrower one.
double cardWidth() { return windows::PaneViews::columnWidth(); }
// Two halves and the 16-point gap of hstack() fill a 964-point column: 474 + 16 + 474 = 964.
// Changing the gap or the column means changing this too.
constexpr double kHalf = 474;
// One bar for each of the 30 days the caption names. The fixed width of the bars in figures() is
// worked out from this number.
constexpr std::size_t kBars = 30;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The label is made without a parent. The layout or card it is put into has to take it over, or
// nobody deletes it.
kit::WrappingLabel* wrapping(const QString& text, double size, Weight weight, const kit::DynamicColor& color, double width) {
    auto* label = new kit::WrappingLabel(text, width);
    label->setFont(kit::Fonts::system(size, weight));
    kit::Theme::bindTextColor(label, color);
    return label;
}

// For short texts that stay on one line: a QLabel does not wrap unless told to, so a long text
// belongs in wrapping() instead.
QLabel* plain(const QString& text, const QFont& font, const kit::DynamicColor& color) {
    auto* label = new QLabel(text);
    label->setFont(font);
    kit::Theme::bindTextColor(label, color);
    return label;
}

// The heading every card starts with (the card adds its section symbol).
QLabel* heading(const QString& text) {
    QFont font = kit::Fonts::system(14, Weight::semibold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.08);
    return plain(text, font, SystemColor::label());
}

// Sets the views side by side, aligned at their tops, so cards of unequal height start on the same
// line. The stretch at the end takes the spare width and keeps them to the left. The views' widths
// plus 16 points between neighbours must fit in the given width, since the row is fixed to it.
QWidget* hstack(const std::vector<QWidget*>& views, double width) {
    auto* row = new QWidget;
    row->setFixedWidth(static_cast<int>(width));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    for (QWidget* v : views) line->addWidget(v, 0, Qt::AlignTop);
    line->addStretch(1);
    return row;
}

// Empties a box before it is filled again. The box must already have a layout, as the boxes made
// in peopleCard() and rulesCard() do.
void clear(QWidget* stack) {
    // takeAt() hands over the layout item, which is deleted below. A spacing has an item but no
    // widget, so the inner block passes it by.
    while (QLayoutItem* item = stack->layout()->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deleting a layout item leaves its widget alive, so the widget is removed by hand.
            // Without a parent it would count as a window of its own, hence the hide() first.
            // deleteLater() waits for the event loop, so a widget still handling an event is not
            // destroyed in the middle of it.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

// The avatars' colours, by a person's place in the list.
QColor avatarColor(std::size_t index) {
    static const QColor kPalette[] = {kit::Brand::marigold(), QColor(48, 176, 199), QColor(175, 82, 222),
                                      QColor(255, 45, 85),     QColor(52, 199, 89),  QColor(0, 122, 255)};
    // The colours repeat after six people: the eighth person has index 7, and 7 % 6 = 1 gives the
    // second colour. The 6 must stay equal to the length of the palette.
    return kPalette[index % 6];
}

// A round picture for a person without a photo: a pale disc with a symbol in the same colour at
// full strength. The filled symbol marks the person who is looking at the page.
class Avatar final : public QWidget {
public:
    Avatar(QColor color, bool you) : color_(std::move(color)), symbol_(you ? "person.fill" : "person") { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(color_, 0.18));
        p.drawEllipse(QRectF(rect()));
        kit::Symbols::drawCentered(p, symbol_, QRectF(rect()).center(), 13, color_, Weight::semibold);
    }

private:
    QColor color_;
    std::string symbol_;
};

// A picture drawn in an ink that follows the appearance: drawn again in the new ink when the
// appearance changes.
class InkedImage final : public QLabel {
public:
    // Calls draw at once and keeps it for later redraws, so whatever draw captures has to live as
    // long as the label. Capture by value.
    InkedImage(std::function<std::optional<QImage>(const QColor&)> draw, kit::DynamicColor ink, int side)
        : draw_(std::move(draw)), ink_(std::move(ink)) {
        setFixedSize(side, side);
        redraw();
    }

protected:
    void changeEvent(QEvent* e) override {
        // The ink is looked up again only on a palette change, then the event goes on to QLabel as
        // usual.
        if (e->type() == QEvent::PaletteChange) redraw();
        QLabel::changeEvent(e);
    }

private:
    void redraw() {
        const QColor ink = ink_.resolve(this);
        // drawnIn_ starts as an invalid colour, which equals no real ink, so the first call draws.
        // After that a palette change that leaves the ink as it was costs no new picture.
        if (ink == drawnIn_) return;
        drawnIn_ = ink;
        // When draw gives no image, the label keeps what it showed before, and the next attempt
        // comes only with a different ink.
        if (auto image = draw_(ink)) setPixmap(QPixmap::fromImage(*image));
    }
    std::function<std::optional<QImage>(const QColor&)> draw_;
    kit::DynamicColor ink_;
    QColor drawnIn_;
};

}  // namespace

// The working set of calls, bound to the account and the platform. The pane reaches both through
// these functions, so another set given to the constructor replaces them without a change to the
// pane.
TeamPane::Calls TeamPane::Calls::account() {
    Calls calls;
    calls.devices = [] { return Account::devices(); };
    calls.loadRules = [] { return Account::loadRules(); };
    calls.setTeamName = [](const std::string& name) { return Account::setTeamName(name); };
    calls.facts = currentTeamFacts;
    // The thread is detached, so nobody waits for it and it may still be running when the pane is
    // gone. The work given to it must therefore own all it uses and must not touch widgets.
    calls.background = [](std::function<void()> work) {
        platform::ThreadStarter::current()
            .start("team pane", [work = std::move(work)](std::stop_token) { work(); })
            .detach();
    };
    calls.openURL = [](const std::string& address) {
        auto workspace = platform::Workspace::current();
        if (!workspace || !workspace->openURL(address)) Log::line("team pane: could not open " + address);
    };
    return calls;
}

// life_ is owned by the pane and handed out as weak pointers. They let a callback find the pane
// without keeping it alive.
TeamPane::TeamPane(Calls calls) : calls_(std::move(calls)), life_(std::make_shared<Life>(Life{this})) {}

TeamPane::~TeamPane() {
    // Cleared before anything else is torn down. A callback that finds self null does nothing,
    // even if it still holds the Life itself.
    life_->self = nullptr;
    // A tree that no window took is the pane's.
    if (root_ && !root_->parent()) delete root_.data();
}

// The buttons look these up when clicked, not when they are made, so this may be called before or
// after view(). While a callback is not set, its button does nothing.
void TeamPane::setCallbacks(windows::PaneCallbacks callbacks) {
    onEditRules = std::move(callbacks.onEditRules);
    onHouseStyle = std::move(callbacks.onHouseStyle);
}

// Runs work in the background and then hands its answer to then on the main queue. T has to be
// named at the call, as in offMain<bool>, because it cannot be deduced from a lambda passed as a
// std::function. work must not use the pane, since it runs on another thread; then receives the
// pane as an argument and may use its widgets.
template <typename T>
void TeamPane::offMain(std::function<T()> work, std::function<void(TeamPane&, T)> then) {
    std::weak_ptr<Life> life = life_;
    calls_.background([life, work = std::move(work), then = std::move(then)] {
        T answer = work();
        // The lambda is mutable so that the answer can be moved out of it instead of copied.
        platform::MainQueue::current().post([life, then, answer = std::move(answer)]() mutable {
            const auto alive = life.lock();
            // Both checks are needed: lock() fails once the Life is gone, and self is null once
            // the pane's destructor has begun. In either case the answer is dropped.
            if (alive && alive->self) then(*alive->self, std::move(answer));
        });
    });
}

// Returns a tree without a parent. The window that shows it takes it over by giving it one; if
// none has done so by the end, the destructor deletes it.
QWidget* TeamPane::view() {
    // Forgets the widgets of an earlier tree first. The parts this person's page does not have
    // then stay null, which is what the later checks rely on.
    parts_ = Parts{};
    const TeamFacts facts = calls_.facts();
    // Set before any card is made, because rulesCard() reads both flags, and fillRules() uses
    // member_ again when the rules arrive. Someone with no team is neither owner nor member.
    owner_ = facts.owner();
    member_ = facts.onTeam && !owner_;

    auto* root = new QWidget;
    auto* column = kit::paneColumn(root, windows::PaneViews::rootWidth(), {28, 20, 28, 32}, 0);

    auto* title = new kit::WrappingLabel(facts.onTeam ? q(facts.teamName.value_or("Your team")) : QStringLiteral("Team"), cardWidth());
    title->setFont(windows::PaneViews::titleFont());
    kit::Theme::bindTextColor(title, SystemColor::label());
    parts_.title = title;

    std::string bannerTitle = "One voice for your *whole* team.";
    std::string body;
    std::vector<kit::HeroBanner::Action> actions;
    if (owner_) {
        body = "Set your house style once. It goes into every teammate’s rewrites, in the right app.";
        std::weak_ptr<Life> life = life_;
        actions.push_back({"Set up your house style", true, [life] {
                               const auto alive = life.lock();
                               if (alive && alive->self && alive->self->onHouseStyle) alive->self->onHouseStyle();
                           }});
    } else if (facts.onTeam) {
        body = facts.teamName.value_or("Your team") + " writes in one house style, and it goes into your rewrites, in the right app.";
    } else {
        bannerTitle = "Want to build a *team*?";
        body = "With a team, everyone’s rewrites follow one house style. The team gets its name once someone joins.";
    }
    auto* hero = new kit::HeroBanner(bannerTitle, body, std::move(actions),
                                     {"Slack", "Outlook", "Teams", "Notion", "Google Docs", "Mail"}, kit::HeroBanner::Mood::honey,
                                     cardWidth(), 210);
    parts_.hero = hero;

    // Starts empty and gets its text from saveName(), which reports there how a rename went.
    auto* status = wrapping({}, 11.5, Weight::regular, SystemColor::secondaryLabel(), cardWidth());
    parts_.status = status;

    // 18 points between items, 4 after the status line.
    std::vector<QWidget*> items{title, hero, status, peopleCard()};
    // Only an owner gets the figures, so for everyone else teamCount and teamBars remain null and
    // load() passes them by.
    if (owner_) items.push_back(figures());
    if (facts.onTeam) {
        // In a narrow pane the two cards stand one under the other at full width; otherwise they
        // share a row as halves.
        if (windows::PaneViews::narrow()) {
            items.push_back(rulesCard(facts, cardWidth()));
            items.push_back(itCard(cardWidth()));
        } else {
            items.push_back(hstack({rulesCard(facts, kHalf), itCard(kHalf)}, cardWidth()));
        }
        items.push_back(detailsCard(facts));
    } else {
        items.push_back(itCard(cardWidth()));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) column->addSpacing(items[i - 1] == status ? 4 : 18);
        column->addWidget(items[i], 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    root_ = root;

    // Started last, when parts_ is complete, since the answers look their widgets up there. The
    // two may come back in either order, as each fills its own card.
    load();
    loadRules();
    return root;
}

// Lays out the figures at zero. load() puts the real numbers in when the roster arrives and
// playFigures() then starts them.
QWidget* TeamPane::figures() {
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    auto* number = new QWidget;
    auto* numberColumn = new QVBoxLayout(number);
    numberColumn->setContentsMargins(0, 0, 0, 0);
    numberColumn->setSpacing(4);
    auto* count = new kit::CountUpLabel(28, Weight::bold, false);
    // Digits of equal width keep the number from shifting sideways while it counts up.
    count->setFont(kit::Fonts::monospacedDigits(28, Weight::bold));
    kit::Theme::bindTextColor(count, SystemColor::label());
    count->setText(QStringLiteral("0"));
    count->setAccessibleDescription(QStringLiteral("team rewrites, 30 days"));
    auto* caption = kit::Charts::capsCaption("team rewrites, 30 days", 130);
    numberColumn->addWidget(count, 0, Qt::AlignLeft);
    numberColumn->addWidget(caption, 0, Qt::AlignLeft);
    auto* bars = new kit::BarSpark(std::vector<long long>(kBars, 0), 3, 2, 54);
    // The width that thirty bars need, 3 points each with 2 between them: 30 × 3 + 29 × 2 = 148.
    bars->setFixedSize(148, 54);
    bars->setHighlightLast(true);
    bars->set(std::vector<long long>(kBars, 0));
    line->addWidget(number, 0, Qt::AlignBottom);
    line->addWidget(bars, 0, Qt::AlignBottom);
    parts_.teamCount = count;
    parts_.teamCaption = caption;
    parts_.teamBars = bars;
    // A third of the 964-point column, less two gaps of 16: (964 - 32) / 3 = 310 2/3.
    return hstack({kit::Charts::statTile(content, 310 + 2.0 / 3.0, 150)}, cardWidth());
}

QWidget* TeamPane::peopleCard() {
    auto* people = new QWidget;
    auto* stack = new QVBoxLayout(people);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Stands in the box until fillPeople() clears it, whether the roster came or not.
    auto* loading = wrapping("Loading your team…", 11.5, Weight::regular, SystemColor::secondaryLabel(), cardWidth() - 36);
    stack->addWidget(loading, 0, Qt::AlignLeft);
    parts_.people = people;
    return kit::WindowKit::card({heading("People"), people}, cardWidth(), false, false);
}

// Needs owner_ and member_ already set. The box for the rules is empty at first and is filled by
// fillRules(); with no team name, a member's note begins "Set by your team."
QWidget* TeamPane::rulesCard(const TeamFacts& facts, double width) {
    std::vector<QWidget*> items{heading("Team rules")};
    const std::string note = member_ ? "Set by " + facts.teamName.value_or("your team") +
                                           ". Your rewrites follow these, in the app each one names."
                                     : std::string("Every teammate’s rewrites follow these rules, in the app each one names.");
    items.push_back(wrapping(q(note), 11.5, Weight::regular, SystemColor::secondaryLabel(), 434));
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    parts_.rulesBox = box;
    items.push_back(box);
    // Members see the rules but get no button to change them.
    if (owner_) {
        std::weak_ptr<Life> life = life_;
        auto* edit = kit::WindowKit::quietButton("Edit team rules", [life] {
            const auto alive = life.lock();
            if (alive && alive->self && alive->self->onEditRules) alive->self->onEditRules();
        });
        parts_.editRules = edit;
        items.push_back(edit);
    }
    return kit::WindowKit::card(items, width, false, false);
}

// Stands on the page with or without a team, which is why the width is passed in: a half beside
// the rules, or the full column.
QWidget* TeamPane::itCard(double width) {
    std::vector<QWidget*> items{heading("For your IT team")};
    static const std::pair<const char*, const char*> kRows[] = {
        {"trash.slash", "Drafts and rewrites are not stored. Text exists on our service only while it is rewritten."},
        {"brain", "Nothing is kept for training unless a person turns that on. It is off by default."},
        {"person.crop.circle", "Each person's writing profile is kept with their own account, never shown to the team."}};
    for (const auto& [symbol, text] : kRows) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        // Captures the pointer by value because the label keeps this function after the loop has
        // moved on. The text it points to is a literal and lasts as long as the program.
        auto* glyph = new InkedImage([symbol](const QColor& ink) { return kit::Symbols::image(symbol, 12, Weight::semibold, ink); },
                                     kit::Brand::marigoldText(), 18);
        glyph->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        glyph->setFixedHeight(16);
        line->addWidget(glyph, 0, Qt::AlignTop);
        // Leaves room for the 18-point glyph, the gap of 10 and the card's edges. In a half card
        // the text gets 474 - 70 = 404 points.
        line->addWidget(wrapping(text, 12.5, Weight::regular, SystemColor::secondaryLabel(), width - 70), 0, Qt::AlignTop);
        line->addStretch(1);
        items.push_back(row);
    }
    std::weak_ptr<Life> life = life_;
    auto* privacy = kit::WindowKit::quietButton("Read the privacy page", [life] {
        const auto alive = life.lock();
        if (alive && alive->self && alive->self->calls_.openURL) alive->self->calls_.openURL(TeamPaneModel::privacyPage());
    });
    parts_.privacy = privacy;
    items.push_back(privacy);
    return kit::WindowKit::card(items, width, false, false);
}

// Makes both the row for changing the name and the line for people who may not, with the line
// hidden. load() shows one of the two once the roster tells who owns the team. Until then the row
// is visible, and saveName() does its own check.
QWidget* TeamPane::detailsCard(const TeamFacts& facts) {
    auto* nameRow = new QWidget;
    auto* line = new QHBoxLayout(nameRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* field = new QLineEdit(q(facts.teamName.value_or("")));
    field->setPlaceholderText(QStringLiteral("Type your team's name…"));
    field->setFont(kit::Fonts::system(14));
    field->setFixedWidth(320);
    field->setAccessibleName(QStringLiteral("Team name"));
    std::weak_ptr<Life> life = life_;
    const auto save = [life] {
        const auto alive = life.lock();
        if (alive && alive->self) alive->self->saveName();
    };
    // Return in the field and the Save button run the same function. The field is the connection's
    // context, so the connection ends with it.
    QObject::connect(field, &QLineEdit::returnPressed, field, save);
    line->addWidget(field, 0, Qt::AlignVCenter);
    line->addWidget(kit::WindowKit::filledButton("Save", save), 0, Qt::AlignVCenter);
    line->addStretch(1);
    auto* readOnly = wrapping({}, 11.5, Weight::regular, SystemColor::secondaryLabel(), cardWidth() - 40);
    readOnly->hide();
    parts_.nameField = field;
    parts_.nameRow = nameRow;
    parts_.nameReadOnly = readOnly;
    return kit::WindowKit::card({heading("Team name"),
                                 wrapping("Everyone on the team sees it in Lumeno's sidebar and on this page.", 11.5,
                                          Weight::regular, SystemColor::secondaryLabel(), cardWidth() - 40),
                                 nameRow, readOnly},
                                cardWidth(), false, false);
}

void TeamPane::load() {
    // Without a roster only the people card changes, to the failure text. The name row and the
    // figures keep the state they were built in.
    offMain<std::optional<Account::Roster>>(calls_.devices, [](TeamPane& self, std::optional<Account::Roster> roster) {
        if (!roster) {
            self.fillPeople({}, wrapping(TeamPaneModel::kPeopleFailed, 11.5, Weight::regular, SystemColor::secondaryLabel(), cardWidth() - 40));
            return;
        }
        const bool owns = TeamPaneModel::nameRowShown(roster);
        if (self.parts_.nameRow) self.parts_.nameRow->setVisible(owns);
        if (self.parts_.nameReadOnly) {
            const auto name = self.calls_.facts().teamName;
            // With a name the line reads, for example, "Birch. Only the team’s owner can change
            // the name."; without one it starts at "Only".
            self.parts_.nameReadOnly->setFullText(q((name ? *name + ". " : std::string()) + "Only the team’s owner can change the name."));
            self.parts_.nameReadOnly->setVisible(!owns);
        }
        if (roster->usage) {
            if (self.parts_.teamCount) self.parts_.teamCount->setValue(TeamPaneModel::teamTotal(*roster->usage));
            if (self.parts_.teamBars) {
                std::vector<long long> counts;
                std::vector<QString> labels;
                // Counts and labels are filled in the same pass, so the label at a position
                // belongs to the bar at that position.
                for (const auto& [day, count] : roster->usage->daily) {
                    counts.push_back(count);
                    labels.push_back(q(TeamPaneModel::dayLabel(day, count, kit::Charts::grouped)));
                }
                self.parts_.teamBars->set(counts);
                self.parts_.teamBars->setLabels(std::move(labels));
            }
        }
        self.fillPeople(TeamPaneModel::people(*roster), nullptr);
        // Comes after the values are set, so that the figures run to the new numbers and not to
        // the zeros they were built with.
        self.playFigures();
    });
}

void TeamPane::loadRules() {
    offMain<std::optional<Account::Rules>>(calls_.loadRules, [](TeamPane& self, std::optional<Account::Rules> rules) {
        // A missing answer goes on as an empty list, so fillRules() has one path for both.
        self.fillRules(rules ? rules->items : std::vector<Rule>{});
    });
}

// Replaces everything in the people box with one row per person and, if given, a footer under
// them. It takes over the footer: the layout adopts it, or it is deleted here when there is no box
// to put it in.
void TeamPane::fillPeople(const std::vector<TeamPaneModel::Person>& people, QWidget* footer) {
    if (!parts_.people) {
        delete footer;
        return;
    }
    clear(parts_.people);
    // Starts at 1 because personRow() divides by it. If nobody has any rewrites, the bars get 0 /
    // 1 = 0 instead of a division by zero.
    long long most = 1;
    for (const auto& p : people)
        if (p.rewrites) most = std::max(most, *p.rewrites);
    // The cast holds because peopleCard() gave the box a QVBoxLayout. It is needed for
    // addSpacing(), which a plain QLayout does not have.
    auto* stack = static_cast<QVBoxLayout*>(parts_.people->layout());
    for (std::size_t i = 0; i < people.size(); ++i) {
        // Lines go between rows only, so three people get two lines and one person gets none.
        if (i > 0) {
            auto* separator = new kit::LayerView;
            separator->setFixedSize(static_cast<int>(cardWidth() - 36), 1);
            separator->setFill(kit::Brand::hudRaisedEdge());
            stack->addWidget(separator);
        }
        stack->addWidget(personRow(people[i], i, most, cardWidth() - 36), 0, Qt::AlignLeft);
    }
    if (footer) {
        stack->addSpacing(12);
        stack->addWidget(footer, 0, Qt::AlignLeft);
    }
}

// One person's row. The name column is fixed at 300 points so that the bars start at the same
// place in each row. most must be at least 1 and no less than this person's count, or the bar's
// fraction would pass 1.
QWidget* TeamPane::personRow(const TeamPaneModel::Person& person, std::size_t index, long long most, double width) {
    auto* row = new QWidget;
    row->setFixedWidth(static_cast<int>(width));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    line->setSpacing(14);
    line->addWidget(new Avatar(avatarColor(index), person.isYou), 0, Qt::AlignVCenter);
    auto* names = new QWidget;
    names->setFixedWidth(300);
    auto* namesColumn = new QVBoxLayout(names);
    namesColumn->setContentsMargins(0, 0, 0, 0);
    namesColumn->setSpacing(2);
    namesColumn->addWidget(wrapping(q(person.name), 13.5, Weight::semibold, SystemColor::label(), 300));
    namesColumn->addWidget(wrapping(q(person.detail), 11.5, Weight::regular, SystemColor::secondaryLabel(), 300));
    line->addWidget(names, 0, Qt::AlignVCenter);
    // A person without a count gets neither bar nor text, while a count of zero still gets both.
    if (person.rewrites) {
        auto* bar = new kit::ProgressLine(140);
        // The bar is measured against the busiest person, not the team's total: with 40 and 10
        // rewrites the bars stand at 1.0 and 0.25.
        bar->setFraction(static_cast<double>(*person.rewrites) / static_cast<double>(most));
        line->addWidget(bar, 0, Qt::AlignVCenter);
        line->addWidget(plain(q(TeamPaneModel::usageLine(person, kit::Charts::grouped)), kit::Fonts::monospacedDigits(11.5, Weight::medium),
                              SystemColor::secondaryLabel()),
                        0, Qt::AlignVCenter);
    }
    line->addStretch(1);
    return row;
}

// Fills the rules box from what TeamPaneModel::rulesCard() decides to show: the lines, then the
// text about further rules and the text for an empty list, each only when it is not empty.
void TeamPane::fillRules(const std::vector<Rule>& rules) {
    if (!parts_.rulesBox) return;
    clear(parts_.rulesBox);
    auto* stack = parts_.rulesBox->layout();
    const auto card = TeamPaneModel::rulesCard(rules, member_);
    for (std::size_t i = 0; i < card.lines.size(); ++i) {
        auto* row = new QWidget;
        row->setMaximumWidth(434);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // The line's text comes from the card but its app from the rule at the same index, so
        // card.lines must follow the order of rules from the first one on. The name is copied
        // because the icon is drawn again long after rules is gone.
        const std::string appName = rules[i].app;
        line->addWidget(new InkedImage([appName](const QColor& ink) { return appIcon(appName, 18, ink); },
                                       SystemColor::secondaryLabel(), 18),
                        0, Qt::AlignVCenter);
        auto* app = plain(q(card.lines[i].app), kit::Fonts::system(12, Weight::semibold), SystemColor::label());
        line->addWidget(app, 0, Qt::AlignVCenter);
        // The text takes what is left of the row on one line, cut short at its end.
        const double left = 434 - 18 - 16 - std::ceil(kit::Fonts::textWidth(app->font(), app->text()));
        // The row's 434 points less the 18-point icon, two gaps of 8 and the app's name: a name
        // 52.3 points wide counts as 53 and leaves 434 - 34 - 53 = 347. A very long name still
        // leaves the text 40.
        auto* text = new kit::WrappingLabel(q(card.lines[i].text), std::max(40.0, left), 1);
        text->setFont(kit::Fonts::system(12));
        kit::Theme::bindTextColor(text, SystemColor::secondaryLabel());
        line->addWidget(text, 1, Qt::AlignVCenter);
        stack->addWidget(row);
    }
    if (!card.more.empty()) stack->addWidget(wrapping(q(card.more), 11.5, Weight::regular, SystemColor::secondaryLabel(), 434));
    if (!card.empty.empty()) stack->addWidget(wrapping(q(card.empty), 12.5, Weight::regular, SystemColor::secondaryLabel(), 434));
}

// Called after load() has set the values. On a page without the figures both parts are null and
// nothing happens.
void TeamPane::playFigures() {
    if (parts_.teamCount) parts_.teamCount->play();
    if (parts_.teamBars) parts_.teamBars->play();
}

// Saves what is in the name field, without the white space around it. An empty name is sent too,
// and the title then falls back to "Your team".
void TeamPane::saveName() {
    const std::string name = parts_.nameField ? text::trimmed(parts_.nameField->text().toStdString(), text::TrimSet::whitespaceAndNewlines) : std::string();
    // Only an owner the account knows of renames the team: a member's rename would be refused by
    // the service anyway, and while ownership is unknown nothing is sent.
    if (!TeamPaneModel::mayRename(calls_.facts().isOwner)) {
        if (parts_.status) parts_.status->setFullText(q(TeamPaneModel::renamed(name, false)));
        return;
    }
    // Copied out of the pane, because the work runs on another thread, where the pane may already
    // be gone.
    const auto rename = calls_.setTeamName;
    offMain<bool>([rename, name] { return rename(name); }, [name](TeamPane& self, bool saved) {
        if (self.parts_.status) self.parts_.status->setFullText(q(TeamPaneModel::renamed(name, saved)));
        // The facts are read again here, since they may have changed while the call was under way.
        // The title takes the new name only if it was saved and the person is still on a team.
        if (saved && self.calls_.facts().onTeam && self.parts_.title)
            self.parts_.title->setFullText(name.empty() ? QStringLiteral("Your team") : q(name));
    });
}

}  // namespace scrivlet::rules
