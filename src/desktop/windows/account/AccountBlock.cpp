/*
 * Shows who is signed in with a way to log out, or a log-in button, under an optional team line.
 * `rebuild()` reads everything through the `BlockAccount` interface and replaces the row; it runs
 * at the end of the constructor and on each account-change notification. `signOut()` does not
 * touch the row itself but relies on that notification. Old controls and their handlers are
 * released through the main queue, so a control can trigger its own replacement.
 */
#include "desktop/windows/account/AccountBlock.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/account/Team.h"
#include "core/text/Unicode.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Symbols.h"
#include "platform/MainQueue.h"
#include "platform/ThreadStarter.h"

namespace scrivlet::account {

namespace {

using kit::Weight;
namespace SystemColor = kit::SystemColor;

// The default source, used when the options bring no account; it holds no state and forwards each
// call to `Account`.
class LiveBlockAccount final : public BlockAccount {
public:
    std::optional<Account::Profile> profile() override { return Account::profile(); }
    std::optional<std::string> teamName() override { return Account::teamName(); }
    bool onTeam() override { return Account::onTeam(); }
    void signOut() override { Account::signOut(); }
};

// A one-line label cut at the tail when it has less room than its text.
class TailLabel final : public QLabel {
public:
    explicit TailLabel(const QString& text) : QLabel(text) { setMinimumWidth(24); }
    // QLabel's own hint for unwrapped text is the full text width, which would stop the layout
    // from making the label narrower. Only the height is taken from it.
    QSize minimumSizeHint() const override { return QSize(24, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics m(font());
        // The text is cut while painting, so `text()` stays whole and more of it appears when the
        // label gets wider.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m.elidedText(text(), Qt::ElideRight, width()));
    }
};

// "Log out": a text that reacts to a click, with the pointing hand over all of it.
class HandLabel final : public QAbstractButton {
public:
    explicit HandLabel(const QString& title) {
        setText(title);
        setFont(kit::Fonts::system(11, Weight::medium));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(font());
        // Rounds up so the last letter is not clipped: a text 37.2 wide gets 38.
        return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(text()))), static_cast<int>(std::ceil(m.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        // The colour is resolved at each paint, so a repaint after an appearance change picks up
        // the new one.
        p.setPen(SystemColor::secondaryLabel().resolve(this));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// The circle with the initial.
class Avatar final : public QWidget {
public:
    explicit Avatar(const QString& initial) : initial_(initial) {
        setFixedSize(24, 24);
        setObjectName(QStringLiteral("avatar"));
        setAccessibleName(initial);
    }
    const QString& initial() const { return initial_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::Brand::emberDeep());
        p.drawEllipse(QRectF(0, 0, 24, 24));
        p.setFont(kit::Fonts::system(12, Weight::semibold));
        p.setPen(kit::Brand::onEmber());
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, initial_);
    }

private:
    QString initial_;
};

QPixmap symbolPixmap(std::string_view name, double size, Weight weight, const QColor& tint) {
    auto image = kit::Symbols::image(name, size, weight);
    // An unknown symbol gives a null pixmap, which callers can test with `isNull()`.
    if (!image) return {};
    QPixmap pixmap = QPixmap::fromImage(kit::Brand::tinted(*image, tint));
    // Tells Qt how many pixels make up one unit: at a scale of 2, an image 20 pixels wide takes up
    // 10 on screen.
    pixmap.setDevicePixelRatio(kit::kImageScale);
    return pixmap;
}

// Empties the layout at once but only hides the widgets for now, so the new row can be built while
// they still exist. The QPointer covers a widget that dies with its parent before the posted task
// runs; deleting null does nothing.
void clear(QLayout* layout) {
    while (auto* item = layout->takeAt(0)) {
        if (auto* w = item->widget()) {
            w->hide();
            // Deleted once the click that may have asked for this has returned.
            QPointer<QWidget> old = w;
            platform::MainQueue::current().post([old] { delete old.data(); });
        }
        delete item;
    }
}

}  // namespace

std::shared_ptr<BlockAccount> liveBlockAccount() { return std::make_shared<LiveBlockAccount>(); }

std::string avatarInitial(const std::string& shown) {
    // Works on whole graphemes, so a letter with a combining accent or an emoji of several code
    // points is not split. "anna" gives "A", and an empty string gives an empty initial.
    const auto clusters = text::graphemes(shown);
    return clusters.empty() ? std::string() : text::upper(clusters.front());
}

AccountBlock::AccountBlock(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    // `rebuild()` and `signOut()` use the account without a null check, so it has to be set from
    // here on.
    if (!options_.account) options_.account = liveBlockAccount();
    setObjectName(QStringLiteral("accountBlock"));
    setMinimumHeight(30);

    stack_ = new QHBoxLayout;
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(8);
    stack_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("teamIcon"));
    icon->setAccessibleName(QStringLiteral("Team"));
    icon->setPixmap(symbolPixmap("person.3.fill", 10, Weight::semibold, kit::Brand::marigoldText().resolve(this)));
    teamLabel_ = new QLabel;
    teamLabel_->setObjectName(QStringLiteral("teamLabel"));
    teamLabel_->setFont(kit::Fonts::system(11.5, Weight::semibold));
    kit::Theme::bindTextColor(teamLabel_, SystemColor::secondaryLabel());
    // With an ignored width, a long team name does not force the block wider; the label takes the
    // room that is left.
    teamLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    teamLine_ = new QWidget;
    teamLine_->setObjectName(QStringLiteral("teamLine"));
    auto* teamLayout = new QHBoxLayout(teamLine_);
    teamLayout->setContentsMargins(0, 0, 0, 0);
    teamLayout->setSpacing(6);
    teamLayout->addWidget(icon, 0, Qt::AlignVCenter);
    teamLayout->addWidget(teamLabel_, 1, Qt::AlignVCenter);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    outer->addWidget(teamLine_);
    outer->addLayout(stack_);

    observer_ = platform::NotificationCenter::standard().observe(
        Account::kAccountChanged, platform::Delivery::mainQueue, [this](const platform::Notification&) { rebuild(); });
    // Comes last because it needs the team line, its label and the row's layout.
    rebuild();
}

// The observer's callback holds a plain `this`, so it is removed before the members and child
// widgets go.
AccountBlock::~AccountBlock() { observer_.reset(); }

void AccountBlock::rebuild() {
    ++builds_;
    clear(stack_);
    // Handlers of controls still on screen until the posted deletion: keep them as long.
    if (!handlers_.empty()) platform::MainQueue::current().post([old = std::move(handlers_)] {});
    // Makes the collection surely empty, whatever the move left in it, before new handlers are
    // added.
    handlers_.clear();

    const auto team = options_.account->teamName();
    // Needs both a team name and membership; a name alone keeps the line hidden.
    teamLine_->setVisible(team.has_value() && options_.account->onTeam());
    teamLabel_->setText(QString::fromStdString(team.value_or("")));

    const auto profile = options_.account->profile();
    // A profile that is signed in but has no email counts as signed out here and gets the log-in
    // button.
    if (profile && profile->signedIn && profile->email) {
        const bool named = profile->name.has_value();
        // The email stands in when the name is missing or empty, and the avatar's initial is taken
        // from the same text.
        const std::string shown = named && !profile->name->empty() ? *profile->name : *profile->email;

        auto* name = new TailLabel(QString::fromStdString(shown));
        name->setObjectName(QStringLiteral("name"));
        name->setFont(kit::Fonts::system(12, named ? Weight::medium : Weight::regular));
        kit::Theme::bindTextColor(name, named ? SystemColor::label() : SystemColor::secondaryLabel());
        // Keeps the full address within reach when the label shows the name or is cut.
        name->setToolTip(QString::fromStdString(*profile->email));
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

        auto* logOut = new HandLabel(QStringLiteral("Log out"));
        logOut->setObjectName(QStringLiteral("logOut"));
        kit::connectHandler(logOut, handlers_, [this] { signOut(); });

        auto* names = new QWidget;
        auto* column = new QVBoxLayout(names);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(1);
        column->addWidget(name);
        column->addWidget(logOut, 0, Qt::AlignLeft);
        names->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

        auto* avatar = new Avatar(QString::fromStdString(avatarInitial(shown)));
        avatar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        stack_->addWidget(avatar, 0, Qt::AlignTop);
        stack_->addWidget(names, 1, Qt::AlignTop);
    } else {
        auto* logIn = new QPushButton(QStringLiteral("Log in"));
        logIn->setObjectName(QStringLiteral("logIn"));
        logIn->setFont(kit::Fonts::system(11));
        // The tint is baked into the pixmap, so the icon keeps this colour until the next rebuild.
        const QPixmap person = symbolPixmap("person.crop.circle", 11, Weight::regular, SystemColor::label().resolve(this));
        if (!person.isNull()) logIn->setIcon(QIcon(person));
        logIn->setFocusPolicy(Qt::TabFocus);
        auto show = options_.logIn;
        kit::connectHandler(logIn, handlers_, [show] {
            if (show) show();
        });
        stack_->addWidget(logIn, 0, Qt::AlignTop);
    }
}

void AccountBlock::signOut() {
    // The sign-out posts the account change, which rebuilds the block.
    auto account = options_.account;
    // Captures the shared account and not `this`, so the sign-out can finish even if the block is
    // destroyed meanwhile.
    auto body = [account] { account->signOut(); };
    // A given `background` function takes the work in place of a new thread.
    if (options_.background) {
        options_.background(std::move(body));
        return;
    }
    // The thread is detached, so nothing waits for the sign-out. The account change is delivered
    // on the main queue, which keeps the widget work off this thread.
    platform::ThreadStarter::current().start("sign-out", [body](std::stop_token) { body(); }).detach();
}

}  // namespace scrivlet::account
