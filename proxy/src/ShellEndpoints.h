#pragma once
// The endpoints of the application shell's background reports: "v1/crash" takes one crash
// summary (token checked) and "v1/announcement" answers the current announcement (open: the
// program asks without a token). The stand-in announces nothing and takes every summary; tests
// script refusals and announcements with StandIn::respond and read the summaries in requests().
namespace scrivlet::proxy {

class StandIn;

void addShellEndpoints(StandIn& standIn);

}  // namespace scrivlet::proxy
