#pragma once
// The picture for an app or site name: the installed application's real icon when one is found,
// else a coloured tile with a symbol or letters. Callers ask for the icon first and fall back to
// the tile.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class QPainter;

namespace scrivlet::kit::AppMark {

// The application's icon, or none. Results, misses included, are cached for the life of the
// process (an empty name is neither searched nor cached). Safe from any thread.
std::optional<QImage> icon(std::string_view name);

// A 64 × 64-point tile that is drawn afresh at every size, never none. The same name gives the
// same icon object (equal cacheKey()). Main thread only.
QIcon tile(std::string_view name);

// What a tile shows.
struct TileContent {
    QColor color;
    std::optional<std::string> symbol;  // a symbol name, or
    std::string letters;                // letters (when no symbol)
};
TileContent tileContent(std::string_view name);

// Draws a tile into the square `rect` (64 design points scaled to its side).
void drawTile(QPainter& p, const QRectF& rect, const TileContent& content);

// The icon folder: PNG files named after applications. Defaults to "AppIcons" beside the
// executable.
void setIconFolder(std::filesystem::path folder);
std::filesystem::path iconFolder();

// The file name stem an application's icon has in the icon folder: the name lower-cased with
// spaces replaced by "-" ("Microsoft Teams" → "microsoft-teams"). None unless the result is made
// of a–z, 0–9 and "-" only, so a name can never reach outside the folder.
std::optional<std::string> resourceName(std::string_view name);

// Tests only: forget cached icons and tiles, and count searches.
void resetForTesting();
int searchCountForTesting();

}  // namespace scrivlet::kit::AppMark
