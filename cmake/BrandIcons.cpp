// Build tool: draws the application icon at each size given and writes it as
// <folder>/<size>x<size>/apps/<name>.png, the layout of an icon theme's folder.
//   brand_icons <folder> <name> <size>...
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/kit/Brand.h"
#include "desktop/render/RenderHarness.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: brand_icons <folder> <name> <size>...\n");
        return 2;
    }
    // A build never opens the developer's display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    scrivlet::render::prepareEnvironment();
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long pixels = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || pixels < 8 || pixels > 1024) {
            std::fprintf(stderr, "brand_icons: not a size: %s\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(pixels);
        const QString path = dir + "/" + name + ".png";
        if (!QDir().mkpath(dir) || !scrivlet::kit::Brand::applicationIcon(int(pixels)).save(path, "PNG")) {
            std::fprintf(stderr, "brand_icons: could not write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
