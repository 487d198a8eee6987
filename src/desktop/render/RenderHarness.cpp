#include "desktop/render/RenderHarness.h"

#include <QApplication>
#include <QBuffer>
#include <QGraphicsEffect>
#include <QImage>
#include <QImageWriter>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QSaveFile>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "core/foundation/Log.h"
#include "desktop/kit/Keyboard.h"
#include "desktop/render/RenderCheck.h"

namespace scrivlet::render {

namespace {
// A hidden widget that is moved or resized gets its move and resize events only when it is shown
// or drawn: a view that places its children in resizeEvent keeps them where they were until
// then. Drawing delivers them, so the widgets are checked as they will be drawn: deliver them
// now, each parent before its children (a parent's resizeEvent places the children anew).
void deliverPendingGeometry(QWidget& widget) {
    if (widget.testAttribute(Qt::WA_PendingMoveEvent)) {
        widget.setAttribute(Qt::WA_PendingMoveEvent, false);
        QMoveEvent moved(widget.pos(), QPoint());
        QApplication::sendEvent(&widget, &moved);
    }
    if (widget.testAttribute(Qt::WA_PendingResizeEvent)) {
        widget.setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent resized(widget.size(), QSize());
        QApplication::sendEvent(&widget, &resized);
    }
    for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow()) deliverPendingGeometry(*child);
}
}  // namespace

void prepareEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "QT_AUTO_SCREEN_SCALE_FACTOR",
                             "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        unsetenv(name);
}

std::unique_ptr<QApplication> newApplication() {
    static int argc = 1;
    static char name[] = "scrivlet";
    static char* argv[] = {name, nullptr};
    auto app = std::make_unique<QApplication>(argc, argv);
    kit::Keyboard::install();
    return app;
}

std::unique_ptr<QApplication> offscreenApplication() {
    if (QApplication::instance()) return nullptr;
    prepareEnvironment();
    return newApplication();
}

int renderWindowContent(QWidget& view, const std::string& path) {
    const QColor background = kit::SystemColor::windowBackground().resolve(kit::Theme::effective(&view)).toRgb();
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, background);
    view.setPalette(palette);

    const QSize size = view.size();
    QImage bitmap;
    if (!size.isEmpty())
        bitmap = QImage(QSize(qRound(size.width() * kPixelRatio), qRound(size.height() * kPixelRatio)),
                        QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) {
        std::fputs("could not make a bitmap rep\n", stderr);
        return 1;
    }
    deliverPendingGeometry(view);
    // A label or button cut off by the view's edge is a broken picture, not one to review: no file.
    if (const auto clipped = RenderCheck::widgetFaults(view); !clipped.empty()) {
        for (const std::string& fault : clipped) std::fputs(("clipped: " + fault + "\n").c_str(), stderr);
        return 1;
    }
    bitmap.setDevicePixelRatio(kPixelRatio);
    bitmap.fill(Qt::transparent);
    {
        // A graphics effect on the written view itself (a drop shadow) would paint outside the
        // picture, and Qt draws nothing for an effect at the root of a render: leave it out.
        QGraphicsEffect* effect = view.graphicsEffect();
        const bool effectWasOn = effect && effect->isEnabled();
        if (effectWasOn) effect->setEnabled(false);
        QPainter painter(&bitmap);
        // Qt renders a masked view's masked part from the picture's origin: a window cut to its
        // body would come out shifted to the top left.
        const QPoint at = view.mask().isEmpty() ? QPoint() : view.mask().boundingRect().topLeft();
        view.render(&painter, at, QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter.end();
        if (effectWasOn) effect->setEnabled(true);
    }

    const PngWrite written = writePng(bitmap, path);
    if (written.outcome == PngWrite::Outcome::notEncoded) return 1;
    if (written.outcome == PngWrite::Outcome::notWritten) {
        const std::string message = "write failed: " + written.reason + "\n";
        std::fputs(message.c_str(), stderr);
        return 1;
    }
    return 0;
}

PngWrite writePng(const QImage& image, const std::string& path) {
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (image.isNull() || !writer.write(image) || png.isEmpty()) return {PngWrite::Outcome::notEncoded, {}};
    }
    if (auto failed = writeWhole(std::string_view(png.constData(), std::size_t(png.size())), path))
        return {PngWrite::Outcome::notWritten, std::move(*failed)};
    return {};
}

std::optional<std::string> writeWhole(std::string_view bytes, const std::string& path) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
        !file.commit())
        return file.errorString().toStdString();
    return std::nullopt;
}

kit::Appearance appearance(const CommandLine::Args& args) {
    return CommandLine::dark(args) ? kit::Appearance::dark : kit::Appearance::light;
}

void useAppearance(kit::Appearance appearance) { kit::Theme::setApplication(appearance); }

std::string option(const CommandLine::Args& args, std::string_view name, std::string_view fallback) {
    return CommandLine::valueAfter(args, name).value_or(std::string(fallback));
}

long long page(const CommandLine::Args& args) { return CommandLine::integerAfter(args, "--page").value_or(0); }

void layOut(QWidget& view) {
    view.ensurePolished();
    // A hidden widget gets no resize event when it is resized, so its layout would keep the
    // geometry of its first activation: start it over at the widget's present size.
    if (QLayout* layout = view.layout()) {
        layout->invalidate();
        layout->activate();
    }
    for (QWidget* child : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) layOut(*child);
}

int renderView(QWidget& view, kit::Appearance appearance, std::optional<QSize> size, std::string_view what,
               const std::string& path) {
    layOut(view);
    QSize fitting = view.sizeHint();
    if (!fitting.isValid()) fitting = view.size();
    view.resize(size ? *size : fitting.expandedTo(view.minimumSize()).boundedTo(view.maximumSize()));
    kit::Theme::set(&view, appearance);
    layOut(view);
    const int status = renderWindowContent(view, path);
    if (status == 0)
        Log::line("rendered " + std::string(what) + " " + std::to_string(view.width()) + "x" + std::to_string(view.height()) +
                  " to " + path);
    return status;
}

}  // namespace scrivlet::render
