/*
 * Films the caret panel in ticks on the main queue and saves the frames as one sheet. run reads
 * its options, starts the live application and queues the work, then enters the event loop. The
 * queued steps follow one another: show the panel, change it if asked, capture at each tick, write
 * the sheet and leave the loop. They refer to run's local variables, which is valid because run
 * stays in exec until the last tick ends it.
 */
#include "modes/EntryShot.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

#include "modes/PanelShot.h"
#include "desktop/panel/CaretPopover.h"
#include "desktop/render/RenderHarness.h"
#include "tools/CheckPrinter.h"

namespace scrivlet::modes::EntryShot {

namespace {
constexpr int kStrip = 6;
}

long long frames(const CommandLine::Args& args) { return CommandLine::integerAfter(args, "--frames").value_or(14); }

QImage contactSheet(const std::vector<QImage>& frames, double backdrop) {
    if (frames.empty()) return {};
    int width = 0, tallest = 0;
    for (const auto& f : frames) {
        width = std::max(width, f.width());
        tallest = std::max(tallest, f.height());
    }
    const int row = tallest + kStrip;
    QImage sheet(width, row * int(frames.size()), QImage::Format_RGB32);
    // Qt gives a null image when the size is empty or cannot be allocated, and a painter cannot
    // work on one.
    if (sheet.isNull()) return {};
    sheet.fill(Backdrop::grey(backdrop < 0.5 ? 0.35 : 0.55));
    QPainter painter(&sheet);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Each frame stands on the strip that ends its row.
    for (std::size_t i = 0; i < frames.size(); ++i)
        painter.drawImage(QPoint(0, int(i + 1) * row - kStrip - frames[i].height()), frames[i]);
    return sheet;
}

void write(const std::vector<QImage>& frames, const std::string& path, double backdrop) {
    if (frames.empty()) {
        tools::printLine("✗ no frames captured");
        return;
    }
    const auto written = render::writePng(contactSheet(frames, backdrop), path);
    if (written.outcome == render::PngWrite::Outcome::notEncoded)
        tools::printLine("✗ could not encode contact sheet");
    else if (written.outcome == render::PngWrite::Outcome::notWritten)
        tools::printLine(couldNotWrite(path, written.reason));
    else
        tools::printLine("✓ " + path + "  " + std::to_string(frames.size()) + " frames, 25ms apart");
}

int run(const CommandLine::Args& args) {
    const auto path = CommandLine::valueAfter(args, "--shoot-entry");
    if (!path) return 1;
    const double white = PanelShot::backdrop(args);
    const long long count = frames(args);
    const bool completion = CommandLine::has(args, "--completion");
    const kit::Appearance look = render::appearance(args);

    auto app = startLive();
    if (!app) return 1;
    render::useAppearance(look);
    panel::CaretPopover popover;
    kit::Theme::set(&popover, look);
    declareLevel(popover, kPanelLevel);
    Backdrop backdrop(white);
    backdrop.show();

    auto& queue = platform::MainQueue::current();
    std::vector<QImage> captured;
    long long ticks = 0;
    platform::CancelHandle ticking;
    queue.postAfter(platform::Seconds(0.5), [&] {
        popover.show(panelAnchor(), completion ? PanelLayout::prompt : PanelLayout::register_,
                     PanelPhase::working(), Formality::neutral);
        // For the completion, 0.9 seconds pass first, so that the entrance is not what gets
        // filmed. Otherwise the captures begin almost at once, to catch it.
        queue.postAfter(platform::Seconds(completion ? 0.9 : 0.001), [&] {
            if (completion) popover.update(PanelPhase::done(PanelShot::kTypicalNotes), Formality::neutral);
            ticking = queue.repeating(platform::Seconds(0.025), [&] {
                // A failed capture is left out but its tick still counts, so the sheet may hold
                // fewer frames than were asked for.
                if (auto shot = PanelShot::frame(); !shot.image.isNull()) captured.push_back(std::move(shot.image));
                // The tick is counted after its capture: 14 gives 14 attempts over about 350 ms,
                // and zero or a negative count still gives one.
                if (++ticks < count) return;
                ticking->cancel();
                write(captured, *path, white);
                QCoreApplication::exit(0);
            });
        });
    });
    return QApplication::exec();
}

}  // namespace scrivlet::modes::EntryShot
