#include "desktop/render/PanelRender.h"

#include <QApplication>
#include <cstdio>
#include <memory>

#include "desktop/panel/CaretPopover.h"
#include "desktop/render/RenderHarness.h"

namespace scrivlet::render::PanelRender {
namespace {

std::vector<std::string> noteLines(const CommandLine::Args& args) {
    if (CommandLine::has(args, "--added"))
        return {"specified a 16:9 aspect ratio and framing", "named the lighting and the time of day",
                "added a negative prompt for hands and text"};
    if (CommandLine::has(args, "--added-typical")) return {"named the subject", "set the aspect ratio", "added lighting"};
    if (CommandLine::has(args, "--flagged"))
        return {"assumed: general fitness, four weeks, three sessions", "chose: week-by-week layout",
                "added the progression rule"};
    return {};
}

}  // namespace

int run(const CommandLine::Args& args) {
    const auto path = CommandLine::valueAfter(args, "--render-panel");
    if (!path) return 1;
    const auto app = offscreenApplication();
    if (const auto mark = CommandLine::valueAfter(args, "--mark"))
        if (const auto style = panel::badgeStyleFromRaw(*mark)) panel::setBadgeStyle(*style);
    const kit::Appearance look = appearance(args);
    useAppearance(look);

    panel::CaretPopover popover;
    popover.dismissesOnOutsideClick = false;
    kit::Theme::set(&popover, look);
    const std::optional<PanelLayout> layout =
        CommandLine::has(args, "--register") ? std::optional(PanelLayout::register_) : std::nullopt;
    popover.renderForReview(noteLines(args), CommandLine::has(args, "--accent"), false, layout);
    if (!popover.body()) {
        std::fputs("no content view\n", stderr);
        return 1;
    }
    // Without a compositor the window is cut to the body; the picture keeps the margin around it,
    // in the appearance's window background.
    popover.clearMask();
    // The window keeps its own size: the body and the margin its shadow falls into.
    return renderView(popover, look, popover.size(), "panel", *path);
}

}  // namespace scrivlet::render::PanelRender
