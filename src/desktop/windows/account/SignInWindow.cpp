/*
 * Builds the sign-in window: a steps bar on top, a column of controls on the left and a warm panel
 * with a playing example on the right. The controller decides what the column says; its hooks call
 * back here, and rebuild() turns its Column into new widgets while the one mascot moves from the
 * old column to the new. show() builds the window on first use, places it and then lets the
 * controller refill it. Closing only stops what moves, and the same window serves the next show().
 * handlers_ belongs to the current column and has to last as long as its controls.
 */
#include "desktop/windows/account/SignInWindow.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/account/SignInTexts.h"
#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Animation.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/ButtonHandler.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/MiniSpinner.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/onboarding/SurfacesPage.h"

namespace scrivlet::account {

namespace {

using kit::Weight;
namespace SystemColor = kit::SystemColor;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The warm panel's three stops, light and dark.
const QColor kWarmLight[3] = {QColor(0xFF, 0xF8, 0xF2), QColor(0xFF, 0xE7, 0xD6), QColor(0xFF, 0xCF, 0xAD)};
const QColor kWarmDark[3] = {QColor(0x24, 0x19, 0x12), QColor(0x2F, 0x1D, 0x12), QColor(0x3A, 0x1E, 0x0E)};

// The bar across the top: the application's icon and name, then the four steps of getting
// started with the first one marked, and a hairline along the bottom.
class StepsBar final : public QWidget {
public:
    // The bar keeps no state: sizes, fonts and colours are worked out at each paint.
    explicit StepsBar(QWidget* parent) : QWidget(parent) {}

protected:
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        // The colours are resolved while painting, so a switch between light and dark needs only a
        // repaint.
        if (e->type() == QEvent::PaletteChange) update();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const double midY = height() / 2.0;

        const QRectF icon(84, midY - 11, 22, 22);
        // The image is requested at 22 times the image scale but drawn into a 22-point square,
        // which keeps it sharp on dense screens.
        p.drawImage(icon, kit::Brand::applicationIcon(static_cast<int>(22 * kit::kImageScale)));

        const QFont brand = kit::Fonts::system(14, Weight::bold);
        p.setFont(brand);
        p.setPen(SystemColor::label().resolve(this));
        const QFontMetricsF brandMetrics(brand);
        // Text spans from the ascent above its baseline to the descent below it, so half their
        // difference centres it. With an ascent of 14 and a descent of 4 the baseline lies 5 below
        // the middle, and the text reaches 9 to either side. The name starts at 84 + 22 + 7 = 113.
        p.drawText(QPointF(icon.right() + 7, midY + (brandMetrics.ascent() - brandMetrics.descent()) / 2),
                   QStringLiteral("Lumeno"));

        // The steps row, centred, its middle 2 points below the bar's, on one baseline.
        struct Piece {
            QString text;
            QFont font;
            QColor color;
            bool current = false;
        };
        // The row is collected first and drawn second, because its total width has to be known
        // before the first piece can be placed. Separators are pieces of their own, one before
        // each step but the first.
        std::vector<Piece> pieces;
        QFont separator = kit::Fonts::system(15);
        for (std::size_t i = 0; i < SignInTexts::kSteps.size(); ++i) {
            const bool first = i == 0;
            QFont f = kit::Fonts::system(11.5, first ? Weight::bold : Weight::medium);
            f.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
            // The steps still to come in the secondary colour: the tertiary one is too faint to read.
            if (!first) pieces.push_back({QStringLiteral("\u203A"), separator, SystemColor::secondaryLabel().resolve(this)});
            pieces.push_back({q(std::string(SignInTexts::kSteps[i])).toUpper(), f,
                              first ? SystemColor::label().resolve(this) : SystemColor::secondaryLabel().resolve(this),
                              first});
        }
        double total = 0;
        for (const auto& piece : pieces) total += QFontMetricsF(piece.font).horizontalAdvance(piece.text);
        // One gap of 14 lies between neighbours: four steps with three separators are 7 pieces,
        // hence 6 gaps or 84 points. The row needs at least one step, as the metrics below come
        // from the first piece.
        total += 14.0 * static_cast<double>(pieces.size() - 1);
        const QFontMetricsF stepMetrics(pieces.front().font);
        const double rowMid = midY + 2;
        const double baseline = rowMid + (stepMetrics.ascent() - stepMetrics.descent()) / 2 - 3;
        double x = (width() - total) / 2;
        for (const auto& piece : pieces) {
            const double w = QFontMetricsF(piece.font).horizontalAdvance(piece.text);
            p.setFont(piece.font);
            p.setPen(piece.color);
            p.drawText(QPointF(x, baseline), piece.text);
            if (piece.current) {
                // Centres the 22-point mark under the current step: a step 60 wide has it start 19
                // points in.
                const QRectF underline(x + (w - 22) / 2, baseline + stepMetrics.descent() + 4, 22, 2);
                p.setPen(Qt::NoPen);
                p.setBrush(kit::Brand::marigold());
                p.drawRoundedRect(underline, 1, 1);
            }
            x += w + 14;
        }

        p.fillRect(QRectF(0, height() - 1, width(), 1), kit::Brand::hudRaisedEdge().resolve(this));
    }
};

// An underlined text button in the secondary label colour, underlined in the tertiary one.
class LinkButton : public QAbstractButton {
public:
    LinkButton(const QString& title, double size, QWidget* parent = nullptr) : QAbstractButton(parent) {
        setText(title);
        setFont(kit::Fonts::system(size, Weight::medium));
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the link, but a click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(font());
        // Rounds up and adds 2, which leaves the 1-point margin that paintEvent() starts from on
        // each side. Text 50.3 wide asks for 51 + 2 = 53.
        return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 2, static_cast<int>(std::ceil(m.height())) + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetricsF m(font());
        const double baseline = 1 + m.ascent();
        p.setFont(font());
        p.setPen(SystemColor::secondaryLabel().resolve(this));
        p.drawText(QPointF(1, baseline), text());
        // The underline is a filled strip rather than a font underline, which lets it have its own
        // colour; it is never thinner than 1 point.
        p.fillRect(QRectF(1, baseline + m.underlinePos(), m.horizontalAdvance(text()), std::max(1.0, m.lineWidth())),
                   SystemColor::tertiaryLabel().resolve(this));
    }
};

// A link to a web page, drawn as the other text buttons: a link to assistive technology, which
// opens its page when pressed.
class PageLink final : public LinkButton, public kit::Accessibility::Control {
public:
    // The title is set once this is whole: an accessible interface made while the base was being
    // built would be a plain button's, and Qt keeps it.
    PageLink(const QString& title, double size) : LinkButton({}, size) {
        setText(title);
        setAccessibleName(title);
    }
    QAccessible::Role accessibleRole() const override { return QAccessible::Link; }
    // Goes through click(), so assistive technology triggers the same handler as the mouse.
    void accessiblePress() override { click(); }
};

// Makes one centred text of the column. Without a colour the role picks it: secondary for body and
// footnote, primary for the others. The label has no parent until a layout takes it in.
kit::WrappingLabel* centred(const std::string& text, kit::WindowKit::Role role, const kit::DynamicColor* colour,
                            const char* name) {
    auto* label = new kit::WrappingLabel(q(text), kColumnWidth);
    QFont font = kit::WindowKit::font(role);
    if (role == kit::WindowKit::Role::headline) font.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const bool small = role == kit::WindowKit::Role::body || role == kit::WindowKit::Role::footnote;
    kit::Theme::bindTextColor(label, colour ? *colour : (small ? SystemColor::secondaryLabel() : SystemColor::label()));
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Static, because centred() takes a pointer to the colour; the same alert colour serves both
// appearances.
const kit::DynamicColor& alertColour() {
    static const kit::DynamicColor alert{kit::Brand::alert(), kit::Brand::alert()};
    return alert;
}

// Fades a column in from 0.4 to full opacity over 0.18 s; lives as long as the column or the fade.
class ColumnFade final : public QObject {
public:
    explicit ColumnFade(QWidget* column) : QObject(column), column_(column) {
        // The widget owns its effect once it is set, so this class keeps only a plain pointer to
        // it.
        effect_ = new QGraphicsOpacityEffect(column);
        effect_->setOpacity(0.4);
        column->setGraphicsEffect(effect_);
        layer_.setFrameCallback([this] { frame(); });
        layer_.add("fade", kit::Animation::basic("opacity", 0.4, 1, 0.18));
    }

private:
    void frame() {
        if (!layer_.has("fade")) {
            // The animation has ended. Setting no effect deletes the old one, so effect_ must not
            // be touched after this, and the column paints directly again. deleteLater() is used
            // because this runs inside a callback of layer_, which a direct delete would destroy
            // under it.
            column_->setGraphicsEffect(nullptr);
            deleteLater();
            return;
        }
        effect_->setOpacity(layer_.value("opacity", 1));
    }

    QWidget* column_;
    QGraphicsOpacityEffect* effect_;
    kit::AnimationLayer layer_;
};

// The example-drafts page, with the sign-in window's own headline and body.
SignInDemo surfacesDemo() {
    auto* page = new onboarding::SurfacesPage(onboarding::SurfacesPage::kSignInHeadline,
                                              onboarding::SurfacesPage::kSignInBody);
    // The page will belong to the window's widget tree, while these callbacks are kept apart from
    // it and may outlast it. The guard turns a late call into nothing.
    QPointer<onboarding::SurfacesPage> guard = page;
    SignInDemo demo;
    demo.view = page;
    demo.play = [guard] {
        if (guard) guard->play();
    };
    demo.pause = [guard] {
        if (guard) guard->pause();
    };
    demo.poseForReview = [guard] {
        if (guard) guard->poseForReview();
    };
    return demo;
}

}  // namespace

// --- the warm panel

WarmPanel::WarmPanel(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("warmPanel")); }

void WarmPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto& stops = kit::Theme::effective(this) == kit::Appearance::dark ? kWarmDark : kWarmLight;
    // Runs from the top left to the bottom right corner and is made anew at each paint, so it
    // follows the panel's size. The middle colour sits slightly past halfway, at 0.55.
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, stops[0]);
    gradient.setColorAt(0.55, stops[1]);
    gradient.setColorAt(1, stops[2]);
    p.fillRect(rect(), gradient);
}

void WarmPanel::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange) update();
}

// --- the window's root view

class SignInWindow::Root final : public QWidget {
public:
    Root(SignInWindow& owner) : owner_(owner) {
        kit::Accessibility::expose(this, QAccessible::Window, {});  // a frame, named by its title
        setWindowTitle(QString::fromUtf8(kWindowTitle));
        // The designed size is also the smallest size; fitOnScreen() has to lower this limit
        // before it can shrink the window for a small screen.
        setMinimumSize(kWindowWidth, kWindowHeight);
        resize(kWindowWidth, kWindowHeight);
        setAutoFillBackground(true);
        warm = new WarmPanel(this);
        bar = new StepsBar(this);
        bar->setObjectName(QStringLiteral("stepsBar"));
    }

    // Lays out the parts by hand, as the root has no layout. It has to be called after a change of
    // demo or column as well as on a resize.
    void place() {
        bar->setGeometry(0, 0, width(), kStepsBarHeight);
        warm->setGeometry(kLeftWidth, kStepsBarHeight, width() - kLeftWidth, height() - kStepsBarHeight);
        if (demo) {
            demo->setGeometry(warm->rect());
            // The example is laid out for the panel's designed width and shown whole or not at all:
            // on a screen too narrow for it the panel keeps only its wash, rather than a cut picture.
            demo->setVisible(warm->width() >= kWindowWidth - kLeftWidth);
        }
        // There is no column between build() and the first rebuild().
        if (!column) return;
        column->adjustSize();
        const QSize size = column->sizeHint();
        // Centres the column in the space under the bar, raised by 8. With a bar of 60 in a window
        // 600 high the middle is 60 + 270 = 330, so a column 300 high starts at 330 - 8 - 150 =
        // 172. A tall column stops 16 below the bar and grows downwards.
        const double panelMid = kStepsBarHeight + (height() - kStepsBarHeight) / 2.0;
        const int top = std::max(static_cast<int>(std::lround(panelMid - 8 - size.height() / 2.0)), kStepsBarHeight + 16);
        column->setGeometry(kLeftWidth / 2 - size.width() / 2, top, size.width(), size.height());
    }

    WarmPanel* warm = nullptr;
    StepsBar* bar = nullptr;
    QPointer<QWidget> demo;
    QPointer<QWidget> column;

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void closeEvent(QCloseEvent* e) override {
        // The title bar's button and the controller's closeWindow hook both arrive here, so the
        // clean-up is the same for either.
        owner_.closing();
        e->accept();
    }

private:
    SignInWindow& owner_;
};

// --- the window

SignInWindow::SignInWindow(Options options) : options_(std::move(options)) {
    if (!options_.account) options_.account = liveSignInAccount();
    // The hooks capture this, which works because they are run on the main thread by a controller
    // that late timers and workers hold only weakly. Each one copes with a window that is not
    // built or not visible, since the controller exists before the window does.
    SignInController::Hooks hooks;
    hooks.rebuild = [this] { rebuild(); };
    hooks.bringFront = [this] {
        if (!window_ || !window_->isVisible()) return;
        window_->raise();
        window_->activateWindow();
    };
    hooks.closeWindow = [this] {
        if (window_ && window_->isVisible()) window_->close();
    };
    hooks.cue = [this](SignInController::Cue cue) {
        if (!mascot_ || !window_ || !window_->isVisible()) return;
        switch (cue) {
            case SignInController::Cue::greet: mascot_->play(kit::Mascot::Motion::nodWave); break;
            case SignInController::Cue::think: mascot_->play(kit::Mascot::Motion::think); break;
            case SignInController::Cue::cheer: mascot_->play(kit::Mascot::Motion::cheer); break;
        }
    };
    hooks.everCompleted = options_.everCompleted;
    hooks.background = options_.background;
    controller_ = SignInController::create(options_.account, std::move(hooks));
}

SignInWindow::~SignInWindow() {
    // The example is paused and the window taken down while the other members still exist, so that
    // widgets on their way out do not meet a half-destroyed owner.
    if (demo_.pause) demo_.pause();
    window_.reset();
}

void SignInWindow::setOnSignedIn(std::function<void()> onSignedIn) { controller_->setOnSignedIn(std::move(onSignedIn)); }

bool SignInWindow::isVisible() const { return window_ && window_->isVisible(); }

// Makes a new window without a column; the controller's next refresh fills it. An earlier window,
// with its example and mascot, is destroyed when window_ is replaced, so the old example is paused
// first.
void SignInWindow::build() {
    if (demo_.pause) demo_.pause();
    auto root = std::make_unique<Root>(*this);
    demo_ = options_.demo ? options_.demo() : surfacesDemo();
    // An example supplied through the options may come without a view, which leaves the panel with
    // its wash alone.
    if (demo_.view) {
        demo_.view->setParent(root->warm);
        demo_.view->setObjectName(demo_.view->objectName().isEmpty() ? QStringLiteral("demo") : demo_.view->objectName());
        root->demo = demo_.view;
    }
    mascot_ = new kit::MascotView(76, std::nullopt, kit::Mascot::Pose{}, root.get());
    mascot_->setObjectName(QStringLiteral("mascot"));
    window_ = std::move(root);
    column_ = nullptr;
    static_cast<Root*>(window_.get())->place();
}

void SignInWindow::rebuild() {
    if (!window_) return;
    auto* root = static_cast<Root*>(window_.get());

    // The old column goes once the click that asked for this has returned: its controls and
    // their handlers may be what is running now.
    if (column_) {
        // The mascot leaves the old column before that is deleted, as a widget takes its children
        // with it. The handlers move into the posted task and are released only after the column
        // they serve. The guarded pointer is null if the window went first, and deleting null does
        // nothing.
        QPointer<QWidget> old = column_.data();
        old->hide();
        mascot_->setParent(root);
        platform::MainQueue::current().post([old, handlers = std::move(handlers_)] { delete old.data(); });
        handlers_.clear();
    }

    auto* column = new QWidget(root);
    column->setObjectName(QStringLiteral("column"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bool first = true;
    int gapBefore = 0;
    // Each widget states the gap after itself, and the gap is inserted only when another widget
    // follows, so the column has no empty space at its end. The mascot's 16 thus comes before the
    // title, and the title's 12 before the body.
    auto add = [&](QWidget* w, int gapAfter = 12) {
        if (!first) layout->addSpacing(gapBefore);
        layout->addWidget(w, 0, Qt::AlignHCenter);
        first = false;
        gapBefore = gapAfter;
    };

    mascot_->setParent(column);
    add(mascot_, 16);

    const auto c = controller_->column();
    using kit::WindowKit::Role;
    add(centred(c.title, Role::headline, nullptr, "title"));
    const bool start = controller_->stage() == SignInController::Stage::start;
    add(centred(c.body, Role::body, &SystemColor::secondaryLabel(), "body"), start ? 26 : 12);
    // Handlers hold the controller weakly, so a click that arrives after it is gone does nothing.
    std::weak_ptr<SignInController> weak = controller_;
    switch (controller_->stage()) {
        case SignInController::Stage::start: {
            auto* button = primary(q(c.button), [weak] {
                if (auto controller = weak.lock()) controller->primary();
            });
            // Only the usual title has a separate spoken name; "Try again" and the opening text
            // are read as they stand.
            if (c.button == SignInTexts::kBrowserButton) button->setAccessibleName(q(std::string(SignInTexts::kBrowserButtonName)));
            button->setEnabled(c.buttonEnabled);
            add(button);
            break;
        }
        case SignInController::Stage::browser: {
            auto* spinner = new kit::MiniSpinner(16, 2);
            // closing() finds the spinner by this name to stop it.
            spinner->setObjectName(QStringLiteral("spinner"));
            // Resolved against the root, as the spinner has no parent yet to take an appearance
            // from.
            spinner->setTint(SystemColor::secondaryLabel().resolve(root));
            spinner->start();
            if (c.address) add(addressRow(*c.address, c.copyButton));
            add(spinner);
            add(link(QStringLiteral("Open the page again"), "openAgain", [weak] {
                if (auto controller = weak.lock()) controller->openAgain();
            }));
            add(link(QStringLiteral("Cancel"), "cancel", [weak] {
                if (auto controller = weak.lock()) controller->cancel();
            }));
            break;
        }
        case SignInController::Stage::done:
            break;
    }
    if (c.note) add(centred(*c.note, Role::footnote, &alertColour(), "note"));
    if (c.forgotten) add(centred(*c.forgotten, Role::footnote, &SystemColor::secondaryLabel(), "forgotten"));
    if (c.terms) {
        // Replaces the gap that the widget above asked for, so the agreement line stands 16 below
        // whichever text comes last.
        gapBefore = 16;
        add(termsLine());
    }
    // Qt hides a widget when its parent changes, so the mascot has to be shown again after each
    // move.
    mascot_->show();
    column->show();
    root->column = column;
    column_ = column;
    root->place();

    // The column fades in; the effect goes once it is opaque again.
    if (!kit::Motion::reduced() && window_->isVisible()) new ColumnFade(column);
}

// The handler goes into handlers_, which rebuild() later retires together with the column that
// holds this button.
QWidget* SignInWindow::primary(const QString& title, std::function<void()> action) {
    auto* button = kit::WindowKit::filledButton(title);
    button->setObjectName(QStringLiteral("primary"));
    button->setFont(kit::Fonts::system(14, Weight::semibold));
    button->setFixedSize(static_cast<int>(kColumnWidth), 42);
    kit::connectHandler(button, handlers_, std::move(action));
    return button;
}

// The page's address in a read-only field, whole and selectable, beside "Copy".
QWidget* SignInWindow::addressRow(const std::string& address, const std::string& copyTitle) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("addressRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* field = new QLineEdit(q(address));
    field->setObjectName(QStringLiteral("address"));
    field->setReadOnly(true);
    field->setFont(kit::Fonts::system(12.5));
    // The field has no visible label, so a screen reader needs this name.
    field->setAccessibleName(QStringLiteral("Sign-in page address"));
    // Shows the start of a long address, where the host is, instead of its end.
    field->setCursorPosition(0);
    std::weak_ptr<SignInController> weak = controller_;
    auto* copy = kit::WindowKit::quietButton(q(copyTitle));
    copy->setObjectName(QStringLiteral("copy"));
    kit::connectHandler(copy, handlers_, [weak] {
        if (auto controller = weak.lock()) controller->copyAddress();
    });
    line->addWidget(field, 1, Qt::AlignVCenter);
    line->addWidget(copy, 0, Qt::AlignVCenter);
    row->setFixedWidth(static_cast<int>(kColumnWidth));
    return row;
}

QWidget* SignInWindow::link(const QString& title, const char* name, std::function<void()> action) {
    auto* button = new LinkButton(title, 12.5);
    button->setObjectName(QString::fromLatin1(name));
    kit::connectHandler(button, handlers_, std::move(action));
    return button;
}

// The agreement line: its words, and the two pages as links a screen reader reads as links and a
// keyboard reaches with Tab. The links start the second line, whatever width the words take.
QWidget* SignInWindow::termsLine() {
    // The link handlers keep the account by shared pointer and do not touch the window, since a
    // retired column's handlers can outlast it in the queue.
    auto account = options_.account;
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("termsLine"));
    line->setFixedWidth(300);
    auto* rows = new QVBoxLayout(line);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QFont font = kit::Fonts::system(11.5);
    const auto words = [&](const QString& text) {
        auto* label = new QLabel(text);
        label->setFont(font);
        kit::Theme::bindTextColor(label, SystemColor::secondaryLabel());
        return label;
    };
    auto* lead = words(QString::fromUtf8("By signing in you agree to Lumeno\u2019s"));
    lead->setObjectName(QStringLiteral("terms"));
    lead->setAlignment(Qt::AlignHCenter);
    rows->addWidget(lead, 0, Qt::AlignHCenter);
    auto* links = new QHBoxLayout;
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(0);
    // Equal stretches at both ends keep the row centred. Spacing is 0, so the blanks around "and"
    // come from the text itself.
    links->addStretch(1);
    const auto page = [&](const QString& title, const char* name, const char* path) {
        auto* link = new PageLink(title, 11.5);
        link->setObjectName(QString::fromLatin1(name));
        // The address is worked out when the line is built, but checked at each click before it is
        // opened.
        kit::connectHandler(link, handlers_, [account, url = account->webPage(path)] {
            if (account->safeToOpen(url)) account->openPage(url);
        });
        return link;
    };
    links->addWidget(page(QStringLiteral("Terms of Service"), "termsLink", "/terms"));
    links->addWidget(words(QStringLiteral(" and ")));
    links->addWidget(page(QStringLiteral("Privacy Policy"), "privacyLink", "/privacy"));
    links->addWidget(words(QStringLiteral(".")));
    links->addStretch(1);
    rows->addLayout(links);
    return line;
}

// Centres the window with its frame in the area and shrinks the content where the two do not fit.
// Were the window 900 by 600 with a frame of 2 by 30, an area of 1366 by 728 would give an outer
// size of 902 by 630 and a corner at (232, 49). The result mixes two things: its corner is the
// frame's, for move(), and its size is the content's, for resize().
QRect placedOn(const QRect& area, QSize frame) {
    frame = frame.expandedTo(QSize(0, 0));
    const QSize content = QSize(kWindowWidth, kWindowHeight).boundedTo(area.size() - frame).expandedTo(QSize(1, 1));
    const QSize outer = content + frame;
    QPoint corner = area.topLeft() + QPoint((area.width() - outer.width()) / 2, (area.height() - outer.height()) / 2);
    // QRect's right() is left + width - 1, hence the + 1. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires; a frame larger than the area is
    // pinned to the top left corner.
    corner.setX(std::clamp(corner.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    corner.setY(std::clamp(corner.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    return {corner, content};
}

void SignInWindow::fitOnScreen(bool always) {
    auto* screen = QGuiApplication::primaryScreen();
    if (!window_ || !screen) return;
    const QRect area = screen->availableGeometry();
    // Without always, a window that lies wholly in the available area is left where it is.
    if (!always && area.contains(window_->frameGeometry())) return;
    const QRect placed = placedOn(area, window_->frameGeometry().size() - window_->size());
    // The minimum goes down first, or Qt would hold the resize at the old minimum.
    window_->setMinimumSize(placed.size());
    window_->resize(placed.size());
    window_->move(placed.topLeft());
}

// The window is shown before the controller is told, because the controller's hooks to bring it
// forward and to greet act only on a visible window. The controller refills the column of a window
// that was hidden.
void SignInWindow::show() {
    if (!window_) build();
    const bool visible = window_->isVisible();
    if (!visible) fitOnScreen(true);
    window_->show();
    if (!visible) {
        // The frame's size is known once the window is shown (a window manager may tell it a
        // moment later): a frame that does not fit is placed again.
        fitOnScreen(false);
        // The window is the timer's context, so the call is dropped if the window is destroyed
        // before the 300 ms are over.
        QTimer::singleShot(300, window_.get(), [this] { fitOnScreen(false); });
    }
    controller_->show(visible);
    if (!column_) rebuild();
    if (demo_.play) demo_.play();
    // No control takes the focus, so no focus ring shows on the button.
    if (auto* focused = window_->focusWidget()) focused->clearFocus();
}

void SignInWindow::showExplaining(const std::string& note) {
    // In this order, because show() clears the note when it opens the window.
    show();
    controller_->explain(note);
}

// Runs before the close is accepted. The widgets stay in memory, and show() starts the example
// again.
void SignInWindow::closing() {
    controller_->closed();
    if (demo_.pause) demo_.pause();
    // A hidden spinner would go on turning: nothing of a closed window wakes the program.
    if (column_)
        for (auto* w : column_->findChildren<QWidget*>(QStringLiteral("spinner")))
            if (auto* spinner = dynamic_cast<kit::MiniSpinner*>(w)) spinner->stop();
}

// Starts from a new window each time, so nothing of an earlier pose remains. The pose fills the
// column through the rebuild hook, and with the window not shown no fade begins, so the column is
// opaque at once. The window stays owned here, and the pointer is good until the next build or the
// destructor.
QWidget* SignInWindow::renderForReview(std::string_view state) {
    build();
    controller_->poseForReview(state);
    if (demo_.poseForReview) demo_.poseForReview();
    return window_.get();
}

}  // namespace scrivlet::account
