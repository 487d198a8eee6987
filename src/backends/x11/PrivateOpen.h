#pragma once
// Opening an address that must stay private (a sign-in's one-time state) in the web browser. Every
// account on the machine can read every process's command line, so the address goes on none: it
// is written into a page in a folder only this user can enter, the desktop's http handler opens
// that page, and the page sends the browser on to the address.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::x11 {

// The page that sends the browser on to `address` by a plain GET (a form it posted itself would
// come from no origin, and the sign-in page refuses those).
std::string forwardingPage(std::string_view address);

// The command line a desktop entry's Exec value gives for one file: the entry's quoting undone,
// %u and %U replaced by the file's address, %f and %F by its path (the address added at the end when
// there is none of them), "%%" made "%", other field codes dropped. Empty when the value cannot be
// read.
std::vector<std::string> execCommand(std::string_view exec, const std::string& url, const std::string& path);

// The Exec value of the desktop entry `id` ("firefox-esr.desktop") in the first of the data folders
// whose applications folder holds it; none when there is none.
std::optional<std::string> entryExec(const std::string& id, const std::vector<std::string>& dataDirs);

// Opens `address` as above with the http handler that xdg-mime names. None when the handler took
// it; otherwise what went wrong, for the log (the caller then shows the address to copy).
std::optional<std::string> openPrivately(std::string_view address);

// Removes the page and its folder (at the end of the run: the sign-in it led to is over).
void removePages();

// Removes the page folders that runs which ended without removing theirs (killed) left behind:
// those no running program holds, this user's own and closed to others, never through a link.
// Answers how many went.
std::size_t removeSpentPages();

}  // namespace scrivlet::x11
