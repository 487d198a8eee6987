#include "desktop/kit/WindowKit.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "desktop/kit/Accessibility.h"
#include "desktop/kit/AttributedText.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Symbols.h"

namespace scrivlet::kit::WindowKit {

QFont font(Role role) {
    switch (role) {
        case Role::display: return Fonts::system(27, Weight::semibold);
        case Role::headline: return Fonts::system(26, Weight::bold);
        case Role::title: return Fonts::system(17, Weight::semibold);
        case Role::heading: return Fonts::system(14, Weight::semibold);
        case Role::body: return Fonts::system(12.5);
        case Role::footnote: return Fonts::system(11.5);
        case Role::label: return Fonts::system(11.5, Weight::medium);
    }
    return Fonts::system(12.5);
}

const std::map<std::string, std::string, std::less<>>& sectionSymbols() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"Which model rewrites your text", "cpu"},
        {"Your rewrites", "chart.bar.fill"},
        {"What it has learned about your writing", std::string(Symbols::kSparkles)},
        {"What it fixes most often", "wand.and.stars"},
        {"What it keeps fixing for you", "wand.and.stars"},
        {"Tell us what to fix", "bubble.left.and.bubble.right.fill"},
        {"Teach Lumeno how you write", "list.bullet.rectangle.fill"},
        {"Add a rule", "plus"},
        {"Last 14 days", "calendar"},
        {"Where you use it", "square.grid.2x2.fill"},
        {"What your drafts turn into", "arrow.right.circle.fill"},
        {"Tones you have asked for", "slider.horizontal.3"},
        {"Optional: let it see what you attach", "paperclip"},
        {"People", "person.2.fill"},
        {"Team rules", "list.bullet.rectangle.fill"},
        {"For your IT team", "lock.shield.fill"},
    };
    return table;
}

QWidget* sectionHeader(QLabel* title, const std::string& symbol) {
    auto* header = new QWidget;
    auto* badge = new LayerView;
    badge->setFixedSize(24, 24);
    badge->setCornerRadius(7);
    badge->setFill(withAlpha(Brand::marigold(), 0.16));
    badge->setSymbol(symbol, 11.5, Weight::semibold, Brand::marigoldText());
    title->setWordWrap(false);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return header;
}

Card::Card(const std::vector<QWidget*>& views, double width, bool separated, bool accent) {
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (separated && i > 0) {
            auto* rule = new LayerView;
            rule->setFixedSize(static_cast<int>(std::lround(width - 28)), 1);
            rule->setFill(Brand::hudRaisedEdge());
            items_.push_back(rule);
        }
        QWidget* item = views[i];
        if (i == 0)
            if (auto* label = qobject_cast<QLabel*>(item)) {
                const auto& symbols = sectionSymbols();
                const auto found = symbols.find(label->text().toStdString());
                if (found != symbols.end()) item = sectionHeader(label, found->second);
            }
        items_.push_back(item);
    }
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(separated ? 11 : 13);
    for (QWidget* item : items_) stack->addWidget(item, 0, Qt::AlignLeft);
    setCornerRadius(12);
    if (accent) setBorder(1.5, withAlpha(Brand::marigold(), 0.55));
    else setBorder(1, Brand::hudRaisedEdge());
    // Fill and border follow the appearance the card is drawn in, so a card built before the
    // appearance changes turns with the text on it.
    const DynamicColor& raised = Brand::hudRaised();
    setFill(accent ? DynamicColor{raised.at(Appearance::light, 0.7), raised.at(Appearance::dark, 0.6)}
                   : DynamicColor{raised.at(Appearance::light, 0.62), raised.at(Appearance::dark, 0.34)});
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(withAlpha(Qt::black, 0.06));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
    setFixedWidth(static_cast<int>(std::lround(width)));
    // The card's height follows its content.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Card* card(const std::vector<QWidget*>& views, double width, bool separated, bool accent) {
    return new Card(views, width, separated, accent);
}

void empty(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

namespace {
AttributedText bulletBody(const QString& text, const QWidget* w) {
    return AttributedText(text, Fonts::system(12.5), SystemColor::label().resolve(w));
}
}  // namespace

// A label to a screen reader, read without its painted bullet.
BulletLabel::BulletLabel(const QString& text, double width, QWidget* parent) : QWidget(parent), text_(text), width_(width) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::expose(this, QAccessible::StaticText, text);
}

QSize BulletLabel::sizeHint() const {
    const QSizeF body = bulletBody(text_, this).size(width_ - kIndent);
    return QSize(static_cast<int>(std::ceil(kIndent + body.width())), static_cast<int>(std::ceil(body.height())));
}

void BulletLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = Fonts::system(12.5);
    AttributedText(QStringLiteral("\u2022"), f, Brand::marigoldText().resolve(this)).draw(p, QPointF(0, 0));
    bulletBody(text_, this).draw(p, QPointF(kIndent, 0), std::max(1.0, width_ - kIndent));
}

BulletLabel* bullet(const QString& text, double width) { return new BulletLabel(text, width); }

namespace {
PillButton* pill(const QString& title, PillButton::Style style, std::function<void()> action) {
    auto* b = new PillButton(title, style);
    if (action) QObject::connect(b, &QAbstractButton::clicked, b, [action = std::move(action)] { action(); });
    return b;
}
}  // namespace

PillButton* filledButton(const QString& title, std::function<void()> action) {
    return pill(title, PillButton::Style::primary, std::move(action));
}

PillButton* quietButton(const QString& title, std::function<void()> action) {
    return pill(title, PillButton::Style::secondary, std::move(action));
}

Wash::Wash(double height, double strength, QWidget* parent) : QWidget(parent), strength_(strength) {
    setFixedHeight(static_cast<int>(std::lround(height)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Wash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(QPointF(0, 0), QPointF(0, height()));
    g.setColorAt(0, withAlpha(Brand::marigold(), strength_));
    g.setColorAt(1, withAlpha(Brand::marigold(), 0));
    p.fillRect(rect(), g);
}

Wash* wash(double height, double strength) { return new Wash(height, strength); }

}  // namespace scrivlet::kit::WindowKit
