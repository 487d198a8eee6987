#include "desktop/windows/rules/RulesEditorView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <set>

#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Blur.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/SegmentPicker.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/Pane.h"
#include "desktop/windows/rules/QuizSheet.h"
#include "desktop/windows/rules/RuleIcon.h"
#include "platform/MainQueue.h"

namespace scrivlet::rules {
namespace {

using kit::Weight;
namespace SystemColor = kit::SystemColor;

QString q(const std::string& s) { return QString::fromStdString(s); }

kit::WrappingLabel* textLabel(const QString& s, double size, Weight weight, const kit::DynamicColor& color, double width) {
    auto* label = new kit::WrappingLabel(s, width);
    label->setFont(kit::Fonts::system(size, weight));
    kit::Theme::bindTextColor(label, color);
    return label;
}

// A button that draws itself and runs its action on a click, with the pointing hand over it.
class DrawnButton : public QAbstractButton {
public:
    explicit DrawnButton(std::function<void()> action) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
};

// A symbol-only button in the secondary label colour (the tertiary one fades under 3:1 on the
// row), tinted under the pointer.
class SymbolButton final : public DrawnButton {
public:
    SymbolButton(std::string symbol, QColor hover, const QString& tip, std::function<void()> action)
        : DrawnButton(std::move(action)), symbol_(std::move(symbol)), hover_(std::move(hover)) {
        setFixedSize(18, 18);
        setToolTip(tip);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = underMouse() ? hover_ : SystemColor::secondaryLabel().resolve(this);
        kit::Symbols::drawCentered(p, symbol_, rect().center() + QPointF(0.5, 0.5), 12, ink);
    }

private:
    std::string symbol_;
    QColor hover_;
};

// The marigold capsule naming where a row applies.
class ScopeChip final : public QWidget {
public:
    ScopeChip(const QString& label, const QString& tip) : label_(label) {
        font_ = kit::Fonts::system(11.5, Weight::semibold);
        setFixedSize(static_cast<int>(std::ceil(kit::Fonts::textWidth(font_, label_))) + 18, 18);
        setToolTip(tip);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(kit::Brand::marigold(), 0.14));
        p.drawRoundedRect(QRectF(rect()), 9, 9);
        p.setFont(font_);
        p.setPen(kit::Brand::marigoldText().resolve(this));
        p.drawText(QRectF(rect()).adjusted(6, 0, -6, 0), Qt::AlignCenter,
                   QFontMetricsF(font_).elidedText(label_, Qt::ElideRight, width() - 12));
    }

private:
    QString label_;
    QFont font_;
};

// A suggestion: "+ " and the rule, on a faint marigold capsule.
class Chip final : public DrawnButton {
public:
    Chip(const QString& title, std::function<void()> action) : DrawnButton(std::move(action)) {
        setText(title);
        setFont(kit::Fonts::system(11.5, Weight::medium));
        setFixedSize(static_cast<int>(std::ceil(kit::Fonts::textWidth(font(), title))) + 16, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(kit::Brand::marigold(), underMouse() ? 0.26 : 0.12));
        p.drawRoundedRect(QRectF(rect()), 9, 9);
        p.setPen(kit::Brand::marigoldText().resolve(this));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A borderless link in the secondary label colour.
class LinkButton final : public DrawnButton {
public:
    LinkButton(const QString& title, std::function<void()> action) : DrawnButton(std::move(action)) {
        setText(title);
        setFont(kit::Fonts::system(13));
        setFixedSize(static_cast<int>(std::ceil(kit::Fonts::textWidth(font(), title))) + 8, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(SystemColor::secondaryLabel().resolve(this));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The sample cards behind the empty state's panel, drawn into a picture and blurred.
struct SampleCard {
    const char* app;
    std::vector<const char*> rules;
};
const std::vector<SampleCard>& sampleCards() {
    static const std::vector<SampleCard> cards{
        {"Mail", {"End emails with “Best,” and my first name", "No greeting: start with the point"}},
        {"Slack", {"Lead with the ask", "Turn three or more points into bullet points"}},
        {"ChatGPT", {"Ask for sources", "Ask for a step-by-step answer"}}};
    return cards;
}
constexpr double kCardHeight = 112;
constexpr double kCardGap = 10;

class EmptyHero final : public QWidget {
public:
    EmptyHero(double width, QWidget* panel) : panel_(panel) {
        const double height = sampleCards().size() * kCardHeight + (sampleCards().size() - 1) * kCardGap;
        setFixedSize(static_cast<int>(width), static_cast<int>(height));
        panel_->setParent(this);
        panel_->setFixedWidth(440);
    }
    // The collage as drawn before blurring (the renders compare its edges with the blurred one).
    QImage collage(double ratio) const {
        QImage image((size() * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor card = SystemColor::controlBackground().resolve(this);
        const QColor ink = SystemColor::label().resolve(this);
        const QColor edge = kit::withAlpha(ink, 0.1);
        double y = 0;
        for (const auto& sample : sampleCards()) {
            const QRectF r(0.5, y + 0.5, width() - 1, kCardHeight - 1);
            p.setPen(edge);
            p.setBrush(card);
            p.drawRoundedRect(r, 14, 14);
            if (const auto icon = appIcon(sample.app, 18, ink)) p.drawImage(QRectF(18, y + 16, 18, 18), *icon);
            p.setPen(ink);
            p.setFont(kit::Fonts::system(14, Weight::semibold));
            p.drawText(QRectF(44, y + 14, width() - 60, 22), Qt::AlignVCenter, sample.app);
            p.setFont(kit::Fonts::system(12.5));
            double line = y + 48;
            for (const char* rule : sample.rules) {
                p.setPen(edge);
                p.drawLine(QPointF(18, line - 6), QPointF(width() - 18, line - 6));
                p.setPen(ink);
                p.drawText(QRectF(18, line, width() - 60, 24), Qt::AlignVCenter, QString::fromUtf8(rule));
                line += 30;
            }
            y += kCardHeight + kCardGap;
        }
        return image;
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void showEvent(QShowEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(0.35);
        p.drawImage(QPointF(0, 0), kit::Blur::gaussian(collage(devicePixelRatioF()), 5));
        p.setOpacity(1);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(panel_->geometry()), 18, 18);
        kit::Blur::paintShadow(p, shape, QColor(0, 0, 0, static_cast<int>(0.18 * 255)), 24, QPointF(0, 6));
    }

private:
    void place() {
        panel_->adjustSize();
        panel_->move((width() - panel_->width()) / 2, (height() - panel_->height()) / 2);
    }
    QWidget* panel_;
};

class HeroPanel final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kit::withAlpha(kit::Brand::marigold(), 0.35), 1));
        p.setBrush(kit::withAlpha(SystemColor::windowBackground().resolve(this), 0.94));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    }
};

// Which control a widget is, the same across refills of the pane: "add-field", "remove:2", … The
// focus is given back by it after the pane is made again.
constexpr const char* kFocusKey = "scrivlet.focusKey";

template <class W>
W* keyed(W* w, const QString& key) {
    w->setProperty(kFocusKey, key);
    return w;
}

// The widgets under `w` in reading order: each layout's items in turn, a widget before what it
// holds, then children placed by hand in the order they were made. (The order they were made in is
// not reading order: a redraw makes new rows and chips, and the add card, inside parts made
// before them.)
void inReadingOrder(QWidget* w, std::vector<QWidget*>& out, std::set<QWidget*>& seen);

void inReadingOrder(QLayout* layout, std::vector<QWidget*>& out, std::set<QWidget*>& seen) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget(); w && seen.insert(w).second) {
            out.push_back(w);
            inReadingOrder(w, out, seen);
        } else if (QLayout* inner = item->layout()) {
            inReadingOrder(inner, out, seen);
        }
    }
}

void inReadingOrder(QWidget* w, std::vector<QWidget*>& out, std::set<QWidget*>& seen) {
    if (QLayout* layout = w->layout()) inReadingOrder(layout, out, seen);
    for (QObject* o : w->children())
        if (auto* child = qobject_cast<QWidget*>(o); child && !child->isWindow() && seen.insert(child).second) {
            out.push_back(child);
            inReadingOrder(child, out, seen);
        }
}

std::vector<QWidget*> inReadingOrder(QWidget* pane) {
    std::vector<QWidget*> out;
    std::set<QWidget*> seen;
    inReadingOrder(pane, out, seen);
    return out;
}

// The keyed controls of the pane in reading order, leaving out those under a hidden part: the
// refilled parts' old controls, on their way out, and the add card or the quiz button while they
// are put away. (A new control is not shown yet either, but it is not hidden: the layout shows it
// on the next turn of the event loop.)
std::vector<QWidget*> keyedControls(QWidget* pane) {
    const auto putAway = [pane](QWidget* w) {
        for (; w && w != pane; w = w->parentWidget())
            if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) return true;
        return false;
    };
    std::vector<QWidget*> out;
    for (QWidget* w : inReadingOrder(pane))
        if (w->property(kFocusKey).isValid() && !putAway(w)) out.push_back(w);
    return out;
}

// Where the focus goes back to: the same control; for one of a row or of the suggestions, the
// same control of the one before it (the one it was is gone); after the empty state's buttons,
// the field that adds a rule; else the control in the same place in reading order.
QWidget* heir(const std::vector<QWidget*>& controls, const QString& key, int place) {
    auto find = [&](const QString& k) -> QWidget* {
        for (QWidget* w : controls)
            if (w->property(kFocusKey).toString() == k) return w;
        return nullptr;
    };
    if (QWidget* same = find(key)) return same;
    if (const int colon = int(key.indexOf(':')); colon > 0) {
        const QString kind = key.left(colon);
        for (int n = key.mid(colon + 1).toInt() - 1; n >= 0; --n)
            if (QWidget* before = find(kind + ':' + QString::number(n))) return before;
    }
    if (key.startsWith("hero") || key.startsWith("chip") || key.startsWith("save") || key.startsWith("cancel"))
        if (QWidget* field = find("add-field")) return field;
    if (controls.empty()) return nullptr;
    return controls[std::size_t(std::clamp(place, 0, int(controls.size()) - 1))];
}

// The old widgets leave the window at once, so neither its accessibility tree nor a screen
// reader's walk of it meets them ahead of their replacements; they are deleted once the loop
// turns, since the change may have come from one of their own controls.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

}  // namespace

QWidget* emptyHero(const HeroView& hero, double width, std::function<void()> primary, std::function<void()> team,
                   std::function<void()> byHand) {
    auto* panel = new HeroPanel;
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(28, 26, 28, 22);
    stack->setSpacing(10);
    auto* wand = new QLabel;
    if (auto image = kit::Symbols::image("wand.and.stars", 26, Weight::medium, kit::Brand::marigold()))
        wand->setPixmap(QPixmap::fromImage(*image));
    stack->addWidget(wand, 0, Qt::AlignHCenter);
    auto* heading = textLabel(q(hero.heading), 26, Weight::bold, SystemColor::label(), 380);
    heading->setAlignment(Qt::AlignHCenter);
    stack->addWidget(heading, 0, Qt::AlignHCenter);
    auto* body = textLabel(q(hero.body), 12.5, Weight::regular, SystemColor::secondaryLabel(), 380);
    body->setAlignment(Qt::AlignHCenter);
    stack->addWidget(body, 0, Qt::AlignHCenter);
    stack->addSpacing(8);
    auto* first = keyed(kit::WindowKit::filledButton(q(hero.primary), std::move(primary)), "hero-primary");
    first->setFont(kit::Fonts::system(14, Weight::semibold));
    first->setMinimumSize(200, 38);
    stack->addWidget(first, 0, Qt::AlignHCenter);
    if (hero.teamButton) {
        stack->addSpacing(-2);
        auto* second = keyed(kit::WindowKit::quietButton(q(*hero.teamButton), std::move(team)), "hero-team");
        second->setFont(kit::Fonts::system(14, Weight::semibold));
        second->setMinimumSize(200, 38);
        stack->addWidget(second, 0, Qt::AlignHCenter);
    }
    auto* link = keyed(new LinkButton(q(hero.link), std::move(byHand)), "hero-link");
    stack->addWidget(link, 0, Qt::AlignHCenter);
    return new EmptyHero(width, panel);
}

RulesEditorView::RulesEditorView(RulesEditorModel& model, bool embedded, QWidget* parent)
    : QWidget(parent), model_(model), embedded_(embedded),
      // In the main window the list takes its pane's column.
      listWidth_(embedded ? windows::PaneViews::columnWidth() : kListWidth) {
    setFixedWidth(static_cast<int>(listWidth_ + 56));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(28, embedded ? 4 : 22, 28, 28);
    column_->setSpacing(12);
    buildLastingParts();
    model_.onChanged = [this] { rebuild(); };
    model_.start();
    alive_ = std::make_shared<RulesEditorView*>(this);
    rebuild();
}

RulesEditorView::~RulesEditorView() {
    *alive_ = nullptr;
    model_.onChanged = nullptr;
}

QLineEdit* RulesEditorView::addField() const { return addField_; }

void RulesEditorView::runSurvey(QWidget* over) {
    if (quiz_ && quiz_->window()) {
        quiz_->show(over);  // brings the open sheet to the front
        return;
    }
    quiz_ = std::make_unique<RulesQuiz>(false);
    quiz_->onFinish = [this](const std::vector<Rule>& rules) { model_.personalQuizFinished(rules); };
    quiz_->show(over ? over : (isVisible() ? this : nullptr));
}

void RulesEditorView::startTeamQuiz(QWidget* over) {
    if (quiz_ && quiz_->window()) {
        quiz_->show(over);
        return;
    }
    quiz_ = std::make_unique<RulesQuiz>(true, model_.teamName());
    // The answers are merged on a later turn, while the pane still exists.
    quiz_->onFinish = [weak = std::weak_ptr<RulesEditorView*>(alive_)](const std::vector<Rule>& rules) {
        platform::MainQueue::current().post([weak, rules] {
            if (const auto self = weak.lock(); self && *self) (*self)->model_.teamQuizFinished(rules);
        });
    };
    quiz_->show(over ? over : (isVisible() ? this : nullptr));
}

bool RulesEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editField_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        model_.cancelEdit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* RulesEditorView::rowWidget(const RowView& view, const QString& place) {
    auto* row = new QWidget;
    row->setFixedWidth(static_cast<int>(listWidth_ - 32));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    QString shown = q(view.row.text);
    auto* text = textLabel(shown, 13, Weight::regular, SystemColor::label(), listWidth_ - 284);
    line->addWidget(text);
    if (view.alsoTeamRule) line->addWidget(textLabel("  Also a team rule", 11.5, Weight::regular, SystemColor::secondaryLabel(), 140));
    line->addStretch(1);
    line->addWidget(new ScopeChip(q(view.row.label), q(view.chipTip)));
    if (!view.readOnly) {
        const RuleRow rule = view.row;
        auto* edit = new SymbolButton("pencil", kit::Brand::marigoldText().resolve(this), q(view.editTip),
                                      [this, rule] { model_.beginEditing(rule); });
        edit->setAccessibleName("Edit “" + shown + "”");
        keyed(edit, "edit:" + place);
        line->addWidget(edit);
        auto* remove = new SymbolButton("xmark.circle.fill", QColor(255, 59, 48), q(view.removeTip),
                                        [this, rule, shown] {
                                            // The row, and this handler, may go with the redraw.
                                            RulesEditorView* self = this;
                                            const QString said = "Removed “" + shown + "”.";
                                            model_.remove(rule);
                                            kit::Accessibility::announce(self, said);
                                        });
        remove->setAccessibleName("Remove “" + shown + "”");
        keyed(remove, "remove:" + place);
        line->addWidget(remove);
    }
    return row;
}

QWidget* RulesEditorView::editWidget(const RowView& view) {
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);
    auto* top = new QWidget;
    top->setFixedWidth(static_cast<int>(listWidth_ - 32));
    auto* line = new QHBoxLayout(top);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    editField_ = keyed(new QLineEdit(q(view.editText)), "edit-field");
    editField_->setFont(kit::Fonts::system(13));
    editField_->setAccessibleName("The rule’s wording");
    editField_->installEventFilter(this);
    connect(editField_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.editTextChanged(t.toStdString()); });
    connect(editField_, &QLineEdit::returnPressed, this, [this] { model_.saveEdit(editField_->text().toStdString()); });
    line->addWidget(editField_, 1);
    line->addWidget(new ScopeChip(q(view.row.label), q(view.chipTip)));
    line->addWidget(keyed(kit::WindowKit::filledButton("Save", [this] { model_.saveEdit(editField_->text().toStdString()); }), "save"));
    line->addWidget(keyed(kit::WindowKit::quietButton("Cancel", [this] { model_.cancelEdit(); }), "cancel"));
    stack->addWidget(top);
    stack->addWidget(textLabel(q(view.editHint), 11.5, Weight::regular, SystemColor::secondaryLabel(), listWidth_ - 32));
    return box;
}

// The parts a change leaves in place: the list part's box, the status line and the quiz button.
// Only their texts change, and whether they show. The add card goes between the first two.
void RulesEditorView::buildLastingParts() {
    auto* listPart = new QWidget;
    list_ = new QVBoxLayout(listPart);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(column_->spacing());
    column_->addWidget(listPart);
    status_ = textLabel(QString(), 11.5, Weight::regular, SystemColor::secondaryLabel(), listWidth_);
    column_->addWidget(status_);
    quizButton_ = keyed(kit::WindowKit::quietButton(QString(), [this] {
                            if (model_.forTeam()) {
                                if (onTeamQuiz) onTeamQuiz();
                                else startTeamQuiz(nullptr);
                            } else if (onPersonalQuiz) {
                                onPersonalQuiz();
                            } else {
                                runSurvey(nullptr);
                            }
                        }),
                        "quiz");
    column_->addWidget(quizButton_, 0, Qt::AlignLeft);
    column_->addStretch(1);
}

// The add card, while the list takes additions; it is made when it shows and goes when it is put
// away (a member's team list, the empty state), keeping what was typed for its return.
void RulesEditorView::buildAddCard() {
    addTitle_ = textLabel(QString(), 14, Weight::semibold, SystemColor::label(), listWidth_ - 28);
    auto* input = new QWidget;
    input->setFixedWidth(static_cast<int>(listWidth_ - 28));
    auto* inputLine = new QHBoxLayout(input);
    inputLine->setContentsMargins(0, 0, 0, 0);
    inputLine->setSpacing(8);
    addField_ = keyed(new QLineEdit(typedAdd_), "add-field");
    addField_->setFont(kit::Fonts::system(13));
    addField_->setPlaceholderText("A rule, in plain words, like “Never use emoji”");
    const auto addTyped = [this] { addField_->setText(q(model_.addTyped(addField_->text().toStdString()))); };
    connect(addField_, &QLineEdit::returnPressed, this, addTyped);
    inputLine->addWidget(addField_, 1);
    inputLine->addWidget(keyed(kit::WindowKit::filledButton("Add", addTyped), "add-button"));
    auto* chips = new QWidget;
    chips_ = new QHBoxLayout(chips);
    chips_->setContentsMargins(0, 0, 0, 0);
    chips_->setSpacing(6);
    addCard_ = kit::WindowKit::card({addTitle_, input, chips}, listWidth_, false, false);
    column_->insertWidget(1, addCard_);  // under the list part
}

void RulesEditorView::dropAddCard() {
    typedAdd_ = addField_->text();
    addCard_->hide();
    addCard_->setParent(nullptr);
    addCard_->deleteLater();
    addCard_ = nullptr;
    addTitle_ = nullptr;
    addField_ = nullptr;
    chips_ = nullptr;
}

// A control made by a redraw joins the window's Tab chain at its end, after every control of the
// window: the pane's stops are chained again in reading order, after the stop that comes before
// the pane. The toolkit chains only controls that take the focus, and one chained after a holder
// of other stops goes after the last of those instead: the anchor is neither the pane nor a holder
// of it.
void RulesEditorView::chainTabStops() {
    const auto stop = [](QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) != 0; };
    QWidget* after = previousInFocusChain();
    while (after && after != this && (!stop(after) || after->isAncestorOf(this) || isAncestorOf(after)))
        after = after->previousInFocusChain();
    if (after == this) after = nullptr;
    for (QWidget* w : inReadingOrder(this)) {
        if (!stop(w)) continue;
        if (after) QWidget::setTabOrder(after, w);
        after = w;
    }
}

bool RulesEditorView::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    // Put into a window (the main window takes the pane after it was built), the pane's stops
    // are chained there too.
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::ShowToParent) chainTabStops();
    return handled;
}

void RulesEditorView::rebuild() {
    EditorView v = model_.view();
    // The account's answer and the first sync often bring what already shows: the widgets stay.
    if (shown_ && *shown_ == v) return;
    // A control that goes with the old list or suggestions, or is put away with its part, would
    // hand the focus along the chain to the window's first control: the focus is parked on the
    // pane meanwhile and given back to the same control of the new list, or to its neighbour.
    QString heldKey;
    int heldPlace = -1;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        const bool goes = list_->parentWidget()->isAncestorOf(focused) ||
                          (chips_ && chips_->parentWidget()->isAncestorOf(focused)) ||
                          (!v.addCardShown && addCard_ && addCard_->isAncestorOf(focused)) ||
                          (!v.quizButtonShown && focused == quizButton_);
        if (goes) {
            const std::vector<QWidget*> before = keyedControls(this);
            heldKey = focused->property(kFocusKey).toString();
            heldPlace = int(std::find(before.begin(), before.end(), focused) - before.begin());
            setFocus(Qt::OtherFocusReason);
        }
    }
    clearLayout(list_);
    if (chips_) clearLayout(chips_);
    if (addCard_ && !v.addCardShown) dropAddCard();
    if (!addCard_ && v.addCardShown) buildAddCard();
    editField_ = nullptr;

    if (!embedded_) {
        list_->addWidget(textLabel("Tell Lumeno how you write, for each kind of app", 26, Weight::bold, SystemColor::label(), listWidth_));
        list_->addWidget(textLabel("A rule is one line, kept for every rewrite in the kind of app you pick: “sign off with "
                                     "Best, Alex” in email, “ask for sources” in AI chats. Rules shape the tone and the "
                                     "format. They never remove a mention, a link or a fact.",
                                     12.5, Weight::regular, SystemColor::secondaryLabel(), listWidth_));
        list_->addSpacing(4);
    }
    if (v.pickerShown) {
        auto* picker = keyed(new kit::SegmentPicker({"Just me", "My team"}, v.forTeam ? 1 : 0,
                                                    [this](int i) { model_.switchList(i == 1); }),
                             "list-picker");
        list_->addWidget(picker, 0, Qt::AlignLeft);
        list_->addSpacing(-6);
        list_->addWidget(textLabel(q(v.scopeNote), 11.5, Weight::regular, SystemColor::secondaryLabel(), listWidth_));
        list_->addSpacing(4);
    }
    if (v.tabsShown) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto* lead = new QLabel("Rules for:");
        lead->setFont(kit::Fonts::system(14, Weight::semibold));
        kit::Theme::bindTextColor(lead, SystemColor::label());
        line->addWidget(lead);
        QStringList titles;
        for (const auto& t : v.tabs) titles << q(t);
        auto* picker = new kit::SegmentPicker(titles, v.selectedTab);
        const double leadWidth = kit::Fonts::textWidth(lead->font(), lead->text());
        tabs_.built = false;
        tabs_.fill(v.tabs, v.selectedTab, picker->sizeHint().width(), leadWidth, listWidth_);
        const auto labels = v.tabs;
        if (!tabs_.popup) {
            picker->setOnPick([this, labels](int i) {
                if (i >= 0 && static_cast<std::size_t>(i) < labels.size()) model_.pickTab(labels[static_cast<std::size_t>(i)]);
            });
            line->addWidget(picker);
        } else {
            delete picker;
            auto* menu = new QComboBox;
            menu->addItems(titles);
            menu->setCurrentIndex(v.selectedTab);
            connect(menu, &QComboBox::activated, this, [this, labels](int i) {
                if (i >= 0 && static_cast<std::size_t>(i) < labels.size()) model_.pickTab(labels[static_cast<std::size_t>(i)]);
            });
            line->addWidget(menu);
        }
        line->addStretch(1);
        list_->addWidget(row);
    }

    switch (v.content) {
        case EditorView::Content::emptyState:
            list_->addWidget(emptyHero(
                v.hero, listWidth_,
                [this] {
                    if (onPersonalQuiz) onPersonalQuiz();
                    else runSurvey(nullptr);
                },
                [this] {
                    model_.showTeamList();
                    if (onTeamQuiz) onTeamQuiz();
                    else startTeamQuiz(nullptr);
                },
                [this] { model_.addByHand(); }));
            break;
        case EditorView::Content::rows: {
            std::vector<QWidget*> rows;
            for (const auto& row : v.rows)
                rows.push_back(row.editing ? editWidget(row) : rowWidget(row, QString::number(int(rows.size()))));
            list_->addWidget(kit::WindowKit::card(rows, listWidth_, true, false));
            break;
        }
        case EditorView::Content::teamState:
        case EditorView::Content::note:
            list_->addWidget(textLabel(q(v.note), 12.5, Weight::regular, SystemColor::secondaryLabel(), listWidth_));
            break;
    }

    if (v.teamBox.shown) {
        const auto& box = v.teamBox;
        if (!box.pointer.empty()) list_->addWidget(textLabel(q(box.pointer), 11.5, Weight::regular, SystemColor::secondaryLabel(), listWidth_));
        if (!box.heading.empty()) {
            list_->addWidget(textLabel(q(box.heading), 14, Weight::semibold, SystemColor::label(), listWidth_));
            list_->addWidget(textLabel(q(box.note), 11.5, Weight::regular, SystemColor::secondaryLabel(), listWidth_));
            if (!box.rows.empty()) {
                std::vector<QWidget*> rows;
                for (const auto& row : box.rows) rows.push_back(rowWidget(row, "team" + QString::number(int(rows.size()))));
                list_->addWidget(kit::WindowKit::card(rows, listWidth_, true, false));
            }
            if (!box.line.empty()) list_->addWidget(textLabel(q(box.line), 12.5, Weight::regular, SystemColor::secondaryLabel(), listWidth_));
        }
        list_->addWidget(textLabel(q(box.precedence), 11.5, Weight::regular, SystemColor::secondaryLabel(), listWidth_));
    }

    if (addCard_) {
        addTitle_->setFullText(q(v.addTitle));
        addField_->setAccessibleName(q(v.addTitle));
        if (!v.suggestions.empty()) {
            chips_->addWidget(textLabel("Try", 11.5, Weight::regular, SystemColor::secondaryLabel(), 40));
            for (const auto& s : v.suggestions)
                chips_->addWidget(keyed(new Chip("+ " + q(s), [this, s] { model_.add(s); }), "chip:" + QString::number(chips_->count() - 1)));
        }
        chips_->addStretch(1);
    }
    status_->setFullText(q(v.status));
    quizButton_->setText(q(v.quizButtonTitle));
    quizButton_->setVisible(v.quizButtonShown);
    adjustSize();
    // The edit field takes the keyboard once the rebuilt row is in its window: with its text
    // selected when the edit has just opened, else where the typing was.
    if (editField_) {
        const bool opened = !editOpen_;
        QPointer<QLineEdit> field = editField_;
        platform::MainQueue::current().post([field, opened] {
            if (!field) return;
            field->setFocus(Qt::OtherFocusReason);
            if (opened) field->selectAll();
        });
    }
    editOpen_ = editField_ != nullptr;
    chainTabStops();
    if (heldPlace >= 0 && !editField_)
        if (QWidget* next = heir(keyedControls(this), heldKey, heldPlace)) next->setFocus(Qt::OtherFocusReason);
    // A change the status line confirms ("Saved. …") is said to a screen reader as it shows.
    if (statusShown_ && v.status != *statusShown_ && !v.status.empty()) kit::Accessibility::announce(this, q(v.status));
    statusShown_ = v.status;
    shown_ = std::move(v);
}

}  // namespace scrivlet::rules
