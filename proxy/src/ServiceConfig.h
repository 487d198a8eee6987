#pragma once
// The stand-in's config file, "$XDG_CONFIG_HOME/Lumeno/service.conf": what a program started
// from the menu cannot get from shell variables. Lines of `key = value`, blank lines and lines
// starting with "#":
//
//   upstream = http://127.0.0.1:11434
//   key-file = ~/.config/Lumeno/model.key
//   model-map = claude-haiku-4-5=llama3:8b      (repeatable)
//   learn-model = llama3:8b
//   connect-timeout = 10
//   first-byte-timeout = 25
//
// The key itself never goes in it, only the path of a file only its owner may read. Flags and
// variables win over the file. A line that cannot be used is reported with its number and left
// out; the rest still counts.
#include <string>
#include <string_view>
#include <vector>

#include "UpstreamConfig.h"

namespace scrivlet::proxy {

struct ServiceConfig {
    bool found = false;    // the file was there and read
    UpstreamFlags values;  // what it sets, as the flags would
    // One line each, naming the line: "line 3: no such setting: upstrem".
    std::vector<std::string> problems;
    // The lines of the kept upstream and key-file settings (0: not set), to name in a refusal.
    std::size_t upstreamLine = 0;
    std::size_t keyFileLine = 0;
};

// The settings in the text of a config file. `home` replaces a leading "~/" of the key file.
ServiceConfig parseServiceConfig(std::string_view text, const std::string& home);
// Reads the file. A missing file is no problem unless `named` (the user asked for it).
ServiceConfig readServiceConfig(const std::string& path, bool named);
std::string defaultConfigPath();

// The model flags and variables of this start, with the file's settings under them: a flag or a
// variable that sets a thing hides the file's setting of it; model maps add up, a flag's winning.
UpstreamFlags withConfig(const UpstreamFlags& flags, const ServiceConfig& config, const Environment& environment);

// Why a start echoes though the file set a model up, in one line that names the file (and the
// line where it can): the refusal of the file's model settings (`refusal`), else the first line the
// file could not use. Empty when the file set no model up.
std::string echoReason(const std::string& path, const ServiceConfig& config, const std::string& refusal);

}  // namespace scrivlet::proxy
