#include "ShellEndpoints.h"

#include "StandIn.h"

namespace scrivlet::proxy {

void addShellEndpoints(StandIn& standIn) {
    standIn.addEndpoint("POST", "v1/crash", [](const httplib::Request&, httplib::Response& res, const std::string&) {
        res.set_content("{}", "application/json");
    });
    standIn.addEndpoint(
        "GET", "v1/announcement",
        [](const httplib::Request&, httplib::Response& res, const std::string&) {
            res.set_content("{}", "application/json");
        },
        false);
}

}  // namespace scrivlet::proxy
