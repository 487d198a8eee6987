#include "desktop/windows/MainChrome.h"

#include <QTimer>
#include <QAccessible>

#include <QEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QHBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Blur.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/SidebarDaily.h"
#include "desktop/kit/Symbols.h"
#include "desktop/shell/Install.h"
#include "desktop/windows/MainWindow.h"

namespace scrivlet::windows {

namespace {

bool darkFor(const QWidget* w) { return kit::Theme::effective(w) == kit::Appearance::dark; }

// A widget that lets its parent's drawing show through. It must not say it paints every pixel
// itself (no system background, an opaque paint event): the toolkit would then scroll its old
// pixels and repaint a changed child over them without drawing the sheet and the card beneath
// first, and a see-through card would pile each frame on the last.
void clearBackground(QWidget* w) {
    w->setAutoFillBackground(false);
    w->setAttribute(Qt::WA_NoSystemBackground, false);
    w->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

}  // namespace

// --- backdrop and sheet

PaneBackdrop::PaneBackdrop(QWidget* parent) : QWidget(parent) {}

QColor PaneBackdrop::fill(bool dark) { return dark ? QColor::fromRgbF(1, 1, 1, 0.11) : QColor::fromRgbF(0.937, 0.929, 0.91); }

void PaneBackdrop::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool dark = darkFor(this);
    // The dark backdrop is a veil over the window's own colour.
    if (dark) p.fillRect(rect(), kit::SystemColor::windowBackground().resolve(kit::Appearance::dark));
    p.fillRect(rect(), fill(dark));
}

SheetSurface::SheetSurface(QWidget* parent) : QWidget(parent) {}

// The dark sheet is a shade below its backdrop: a light veil there (white at 0.155) left the cards
// on it so light a grey that secondary text on them stood at 3:1.
QColor SheetSurface::fill(bool dark) { return dark ? QColor::fromRgbF(0, 0, 0, 0.25) : QColor::fromRgbF(0.988, 0.984, 0.973); }

QColor SheetSurface::border(bool dark) { return dark ? QColor::fromRgbF(1, 1, 1, 0.07) : QColor::fromRgbF(0, 0, 0, 0.06); }

void SheetSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = darkFor(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, kRadius, kRadius);
    p.fillPath(shape, fill(dark));
    p.setPen(QPen(border(dark), 1));
    p.drawPath(shape);
}

// --- the arrival picture

ArrivalPicture::ArrivalPicture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // It covers the pane with the window's colour and the picture: nothing under it is drawn
    // again for its frames (the live pane below would be, every frame, otherwise).
    setAttribute(Qt::WA_OpaquePaintEvent);
    animations_.setFrameCallback([this] { frame(); });
    animations_.setHost(this);
    hide();
}

void ArrivalPicture::start() {
    QWidget* pane = parentWidget();
    hide();
    setGeometry(pane->rect());
    picture_ = QPixmap();
    pictureAsked_ = false;
    // In a window not on screen yet the picture is taken now: the window's first frame then shows
    // the pane, where a cover waiting for its picture would show an empty sheet for as long as
    // the pane's first drawing takes. In a window on screen it is taken after the cover's first
    // paint (which shows the pane at no opacity and needs none), so drawing the whole pane does
    // not hold up the frame that hides the pane it replaces.
    if (!pane->window()->isVisible()) picture_ = pane->grab();
    animations_.removeAll();
    animations_.add("fade", kit::Animation::basic("opacity", 0, 1, MainWindow::kArrivalFade, kit::kEaseOut));
    if (!kit::Motion::reduced())
        animations_.add(MainWindow::kArrivalKey,
                        kit::Animation::springy("transform.translation.y", MainWindow::kArrivalLift, 0,
                                                kit::Spring::withResponse(0.35, 1.0)));
    raise();
    show();
}

void ArrivalPicture::frame() {
    if (!animations_.isAnimating()) {
        hide();
        picture_ = QPixmap();
        return;
    }
    update();
}

void ArrivalPicture::takePicture() {
    pictureAsked_ = false;
    if (!isVisible() || !picture_.isNull() || !animations_.isAnimating()) return;
    // The pane without this cover on it.
    hide();
    picture_ = parentWidget()->grab();
    show();
    update();
}

void ArrivalPicture::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // The pane arrives over the window's own colour, as a view fading in from nothing does.
    p.fillRect(e->rect(), kit::SystemColor::windowBackground().resolve(this));
    if (picture_.isNull()) {
        if (!pictureAsked_) {
            pictureAsked_ = true;
            QMetaObject::invokeMethod(this, [this] { takePicture(); }, Qt::QueuedConnection);
        }
        return;
    }
    p.setOpacity(std::clamp(animations_.value("opacity", 1), 0.0, 1.0));
    p.drawPixmap(QPointF(0, animations_.value("transform.translation.y", 0)), picture_);
}

// --- the holder

void PaneHolder::setView(QWidget* view) {
    view_ = view;
    view_->setParent(this);
    view_->installEventFilter(this);
    // A view handed back by an earlier content was hidden; it shows again with this one.
    view_->setVisible(true);
    fit();
    updateGeometry();
}

void PaneHolder::fit() {
    if (!view_) return;
    // As a layout would size it: its own width, the height its content asks for at that width.
    const QSize hint = view_->sizeHint().expandedTo(view_->minimumSize()).boundedTo(view_->maximumSize());
    const int w = hint.width() > 0 ? hint.width() : view_->width();
    const int h = view_->hasHeightForWidth() ? std::max(view_->heightForWidth(w), view_->minimumHeight()) : hint.height();
    const bool resized = view_->size() != QSize(w, h);
    if (resized) view_->resize(w, h);
    place();
    if (resized) updateGeometry();
}

void PaneHolder::takeView() {
    if (!view_) return;
    view_->removeEventFilter(this);
    view_ = nullptr;
    updateGeometry();
}

QSize PaneHolder::sizeHint() const {
    if (!view_) return QSize(0, 0);
    const QSize s = view_->size().expandedTo(view_->sizeHint());
    return QSize(s.width(), view_->height());
}

void PaneHolder::resizeEvent(QResizeEvent*) { fit(); }

bool PaneHolder::eventFilter(QObject* watched, QEvent* e) {
    // The view sizes itself to its content (a refresh adds or drops a card): the scroll area
    // learns the new height.
    if (watched == view_ && e->type() == QEvent::Resize) {
        place();
        updateGeometry();
    }
    // A view whose layout does not size the view itself asks for a new size this way.
    if (watched == view_ && e->type() == QEvent::LayoutRequest) fit();
    return QWidget::eventFilter(watched, e);
}

namespace {

// What a view's content covers, in its own coordinates: its children, and inside a child that
// spans the whole view (a column of its own with margins) that child's content instead.
QRect contentExtent(const QWidget& view, int depth = 0) {
    QRect covered;
    for (const QWidget* child : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !child->isVisibleTo(&view)) continue;
        const bool spans = child->x() <= 0 && child->width() >= view.width();
        if (spans && depth < 4 && !child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
            covered |= contentExtent(*child, depth + 1).translated(child->pos());
        else
            covered |= child->geometry();
    }
    return covered;
}

}  // namespace

// The content keeps its width: on a screen too narrow for the narrowest column (a scaled desktop)
// the pane scrolls sideways rather than cutting the right of every card, which a keyboard user could
// otherwise never reach.
QSize PaneHolder::minimumSizeHint() const {
    if (!view_) return QSize(0, 0);
    const QRect content = contentExtent(*view_);
    return QSize(content.isEmpty() ? 0 : content.width() + 2 * kSpare, view_->height());
}

void PaneHolder::place() {
    if (!view_) return;
    int x = 0;
    const QRect content = contentExtent(*view_);
    // The view's margins give way, its content does not: content that would come closer than
    // 8 points to the right edge (the scroll bar) is centred in the room, as far as the left edge
    // allows.
    if (!content.isEmpty() && content.x() + content.width() + kSpare > width()) {
        x = (width() - content.x() - (content.x() + content.width())) / 2;
        x = std::min(0, std::max(x, kSpare - content.x()));
    }
    view_->move(x, 0);
}

// --- the pane chrome

PaneChrome::PaneChrome(QWidget* view, bool borrowed, double height, QWidget* parent)
    : PaneBackdrop(parent), view_(view), borrowed_(borrowed) {
    resize(int(MainWindow::kPaneWidth), int(height));
    sheet_ = new SheetSurface(this);
    scroll_ = new QScrollArea(sheet_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(true);
    // Tab goes from control to control (the sheet scrolls to each); a click on the sheet gives it
    // the keys that scroll it.
    scroll_->setFocusPolicy(Qt::ClickFocus);
    // A slim scroller without arrows, grey enough for both appearances.
    scroll_->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 11px; margin: 3px 3px 3px 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 115); border-radius: 4px; min-height: 32px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    scroll_->horizontalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:horizontal { background: transparent; height: 11px; margin: 0 3px 3px 3px; }"
        "QScrollBar::handle:horizontal { background: rgba(128, 128, 128, 115); border-radius: 4px; min-width: 32px; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }"));
    // Where the two scroll bars meet, the sheet shows through.
    auto* corner = new QWidget;
    clearBackground(corner);
    scroll_->setCornerWidget(corner);
    clearBackground(scroll_);
    clearBackground(scroll_->viewport());
    holder_ = new PaneHolder;
    if (view_) holder_->setView(view_);
    scroll_->setWidget(holder_);
    // After setWidget, which gives the scrolled widget the window's background.
    clearBackground(holder_);
    arrival_ = new ArrivalPicture(this);
}

void PaneChrome::paintEvent(QPaintEvent* e) {
    PaneBackdrop::paintEvent(e);
    // The sheet's faint shadow falls on the backdrop. It is blurred once for the process, from a
    // small sheet, and drawn in nine pieces: the corners as they are, the edges and the middle
    // stretched, since along a straight edge the blur does not change. (Blurring the sheet whole
    // took a large share of every window's first paint, and the window's placement gives the
    // sheet another size than the one the arrival picture is taken at.)
    struct Shadow {
        QImage image;
        double reach;  // how far the blurred picture extends beyond the sheet
        double corner;  // the corner pieces' side, from the picture's edges
    };
    static const Shadow kept = [] {
        constexpr double kBlur = 6;               // the shadow's radius; the blur's sigma is half
        const double reach = std::ceil(1.5 * kBlur) + 1;
        const double corner = reach + SheetSurface::kRadius + 1.5 * kBlur;
        const double side = 2 * (corner - reach) + 6;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, side, side), SheetSurface::kRadius, SheetSurface::kRadius);
        QPointF at;
        Shadow made{kit::Blur::shadowImage(shape, QColor::fromRgbF(0, 0, 0, 0.05), kBlur, &at), -at.x(), corner};
        return made;
    }();
    const double scale = kept.image.devicePixelRatio();
    const QSizeF picture = QSizeF(kept.image.size()) / scale;
    const QRectF to = QRectF(QPointF(sheet_->pos()) + QPointF(0, 1), QSizeF(sheet_->size()))
                          .adjusted(-kept.reach, -kept.reach, kept.reach, kept.reach);
    const double c = kept.corner;
    const double fromX[] = {0, c, picture.width() - c, picture.width()};
    const double fromY[] = {0, c, picture.height() - c, picture.height()};
    const double toX[] = {to.left(), to.left() + c, to.right() - c, to.right()};
    const double toY[] = {to.top(), to.top() + c, to.bottom() - c, to.bottom()};
    QPainter p(this);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p.drawImage(QRectF(QPointF(toX[i], toY[j]), QPointF(toX[i + 1], toY[j + 1])), kept.image,
                        QRectF(QPointF(fromX[i] * scale, fromY[j] * scale), QPointF(fromX[i + 1] * scale, fromY[j + 1] * scale)));
}

void PaneChrome::release() {
    if (!view_ || !borrowed_) return;
    holder_->takeView();
    view_->hide();
    view_->setParent(nullptr);
    view_ = nullptr;
}

void PaneChrome::resizeEvent(QResizeEvent*) {
    sheet_->setGeometry(8, 10, width() - 16, height() - 18);
    // The content starts at the sheet's top: the window manager's frame carries the title, so no
    // band is kept free for a title bar drawn over the content.
    scroll_->setGeometry(0, 0, sheet_->width(), sheet_->height());
    // The sheet's rounded corners clip the scrolling content.
    QPainterPath clip;
    const double r = SheetSurface::kRadius;
    clip.addRoundedRect(QRectF(0, 0, scroll_->width(), scroll_->height()), r, r);
    scroll_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
    arrival_->setGeometry(rect());
}

// --- the sidebar

namespace {

// One sidebar row: the tab's glyph and title, on the selection's rounded highlight.
class RowDelegate final : public QStyledItemDelegate {
public:
    RowDelegate(std::vector<Tab> tabs, QObject* parent) : QStyledItemDelegate(parent), tabs_(std::move(tabs)) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(234, int(Sidebar::kRowHeight));
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int row = index.row();
        if (row < 0 || row >= int(tabs_.size())) return;
        const Tab tab = tabs_[std::size_t(row)];
        const QWidget* w = option.widget;
        const bool dark = darkFor(w);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(option.rect).adjusted(8, 1, -8, -1);
        if (option.state & QStyle::State_Selected) {
            QPainterPath pill;
            pill.addRoundedRect(r, 6, 6);
            p->fillPath(pill, dark ? QColor::fromRgbF(1, 1, 1, 0.12) : QColor::fromRgbF(0, 0, 0, 0.08));
        }
        const QColor ink = kit::SystemColor::label().resolve(dark ? kit::Appearance::dark : kit::Appearance::light);
        // Insets of 8 inside the row's highlight, the glyph 18 wide, 11 before the title.
        const double glyphX = r.left() + 8;
        const double midY = r.center().y();
        const QSizeF g = kit::Symbols::size(symbol(tab), 14);
        kit::Symbols::draw(*p, symbol(tab), QRectF(glyphX + (18 - g.width()) / 2, midY - g.height() / 2, g.width(), g.height()),
                           ink, kit::Weight::medium);
        p->setFont(kit::Fonts::system(14));
        p->setPen(ink);
        const QRectF text(glyphX + 18 + 11, r.top(), r.right() - 6 - (glyphX + 29), r.height());
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(title(tab).data(), int(title(tab).size())));
        p->restore();
    }

private:
    std::vector<Tab> tabs_;
};

}  // namespace

Sidebar::Sidebar(std::vector<Tab> tabs, QWidget* parent) : QWidget(parent), tabs_(std::move(tabs)) {
    setFixedWidth(int(kWidth));
    icon_ = new QLabel(this);
    icon_->setFixedSize(28, 28);
    icon_->setAlignment(Qt::AlignCenter);
    paintIcon();

    name_ = new QLabel(QStringLiteral("Lumeno"), this);
    name_->setFont(kit::Fonts::system(18, kit::Weight::bold));
    kit::Theme::bindTextColor(name_, kit::SystemColor::label());

    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab reaches the list and the arrow keys move between its rows, which picks each at once.
    list_->setFocusPolicy(Qt::TabFocus);
    list_->setAccessibleName(QStringLiteral("Sidebar"));
    list_->setUniformItemSizes(true);
    list_->setItemDelegate(new RowDelegate(tabs_, list_));
    clearBackground(list_);
    clearBackground(list_->viewport());
    QPalette palette = list_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    list_->setPalette(palette);
    for (Tab tab : tabs_) {
        auto* item = new QListWidgetItem(QString::fromUtf8(title(tab).data(), int(title(tab).size())), list_);
        item->setSizeHint(QSize(234, int(kRowHeight)));
    }
    auto pickRow = [this](int row) {
        if (row < 0 || row >= int(tabs_.size()) || !onSelect_) return;
        shownRow_ = row;
        onSelect_(tabs_[std::size_t(row)]);
    };
    // A click on the row already shown makes it current again (it had let go): that shows nothing
    // new. A click or a screen reader picked it while the focus is elsewhere: the row lets go of
    // the keyboard's place once the pick is over.
    QObject::connect(list_, &QListWidget::currentRowChanged, this, [this, pickRow](int row) {
        if (row != shownRow_) pickRow(row);
        if (!list_->hasFocus()) QMetaObject::invokeMethod(list_, [this] { letGoOfCurrentRow(); }, Qt::QueuedConnection);
    });
    list_->installEventFilter(this);
    // A row chosen without moving the current one (a screen reader's toggle of it) turns the page too.
    QObject::connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const auto picked = list_->selectedItems();
        if (picked.size() != 1) return;
        if (const int row = list_->row(picked.front()); row != list_->currentRow()) list_->setCurrentRow(row);
    });
    // Return on the row already picked shows its tab again, as a click on it does.
    QObject::connect(list_, &QListWidget::activated, this, [pickRow](const QModelIndex& index) { pickRow(index.row()); });

    daily_ = new kit::SidebarDaily(this);

    if (auto v = Install::displayVersion()) {
        version_ = new QLabel(QString::fromStdString(*v), this);
        version_->setFont(kit::Fonts::system(10.5));
        kit::Theme::bindTextColor(version_, kit::SystemColor::secondaryLabel());
    }
}

void Sidebar::paintIcon() {
    if (auto image = MainWindow::appIcon()) {
        QPixmap picture = QPixmap::fromImage(image->scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        picture.setDevicePixelRatio(kit::kImageScale);
        icon_->setPixmap(picture);
        return;
    }
    // The drawn mark, 22 points square, in the label colour of the appearance.
    QImage mark = kit::Brand::tinted(kit::Brand::menuBarMark(22), kit::SystemColor::label().resolve(this));
    mark.setDevicePixelRatio(kit::kImageScale);
    icon_->setPixmap(QPixmap::fromImage(mark));
}

void Sidebar::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange) paintIcon();
    QWidget::changeEvent(e);
}

bool Sidebar::selectRow(Tab tab) {
    auto it = std::find(tabs_.begin(), tabs_.end(), tab);
    if (it == tabs_.end()) return false;
    const QSignalBlocker quiet(list_);
    list_->setCurrentRow(int(it - tabs_.begin()), QItemSelectionModel::ClearAndSelect);
    shownRow_ = int(it - tabs_.begin());
    letGoOfCurrentRow();
    list_->viewport()->update();
    return true;
}

std::optional<Tab> Sidebar::selected() const {
    const auto picked = list_->selectedItems();
    if (picked.size() != 1) return std::nullopt;
    const int row = list_->row(picked.front());
    if (row < 0 || row >= int(tabs_.size())) return std::nullopt;
    return tabs_[std::size_t(row)];
}

// The toolkit tells assistive technology that a list's current row has the focus whether or not
// the list has it, so the selected row read as a second focused element beside the control that
// has the focus. Outside the list there is no current row: the selection alone marks the tab
// shown, and the row becomes current again as the focus comes in.
void Sidebar::letGoOfCurrentRow() {
    if (list_->hasFocus() || !list_->currentIndex().isValid()) return;
    const QSignalBlocker quiet(list_);
    list_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void Sidebar::takeCurrentRowBack() {
    const auto picked = list_->selectedItems();
    if (picked.size() != 1 || list_->currentItem() == picked.front()) return;
    const QSignalBlocker quiet(list_);
    list_->selectionModel()->setCurrentIndex(list_->indexFromItem(picked.front()), QItemSelectionModel::NoUpdate);
}

void Sidebar::tellCurrentRow() {
    if (!QAccessible::isActive() || !list_->hasFocus() || list_->currentRow() < 0) return;
    QAccessibleEvent focus(list_, QAccessible::Focus);
    focus.setChild(list_->currentRow());
    QAccessible::updateAccessibility(&focus);
}

void Sidebar::setAccountBlock(QWidget* block) {
    account_ = block;
    if (account_) {
        account_->setParent(this);
        account_->show();
        // The block fills itself again when the account changes: its new controls are chained then.
        account_->installEventFilter(this);
        chainAccount();
    }
    layOutChildren();
}

void Sidebar::resizeEvent(QResizeEvent*) { layOutChildren(); }

bool Sidebar::eventFilter(QObject* watched, QEvent* e) {
    if (watched == account_ && e->type() == QEvent::LayoutRequest) chainAccount();
    // Before the list's own handler, which would make the first row current on a focus without one.
    if (watched == list_ && e->type() == QEvent::FocusIn) {
        takeCurrentRowBack();
        // The row is made current before the list tells readers it took the focus, and a reader
        // speaks the last of the two: the list and its count, never the page shown. The row is
        // told again once the focus has settled.
        QMetaObject::invokeMethod(list_, [this] { tellCurrentRow(); }, Qt::QueuedConnection);
    }
    if (watched == list_ && e->type() == QEvent::FocusOut)
        QMetaObject::invokeMethod(list_, [this] { letGoOfCurrentRow(); }, Qt::QueuedConnection);
    if (watched == list_ && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        std::optional<QAbstractSlider::SliderAction> action;
        switch (key->key()) {
            case Qt::Key_PageUp: action = QAbstractSlider::SliderPageStepSub; break;
            case Qt::Key_PageDown: action = QAbstractSlider::SliderPageStepAdd; break;
            case Qt::Key_Home: action = QAbstractSlider::SliderToMinimum; break;
            case Qt::Key_End: action = QAbstractSlider::SliderToMaximum; break;
            default: break;
        }
        if (action && !(key->modifiers() & ~Qt::KeypadModifier)) {
            if (onPageKey_) onPageKey_(*action);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// Read with the sidebar: its rows, then the account at its foot, then the pane.
void Sidebar::chainAccount() {
    if (!account_) return;
    QWidget* after = list_;
    for (QWidget* w : account_->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus)) continue;
        QWidget::setTabOrder(after, w);
        after = w;
    }
}

void Sidebar::layOutChildren() {
    const int h = height();
    const QSize nameSize = name_->sizeHint();
    name_->setGeometry(17 + 28 + 8, 46, nameSize.width(), nameSize.height());
    icon_->move(17, 46 + nameSize.height() / 2 - 14);
    const int listTop = 46 + nameSize.height() + 18;
    list_->setGeometry(0, listTop, int(kWidth), std::max(0, h - 128 - listTop));

    // The account block 30 above the bottom; the daily card 10 above it, or 30 above the bottom
    // while the block's place is empty.
    int dailyBottom = h - int(kFootGap);
    if (account_) {
        const int blockWidth = int(kWidth) - 14 - 10;
        const int blockHeight = std::max({account_->hasHeightForWidth() ? account_->heightForWidth(blockWidth) : 0,
                                          account_->sizeHint().height(), account_->minimumHeight()});
        account_->setGeometry(14, h - int(kFootGap) - blockHeight, blockWidth, blockHeight);
        dailyBottom = account_->y() - 10;
    }
    const int dailyWidth = int(kWidth) - 20;
    const int dailyHeight = std::max(daily_->heightForWidth(dailyWidth), daily_->sizeHint().height());
    daily_->setGeometry(10, dailyBottom - dailyHeight, dailyWidth, dailyHeight);

    if (version_) {
        const QSize s = version_->sizeHint();
        version_->setGeometry(16, h - 10 - s.height(), s.width(), s.height());
    }
}

// --- the content

MainContent::MainContent(std::vector<Tab> tabs, std::vector<PaneChrome*> chromes, double height)
    : tabs_(std::move(tabs)), chromes_(std::move(chromes)) {
    resize(int(MainWindow::kWidth), int(height));
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new Sidebar(tabs_);
    row->addWidget(sidebar_);
    stack_ = new QStackedWidget;
    // A plain pane to readers: the toolkit's "layered pane", unnamed, was said before every
    // control the focus entered the pane on.
    kit::Accessibility::expose(stack_, QAccessible::Pane, QString());
    row->addWidget(stack_, 1);
    for (PaneChrome* c : chromes_) stack_->addWidget(c);
    sidebar_->setOnPageKey([this](QAbstractSlider::SliderAction action) {
        if (auto* shown = qobject_cast<PaneChrome*>(stack_->currentWidget()))
            shown->scroll()->verticalScrollBar()->triggerAction(action);
    });
}

PaneChrome* MainContent::chrome(Tab tab) const {
    auto it = std::find(tabs_.begin(), tabs_.end(), tab);
    return it == tabs_.end() ? nullptr : chromes_[std::size_t(it - tabs_.begin())];
}

void MainContent::releaseViews() {
    for (PaneChrome* c : chromes_) c->release();
}

void MainContent::replaceChrome(Tab tab, PaneChrome* chrome) {
    auto it = std::find(tabs_.begin(), tabs_.end(), tab);
    if (it == tabs_.end()) {
        delete chrome;
        return;
    }
    PaneChrome*& kept = chromes_[std::size_t(it - tabs_.begin())];
    const bool shown = stack_->currentWidget() == kept;
    stack_->insertWidget(stack_->indexOf(kept), chrome);
    if (shown) stack_->setCurrentWidget(chrome);
    PaneChrome* old = std::exchange(kept, chrome);
    old->hide();
    old->deleteLater();
}

}  // namespace scrivlet::windows
