/*
 * Shows a small window telling the user what the memory has learned, with a way on to the whole
 * profile. offerIfFirstTime() claims the showing and, after a delay, calls show(), which copies
 * the profile under the memory's lock, has build() make the content and puts it in a new window.
 * That window deletes itself once closed, and its closeEvent() reports to closed() so that window_
 * is cleared. The delayed work, the buttons and the window hold the reveal weakly, so none of them
 * keeps it alive.
 */
#include "desktop/windows/ProfileReveal.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <mutex>

#include "core/foundation/Log.h"
#include "core/memory/Memory.h"
#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/ChipRow.h"
#include "desktop/windows/MainWindow.h"
#include "platform/MainQueue.h"

namespace scrivlet::windows {
namespace {

namespace SystemColor = kit::SystemColor;

constexpr double kInset = 30;
// The width of everything in the stack: the root less its insets.
constexpr double kColumn = ProfileReveal::kWidth - 2 * kInset;
constexpr double kIconSide = 42;
constexpr const char* kHeadline = "It has learned how you write";

// The card that quotes what the memory noticed, with the accent bar at its leading edge.
class QuoteCard final : public QWidget {
public:
    QuoteCard(const QString& text, QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("quoteCard"));
        setFixedWidth(static_cast<int>(kColumn));
        label_ = new kit::WrappingLabel(text, 360, 0, this);
        label_->setObjectName(QStringLiteral("quote"));
        label_->setFont(kit::Fonts::system(13));
        kit::Theme::bindTextColor(label_, SystemColor::label());
        auto* layout = new QVBoxLayout(this);
        // The left margin clears the accent bar painted below: the bar starts at 12 and is 3 wide,
        // which leaves 12 before the text at 27.
        layout->setContentsMargins(27, 13, 14, 13);
        layout->addWidget(label_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto a = kit::Theme::effective(this);
        // A pen 1 wide straddles its path, so the box is inset by half: a line centred on 0.5
        // covers 0 to 1 and is not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 12, 12);
        p.fillPath(shape, kit::Brand::hudRaised().at(a, 0.85));
        p.setPen(QPen(kit::Brand::hudRaisedEdge().resolve(a), 1));
        p.drawPath(shape);
        QPainterPath bar;
        // The bar takes 13 off the top and bottom, the same as the layout's margins, so it runs
        // beside the text: a card 60 high gets a bar of 34. The radius is half the bar's width,
        // which rounds its ends fully.
        bar.addRoundedRect(QRectF(12, 13, 3, height() - 26), 1.5, 1.5);
        p.fillPath(bar, kit::Brand::marigold());
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        // Colours are resolved while painting and not stored, so a change of appearance needs no
        // more than a repaint.
        if (e->type() == QEvent::PaletteChange) update();
    }

private:
    kit::WrappingLabel* label_;
};

// The content's root: the window colour with the brand wash across its top.
class RevealRoot final : public QWidget {
public:
    RevealRoot() {
        setObjectName(QStringLiteral("profileReveal"));
        setFixedWidth(static_cast<int>(ProfileReveal::kWidth));
        setAutoFillBackground(true);
        wash_ = kit::WindowKit::wash(130, 0.15);
        wash_->setParent(this);
        wash_->setObjectName(QStringLiteral("wash"));
        wash_->setGeometry(0, 0, static_cast<int>(ProfileReveal::kWidth), 130);
        // The wash is a child outside the layout: it takes no room in the stack, and lowering it
        // keeps the content on top.
        wash_->lower();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), SystemColor::windowBackground().resolve(this));
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::PaletteChange) update();
    }

private:
    QWidget* wash_;
};

QLabel* iconView() {
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("icon"));
    icon->setFixedSize(static_cast<int>(kIconSide), static_cast<int>(kIconSide));
    // The image is scaled in pixels and the ratio is set on the pixmap afterwards, so a source of
    // another size still fits the 42-point square.
    const int pixels = static_cast<int>(kIconSide * kit::kImageScale);
    QImage image = MainWindow::appIcon().value_or(kit::Brand::applicationIcon(pixels));
    image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap picture = QPixmap::fromImage(image);
    picture.setDevicePixelRatio(kit::kImageScale);
    icon->setPixmap(picture);
    return icon;
}

kit::WrappingLabel* label(const QString& text, const char* name, QFont font, double width, const kit::DynamicColor& color) {
    auto* l = new kit::WrappingLabel(text, width);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(font);
    kit::Theme::bindTextColor(l, color);
    return l;
}

// The stored profile, copied under the memory's lock; the rest of the store stays where it is.
Memory::Profile storedProfile() {
    // The return value is copied before the guard lets go, so building the view from it does not
    // hold the lock.
    std::lock_guard lock(Memory::lock());
    return Memory::loadedStore().profile;
}

// Puts a space only after text already written: two lines give "A. B.", and no lines give an empty
// string, which build() takes as nothing to quote.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        if (!out.empty()) out += ' ';
        out += line;
    }
    return out;
}

}  // namespace

// The reveal's window: titled, closable, not resizable; dragged by its background.
class ProfileReveal::Window final : public QWidget {
public:
    Window(std::weak_ptr<ProfileReveal> owner)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          owner_(std::move(owner)) {
        setObjectName(QStringLiteral("profileRevealWindow"));
        setWindowTitle(QString());
        // A frame to a screen reader, named by its headline, as the window has no title.
        kit::Accessibility::expose(this, QAccessible::Window, QString::fromUtf8(kHeadline));
        // Qt defers this deletion to the event loop, so a button's click handler may close the
        // window it sits in and still return into a live button.
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Presses that reach the window fell on its background: the buttons take their own.
        if (e->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
            e->accept();
            return;
        }
        QWidget::mousePressEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // The keypad's Enter carries KeypadModifier, which is masked out here; with another
        // modifier, such as Shift, the key is passed on. Plain Return or Enter does what the
        // filled button does.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
            if (auto o = owner_.lock()) o->openProfile();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (auto o = owner_.lock()) o->closed(this);
        QWidget::closeEvent(e);
    }

private:
    std::weak_ptr<ProfileReveal> owner_;
};

// A shared owner is required: for an object outside a shared_ptr, weak_from_this() is empty, and
// the buttons, the window's callbacks and the delayed showing would do nothing.
std::shared_ptr<ProfileReveal> ProfileReveal::create() { return std::shared_ptr<ProfileReveal>(new ProfileReveal); }

// Takes a window that is still open along with the reveal; once it has been closed the pointer is
// null and the delete has no effect.
ProfileReveal::~ProfileReveal() { delete window_.data(); }

void ProfileReveal::offerIfFirstTime() {
    if (!Memory::claimFirstReveal()) return;
    // The claim is spent now: a rewrite still running at the moment of showing means no reveal.
    platform::MainQueue::current().postAfter(platform::Seconds(kDelay), [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        // The reveal counts as idle when no isBusy has been set.
        if (self->isBusy && self->isBusy()) return;
        self->show();
    });
}

// Answers a root without a parent, so the caller must take ownership; show() does so by placing it
// in the window. The quote and the word chips are left out together with their spacing when there
// is nothing to put in them.
QWidget* ProfileReveal::build(const Memory::Profile& profile) {
    auto* root = new RevealRoot;
    auto* stack = new QVBoxLayout(root);
    stack->setContentsMargins(static_cast<int>(kInset), 30, static_cast<int>(kInset), 24);
    stack->setSpacing(0);
    // Holds the root to its size hint, so its height follows the wrapped text and the sections
    // that are present.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    stack->addWidget(iconView(), 0, Qt::AlignLeft);
    stack->addSpacing(16);
    stack->addWidget(label(QString::fromUtf8(kHeadline), "title",
                           kit::Fonts::system(19, kit::Weight::semibold), kColumn, SystemColor::label()));
    stack->addSpacing(6);
    const QString from = QStringLiteral("From ") + QString::number(profile.samplesSeen) +
                         QStringLiteral(" of your own drafts. Every rewrite from here on carries this, so the results "
                                        "sound like you rather than like a model.");
    stack->addWidget(label(from, "lede", kit::Fonts::system(12.5), 390, SystemColor::secondaryLabel()));
    stack->addSpacing(20);

    std::string noticed = joined(profile.observations);
    // The profile's own observations come first; the memory's display lines stand in only when
    // those give no text. If both are empty there is no card.
    if (noticed.empty())
        if (auto observed = Memory::observedForDisplay()) noticed = joined(*observed);
    if (!noticed.empty()) {
        stack->addWidget(new QuoteCard(QString::fromStdString(noticed)));
        stack->addSpacing(14);
    }

    if (!profile.vocabulary.empty()) {
        stack->addWidget(label(QStringLiteral("Words it will leave exactly as you write them"), "wordsHeading",
                               kit::Fonts::system(11, kit::Weight::medium), kColumn, SystemColor::secondaryLabel()));
        stack->addSpacing(7);
        std::vector<std::string> words = profile.vocabulary;
        // Keeps the first words in their stored order. The check matters because resize() on a
        // shorter list would pad it with empty chips.
        if (words.size() > kMostChips) words.resize(kMostChips);
        auto* row = new ChipRow;
        row->setFixedWidth(static_cast<int>(kColumn));
        row->setWords(words);
        stack->addWidget(row);
        stack->addSpacing(22);
    }

    auto* buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->setFixedWidth(static_cast<int>(kColumn));
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    std::weak_ptr<ProfileReveal> weak = weak_from_this();
    auto* later = kit::WindowKit::quietButton(QStringLiteral("Not now"), [weak] {
        if (auto self = weak.lock()) self->dismiss();
    });
    later->setObjectName(QStringLiteral("notNow"));
    auto* see = kit::WindowKit::filledButton(QStringLiteral("See the whole profile"), [weak] {
        if (auto self = weak.lock()) self->openProfile();
    });
    see->setObjectName(QStringLiteral("seeProfile"));
    for (auto* b : {later, see}) {
        b->setFont(kit::Fonts::system(13, kit::Weight::medium));
        b->setFixedHeight(32);
        // Read after the font is set, because the hint depends on it; a hint of 70 gives a minimum
        // width of 94.
        b->setMinimumWidth(b->sizeHint().width() + 24);
    }
    line->addWidget(later);
    line->addStretch(1);
    line->addWidget(see);
    stack->addWidget(buttons);

    root->adjustSize();
    return root;
}

QWidget* ProfileReveal::renderForReview() { return build(storedProfile()); }

void ProfileReveal::show() {
    // A second call replaces the open window. The member is cleared before the delete, so code
    // reached during the destruction does not find a half-destroyed window there.
    if (window_) {
        QPointer<QWidget> old = window_;
        window_ = nullptr;
        delete old.data();
    }
    auto* window = new Window(weak_from_this());
    QWidget* content = build(storedProfile());
    content->setParent(window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
    // The size has to be final before the window is centred, as the position is worked out from
    // it.
    window->adjustSize();
    window->setFixedSize(window->size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres within the area that panels and docks leave free: 1920 wide from x 0, with a
        // window 500 wide, gives x 710. Without a screen the placing is left to the system.
        window->move(area.x() + (area.width() - window->width()) / 2, area.y() + (area.height() - window->height()) / 2);
    }
    window_ = window;
    window->show();
    window->raise();
    window->activateWindow();
    Log::line("profile reveal shown");
}

void ProfileReveal::openProfile() {
    // Closing comes first, so the reveal is out of the way before the callback opens anything.
    // closeEvent() runs inside close(), so window_ is already null when the callback starts.
    if (window_) window_->close();
    if (onOpenProfile) onOpenProfile();
}

void ProfileReveal::dismiss() {
    if (window_) window_->close();
}

void ProfileReveal::closed(QWidget* window) {
    // Compared before clearing, so a close reported by an earlier window cannot make the reveal
    // forget a newer one.
    if (window_ == window) window_ = nullptr;
}

}  // namespace scrivlet::windows
