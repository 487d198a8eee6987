// Quill deltas from the clipboard, read as Markdown with their embeds; the same bytes taken as a
// rewrite's Markdown are written back as a delta, which must itself read as JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "FuzzInput.h"
#include "core/formats/QuillDelta.h"

using namespace scrivlet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto embeds = Formatting::quillEmbeds(input);
    const auto markdown = Formatting::markdownFromQuillDelta(input);
    if (markdown) fuzz::checkGrowth(markdown->size(), size, 4, 64);
    Formatting::readTexty(input);

    const std::string written = Formatting::quillDelta(markdown ? *markdown : input, embeds);
    if (!Formatting::quillOps(written)) std::abort();  // what we write is always a readable delta
    // JSON escapes a byte in up to six, and a link goes on at most eight pieces: linear.
    fuzz::checkGrowth(written.size(), markdown ? markdown->size() : size, 64);
    Formatting::markdownFromQuillDelta(written);
    Formatting::embedOverhead(input, embeds);
    return 0;
}
