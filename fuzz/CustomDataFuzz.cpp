// Web custom clipboard bytes: whatever decodes must encode to a layout that decodes to the same
// table and encodes to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/formats/WebCustomData.h"

using namespace scrivlet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto table = ChromiumCustomData::decode(bytes);
    const auto encoded = ChromiumCustomData::encode(table);
    if (encoded.size() % 4 != 0) std::abort();
    if (ChromiumCustomData::decode(encoded) != table) std::abort();
    if (ChromiumCustomData::encode(ChromiumCustomData::decode(encoded)) != encoded) std::abort();
    return 0;
}
