#pragma once
// Drawing any view into a PNG file without a screen, and the conventions every render mode
// shares: how options are read from the command line, the appearance, the sizing and the log line.
//
// Renders run on the offscreen Qt platform, at a pinned two device pixels per point and with the
// DejaVu and Noto Color Emoji fonts, so the same view gives the same picture on every machine.
#include <QSize>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/CommandLine.h"
#include "desktop/kit/Appearance.h"

class QApplication;
class QImage;
class QWidget;

namespace scrivlet::render {

inline constexpr double kPixelRatio = 2.0;

// Before the application object exists: the offscreen platform (unless one was chosen) and none
// of the variables that would scale the picture.
void prepareEnvironment();
// The application object under the program's name, on the platform the environment asks for.
std::unique_ptr<QApplication> newApplication();
// For a render: none when the process has its application object already, otherwise the
// environment prepared and a new one.
std::unique_ptr<QApplication> offscreenApplication();

// Writes the view, in its current layout, as a PNG file at `path` (replacing a file that is
// there). The view's own background becomes the window background of its appearance. Answers 0
// when the file was written, 1 otherwise ("could not make a bitmap rep", "clipped: …" for each
// visible label or button the view cuts off, or "write failed: …" on standard error). The file is
// written whole or not at all; a clipped view writes none.
int renderWindowContent(QWidget& view, const std::string& path);

// Encodes the picture as PNG and writes it at `path`, whole or not at all (a file there is
// replaced). `reason` says why the file could not be written.
struct PngWrite {
    enum class Outcome { written, notEncoded, notWritten };
    Outcome outcome = Outcome::written;
    std::string reason;
};
PngWrite writePng(const QImage& image, const std::string& path);
// Writes the bytes as the file at `path` the same way, whole or not at all; the reason when it
// cannot.
std::optional<std::string> writeWhole(std::string_view bytes, const std::string& path);

// "--dark" anywhere asks for the dark appearance.
kit::Appearance appearance(const CommandLine::Args& args);
// Sets the application's appearance; a mode does this before it builds anything.
void useAppearance(kit::Appearance appearance);

// An option's value: the argument after its first occurrence; the default when the option is
// absent or last.
std::string option(const CommandLine::Args& args, std::string_view name, std::string_view fallback);
// "--page" as a decimal integer with an optional leading "+" or "-"; 0 when absent, last, empty,
// not a number or out of range.
long long page(const CommandLine::Args& args);

// Gives the view its size (the fixed size, else its fitting size after a first layout), sets the
// appearance on it, lays it out again and writes it. On success logs "rendered <what> <w>x<h> to
// <path>" through the program log. Answers renderWindowContent's status.
int renderView(QWidget& view, kit::Appearance appearance, std::optional<QSize> size, std::string_view what,
               const std::string& path);

// Lays out the widget and everything inside it now (renders never run the event loop that would).
void layOut(QWidget& view);

}  // namespace scrivlet::render
