// Copied HTML in, light Markdown and a style out; the Markdown then goes back out as HTML in that
// style, the way a rewrite of it would be pasted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "core/formats/Formatting.h"

using namespace scrivlet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const auto read = Formatting::read(html);
    if (!read) return 0;
    if (read->markdown.empty()) std::abort();  // a reading always has Markdown
    // Invalid bytes read as U+FFFD (three bytes each), and a link writes its address once per
    // piece, up to eight pieces: the Markdown stays within eight times the HTML.
    fuzz::checkGrowth(read->markdown.size(), size, 8, 256);
    const std::string written = Formatting::html(read->markdown, read->style, false, read->markdown);
    // Each line goes out with the style, whose values are bounded: linear in the lines.
    fuzz::checkGrowth(written.size(), read->markdown.size(), 1024);
    Formatting::html(read->markdown, read->style, true);
    Formatting::visibleLength(read->markdown, std::nullopt, read->style, false);
    Formatting::restoringLinks(read->markdown, Formatting::plain(read->markdown));
    return 0;
}
