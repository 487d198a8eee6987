// The render run's helper, one question per call:
//
//   render_check --filled FLAG
//       status 0 when the program fills in FLAG's mode, 1 when its row is still empty (the program
//       would then go on to the interactive application), 2 when no row has the flag.
//   render_check --check FLAG LIGHT.png DARK.png
//       the blank-and-clipped check of a light and a dark picture of the view FLAG renders: one
//       line per fault on standard output, status 1 when there is any.
#include <QImage>
#include <QString>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "modes/Modes.h"
#include "desktop/render/RenderCheck.h"
#include "tools/Dispatch.h"

namespace {

using namespace scrivlet;

int filled(std::string_view flag) {
    modes::install();
    for (const tools::ModeRow& row : tools::modeTable())
        if (row.flag == flag) return row.run ? 0 : 1;
    return 2;
}

int check(std::string_view flag, const char* lightPath, const char* darkPath) {
    const QImage light(QString::fromUtf8(lightPath));
    const QImage dark(QString::fromUtf8(darkPath));
    int status = 0;
    for (const auto& [picture, path] : {std::pair{&light, lightPath}, std::pair{&dark, darkPath}})
        if (picture->isNull()) {
            std::printf("cannot read %s\n", path);
            status = 1;
        }
    if (status != 0) return status;
    for (const std::string& fault : render::RenderCheck::pairFaults(light, dark, render::RenderCheck::designedEdges(flag))) {
        std::printf("%s\n", fault.c_str());
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view what = argc > 1 ? argv[1] : "";
    if (what == "--filled" && argc == 3) return filled(argv[2]);
    if (what == "--check" && argc == 5) return check(argv[2], argv[3], argv[4]);
    std::fputs("usage: render_check --filled FLAG | --check FLAG LIGHT.png DARK.png\n", stderr);
    return 2;
}
