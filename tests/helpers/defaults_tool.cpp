// A second process for the FileDefaultsStore tests (the test binary is multi-threaded and must
// not fork). Uses the default file store, so $XDG_CONFIG_HOME picks the folder.
//
//   defaults_tool get <suite> <key>          prints the value as JSON, or exits 3 when absent
//   defaults_tool set <suite> <key> <json>
//   defaults_tool set-data <suite> <key> <text>   stores the text as binary data
//   defaults_tool remove <suite> <key>
//   defaults_tool increment <suite> <key> <times> adds 1 to an integer key, via update(), n times
//   defaults_tool churn <suite> <key>        writes a growing value again and again until killed,
//                                            printing a line after each write
//   defaults_tool folder                     prints the store's folder
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/Defaults.h"

using scrivlet::platform::Defaults;
using scrivlet::platform::FileDefaultsStore;
using json = nlohmann::json;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: defaults_tool get|set|set-data|remove|increment|folder ...\n";
        return 2;
    }
    std::string cmd = argv[1];
    if (cmd == "folder") {
        std::cout << FileDefaultsStore::defaultFolder() << "\n";
        return 0;
    }
    if (argc < 4) return 2;
    Defaults d(Defaults::store(), argv[2]);
    std::string key = argv[3];
    if (cmd == "get") {
        auto v = d.object(key);
        if (!v) return 3;
        if (v->is_binary()) std::cout << "data:" << *d.data(key) << "\n";
        else std::cout << v->dump() << "\n";
        return 0;
    }
    if (cmd == "set" && argc == 5) {
        json v = json::parse(argv[4], nullptr, false);
        if (v.is_discarded()) return 2;
        d.set(key, v);
        return 0;
    }
    if (cmd == "set-data" && argc == 5) {
        d.setData(key, argv[4]);
        return 0;
    }
    if (cmd == "remove") {
        d.remove(key);
        return 0;
    }
    if (cmd == "churn") {
        // Large values, so a write takes long enough to be cut in the middle.
        std::string filler(20000, 'x');
        for (long n = 1;; ++n) {
            d.set(key, json{{"n", n}, {"filler", filler}});
            std::printf("saved %ld\n", n);
            std::fflush(stdout);
        }
    }
    if (cmd == "increment" && argc == 5) {
        int times = std::atoi(argv[4]);
        for (int i = 0; i < times; ++i)
            d.update(key, [](std::optional<json> v) -> std::optional<json> {
                return json((v && v->is_number_integer() ? v->get<std::int64_t>() : 0) + 1);
            });
        return 0;
    }
    return 2;
}
