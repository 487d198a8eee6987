#pragma once
// The AI sites a browser location can belong to: the built-in table of 54 sites keyed by host or
// by host and path, the hosts the user taught (the setting "taughtAIHosts"), and any host under
// the ".ai" top-level domain.
//
// A location is what the browser-address reader returns: lower case, without scheme, leading
// "www.", query or fragment; the host alone or the host, "/" and a path. A host "belongs to" a key
// host when it equals it or ends with "." followed by it (so every subdomain belongs too).
//
// The table is built once, at first use, under thread-safe initialisation and is read-only
// afterwards; match() may run on several threads at once. The taught hosts are read from the
// settings at every match, so a host taught in the settings takes effect at the next rewrite.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"
#include "core/foundation/StringLookup.h"

namespace scrivlet::AISurfaces {

// One AI site.
struct Surface {
    std::string name;  // shown and logged for the site
    PromptTarget target = PromptTarget::conversational;
    SurfaceKind kind = SurfaceKind::textChat;
    bool mediaCapableChat = false;  // the site's chat also makes images or videos

    bool operator==(const Surface&) const = default;
};

// One row of the built-in table: a host, or a host followed directly by a path beginning with "/".
struct Row {
    std::string key;
    Surface surface;
};

// The settings key of the user's own AI sites: an array of host strings.
inline constexpr const char* kTaughtHostsKey = "taughtAIHosts";

// The built-in table, 54 rows in table order.
const std::vector<Row>& table();
// The same table keyed by its keys.
const StringMap<Surface>& hosts();

// The AI site a browser location belongs to, or none: path keys first (longest key first), then
// host keys, then the taught hosts, then any host ending in ".ai". The last two give a chat
// surface named after the location's host (displayName).
std::optional<Surface> match(std::string_view location);

// The text before the first "/", or the whole text when it has none.
std::string host(std::string_view location);

// Whether `host` belongs to `keyHost`: equal to it, or a subdomain of it.
bool belongs(std::string_view host, std::string_view keyHost);

// The host's first dot-separated label with its first character upper-cased and the rest
// unchanged; the whole host, unchanged, when it has no dot.
std::string displayName(std::string_view host);

// The taught hosts: read as a set (absent or unreadable setting: empty); written as an array
// sorted in ascending string order.
std::set<std::string> taughtHosts();
void setTaughtHosts(const std::set<std::string>& hosts);

}  // namespace scrivlet::AISurfaces
