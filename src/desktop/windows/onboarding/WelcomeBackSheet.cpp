/*
 * Builds a small greeting dialog and shows it over a visible main window, or centred on the
 * primary screen when there is none. present() first dismisses a sheet still up, has build() lay
 * out the content around a close action, then places and shows the dialog. Button, Return, Enter
 * and Escape end in QDialog::finished, which schedules the dialog's deletion.
 */
#include "desktop/windows/onboarding/WelcomeBackSheet.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "core/account/AccountProfile.h"
#include "core/account/LoginGate.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/WrappingLabel.h"

namespace scrivlet::onboarding {

namespace {

namespace SystemColor = kit::SystemColor;

// The sheet's window. Return and Enter press its button; the window manager's close and Escape
// close it as the button does. Once closed it goes.
class SheetDialog final : public QDialog {
public:
    explicit SheetDialog(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("welcomeBack"));
        setWindowTitle(QStringLiteral("Lumeno"));
        if (parent) setWindowModality(Qt::WindowModal);
        // The close may come from inside the button's own click, so deletion waits for the event
        // loop instead of destroying the button while its signal is still running.
        connect(this, &QDialog::finished, this, &QObject::deleteLater);
    }

    // Null until present() has built the content; until then Return and Enter fall through to
    // QDialog.
    QAbstractButton* button = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && button) {
            button->click();
            return;
        }
        QDialog::keyPressEvent(e);
    }
};

}  // namespace

WelcomeBackSheet::WelcomeBackSheet() = default;

// Deletes a sheet still open at once, without going through close(); deleting null does nothing.
WelcomeBackSheet::~WelcomeBackSheet() { delete sheet_.data(); }

std::string WelcomeBackSheet::title() {
    const auto profile = Account::profile();
    return LoginGate::welcomeBackTitle(profile ? profile->name : std::nullopt, profile ? profile->email : std::nullopt);
}

// The returned widget has no parent, so the caller must adopt or delete it. present() finds the
// button by its object name, so "button" must stay the same in both places.
QWidget* WelcomeBackSheet::build(std::function<void()> close) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("welcomeBackContent"));
    content->setFixedWidth(static_cast<int>(kWidth));
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(30, 44, 30, 36);
    stack->setSpacing(12);

    const kit::Mascot::Pose neutral = kit::Mascot::Pose::neutral(true);
    auto* mascot = new kit::MascotView(120, std::nullopt, neutral);
    mascot->setObjectName(QStringLiteral("mascot"));
    stack->addWidget(mascot, 0, Qt::AlignHCenter);
    stack->addSpacing(18);

    QFont titleFont = kit::Fonts::serif(30);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    // The 60 is the left and right margins of 30 each, so the title wraps within the content's
    // fixed width.
    auto* title = new kit::WrappingLabel(QString::fromStdString(WelcomeBackSheet::title()), kWidth - 60);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    kit::Theme::bindTextColor(title, SystemColor::label());
    stack->addWidget(title, 0, Qt::AlignHCenter);

    auto* line = new kit::WrappingLabel(QString::fromUtf8(kLine), 360);
    line->setObjectName(QStringLiteral("line"));
    line->setFont(kit::Fonts::system(12.5));
    line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    kit::Theme::bindTextColor(line, SystemColor::secondaryLabel());
    stack->addWidget(line, 0, Qt::AlignHCenter);
    stack->addSpacing(26);

    auto* button = kit::WindowKit::filledButton(QString::fromUtf8(kButton));
    button->setObjectName(QStringLiteral("button"));
    // A size hint 130 wide gives a minimum of 160, while one of 210 keeps 210, so a longer caption
    // is not cut.
    button->setMinimumSize(std::max(160, button->sizeHint().width()), 40);
    button->setFixedHeight(40);
    kit::connectHandler(button, handlers_, std::move(close));
    stack->addWidget(button, 0, Qt::AlignHCenter);

    mascot->play(kit::Mascot::Motion::cheer, neutral);
    return content;
}

QWidget* WelcomeBackSheet::renderForReview() {
    return build([] {});
}

void WelcomeBackSheet::dismiss() {
    if (!sheet_) return;
    QPointer<QWidget> sheet = sheet_;
    // Cleared before closing, so a dismiss() reached during close() returns early.
    sheet_ = nullptr;
    sheet->close();
}

void WelcomeBackSheet::present(QWidget* parent) {
    if (sheet_) dismiss();
    // With a hidden parent the sheet stands alone: not window modal, and centred on the screen.
    if (parent && !parent->isVisible()) parent = nullptr;
    if (parent) parent = parent->window();
    // The close action holds the sheet's window weakly, not this object.
    auto* dialog = new SheetDialog(parent);
    // Tied to this one dialog, so an older sheet's button cannot close a newer sheet.
    QPointer<QWidget> guard(dialog);
    QWidget* content = build([guard] {
        if (guard) guard->close();
    });
    content->setParent(dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
    dialog->button = content->findChild<QAbstractButton*>(QStringLiteral("button"));
    // Sized before the moves below, which read the dialog's width and height.
    dialog->adjustSize();
    sheet_ = dialog;

    if (parent) {
        // Over the middle of the main window, towards its top, as a sheet sits.
        const QRect over = parent->frameGeometry();
        // Over a window 1000 wide at x 100, a dialog 400 wide lands at x 400. The drop is 60 for a
        // height of 800, but 50 for a height of 300.
        dialog->move(over.x() + (over.width() - dialog->width()) / 2, over.y() + std::min(60, over.height() / 6));
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        dialog->move(area.x() + (area.width() - dialog->width()) / 2, area.y() + (area.height() - dialog->height()) / 2);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace scrivlet::onboarding
